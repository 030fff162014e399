/// What the manager keeps of an axis or a virtual axis beyond what every NC object has.
#pragma once

#include <cstdint>

#include <kvx10/axis.hpp>
#include <kvx10/flags.hpp>
#include <kvx10/nc_records.hpp>
#include <kvx10/par_list.hpp>

namespace kvx10::nc {

/// How the starts and stops of one axis take note of each other.
///
/// One byte, as the channel keeps them in the line that its cycle reads (`AxisCycle`).
struct MovementMarks {
  /// A start or a stop is on its way to the drive. No further start is accepted, and the drive's
  /// status, which cannot know of it yet, is kept out of the axis structure.
  bool held : 1 = false;
  bool command_ended : 1 = false;  ///< The hold is released with the next status.
  bool stop_requested : 1 = false;
  bool start_requested : 1 = false;
  bool setup_stop_requested : 1 = false;
  bool setup_starting : 1 = false;
};
static_assert(sizeof(MovementMarks) == 1);

enum class ParGroup : std::uint8_t {
  Limits = 0x01,
  Controller = 0x02,
  Encoder = 0x04,
  DigitalInputs = 0x08,
  Stop = 0x10,
  Homing = 0x20,
  BasisMove = 0x40,
};

enum class HomingStatus : std::uint8_t {
  Idle,
  Starting,
  AwaitingDrive,  ///< The drive has taken the start and not yet reported "homed".
  ReadRequested,  ///< It has, and the results are to be fetched.
  ReadQueued,
};

/// The values that the drive holds, as far as the manager sends them only when they change.
struct LastSent {
  Override overrides{Override::full, Override::full};
  std::uint8_t override_pause = 0;  ///< Cycles until they may be sent again.
  std::uint8_t controller_mode = controller_mode::position;
};

enum class TransferKind : std::uint8_t {
  None = 0,
  Download = 1,  ///< Of a data block, a cam profile or a parameter sequence.
  TableDownload = 4,
  TableUpload = 5,
  UploadToDataObject = 6,  ///< Or to a file.
  UploadToBuffer = 7,
};

/// A transfer that the module part of the channel carries out for an axis.
struct TransferRecord {
  TransferKind kind = TransferKind::None;  ///< Also the mark that one is running.
  ParId par_id{};                          ///< The block to download, unless `axis` names it.
  ParId index_par_id{};                    ///< If set, gets the block's index after the download.
  bool parallel = false;         ///< A cam profile that does not go through the idle task.
  bool allows_reserved = false;  ///< The ParIDs of the library's drive function blocks.
  // What is to be transferred and where the outcome goes: one of these two.
  KVX10AXIS_typ* axis = nullptr;  ///< Its data-block part.
  DatBlockUser* user = nullptr;
};

/// A parameter sequence, from the request to start it until the drive has run it. Its user, which
/// learns the outcome, is `AxisExtension::sequence_user`.
struct SequenceRun {
  bool busy = false;
  bool started = false;    ///< The drive has taken the index.
  std::uint8_t delay = 0;  ///< Status words still to pass over, as they may be older than that.

  void start() {
    started = true;
    delay = 2;
  }
};

/// A setup (a parameter identification by the drive), or the saving of its results.
///
/// Whether it runs, and the drive is polled for its end, is `AxisCycle::setup_running`.
struct SetupRun {
  static constexpr std::uint32_t unknown_state = 0xFFFF;

  bool overrides_reset = false;  ///< It has set the drive's overrides to 100 %.
  bool saving = false;
  SetupMode kind = SetupMode::None;
  std::uint16_t sub_mode = 0;  ///< Of a controller setup, as it was at its start.
  std::uint32_t poll_countdown = 0;
  std::uint32_t state_bits = unknown_state;  ///< The drive's last answer.
  float quality = 0;
  KVX10AXIS_typ* structure = nullptr;  ///< Holds its parameters and takes its results.
};

/// What the NC task reads and writes of an axis in every cycle: the marks, the homing, the state
/// last traced, the overrides last sent and whether a setup or a parameter sequence runs. A channel
/// keeps those of its axis and its virtual axis side by side in one line of the cache
/// (`Channel::cycles`), apart from the settings and the records of the commands.
struct AxisCycle {
  MovementMarks marks;
  HomingStatus homing = HomingStatus::Idle;
  PlcopenState traced_axis_state{};
  LastSent last_sent;
  bool setup_running = false;  ///< The drive is polled for the end of the setup in `AxisExtension`.
  SequenceRun sequence;
};

/// Starts on a line of the cache. The cycle reads it only once the status shows an error or the
/// override changes, and while a setup runs.
struct alignas(64) AxisExtension : NcPlcopenExt {
  SetupRun setup;

  bool reads_errors = true;      ///< Fetches the drive's errors as soon as its status shows one.
  bool writes_overrides = true;  ///< Sends the overrides whenever they change.
  /// What the axis structure showed before a start or stop, for the case that the drive refuses it.
  Movement saved_movement{};
  Flags<ParGroup> groups_done;

  /// The service block as it was when the running command was accepted. Its `data` is the list
  /// or the request that the command works on.
  ServiceBlock service{};
  /// The structure that the running setup command is about.
  KVX10AXIS_typ* requested_setup = nullptr;
  /// Of the parameter sequence in `AxisCycle::sequence`.
  DatBlockUser* sequence_user = nullptr;

  TransferRecord transfer;
};

}  // namespace kvx10::nc
