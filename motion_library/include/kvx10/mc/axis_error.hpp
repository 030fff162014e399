// Blocks that show an axis's error records one by one, with their texts, and acknowledge them.
//
// Acknowledging empties the records; only `MC_Reset` leaves ErrorStop.
#pragma once

#include <kvx10/mc/instance.hpp>

/// Shows the oldest record's number. For its text give `DataAddress`, `DataLength` and the name
/// of an error-text module: `kvx10::builtin_text_set` ("$$DgxEtxEn") for the English texts built
/// into the NC manager. The line length and the format are those in the axis structure's text
/// request (`message.text.columns`, at least 4, and `format`), which the NC manager's start clears.
struct MC_ReadAxisError_typ {
  kvx10::AxisRef Axis;
  kvx10::Ptr32<char> DataAddress;  ///< The buffer for the text, or null.
  std::uint16_t DataLength{};      ///< [bytes], at least 40; 0 without a buffer.

  /// Cut to 11 characters. Empty takes the module that the axis structure named when the
  /// controller started (`message.text.text_set`), and fails with 29260 when it named none.
  char DataObjectName[14]{};

  kvx10::ErrorCode ErrorID{};
  kvx10::ErrorCode AxisErrorID{};  ///< The oldest record.
  std::uint16_t AxisErrorCount{};  ///< Errors, warnings and block messages together.

  // Internal
  kvx10::AxisRef StoredAxis;
  char DataObjectNameValue[16]{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Enable{};
  bool Acknowledge{};  ///< A rising edge acknowledges the record shown.
  bool Valid{}, Busy{}, Error{};

  // Internal
  bool AckRequest{}, LastAcknowledge{}, TextMode{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_ReadAxisError_typ, 64, (DataObjectName, 10), (ErrorID, 24),
                    (AxisErrorCount, 28), (StoredAxis, 32), (State, 54), (Enable, 55));

namespace kvx10 {

/// As `Axis` of `MC_QX_ReadAxisError`: the errors that concern the network as a whole.
inline constexpr AxisRef whole_network = AxisRef::from_word(0xFFFFFFFF);

enum class ReadErrorMode : std::uint16_t {
  NoText = 0,
  Text = 1,
  NoTextAcknowledgeAll = 2,  ///< One edge of `Acknowledge` goes through all records.
  TextAcknowledgeAll = 3,
};

struct ErrorTextConfiguration {
  std::uint16_t Format{};      ///< Bits of `text_format`.
  std::uint16_t LineLength{};  ///< [characters]
  std::uint16_t DataLength{};  ///< [bytes], at least 40.
  Ptr32<char> DataAddress;     ///< It may change while the block is enabled.
  char DataObjectName[16]{};   ///< An error-text module; empty for `kvx10::builtin_text_set`.
};
KVX10_ASSERT_LAYOUT(ErrorTextConfiguration, 28, (DataAddress, 8), (DataObjectName, 12));

enum class ErrorType : std::uint8_t { Error = 0, Warning = 1, FunctionBlock = 2 };

struct AxisError {
  ParId ParID{};
  ErrorCode Number{};
  std::uint32_t Info{};
  kvx10::ErrorType ErrorType{};
};
KVX10_ASSERT_LAYOUT(AxisError, 12, (Info, 4), (ErrorType, 8));

}  // namespace kvx10

/// Shows the oldest record whole, and how many there are of each kind.
struct MC_QX_ReadAxisError_typ {
  kvx10::AxisRef Axis;
  kvx10::ReadErrorMode Mode{};
  kvx10::ErrorTextConfiguration Configuration;  ///< For the modes with text.

  kvx10::ErrorCode ErrorID{};
  kvx10::AxisError AxisError;
  std::uint16_t FunctionBlockErrorCount{}, AxisErrorCount{}, AxisWarningCount{};

  // Internal
  kvx10::AxisRef StoredAxis;
  bool ValidLatch{}, BusyLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint16_t State{};
  kvx10::Ptr32<kvx10::MessageBlock> Messages;
  kvx10::ReadErrorMode ModeValue{};
  bool AckDone{}, RecordAvailableLatch{}, AutoAcknowledge{};
  kvx10::ErrorTextConfiguration ConfigurationValue;
  kvx10::AxisError AxisErrorValue;

  bool Enable{};
  bool Acknowledge{};  ///< A rising edge acknowledges the record shown.
  bool Valid{}, Busy{}, Error{};
  bool ErrorRecordAvailable{};  ///< `AxisError`, and the text if asked for, show a record.
};
KVX10_ASSERT_LAYOUT(MC_QX_ReadAxisError_typ, 132, (Configuration, 8), (ErrorID, 36),
                    (AxisError, 40), (FunctionBlockErrorCount, 52), (StoredAxis, 60), (State, 70),
                    (AckDone, 78), (ConfigurationValue, 84), (Enable, 124),
                    (ErrorRecordAvailable, 129));

extern "C" {
KVX10_EXPORT void MC_ReadAxisError(MC_ReadAxisError_typ* fb);
KVX10_EXPORT void MC_QX_ReadAxisError(MC_QX_ReadAxisError_typ* fb);
}
