// MC_QX_SaveCamProfileObj: a profile from memory becomes a cam data object of the controller.

#include <algorithm>

#include <kvx10/data_module.hpp>
#include <kvx10/mc/cam.hpp>

#include "frame/block.hpp"
#include "frame/block/trace.hpp"
#include "frame/cam/data_objects.hpp"
#include "frame/position/integers.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_SaveCamProfileObj_typ;

// Saves a profile over several calls as a state machine. start checks the inputs and keeps the
// name and converted version, send places the request with the data module, and await reads the
// outcome from the shared McList. pass picks the step from the state, and the entry function turns
// the kept values into outputs.
enum class State : std::uint8_t { Idle = 0, Send = 10, Await = 20, Finished = 200 };

constexpr BlockKind<DataModuleLock> kind{.id = FbId::SaveCamProfileObj,
                                         .finished = State::Finished};

// Four decimal digits are the most that fit 16 bits at one hex digit each.
constexpr std::uint16_t highest_version = 9999;

Step start(Instance& fb, const McList* list) {
  fb.ErrorRecordValue = {};
  fb.IdentValue = 0;
  if (list == nullptr || !IsGlobalPointerAvailable(the_library, GlobalObject::DataModuleRequest)) {
    return fail(ErrorCode::AxisInitFailed);
  }
  // Kept here because send runs from a later state and takes the name from this copy.
  std::ranges::copy(fb.DataObjectName, fb.DataObjectNameValue);
  if (fb.DataAddress == nullptr) return fail(ErrorCode::DataAddressInvalid);
  if (fb.Version > highest_version) return fail(ErrorCode::InvalidInput);
  fb.VersionValue = static_cast<std::uint16_t>(dec2hex(fb.Version));
  return go_to(State::Send);
}

Step send(Instance& fb, McList& list) {
  // Fetched and checked again, since the input may have changed after start looked at it.
  const CamProfileData* profile = fb.DataAddress.get();
  if (profile == nullptr) return fail(ErrorCode::DataAddressInvalid);
  // The length is formed from the count as it is now, so that it is checked here.
  if (!profile->has_valid_count()) return fail(ErrorCode::PolynomialCountInvalid);
  return request_cam_data_object(list, fb.DataModuleKey, name_text(fb.DataObjectNameValue),
                                 *profile, fb.VersionValue, kind.id)
             ? next_call(State::Await)
             : retry();
}

Step await(Instance& fb, McList& list) {
  const DataModuleRequest& request = list.data_module.request;
  if (request.done) {
    fb.IdentValue = request.data_object_id;
    return done();
  }
  // Neither done nor failed means that the request is still running.
  if (!request.error) return stay();
  const ErrorRecord cause{.number = request.error_record.number, .info = request.error_record.info};
  fb.ErrorRecordValue = {
      .Number = cause.number, .Info = cause.info, .ErrorType = GetErrorType(cause)};
  return fail(ErrorCode::SeeErrorRecord);
}

Step pass(Instance& fb) {
  // start gets the pointer even when it is null, so that it clears the old results before it
  // reports the error.
  McList* list = the_library.p_mc_list;
  if (is_in(fb, State::Idle)) return start(fb, list);
  if (list == nullptr) return fail(ErrorCode::AxisInitFailed);
  return is_in(fb, State::Send) ? send(fb, *list) : await(fb, *list);
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_SaveCamProfileObj(MC_QX_SaveCamProfileObj_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  // The kept values outlive the step that set them; these two lines show them just while Done or
  // Error is set.
  fb->Ident = fb->Done ? fb->IdentValue : 0;
  fb->ErrorRecord = fb->Error ? fb->ErrorRecordValue : kvx10::AxisError{};
}
