// Blocks for a drive's own digital inputs and outputs. The software drive has none.
#pragma once

#include <kvx10/mc/instance.hpp>

namespace kvx10 {

/// Drives with KORVEX ID 5 or 6 have instance 1, with inputs 7 and 8 and outputs 1 to 8. The
/// others have instances 2 to 4, with inputs 1 to 8 and outputs 1 to 10.
struct alignas(4) DigitalPin {
  std::uint8_t Instance{};
  std::uint8_t Number{};
};

}  // namespace kvx10

/// Shows an input, for which it takes a slot in the cyclic data.
struct MC_ReadDigitalInput_typ {
  kvx10::AxisRef Axis;
  kvx10::DigitalPin Input;

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  std::uint32_t reserved{};
  kvx10::DigitalPin Pin;
  kvx10::ErrorCode InternalErrorID{};
  std::uint16_t ReadPosition{};
  std::uint8_t reserved_2{}, CyclicKey{};
  std::uint16_t RawValue{}, Mask{};
  std::uint8_t State{}, ListKey{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};
  bool Value{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_ReadDigitalInput_typ, 44, (Input, 4), (ErrorID, 8), (Pin, 20), (State, 34),
                    (Enable, 36), (Value, 40));

/// Shows an output, for which it takes a slot in the cyclic data.
struct MC_ReadDigitalOutput_typ {
  kvx10::AxisRef Axis;
  kvx10::DigitalPin Output;

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  std::uint32_t reserved{};
  kvx10::DigitalPin Pin;
  kvx10::ErrorCode InternalErrorID{};
  std::uint16_t ReadPosition{};
  std::uint8_t reserved_2{}, CyclicKey{};
  std::uint16_t RawValue{}, Mask{};
  std::uint8_t State{}, ListKey{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};
  bool Value{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_ReadDigitalOutput_typ, 44, (Output, 4), (ErrorID, 8), (Pin, 20), (State, 34),
                    (Enable, 36), (Value, 40));

/// Sets or clears an output. Pins are configured in pairs, so its neighbour becomes an output too.
struct MC_WriteDigitalOutput_typ {
  kvx10::AxisRef Axis;
  kvx10::DigitalPin Output;

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  std::uint32_t reserved{};
  kvx10::DigitalPin Pin;
  kvx10::ErrorCode InternalErrorID{};
  std::uint16_t Mask{};
  std::uint8_t State{}, ListKey{};

  bool Execute{}, Value{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, ValueCopy{}, DoneLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_WriteDigitalOutput_typ, 40, (Output, 4), (ErrorID, 8), (Pin, 20),
                    (State, 28), (Execute, 30), (ErrorLatch, 38));

extern "C" {
KVX10_EXPORT void MC_ReadDigitalInput(MC_ReadDigitalInput_typ* fb);
KVX10_EXPORT void MC_ReadDigitalOutput(MC_ReadDigitalOutput_typ* fb);
KVX10_EXPORT void MC_WriteDigitalOutput(MC_WriteDigitalOutput_typ* fb);
}
