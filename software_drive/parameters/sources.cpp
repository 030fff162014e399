#include "parameters/sources.hpp"

#include "axis.hpp"
#include "parameters/dispatch.hpp"

namespace kvx10::gdv {
namespace {

/// The software drive's own ParIDs lie above this, and serve neither as sources nor as targets.
constexpr ParId first_unresolvable_id{63488};

ParRef get_id_ptr(GdvAxis& axis, ParId id) {
  return id < first_unresolvable_id ? axis.kernel.parameters.find(axis, id) : ParRef{};
}

ParRef follow_crosslink(GdvAxis& axis, ParId id) {
  if (!is_one_of(id, ParId::CrosslinkParId, ParId::CrosslinkEncoder1Position)) {
    return get_id_ptr(axis, id);
  }
  const Crosslink& link = axis.crosslink;
  if (!link.axis) return {};
  const bool is_encoder = id == ParId::CrosslinkEncoder1Position;
  return get_id_ptr(*link.axis,
                    is_encoder ? ParId::Encoder1Position : from_word<ParId>(link.par_id));
}

/// Empty unless `id` is a plain variable that can be read without side effects.
ParRef get_id_ptr_rd(GdvAxis& axis, ParId id) {
  const ParRef source = follow_crosslink(axis, id);
  const bool is_plain =
      source && source.row->readable && source.row->variable && !source.row->before_read;
  return is_plain ? source : ParRef{};
}

DriveError not_a_source(ParId id) { return {ErrorCode::InvalidCyclicReadParId, id}; }

GdvEncoder* encoder_of(GdvAxis& axis, ParId id) {
  switch (id) {
    case ParId::Encoder1Position:
    case ParId::Encoder1FilteredPosition: return &axis.encoders[0];
    case ParId::Encoder2Position:
    case ParId::Encoder2FilteredPosition: return &axis.encoders[1];
    case ParId::CrosslinkEncoder1Position:
      return axis.crosslink.axis ? &axis.crosslink.axis->encoders[0] : nullptr;
    default: return nullptr;
  }
}

/// A receive channel's position is invalid while the channel's error status is not 0.
WordPointer channel_error_flag(GdvAxis& axis, ParId position) {
  constexpr std::pair<ParId, ParId> error_of_position[] = {
      {ParId::ReceiveChannel1Position, ParId::ReceiveChannel1Error},
      {ParId::ReceiveChannel2Position, ParId::ReceiveChannel2Error},
      {ParId::ReceiveChannel3Position, ParId::ReceiveChannel3Error},
      {ParId::ReceiveChannel4Position, ParId::ReceiveChannel4Error},
      {ParId::ReceiveChannel5Position, ParId::ReceiveChannel5Error},
  };
  for (const auto& [id, error] : error_of_position) {
    if (id == position) return WordPointer{get_id_ptr(axis, error).variable()};
  }
  return {};
}

/// Binds a source of one word, which must be a real or must not be one.
template <class Source>
DriveError bind_word(Source& source, GdvAxis& axis, ParId id, bool real) {
  AnySource any;
  if (auto error = any.bind(axis, id)) return error;
  if (id != ParId::None && any.is_real() != real) return not_a_source(id);
  source = {any.word, any.par_id};
  return {};
}

DriveError select_crosslink_station(GdvAxis& axis, Crosslink& link, std::uint32_t station) {
  GdvAxis* other = axis.header.interface.axis_of_station(station);
  if (!other) return ErrorCode::ParameterOutOfRange;
  link.station = station;
  link.axis = other;
  return {};
}

using Row = ParRow<Crosslink>;
constexpr Row rows[] = {
    Row::parameter<&Crosslink::station>(ParId::CrosslinkAxis).writer<select_crosslink_station>(),
    Row::parameter<&Crosslink::par_id>(ParId::CrosslinkParId),
};

}  // namespace

DriveError AnySource::bind(GdvAxis& axis, ParId id) {
  if (id == ParId::None) {
    *this = {};
    return {};
  }
  const ParRef source = get_id_ptr_rd(axis, id);
  if (!source) return not_a_source(id);
  *this = {WordPointer{source.variable()}, to_word(id), source.row->type()};
  return {};
}

DriveError IntegerSource::bind(GdvAxis& axis, ParId id) {
  return bind_word(*this, axis, id, false);
}

DriveError RealSource::bind(GdvAxis& axis, ParId id) { return bind_word(*this, axis, id, true); }

DriveError PositionSource::bind_without_encoder_error(GdvAxis& axis, ParId id) {
  if (id == ParId::None) {
    *this = {};
    return {};
  }
  const ParRef source = get_id_ptr_rd(axis, id);
  if (!source) return not_a_source(id);
  const ParType type = source.row->type();
  if (is_one_of(type, ParType::None, ParType::Bool)) return ErrorCode::ParameterOutOfRange;

  if (source.row->position) {
    *this = of(*static_cast<const IntFlo*>(source.variable()));
  } else {
    *this = {};
    (type == ParType::R4 ? fraction : whole) = WordPointer{source.variable()};
  }
  error_flag = channel_error_flag(axis, id);
  par_id = to_word(id);
  return {};
}

DriveError PositionSource::bind(GdvAxis& axis, ParId id) {
  if (auto error = bind_without_encoder_error(axis, id)) return error;
  GdvEncoder* encoder =
      id == ParId::ActualPosition ? &axis.position_encoder() : encoder_of(axis, id);
  if (encoder) {
    rearm_error_report(axis, *encoder);
    error_flag = WordPointer{&encoder->error_reported};
  }
  return {};
}

DriveError CyclicTarget::bind(GdvAxis& axis, ParId id) {
  const ParRef target = get_id_ptr(axis, id);
  const bool is_cyclic = target && target.row->writable && target.row->while_controller_on &&
                         target.row->cyclic && target.row->holds_values();
  if (!is_cyclic && id != ParId::None) return {ErrorCode::InvalidCyclicWriteParId, id};
  *this = {target, to_word(id)};
  return {};
}

DriveError CyclicTarget::write(GdvAxis& axis, std::uint32_t word) const {
  // A copy, because the write may be the one that rebinds this target.
  const ParRef target = parameter;
  return target.write(axis, {from_word<ParId>(par_id), {narrowed(target.row->type(), word)}});
}

bool reset_ax_pos_enc_error(GdvAxis& axis, ParId id) {
  GdvEncoder* encoder = encoder_of(axis, id);
  if (encoder) rearm_error_report(axis, *encoder);
  return encoder != nullptr;
}

void add_crosslink_parameters(ParameterTable& table) { table.add<&GdvAxis::crosslink>(rows); }

}  // namespace kvx10::gdv
