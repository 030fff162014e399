// A sequence is a string of 6-byte records {ParID, 4 data bytes}. A record with ParID 0 adds two
// more data bytes to the one before it.

#include "parameters/sequences.hpp"

#include "axis.hpp"
#include "parameters/dispatch.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::size_t record_size = 6;
constexpr std::size_t record_data_size = 4;

struct Record {
  ParId id{};
  std::array<std::uint8_t, CycParSlot::max_data_size> data{};
};

Record take_record(Bytes& remaining) {
  Record record{load_le<ParId>(remaining)};
  copy_bytes(record.data, slice(remaining, sizeof(ParId), record_data_size));
  remaining = slice(remaining, record_size);
  if (load_le<ParId>(remaining) == ParId::None) {
    copy_bytes(std::span{record.data}.subspan(record_data_size), slice(remaining, sizeof(ParId)));
    remaining = slice(remaining, record_size);
  }
  return record;
}

bool serves_virtual_axis(const GdvAxis& axis, const SequenceRunner& runner) {
  return &runner == &axis.sequences.runners[1];
}

void show_done(GdvAxis& axis, const SequenceRunner& runner, bool done) {
  const bool is_virtual = serves_virtual_axis(axis, runner);
  axis.status.word.set(is_virtual ? StatusBit::VirtualSequenceDone : StatusBit::SequenceDone, done);
}

void end_sequence(GdvAxis& axis, SequenceRunner& runner, bool done) {
  runner.index = 0;
  axis.cyclic.delete_cycsysfct(runner.element);
  show_done(axis, runner, done);
}

void wr_para_record_sequ_obj(GdvAxis& axis, SequenceRunner& runner) {
  const std::uint32_t number = runner.record++;
  const Record record = take_record(runner.remaining);
  // The sequence ends before its last write, so that this may start the next one.
  if (runner.remaining.empty()) end_sequence(axis, runner, true);

  Message message{record.data, {}};
  if (const DriveError error = msg_wr(axis, record.id, message)) {
    DrvErrorFifo& errors = serves_virtual_axis(axis, runner) ? axis.virtual_errors : axis.errors;
    errors.enter({ErrorCode::SequenceAborted, number});
    errors.enter(error);
    end_sequence(axis, runner, false);
  }
}

DriveError start_par_sequ_obj(GdvAxis& axis, SequenceRunner& runner, std::uint32_t index) {
  show_done(axis, runner, false);
  if (auto error = check_range_ui4(index, 1, ParameterSequences::capacity)) return error;
  if (runner.index != 0) return ErrorCode::SequenceStillActive;
  const Bytes sequence = axis.sequences.stored[index - 1];
  if (sequence.empty()) return ErrorCode::SequenceNotAvailable;

  runner.index = index;
  runner.record = 0;
  runner.remaining = sequence;
  axis.cyclic.enter_cycsysfct<wr_para_record_sequ_obj>(runner.element, runner);
  return {};
}

/// Index 0 keeps the one selected before.
DriveError msg_wr_par_sequ_index_data(ParameterSequences& sequences, std::uint32_t index) {
  if (auto error = check_range_ui4(index, 0, ParameterSequences::capacity)) return error;
  if (index != 0) sequences.transfer_index = index;
  return {};
}

DriveError download_par_sequ_data(GdvAxis& axis, ParameterSequences& sequences, DataBlock& block) {
  for (const SequenceRunner& runner : sequences.runners) {
    if (runner.index == sequences.transfer_index) return ErrorCode::SequenceStillActive;
  }
  const Bytes old = std::exchange(sequences.stored[sequences.transfer_index - 1], block.take());
  if (axis.transfer.upload.reads(old.data())) axis.transfer.upload.end();
  Pool::free(old.data());
  return {};
}

DriveError upload_sequence(const ParameterSequences& sequences, Upload& upload) {
  const Bytes sequence = sequences.stored[sequences.transfer_index - 1];
  if (sequence.empty()) return ErrorCode::UploadNotAvailable;
  upload.append(sequence);
  return {};
}

using Row = ParRow<ParameterSequences>;
constexpr Row store_rows[] = {
    Row::parameter<&ParameterSequences::transfer_index>(ParId::SequenceIndex)
        .range(1U, ParameterSequences::capacity),
    Row::data_block(ParId::SequenceData)
        .download<download_par_sequ_data>()
        .upload<upload_sequence>(),
    Row::data_block(ParId::SequenceIndexAndData, {ParId::SequenceIndex})
        .check<msg_wr_par_sequ_index_data>()
        .download<download_par_sequ_data>(),
};

using RunnerRow = ParRow<SequenceRunner>;
constexpr RunnerRow runner_rows[] = {
    RunnerRow::command<start_par_sequ_obj>({ParId::StartSequence, ParId::VirtualStartSequence}),
};

}  // namespace

void add_sequence_parameters(ParameterTable& table) {
  table.add<&GdvAxis::sequences>(store_rows);
  table.add<&GdvAxis::sequences, &ParameterSequences::runners, at<0>>(runner_rows, 0);
  table.add<&GdvAxis::sequences, &ParameterSequences::runners, at<1>>(runner_rows, 1);
}

}  // namespace kvx10::gdv
