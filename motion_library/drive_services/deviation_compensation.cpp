// MC_QX_MechPosDeviationComp: each deviation table becomes a cam, which the drive evaluates with a
// CURVE function block over a position and adds to that position.
//
//   Idle ─> SelectCam ─> PrepareCam ─┬─> (AwaitDataObject) ─> LoadCam ─> AwaitDownload ─┐
//               ^                    └── calculate only: ─> Running                     │
//               └──────────── the negative cam first, in modes 1 and 2 ─────────────────┤
//   (ReadEncoder ─> AwaitEncoder) ─> StatusRead ─> Configure ─> AwaitConfiguration ─> Running
//   Running ─> SwitchOff ─> AwaitSwitchOff ─> AwaitDrive ─> Idle
//
// The compensation semaphore of the drive channel is held from the start until the block is idle
// again, fails, or has ended the calculate-only mode.

#include <algorithm>
#include <cmath>
#include <limits>

#include <kvx10/arithmetic.hpp>
#include <kvx10/data_module.hpp>
#include <kvx10/mc/deviation_compensation.hpp>

#include "frame/block.hpp"
#include "frame/cam/cam_table.hpp"
#include "frame/cam/data_objects.hpp"
#include "frame/cam/from_points.hpp"
#include "frame/cyclic/slot_setup.hpp"
#include "frame/dfb/resources.hpp"
#include "frame/transfer/request_block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_MechPosDeviationComp_typ;
using Parameters = DeviationCompensationParameters;

enum class State : std::uint8_t {
  Idle = 0,
  PrepareCam = 1,
  AwaitDataObject = 2,
  LoadCam = 3,
  AwaitDownload = 4,
  ReadEncoder = 5,
  StatusRead = 6,
  AwaitEncoder = 9,
  Configure = 10,
  AwaitConfiguration = 11,
  Running = 12,
  SwitchOff = 13,
  AwaitSwitchOff = 14,
  AwaitDrive = 15,
  SelectCam = 16,
};

constexpr BlockKind<CompensationLock, DataModuleLock, DownloadLock, EquationLock, ListLock,
                    CyclicLock>
    kind{.id = FbId::MechPosDeviationComp};

constexpr std::uint16_t highest_mode = 4;
constexpr std::uint16_t highest_source = 2;
constexpr std::uint16_t encoder_source = 2;
constexpr std::size_t most_points = 1000;
constexpr std::uint16_t first_cam_index = 15;
constexpr std::uint16_t last_cam_index = 19;
constexpr std::uint16_t spline = 0x100;
constexpr std::uint16_t data_module_version = 0x1000;

/// What the drive reports in ParID 1542.
enum class DriveStatus : std::uint16_t { Off = 0, Compensating = 6, Reached = 8, Failed = 9 };

[[nodiscard]] bool is_two_cam_mode(const Parameters& given) { return given.Mode <= 2; }
[[nodiscard]] bool calculates_only(const Instance& fb) {
  return fb.ParametersValue.CalculateOnly != 0;
}

/// The cam that the block prepares now.
struct Cam {
  std::string_view label;  ///< Its name in the cam table.
  std::string_view name;   ///< Of its data object; empty for none.
  const float* positions;
  const float* deviations;
  std::uint16_t count;
};

constexpr std::string_view positive_label = "pbc_pos";
constexpr std::string_view negative_label = "pbc_neg";

/// In modes 1 and 2 the negative cam comes first, while two are left.
Cam current_cam(const Instance& fb) {
  const Parameters& given = fb.ParametersValue;
  if (!is_two_cam_mode(given)) {
    return {positive_label, name_text(given.PositiveDataObjectName), given.PositionsAddress.get(),
            given.DeviationsAddress.get(), given.NumberOfPoints};
  }
  if (fb.CamsLeft == 2) {
    return {negative_label, name_text(given.NegativeDataObjectName),
            given.NegativePositionsAddress.get(), given.NegativeDeviationsAddress.get(),
            given.NegativeNumberOfPoints};
  }
  return {positive_label, name_text(given.PositiveDataObjectName),
          given.PositivePositionsAddress.get(), given.PositiveDeviationsAddress.get(),
          given.PositiveNumberOfPoints};
}

float units_factor(const McObj& axis) { return static_cast<float>(axis.modulo.factor); }

/// Truncated toward zero; nothing for a value that is no number or beyond 32 bits.
std::optional<std::int32_t> to_dint(float value) {
  if (!fits(value)) return std::nullopt;
  return saturate<std::int32_t>(value);
}

Step start(Instance& fb, McObj& axis) {
  fb.CompensationInfoValue = {};
  fb.CamsLeft = 0;
  if (axis.app->identity.type != NcObjectType::Axis) return fail(ErrorCode::NotForThisAxisType);
  if (!lockDeviationCompensation(axis, fb.CompensationKey)) {
    return fail(ErrorCode::InstanceAlreadyActive);
  }
  if (fb.Parameters.Mode == 0 || fb.Parameters.Mode > highest_mode ||
      fb.Parameters.PositionSource > highest_source) {
    return fail(ErrorCode::InvalidInput);
  }
  fb.ParametersValue = fb.Parameters;
  fb.CamsLeft = is_two_cam_mode(fb.ParametersValue) ? 2 : 1;
  return go_to(State::SelectCam);
}

// Preparing the cams ------------------------------------------------------------------------------

/// The next cam when one is left, or the end of the calculate-only mode.
Step next_cam_or_finish(Instance& fb, McObj& axis) {
  if (fb.CamsLeft == 2) {
    fb.CamsLeft = 1;
    return go_to(State::SelectCam);
  }
  fb.CompensationInfoValue.CalculationDone = 1;
  unlockDeviationCompensation(axis, fb.CompensationKey);
  return next_call(State::Running);
}

/// Fills the point arrays in drive units, relative to the first position. The deviations go in
/// negated unless they are measured at the encoder.
ErrorCode take_points(Instance& fb, const McObj& axis, const Cam& cam) {
  if (cam.positions == nullptr || cam.deviations == nullptr) return ErrorCode::DataAddressInvalid;
  if (cam.count > most_points) return ErrorCode::InvalidInput;
  if (cam.count == 0) return ErrorCode::None;
  const float u = units_factor(axis);
  const auto offset = to_dint(u * cam.positions[0]);
  if (!offset) return ErrorCode::InvalidInput;
  const float sign = fb.ParametersValue.PositionSource == encoder_source ? 1.0F : -1.0F;
  for (std::size_t k = 0; k < cam.count; ++k) {
    fb.Masters[k] = (cam.positions[k] - cam.positions[0]) * u;
    fb.Slaves[k] = u * cam.deviations[k] * sign;
    if (!std::isfinite(fb.Masters[k]) || !std::isfinite(fb.Slaves[k])) {
      return ErrorCode::InvalidInput;
    }
  }
  fb.Offset = *offset;
  return ErrorCode::None;
}

/// Under the equation workspace's lock, in this call. Nothing while another block calculates.
std::optional<ErrorCode> calculate(Instance& fb, std::uint16_t count) {
  McList& list = *the_library.p_mc_list;
  if (!lockMcEquSys(list, fb.EquationKey)) return std::nullopt;
  const CamFromPointsOptions options{.Mode = spline};
  const ErrorCode error =
      CalculateCamFromPoints(list.equations, fb.Masters, fb.Slaves, count, options, fb.Profile);
  unlockMcEquSys(list, fb.EquationKey);
  return error;
}

Step prepare_cam(Instance& fb, McObj& axis) {
  if (!fb.Enable) return idle();
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged)) return *obstacle;
  const Cam cam = current_cam(fb);
  CamProfileView existing;
  if (!cam.name.empty() && getCamProfileDataAddress(cam.name, existing) == ErrorCode::None) {
    if (calculates_only(fb)) return fail(ErrorCode::InvalidInput);
    const auto offset = to_dint(units_factor(axis) * fb.ParametersValue.DataObjectOffset);
    if (!offset) return fail(ErrorCode::InvalidInput);
    fb.Offset = *offset;
    return go_to(State::LoadCam);
  }
  if (const auto obstacle = fail_on(take_points(fb, axis, cam))) return *obstacle;
  const auto calculated = calculate(fb, cam.count);
  if (!calculated) return retry();
  if (const auto obstacle = fail_on(*calculated)) return *obstacle;
  fb.CompensationInfoValue.Offset = static_cast<float>(fb.Offset) * axis.modulo.reciprocal;

  if (!cam.name.empty()) {
    if (!IsGlobalPointerAvailable(the_library, GlobalObject::DataModuleRequest)) {
      return fail(ErrorCode::AxisInitFailed);
    }
    return request_cam_data_object(*the_library.p_mc_list, fb.DataModuleKey, cam.name, fb.Profile,
                                   data_module_version, kind.id)
               ? next_call(State::AwaitDataObject)
               : retry();
  }
  return calculates_only(fb) ? next_cam_or_finish(fb, axis) : go_to(State::LoadCam);
}

Step await_data_object(Instance& fb, McObj& axis) {
  McList& list = *the_library.p_mc_list;
  const DataModuleRequest& request = list.data_module.request;
  if (!request.done && !request.error) return stay();
  unlockDataModule(list, fb.DataModuleKey);
  if (request.error) return fail(ErrorCode::DriveError);
  const auto ident = static_cast<std::uint16_t>(request.data_object_id);
  (fb.CamsLeft == 2 ? fb.CompensationInfoValue.NegativeDataObjectIdent
                    : fb.CompensationInfoValue.PositiveDataObjectIdent) = ident;
  return calculates_only(fb) ? next_cam_or_finish(fb, axis) : go_to(State::LoadCam);
}

// Loading the cams --------------------------------------------------------------------------------

/// The first of the compensation's cam indices that is empty or holds the cam already.
std::uint16_t choose_cam_index(const McObj& axis, std::string_view label) {
  for (std::uint16_t index = first_cam_index; index <= last_cam_index; ++index) {
    const CamTableSlot& slot = axis.channel->cams.at(index);
    if (slot.name[0] == CamTable::empty || name_text(slot.name) == label) return index;
  }
  return 0;
}

Step load_cam(Instance& fb, McObj& axis) {
  if (!fb.Enable) return idle();
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  RequestTransaction download{axis, fb.DownloadKey};
  if (!download) return retry();
  const Cam cam = current_cam(fb);
  fb.CamIndex = choose_cam_index(axis, cam.label);
  if (fb.CamIndex == 0) return fail(ErrorCode::CamDownloadFailed);
  const CamSource source =
      cam.name.empty() ? CamSource{.memory = &fb.Profile} : CamSource{.name = cam.name};
  fill_cam_request(download.record(), fb.CamIndex, source);
  return download.send(actions::download_cam_profile, kind.id) ? next_call(State::AwaitDownload)
                                                               : retry();
}

Step await_download(Instance& fb, McObj& axis) {
  switch (poll_request(axis, fb.DownloadKey, RequestEnd::Transferred)) {
    case Transfer::Running: return stay();
    case Transfer::Done: break;
    default: return fail(ErrorCode::CamDownloadFailed);
  }
  // The slot carries the label alone: its periods are the compensation's own business.
  CamName& name = axis.channel->cams.at(fb.CamIndex).name;
  name = {};
  std::ranges::copy(current_cam(fb).label, name.begin());
  if (axis.download.transferred == 0) axis.download.transferred = 1;
  if (fb.CamsLeft == 2) {
    fb.NegativeCamIndex = fb.CamIndex;
    fb.CamsLeft = 1;
    return go_to(State::SelectCam);
  }
  fb.PositiveCamIndex = fb.CamIndex;
  const bool reads_encoder = fb.ParametersValue.PositionSource == encoder_source;
  return go_to(reads_encoder ? State::ReadEncoder : State::StatusRead);
}

// Configuring the drive ---------------------------------------------------------------------------

Step read_encoder(Instance& fb, McObj& axis) {
  if (!fb.Enable) return idle();
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged)) return *obstacle;
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  list.read(ParId::ActualPositionSource, fb.EncoderParID);
  return list.send(kind.id, {.library = true}) ? next_call(State::AwaitEncoder) : retry();
}

Step read_status(Instance& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged)) return *obstacle;
  const CycReadEntry status{ParId::DeviationStatus, sizeof(std::uint16_t), &fb.StatusPosition};
  if (const auto obstacle = CyclicReadInit(axis, {kind.id, fb.CyclicKey, fb.ListKey}, {status})) {
    return *obstacle;
  }
  return go_to(State::Configure).traced();
}

ParId position_source(const Instance& fb) {
  switch (fb.ParametersValue.PositionSource) {
    case 0: return ParId::SetPosition;
    case 1: return ParId::DeviationLoadPosition;
    default: return fb.EncoderParID;
  }
}

/// One CURVE instance: the cam over the position, its result the source of one direction.
void add_curve(const Instance& fb, ListWriter& list, Dfb curve, std::uint16_t cam_index,
               ParId direction) {
  list.add(curve[DfbPar::CurveMode], std::uint16_t{0});
  list.add(curve[DfbPar::CurveCamIndex], cam_index);
  // The cam's master begins at the table's first position: the input moves there.
  list.add(curve[DfbPar::CurveInputOffset], wrapping_neg(fb.Offset));
  list.add(curve[DfbPar::CurveInput], position_source(fb));
  list.add(curve[DfbPar::CurveMode], std::uint16_t{1});
  list.add(direction, curve[DfbPar::CurveResultReal]);
}

/// The parameters of the mode, then the mode itself.
void add_mode(const Instance& fb, const McObj& axis, ListWriter& list) {
  const Parameters& given = fb.ParametersValue;
  switch (given.Mode) {
    case 1:
      list.add(ParId::DeviationMaxFlangeSpeed, given.MaxFlangeChangeSpeed * units_factor(axis));
      list.add(ParId::DeviationMode, static_cast<std::uint16_t>(given.ModeOptions + 1));
      return;
    case 2:
      list.add(ParId::DeviationCompensationTime, given.BacklashCompensationTime);
      list.add(ParId::DeviationNoiseLimit, given.NoiseLimit);
      list.add(ParId::DeviationBacklashInertia, given.BacklashInertia);
      list.add(ParId::DeviationMode, static_cast<std::uint16_t>(given.ModeOptions + 2));
      return;
    case 3: list.add(ParId::DeviationMode, std::uint16_t{3}); return;
    default:
      list.add(ParId::DeviationCompensationTime, given.CompensationTime);
      list.add(ParId::DeviationMode, std::uint16_t{4});
      return;
  }
}

Step configure(Instance& fb, McObj& axis) {
  if (!fb.Enable) return idle();
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged)) return *obstacle;
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  if (const auto obstacle = claim_dfb(axis, {DfbType::Curve, kind.id, 2}, fb.DfbIndex)) {
    return *obstacle;
  }
  const Dfb positive{fb.DfbIndex};
  list.create_once(positive[DfbPar::CurveMode]);
  list.add(ParId::DeviationMode, std::uint16_t{0});
  add_curve(fb, list, positive, fb.PositiveCamIndex, ParId::DeviationPositiveSource);
  if (is_two_cam_mode(fb.ParametersValue)) {
    const Dfb negative = positive + 1;
    list.create_once(negative[DfbPar::CurveMode]);
    add_curve(fb, list, negative, fb.NegativeCamIndex, ParId::DeviationNegativeSource);
  } else {
    list.add(ParId::DeviationNegativeSource, ParId::None);
  }
  add_mode(fb, axis, list);
  return list.send(kind.id, {.library = true}) ? next_call(State::AwaitConfiguration) : retry();
}

// Running -----------------------------------------------------------------------------------------

DriveStatus drive_status(const Instance& fb, const McObj& axis) {
  return DriveStatus{cyclic_value<std::uint16_t>(*axis.channel, fb.StatusPosition)};
}

[[nodiscard]] bool compensates(DriveStatus status) {
  return status >= DriveStatus::Compensating && status <= DriveStatus::Reached;
}

Step run(Instance& fb, McObj& axis) {
  if (calculates_only(fb)) return fb.Enable ? stay() : idle();
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged)) return *obstacle;
  const DriveStatus status = drive_status(fb, axis);
  if (status == DriveStatus::Failed) return fail(ErrorCode::DriveError);
  if (compensates(status)) fb.ActiveLatch = true;
  // The drive has the configuration: it is switched off whether it has begun or not.
  return fb.Enable ? stay() : go_to(State::SwitchOff);
}

Step switch_off(Instance& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged)) return *obstacle;
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  list.add(ParId::DeviationMode, std::uint16_t{0});
  return list.send(kind.id, {.library = true}) ? next_call(State::AwaitSwitchOff) : retry();
}

Step await_drive(Instance& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged)) return *obstacle;
  const DriveStatus status = drive_status(fb, axis);
  if (status == DriveStatus::Failed) return fail(ErrorCode::DriveError);
  return status == DriveStatus::Off ? idle() : stay();
}

Step pass(Instance& fb, McObj& axis) {
  const Step drive_refused = fail(ErrorCode::DriveError);
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::SelectCam: return fb.Enable ? go_to(State::PrepareCam) : idle();
    case State::PrepareCam: return prepare_cam(fb, axis);
    case State::AwaitDataObject: return await_data_object(fb, axis);
    case State::LoadCam: return load_cam(fb, axis);
    case State::AwaitDownload: return await_download(fb, axis);
    case State::ReadEncoder: return read_encoder(fb, axis);
    case State::AwaitEncoder:
      return await_list(axis, fb.ListKey, go_to(State::StatusRead), drive_refused, drive_refused);
    case State::StatusRead: return read_status(fb, axis);
    case State::Configure: return configure(fb, axis);
    case State::AwaitConfiguration:
      return await_list(axis, fb.ListKey, go_to(State::Running), drive_refused, drive_refused);
    case State::Running: return run(fb, axis);
    case State::SwitchOff: return switch_off(fb, axis);
    case State::AwaitSwitchOff:
      return await_list(axis, fb.ListKey, go_to(State::AwaitDrive), drive_refused, drive_refused);
    case State::AwaitDrive: return await_drive(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_MechPosDeviationComp(MC_QX_MechPosDeviationComp_typ* fb) {
  using namespace kvx10::mc;
  if (fb == nullptr || !(fb->Enable || fb->Active || fb->Busy || fb->Error)) return;
  run_block(*fb, kind, pass);
  fb->CompensationInfo = fb->Error ? kvx10::CompensationInfo{} : fb->CompensationInfoValue;
}
