#include "parameters/dispatch.hpp"

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

using Kind = ParIdTabRow::Kind;

DriveError check_write_access(const GdvAxis& axis, ParRef parameter) {
  if (!parameter) return ErrorCode::InvalidParId;
  if (!parameter.row->writable) return ErrorCode::ParameterReadOnly;
  if (!parameter.row->while_controller_on && !axis.controller.is_off()) {
    return ErrorCode::NotWritableWhileControllerOn;
  }
  return {};
}

DriveError check_read_access(ParRef parameter) {
  if (!parameter) return ErrorCode::InvalidParId;
  if (!parameter.row->readable) return ErrorCode::ParameterWriteOnly;
  return {};
}

ParWrite decode(const ParIdTabRow& row, ParId id, Bytes data) {
  ParWrite write{id};
  ByteReader reader{data};
  for (std::size_t i = 0; i < row.count; ++i) write.slots[i] = read_value(reader, row.types[i]);
  return write;
}

DriveError serve_segment(GdvAxis& axis, ParRef parameter, ParHook hook, ParId id,
                         Message& message) {
  return hook({.axis = axis, .owner = parameter.owner, .write = ParWrite{id}, .message = &message});
}

DriveError answer_values(GdvAxis& axis, ParRef parameter, ParId id, MutableBytes answer) {
  const ParIdTabRow& row = *parameter.row;
  std::uint32_t word = 0;
  if (auto error = parameter.read(axis, id, word)) return error;

  ByteWriter writer{answer};
  for (std::size_t i = 0; i < row.count; ++i) {
    if (row.kind == Kind::List) {
      if (auto error = read_parameter(axis, row.list[i], word)) return error;
    }
    store_le(writer.take(size_of(row.types[i])), 0, word);
  }
  return {};
}

}  // namespace

std::uint32_t narrowed(ParType type, std::uint32_t word) {
  switch (type) {
    case ParType::I1: return to_word(from_word<std::int8_t>(word));
    case ParType::I2: return to_word(from_word<std::int16_t>(word));
    case ParType::Bool:
    case ParType::UI1: return from_word<std::uint8_t>(word);
    case ParType::UI2: return from_word<std::uint16_t>(word);
    default: return word;
  }
}

std::uint32_t read_value(ByteReader& reader, ParType type) {
  // A value of one or two bytes is read at its own width, which costs no padded copy.
  switch (size_of(type)) {
    case 1: return narrowed(type, reader.le<std::uint8_t>());
    case 2: return narrowed(type, reader.le<std::uint16_t>());
    default: return narrowed(type, load_le<std::uint32_t>(reader.take(size_of(type))));
  }
}

DriveError msg_wr(GdvAxis& axis, ParId id, Message& message) {
  const ParRef parameter = axis.kernel.parameters.find(axis, id);
  if (auto error = check_write_access(axis, parameter)) return error;

  const ParIdTabRow& row = *parameter.row;
  if (row.kind == Kind::Segment) return serve_segment(axis, parameter, row.writer, id, message);
  const ParWrite write = decode(row, id, message.request);
  if (row.is_block()) return init_dat_block_download(axis, parameter, write, message);
  return parameter.write(axis, write);
}

DriveError msg_rd(GdvAxis& axis, ParId id, Message& message) {
  const ParRef parameter = axis.kernel.parameters.find(axis, id);
  if (auto error = check_read_access(parameter)) return error;

  const ParIdTabRow& row = *parameter.row;
  if (row.kind == Kind::Segment)
    return serve_segment(axis, parameter, row.before_read, id, message);
  if (row.is_block()) return init_upload_parid(axis, parameter, id, message);
  return answer_values(axis, parameter, id, message.answer);
}

DriveError write_parameter(GdvAxis& axis, const ParWrite& write) {
  const ParRef parameter = axis.kernel.parameters.find(axis, write.id);
  if (auto error = check_write_access(axis, parameter)) return error;
  if (!parameter.row->holds_values()) return ErrorCode::InvalidParId;
  return parameter.write(axis, write);
}

DriveError read_parameter(GdvAxis& axis, ParId id, std::uint32_t& word) {
  const ParRef parameter = axis.kernel.parameters.find(axis, id);
  if (auto error = check_read_access(parameter)) return error;
  if (parameter.row->kind != Kind::Value) return ErrorCode::InvalidParId;
  return parameter.read(axis, id, word);
}

}  // namespace kvx10::gdv
