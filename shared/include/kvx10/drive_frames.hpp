/// The messages that the NC manager and a drive exchange: parameter requests and their answers,
/// and the cyclic frames of the basic mapping. All of them are little-endian wire formats.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace kvx10 {

static_assert(std::endian::native == std::endian::little, "the frames are mapped onto memory");

enum class ParId : std::uint16_t;

/// Stands in place of the ParID in an error answer. The data then hold a 16-bit error number and
/// 32 bits of information.
inline constexpr ParId error_answer_par_id{0xFFFF};

/// Bit 0 of a request's code byte.
enum class RequestKind : std::uint8_t { Read = 0, Write = 1 };

/// A drive's answer to the boot-state parameter.
enum class BootState : std::uint16_t {
  Unknown = 0,           ///< Not read yet, or the read failed.
  BootLoader = 16,       ///< After power-up and after a software reset.
  ResetAgain = 17,       ///< Never reported: the start-up's mark for "reset even a boot loader".
  OperatingSystem = 32,  ///< Ready for parameters and movements.
};

/// The value written to the change-boot-state parameter to start the operating system.
inline constexpr std::uint16_t start_operating_system = 24;

/// A drive has up to three channels, each with one axis and one virtual axis.
inline constexpr std::size_t max_drive_channels = 3;

/// A request or an answer on the acyclic channel. Only the header and the data in use travel.
struct AcycFrame {
  static constexpr std::size_t header_size = 4;
  static constexpr std::size_t max_data_size = 252;  ///< Also the size of a data-block segment.

  std::uint8_t sequence = 0;  ///< Echoed by the answer.
  std::uint8_t code = 0;      ///< Request kind in bits 0 to 3, channel in bits 4 to 7.
  ParId par_id{};
  std::array<std::uint8_t, max_data_size> data{};

  static constexpr std::uint8_t make_code(RequestKind kind, unsigned channel) {
    return static_cast<std::uint8_t>(static_cast<unsigned>(kind) | channel << 4);
  }
  constexpr bool is_write() const { return (code & 1) != 0; }
  constexpr bool is_error() const { return par_id == error_answer_par_id; }
  constexpr unsigned channel() const { return code >> 4; }
};
static_assert(sizeof(AcycFrame) == 256 && offsetof(AcycFrame, data) == AcycFrame::header_size);

/// A request or an answer on the cyclic parameter channel. The writer changes `counter` last; an
/// answer is complete when its counter equals the request's.
struct CycParSlot {
  static constexpr std::size_t max_data_size = 6;  ///< Also the size of a data-block segment.
  static constexpr std::uint8_t write_bit = 0x01;
  static constexpr std::uint8_t trace_start_bit = 0x40;
  static constexpr std::uint8_t trace_trigger_bit = 0x80;

  ParId par_id{};
  std::array<std::uint8_t, max_data_size> data{};
  std::array<std::uint8_t, 2> reserved{};  ///< Bytes 7 and 8 of a configured initial parameter.
  std::uint8_t code = 0;                   ///< The bits above; copied into the answer.
  std::uint8_t counter = 0;

  constexpr bool is_write() const { return (code & write_bit) != 0; }
  constexpr bool is_error() const { return par_id == error_answer_par_id; }
};
static_assert(sizeof(CycParSlot) == 12 && offsetof(CycParSlot, code) == 10);

/// Cyclic user data begin with a counter byte and a spare byte. The sender to the drive changes
/// the counter with every new record, and the drive echoes it in the record that answers.
inline constexpr std::size_t cyclic_data_header_size = 2;

/// Length of the cyclic user data in the basic mapping, in either direction.
inline constexpr std::size_t basic_cyclic_data_size = 20;

/// What a drive channel reports in every cycle. The names are those of the default assignment; a
/// drive can be told to send any other four 32-bit values.
struct MonitorData {
  struct Motion {
    std::int32_t position = 0;  ///< Drive units.
    float speed = 0;            ///< Drive units per second.
  };
  Motion axis;
  Motion virtual_axis;
};
static_assert(sizeof(MonitorData) == 16);

/// One value that a drive channel sends to other drives.
struct DriveToDriveRecord {
  std::int32_t whole = 0;
  float fraction = 0;
};
inline constexpr std::size_t drive_to_drive_records = 3;

/// What one drive channel receives in every cycle, in the basic mapping.
struct ToDriveFrame {
  CycParSlot request;
  std::array<std::uint8_t, basic_cyclic_data_size> user_data{};
};
static_assert(sizeof(ToDriveFrame) == 32 && offsetof(ToDriveFrame, user_data) == 12);

/// What one drive channel sends in every cycle, in the basic mapping.
struct FromDriveFrame {
  CycParSlot response;
  std::uint32_t status = 0;  ///< The cyclic status word.
  MonitorData monitor;
  std::array<std::uint8_t, basic_cyclic_data_size> user_data{};
  std::array<DriveToDriveRecord, drive_to_drive_records> drive_to_drive{};
};
static_assert(sizeof(FromDriveFrame) == 76 && offsetof(FromDriveFrame, status) == 12 &&
              offsetof(FromDriveFrame, monitor) == 16 &&
              offsetof(FromDriveFrame, user_data) == 32 &&
              offsetof(FromDriveFrame, drive_to_drive) == 52);

/// How a value that travels in a slot of the controller's broadcast block carries its time.
enum class SlotDataKind : std::uint16_t {
  None = 0,
  Plain = 64,              ///< 8 bytes: a `DriveToDriveRecord`.
  StampedEveryCycle = 65,  ///< 12 bytes: the record and the time in microseconds at which it held.
  StampedOnChange = 66,    ///< The same, but the time is that of the output and may lie ahead.
};

}  // namespace kvx10
