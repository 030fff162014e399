/*
 * Enters an error of one kind into the owner's FIFO only once until the marks in run_log are
 * cleared, as a start or restart does.
 */
#include "cam/automat_errors.hpp"

#include "runtime/error_fifo.hpp"

namespace kvx10::gdv {
namespace {

ErrorCode code_of(OnceError error, Flags<MessageMode> mode) {
  switch (error) {
    case OnceError::CompensationLimits: break;
    case OnceError::MasterDistanceAtMinimum: return ErrorCode::CompensationMasterDistanceAtMinimum;
    case OnceError::SetPositionsMissing: return ErrorCode::CamSetPositionsMissing;
    case OnceError::EncoderError: return ErrorCode::CamEncoderError;
    case OnceError::TooManyChanges: return ErrorCode::TooManyCamChanges;
    case OnceError::SlaveDistanceAtMinimum: return ErrorCode::CompensationSlaveDistanceAtMinimum;
    case OnceError::SlaveDistanceAtMaximum: return ErrorCode::CompensationSlaveDistanceAtMaximum;
  }
  // CompensationLimits leaves the switch for this line, because its code depends on the message
  // mode.
  return mode.has(MessageMode::LimitsAsWarning) ? ErrorCode::CompensationLimitsWarning
                                                : ErrorCode::CompensationLimitsExceeded;
}

}  // namespace

void write_error_once(CamAutData& aut, OnceError error) {
  if (aut.run_log.reported_errors.has(error)) return;
  // The mark is set before the check below, so an error held back by the message mode counts as
  // reported too.
  aut.run_log.reported_errors.set(error);
  if (aut.owner.is_virtual || aut.active() ||
      aut.message_mode.has(MessageMode::AlsoWhileReleased)) {
    aut.owner.errors->enter({code_of(error, aut.message_mode), aut.run.state});
  }
}

}  // namespace kvx10::gdv
