// Blocks that limit the torque of a real axis through the drive's torque limiter, for as long as
// `Enable` is true; they put the limiter's defaults back when they end. Two `MC_LimitLoad` for the
// two directions may run together; `MC_QX_LimitLoad` needs the limiter alone. A limit or factor
// that is no number (NaN or infinite) is refused with 29217. They need a POWERLINK drive, or a
// simulated drive in simulation mode 2.
#pragma once

#include <kvx10/mc/instance.hpp>

namespace kvx10 {

/// Which direction `MC_LimitLoad` limits.
enum class LoadDirection : std::uint8_t { Positive = 0, Negative = 1, Both = 2 };

/// How `MC_QX_LimitLoad` uses the limiter.
enum class LimiterMode : std::uint8_t {
  Limits = 0,
  WithFeedForward = 1,  ///< The limiter also takes the feed-forward set current.
};

}  // namespace kvx10

/// Limits the torque in one or both directions to `Load`, which it sends in every cycle.
struct MC_LimitLoad_typ {
  kvx10::AxisRef Axis;
  float Load{};  ///< In the drive's torque unit; not below 0.
  kvx10::LoadDirection Mode{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::LoadDirection ModeValue{};
  bool BusyLatch{}, ActiveLatch{}, LimitActiveLatch{};
  kvx10::ErrorCode InternalErrorID{};
  bool ErrorLatch{};
  std::uint8_t State{}, ListKey{}, CyclicKey{}, ReadSlot{};
  std::uint16_t ReadPosition{}, VarInstance{};
  kvx10::ErrorCode PendingErrorID{};
  std::uint8_t WriteSlot{}, VarOffset{};

  bool Enable{};
  bool Busy{};
  bool Active{};       ///< The limiter takes `Load`.
  bool LimitActive{};  ///< The limit holds the torque back now.
  bool Error{};
};
KVX10_ASSERT_LAYOUT(MC_LimitLoad_typ, 44, (Mode, 8), (ErrorID, 10), (StoredAxis, 12),
                    (ModeValue, 16), (InternalErrorID, 20), (ErrorLatch, 22), (State, 23),
                    (ReadSlot, 26), (ReadPosition, 28), (VarInstance, 30), (PendingErrorID, 32),
                    (WriteSlot, 34), (VarOffset, 35), (Enable, 36), (Error, 40));

/// Sets the limiter's four inputs, each to a value or to a drive parameter.
struct MC_QX_LimitLoad_typ {
  kvx10::AxisRef Axis;
  /// The first and second limit of each direction, in the drive's torque unit; not below 0.
  float PositiveLimit1{}, PositiveLimit2{}, NegativeLimit1{}, NegativeLimit2{};
  kvx10::LimiterMode Mode{};
  /// Where not 0, the limiter takes this parameter in place of the value.
  kvx10::ParId PositiveLimit1ParID{}, PositiveLimit2ParID{};
  kvx10::ParId NegativeLimit1ParID{}, NegativeLimit2ParID{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::LimiterMode ModeValue{};
  bool UpdateLatch{}, BusyLatch{}, ActiveLatch{}, LimitActiveLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  bool UpdatedLatch{};
  std::uint8_t State{}, NextState{}, ListKey{}, CyclicKey{};
  std::uint16_t ReadPosition{}, VarInstance{};
  kvx10::ErrorCode PendingErrorID{};
  std::uint8_t SendFlags{};
  float PositiveLimit1Value{}, PositiveLimit2Value{}, NegativeLimit1Value{}, NegativeLimit2Value{};
  kvx10::ParId PositiveLimit1ParIDValue{}, PositiveLimit2ParIDValue{};
  kvx10::ParId NegativeLimit1ParIDValue{}, NegativeLimit2ParIDValue{};

  bool Enable{};
  bool Update{};  ///< A rising edge sends the inputs that have changed.
  bool Busy{}, Active{}, LimitActive{}, Error{};
  bool Updated{};  ///< The drive has taken the update.
};
KVX10_ASSERT_LAYOUT(MC_QX_LimitLoad_typ, 92, (Mode, 20), (PositiveLimit1ParID, 22),
                    (NegativeLimit2ParID, 28), (ErrorID, 30), (StoredAxis, 32), (ModeValue, 36),
                    (InternalErrorID, 42), (UpdatedLatch, 44), (CyclicKey, 48), (ReadPosition, 50),
                    (VarInstance, 52), (PendingErrorID, 54), (SendFlags, 56),
                    (PositiveLimit1Value, 60), (PositiveLimit1ParIDValue, 76), (Enable, 84),
                    (Update, 85), (Busy, 86), (Updated, 90));

/// Makes the torque limit of each direction a function of the axis position, through a cam profile
/// of the drive that a CURVE function block evaluates.
struct MC_QX_LimitLoadCam_typ {
  kvx10::AxisRef Axis;
  std::uint16_t PositiveCamIndex{};    ///< Of the drive's cam profile, 1 to 20; 0: no limit curve.
  std::int32_t PositiveInputFactor{};  ///< Scales the position into the profile; not below 0.
  float PositiveOutputFactor{};        ///< Scales the profile's value into a torque.
  std::uint16_t NegativeCamIndex{};
  std::int32_t NegativeInputFactor{};
  float NegativeOutputFactor{};
  kvx10::LimiterMode Mode{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::LimiterMode ModeValue{};
  bool UpdateLatch{}, UpdatedLatch{};
  std::uint16_t PositiveCamIndexValue{}, NegativeCamIndexValue{};
  std::int32_t PositiveInputFactorValue{}, NegativeInputFactorValue{};
  float PositiveOutputFactorValue{}, NegativeOutputFactorValue{};
  bool BusyLatch{}, ActiveLatch{}, LimitActiveLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t NextState{}, ListKey{}, CyclicKey{};
  std::uint16_t ReadPosition{}, CurveInstance{};
  kvx10::ErrorCode PendingErrorID{};
  std::uint8_t SendFlags{}, State{};

  bool Enable{};
  bool Update{};  ///< A rising edge sends the inputs that have changed.
  bool Busy{}, Active{}, LimitActive{}, Error{};
  bool Updated{};  ///< The drive has taken the update.
};
KVX10_ASSERT_LAYOUT(MC_QX_LimitLoadCam_typ, 88, (PositiveInputFactor, 8), (NegativeCamIndex, 16),
                    (Mode, 28), (ErrorID, 30), (StoredAxis, 32), (UpdatedLatch, 38),
                    (PositiveCamIndexValue, 40), (PositiveInputFactorValue, 44),
                    (NegativeOutputFactorValue, 56), (BusyLatch, 60), (InternalErrorID, 64),
                    (NextState, 66), (ReadPosition, 70), (CurveInstance, 72), (PendingErrorID, 74),
                    (SendFlags, 76), (State, 77), (Enable, 78), (Busy, 80), (Updated, 84));

extern "C" {
KVX10_EXPORT void MC_LimitLoad(MC_LimitLoad_typ* fb);
KVX10_EXPORT void MC_QX_LimitLoad(MC_QX_LimitLoad_typ* fb);
KVX10_EXPORT void MC_QX_LimitLoadCam(MC_QX_LimitLoadCam_typ* fb);
}
