// MC_QX_HomeKvxEncoder. A BIT instance of the drive gathers the home-valid flags of the encoders
// into one byte of the cyclic data, which the block watches while the drive homes the encoder:
//
//   Idle, SetUpBit (AwaitBit), ReadFlags, Command, AwaitCommand, AwaitTaken, AwaitHomed, Ended
//
// and, for an encoder with an endless-position record, ReadOffset, AwaitOffset, ReadData and
// AwaitData after that. Restoring from the record reads the data block before the command.

#include <cmath>

#include <kvx10/mc/home.hpp>

#include "frame/block.hpp"
#include "frame/cyclic/slot_setup.hpp"
#include "frame/dfb/resources.hpp"
#include "frame/position/encoder_range.hpp"
#include "frame/position/endless.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_HomeKvxEncoder_typ;

enum class State : std::uint8_t {
  Idle = 0,
  SetUpBit = 1,
  AwaitBit = 2,
  ReadFlags = 6,
  Command = 10,
  AwaitCommand = 20,
  AwaitTaken = 30,  ///< Until the drive has cleared the home-valid flag.
  AwaitHomed = 40,
  ReadOffset = 50,
  AwaitOffset = 60,
  Ended = 70,
  ReadData = 80,
  AwaitData = 81,
};

constexpr BlockKind<ListLock, CyclicReadLock> kind{.id = FbId::HomeKvxEncoder,
                                                   .finished = State::Ended};

/// The ParIDs of one encoder channel: 0 the virtual encoder, 1 to 3 the encoders.
struct EncoderPars {
  ParId start_homing;
  ParId homing_offset;
  ParId position;
  ParId home_valid;
};

constexpr EncoderPars encoder_pars[] = {
    {ParId::VirtualEncoderStartHoming, ParId::None, ParId::None,
     ParId::VirtualEncoderHomePositionValid},
    {ParId::Encoder1StartHoming, ParId::Encoder1HomingOffset, ParId::Encoder1Position,
     ParId::Encoder1HomePositionValid},
    {ParId::Encoder2StartHoming, ParId::Encoder2HomingOffset, ParId::Encoder2Position,
     ParId::Encoder2HomePositionValid},
    {ParId::Encoder3StartHoming, ParId::Encoder3HomingOffset, ParId::Encoder3Position,
     ParId::Encoder3HomePositionValid},
};

/// Hardware classes of drives, as the NC manager names them in the axis structure.
constexpr std::uint8_t software_drive_class = software_drive_korvex_id;
constexpr std::uint8_t simulated_drive_class = simulated_drive_korvex_id;

/// The drive's own homing modes, and the option of the reference pulse.
constexpr std::uint8_t drive_mode_direct = 0;
constexpr std::uint8_t drive_mode_absolute = 5;
constexpr std::uint8_t reference_pulse_bit = 8;

enum class BitMode : std::uint16_t { Gather = 4 };

const EncoderPars& pars_of(const Instance& fb) { return encoder_pars[fb.EncoderChannel]; }

ExternalEncoder& encoder_of(const Instance& fb, McObj& axis) {
  return axis.channel->encoders[fb.EncoderChannel];
}

bool has_record(const Instance& fb, McObj& axis) { return encoder_of(fb, axis).record != nullptr; }

std::uint8_t hardware_class(const McObj& axis) { return axis.app->hardware.korvex_id; }

/// Drives of these classes have the virtual encoder and encoder 1, and no further ones.
bool has_encoder_1_only(std::uint8_t hardware) { return hardware >= 4 && hardware <= 8; }

/// Drives of the other classes are taken to have all four encoders that `EncoderIndex` can name,
/// so that the homing of each can see its home-valid flag. The software drive has only encoder 2.
bool has_encoders_2_and_3(std::uint8_t hardware) {
  return !has_encoder_1_only(hardware) && hardware != software_drive_class;
}

bool simulates(const McObj& axis) { return axis.app->simulation.deployed_mode != 0; }

/// Done: the record follows the encoder again. An instance that has been aborted leaves that to
/// the homing that took over, which has switched the update off for its own work.
Step finish(const Instance& fb, McObj& axis) {
  encoder_of(fb, axis).enabled = true;
  return done();
}

// Idle
// ----------------------------------------------------------------------------------------

/// The encoder channel that `EncoderIndex` names on this drive.
std::optional<std::uint8_t> choose_channel(std::uint8_t hardware, std::uint8_t index) {
  using Channel = std::optional<std::uint8_t>;
  if (hardware <= 1) {
    return index >= 2 && index <= 4 ? Channel{static_cast<std::uint8_t>(index - 1)} : std::nullopt;
  }
  if (has_encoder_1_only(hardware)) return index <= 1 ? Channel{index} : std::nullopt;
  if (hardware == software_drive_class) return index == 2 ? Channel{2} : std::nullopt;
  if (hardware == simulated_drive_class) {
    constexpr std::uint8_t channels[] = {0, 1, 1, 2, 3};
    return index >= 1 && index <= 4 ? Channel{channels[index]} : std::nullopt;
  }
  // Other drives have the four channels in order.
  return index < std::size(encoder_pars) ? Channel{index} : std::nullopt;
}

ErrorCode take_mode(Instance& fb, const McObj& axis) {
  using enum EncoderHomingMode;
  const EncoderHomingMode mode = fb.HomingMode;
  fb.ModeBits = mode == ReferencePulse ? reference_pulse_bit : 0;
  fb.DriveHomingMode = is_one_of(mode, Absolute, Restore) && !(mode == Restore && simulates(axis))
                           ? drive_mode_absolute
                           : drive_mode_direct;
  if (!is_one_of(mode, Direct, Absolute, ReferencePulse, Restore)) return ErrorCode::InvalidInput;
  if (!is_one_of(mode, Direct, ReferencePulse)) return ErrorCode::None;
  const float position = fb.Position;
  const float rounded = std::trunc(position >= 0 ? position + 0.5f : position - 0.5f);
  if (!fits<std::int32_t>(rounded)) return ErrorCode::InvalidInput;
  fb.PositionValue = saturate<std::int32_t>(rounded);
  return ErrorCode::None;
}

Step start(Instance& fb, McObj& axis) {
  fb.HomingOffsetValue = 0;
  if (axis.is_virtual()) return fail(ErrorCode::NotForThisAxisType);
  const auto channel = choose_channel(hardware_class(axis), fb.EncoderIndex);
  if (!channel) return fail(ErrorCode::InvalidInput);
  fb.EncoderChannel = *channel;
  if (const auto obstacle = fail_on(take_mode(fb, axis))) return *obstacle;
  fb.HomingModeValue = fb.HomingMode;
  ExternalEncoder& encoder = encoder_of(fb, axis);
  if (fb.HomingModeValue == EncoderHomingMode::Restore &&
      (encoder.record == nullptr || !ValidateChecksumEndlessPosExtEnc(encoder))) {
    return fail(ErrorCode::PermanentMemoryInvalid);
  }
  fb.OffsetValue = fb.AbsoluteOffset;
  fb.CommandNumber = ++encoder.homing_command;
  fb.ReadOffsetValue = fb.EncoderChannel == 0 ? 0 : fb.ReadOffset;
  encoder.enabled = false;
  return go_to(State::SetUpBit);
}

// The BIT instance and its cyclic read
// ----------------------------------------------------------------

/// Bit n of the result is the home-valid flag of encoder channel n: input n, masked with operand
/// a(n) and shifted by operand b(n).
void add_bit_settings(ListWriter& list, Dfb bit, std::uint8_t hardware) {
  const bool software = hardware == software_drive_class;
  const auto nth = [bit](DfbPar first, unsigned n) {
    return bit[DfbPar{static_cast<std::uint16_t>(to_underlying(first) + n)}];
  };
  constexpr std::int32_t mask = 1;
  list.add(nth(DfbPar::BitMask1, 0), mask);
  list.add(nth(DfbPar::BitShift1, 0), std::int32_t{0});
  list.add(nth(DfbPar::BitMask1, 1), mask);
  list.add(nth(DfbPar::BitShift1, 1), std::int32_t{1});
  list.add(nth(DfbPar::BitInput1, 0),
           software ? ParId::ConstantZero : ParId::VirtualEncoderHomePositionValid);
  list.add(nth(DfbPar::BitInput1, 1),
           software ? ParId::Encoder2HomePositionValid : ParId::Encoder1HomePositionValid);
  if (has_encoders_2_and_3(hardware)) {
    list.add(nth(DfbPar::BitMask1, 2), mask);
    list.add(nth(DfbPar::BitMask1, 3), mask);
    list.add(nth(DfbPar::BitShift1, 2), std::int32_t{2});
    list.add(nth(DfbPar::BitShift1, 3), std::int32_t{3});
    list.add(nth(DfbPar::BitInput1, 2), ParId::Encoder2HomePositionValid);
    list.add(nth(DfbPar::BitInput1, 3), ParId::Encoder3HomePositionValid);
  }
  list.add(bit[DfbPar::BitMode], BitMode::Gather);
}

Step set_up_bit(Instance& fb, McObj& axis) {
  if (is_new_edge(fb)) return restart();
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const DfbClaim claim{.type = DfbType::Bit, .user = kind.id};
  if (const auto obstacle = claim_dfb(axis, claim, fb.BitInstance)) {
    if (obstacle->is_failure()) fb.BitInstance = 0;
    return *obstacle;
  }
  const Dfb bit{fb.BitInstance};
  if (!list.create_once(bit[DfbPar::BitMode])) return go_to(State::ReadFlags);
  add_bit_settings(list, bit, hardware_class(axis));
  return list.send(kind.id, {.library = true}) ? next_call(State::AwaitBit) : retry();
}

Step read_flags(Instance& fb, McObj& axis) {
  const CycInitRecord request{.fb = kind.id,
                              .cyclic_key = fb.ReadKey,
                              .list_key = fb.ListKey,
                              .restarted = is_new_edge(fb)};
  const CycReadEntry flags{Dfb{fb.BitInstance}[DfbPar::BitResultByte], sizeof(std::uint8_t),
                           &fb.ReadPosition, &fb.ReadRecord};
  ExternalEncoder& encoder = encoder_of(fb, axis);
  const bool reads_position = encoder.record != nullptr && fb.EncoderChannel != 0;
  Obstacle obstacle;
  if (reads_position) {
    // The job reports where the value lies only in the call that places it. Until the block ends,
    // the record is not updated from there.
    if (!encoder.read_position) encoder.read_position.emplace();
    const CycReadEntry actual{pars_of(fb).position, sizeof(std::int32_t), &*encoder.read_position};
    obstacle = CyclicReadInit(axis, request, {flags, actual});
  } else {
    obstacle = CyclicReadInit(axis, request, {flags});
  }
  if (obstacle) return *obstacle;
  const bool restores = fb.HomingModeValue == EncoderHomingMode::Restore && !simulates(axis);
  return go_to(restores ? State::ReadData : State::Command);
}

// The homing command
// -------------------------------------------------------------------------------

std::int32_t commanded_value(const Instance& fb, McObj& axis) {
  switch (fb.HomingModeValue) {
    case EncoderHomingMode::Absolute: return fb.OffsetValue;
    case EncoderHomingMode::Restore:
      if (!simulates(axis)) return fb.OffsetValue;
      return static_cast<std::int32_t>(encoder_of(fb, axis).record->a.position);
    default: return fb.PositionValue;
  }
}

Step command(Instance& fb, McObj& axis) {
  if (is_new_edge(fb)) return restart();
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  list.add(pars_of(fb).start_homing, commanded_value(fb, axis), fb.DriveHomingMode, fb.ModeBits);
  return list.send(kind.id) ? next_call(State::AwaitCommand) : retry();
}

Step command_taken(Instance& fb, McObj& axis) {
  fb.StartTick = nc_list_of(axis).ticks;
  if (fb.HomingModeValue == EncoderHomingMode::Restore) {
    ExternalEncoder& encoder = encoder_of(fb, axis);
    encoder.last_position =
        simulates(axis)
            ? fb.OffsetValue
            : wrapping_add(CalculateAbsoluteEncoderPosition(encoder.encoder), fb.OffsetValue);
  }
  return go_to(State::AwaitTaken);
}

Step await_command(Instance& fb, McObj& axis) {
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return command_taken(fb, axis);
    default: return fail(ErrorCode::DriveError);
  }
}

bool is_homed(const Instance& fb, const McObj& axis) {
  const auto flags = cyclic_value<std::uint8_t>(*axis.channel, fb.ReadPosition);
  const unsigned bit = hardware_class(axis) == software_drive_class ? 1 : fb.EncoderChannel;
  return (flags >> bit & 1U) != 0;
}

/// A drive that has homed at once never shows the flag cleared: one refresh of the cyclic data
/// is waited for instead.
Step await_taken(const Instance& fb, const McObj& axis) {
  if (!is_homed(fb, axis)) return go_to(State::AwaitHomed);
  const NcList& nc = nc_list_of(axis);
  const McAxisData& channel = *axis.channel;
  const std::uint32_t records = channel.cyclic.reads.records_in_use;
  const NcMod& module = *channel.module->nc_mod;
  const std::uint32_t refresh_us =
      channel.on_can() ? module.cycle_us * records
                       : module.network_cycle_us * records * channel.cyclic.exchange.reload;
  return nc.ticks - fb.StartTick > refresh_us / nc.tick_us ? go_to(State::AwaitHomed) : stay();
}

Step await_homed(Instance& fb, McObj& axis) {
  if (is_new_edge(fb)) return restart();
  if (!is_homed(fb, axis)) return stay();
  if (fb.HomingModeValue == EncoderHomingMode::Restore) return finish(fb, axis);
  const bool record = has_record(fb, axis);
  if (fb.ReadOffsetValue != 1 && !record) return finish(fb, axis);
  // The virtual encoder has no homing offset to read.
  if (fb.EncoderChannel == 0) {
    return record && !simulates(axis) ? go_to(State::ReadData) : finish(fb, axis);
  }
  return go_to(State::ReadOffset);
}

// The offset and the position data block
// ------------------------------------------------------------------

Step read_offset(Instance& fb, McObj& axis) {
  if (is_new_edge(fb)) return restart();
  return request_read(axis, fb.ListKey, pars_of(fb).homing_offset, kind.id, &fb.HomingOffsetValue)
             ? next_call(State::AwaitOffset)
             : retry();
}

Step await_offset(Instance& fb, McObj& axis) {
  switch (poll_service(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done:
      return !simulates(axis) && has_record(fb, axis) ? go_to(State::ReadData) : finish(fb, axis);
    default: return fail(ErrorCode::ParListTransferFailed);
  }
}

Step read_data(Instance& fb, McObj& axis) {
  if (is_new_edge(fb)) return restart();
  ExternalEncoder& encoder = encoder_of(fb, axis);
  return request_encoder_data(axis, fb.ListKey, fb.EncoderChannel, encoder.encoder, kind.id)
             ? next_call(State::AwaitData)
             : retry();
}

/// The encoder's range in drive units, from its data block; false when it cannot be had.
bool take_range(ExternalEncoder& encoder) {
  const EncoderData& data = encoder.encoder;
  if (!data.usable()) return false;
  const std::int64_t units = std::int64_t{data.range_revolutions} * data.load_units;
  encoder.range = units / data.load_revolutions;
  encoder.range_fraction =
      static_cast<std::uint32_t>(units - std::int64_t{data.load_revolutions} * encoder.range);
  return true;
}

Step data_read(Instance& fb, McObj& axis) {
  ExternalEncoder& encoder = encoder_of(fb, axis);
  if (!take_range(encoder)) return fail(ErrorCode::ParListTransferFailed);
  EndlessEncoderPosition& record = encoder.record->a;
  const bool restores = fb.HomingModeValue == EncoderHomingMode::Restore;
  if (restores) CorrectRefOffsetExtEnc(encoder);
  record.position = CalculateAbsoluteEncoderPositionLL(encoder.encoder);
  if (!restores) {
    record.fraction = 0;
    record.offset = fb.HomingOffsetValue;
    encoder.last_position = encoder.encoder.position;
  }
  fb.OffsetValue = record.offset;
  CalculateChecksumEndlessPosExtEnc(encoder);
  return restores ? go_to(State::Command) : finish(fb, axis);
}

Step await_data(Instance& fb, McObj& axis) {
  switch (poll_data_block(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return data_read(fb, axis);
    default: return fail(ErrorCode::ParListTransferFailed);
  }
}

// The block
// ---------------------------------------------------------------------------------

Step run_state(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::SetUpBit: return set_up_bit(fb, axis);
    case State::AwaitBit:
      return await_list(axis, fb.ListKey, go_to(State::ReadFlags),
                        fail(ErrorCode::ParListTransferFailed),
                        fail(ErrorCode::ParListTransferFailed));
    case State::ReadFlags: return read_flags(fb, axis);
    case State::Command: return command(fb, axis);
    case State::AwaitCommand: return await_command(fb, axis);
    case State::AwaitTaken: return await_taken(fb, axis);
    case State::AwaitHomed: return await_homed(fb, axis);
    case State::ReadOffset: return read_offset(fb, axis);
    case State::AwaitOffset: return await_offset(fb, axis);
    case State::ReadData: return read_data(fb, axis);
    case State::AwaitData: return await_data(fb, axis);
    default: return idle();
  }
}

Step pass(Instance& fb, McObj& axis) {
  const State state{fb.State};
  if (state == State::Idle) return run_state(fb, axis);
  const Checks checks = state == State::SetUpBit ? Check::AxisUnchanged | Check::Initialised
                                                 : Checks{Check::AxisUnchanged};
  if (state != State::AwaitOffset) {
    if (const auto obstacle = check(fb, axis, checks)) return *obstacle;
  }
  // A later homing of the same encoder has taken over, and the trace names it as the aborter.
  if (encoder_of(fb, axis).homing_command != fb.CommandNumber) return aborted(kind.id);
  return run_state(fb, axis);
}

/// An idle block shows no offset.
void after_call(Instance& fb) {
  if (is_in(fb, CommonState::Idle)) fb.HomingOffsetValue = 0;
  fb.HomingOffset = fb.HomingOffsetValue;
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_HomeKvxEncoder(MC_QX_HomeKvxEncoder_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  after_call(*fb);
}
