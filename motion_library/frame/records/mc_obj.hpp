// The library's record of one axis or virtual axis. Every frame function starts from it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include <kvx10/axis.hpp>
#include <kvx10/drive_frames.hpp>
#include <kvx10/fb_id.hpp>
#include <kvx10/mc_axis_state.hpp>
#include <kvx10/nc_coupling.hpp>
#include <kvx10/nc_records.hpp>
#include <kvx10/par_list.hpp>
#include <kvx10/ptr32.hpp>

#include "frame/position/modulo.hpp"
#include "frame/records/aut_shadow.hpp"
#include "frame/records/axis_par.hpp"
#include "frame/records/encoder.hpp"
#include "frame/records/mc_axis_data.hpp"
#include "frame/records/parameters.hpp"
#include "frame/records/shadows.hpp"
#include "frame/records/try_lock.hpp"

namespace kvx10::mc {

/// How far the frame has brought an axis. The last three are failures and their error numbers.
enum class InitState : std::uint16_t {
  Start = 0,
  AwaitDrive = 1,
  AcknowledgeRestart = 2,
  AwaitAcknowledgement = 3,
  SendParameters = 4,
  AwaitParameters = 5,
  WriteMessageMode = 6,
  AwaitMessageMode = 7,
  WritePeriod = 8,
  AwaitPeriod = 9,
  WriteSoftwareEndMode = 15,
  AwaitSoftwareEndMode = 16,
  Running = 18,
  Tracking = 19,  ///< Running, and the position is a referenced one.
  RestartRefused = 255,
  StructureInvalid = to_underlying(ErrorCode::AxisStructureInvalid),
  Failed = to_underlying(ErrorCode::AxisInitFailed),
  SoftwareEndsFailed = to_underlying(ErrorCode::SwLimitInitFailed),
};

/// What the frame knows of a movement that the drive may have run on while it was away.
enum class UnownedMovement : std::uint8_t {
  None = 0,
  Unchecked = 1,  ///< The drive has been lost: whatever it runs on its return, no block owns.
  Stopping = 2,   ///< The axis's stop has been sent, and the drive has not come to rest yet.
};

struct AxisInit {
  InitState state{};
  bool done = false;                ///< Also after a failure.
  bool drive_restarted = false;     ///< This initialisation follows a start of the drive.
  bool parameters_taken = false;    ///< The PLCopen parameters and the shadows have been preset.
  bool drive_was_starting = false;  ///< Seen while the channel's presence was still unknown.
  std::uint16_t cycles_locked_out = 0;  ///< NC cycles in a row in which a block held the lock.
  UnownedMovement unowned_movement{};

  [[nodiscard]] constexpr bool failed() const { return state >= InitState::StructureInvalid; }
};

/// A command to an axis: the type of the block that gave it, and a running number.
struct Command {
  FbId fb{};
  std::uint8_t number = 0;

  friend constexpr bool operator==(Command, Command) = default;
};

/// The one parameter list of an axis. Its lock also guards the axis structure's service block.
struct AxisParList {
  static constexpr std::size_t capacity = 135;
  static constexpr std::size_t read_capacity = 10;

  ParList header;
  KeyedLock lock;
  bool used_by_frame = false;  ///< For its own lists and writes, which take no lock.
  std::array<ParListEntry, capacity> entries{};
  std::array<ParListAddressEntry, read_capacity> reads{};
};

/// A phase shift or an offset shift; an axis runs one of each at a time.
struct Shift {
  KeyedLock lock;
  std::uint16_t mode = 0;  ///< The shift mode, 0 to 3.
  bool active = false;     ///< It was started outside a coupling.
  bool was_reset = false;  ///< The last coupling has set it back to 0.
};

/// The master of the coupling that last programmed the automat, as the shift blocks read it. The
/// coupling writes it when the drive has accepted its program.
struct CouplingMaster {
  const McObj* axis = nullptr;  ///< Null before any coupling.
  ParId given{};  ///< The `MasterParID` input; `ParId::None` for the master's position.
  float max_master_speed = 0;  ///< [drive units/s of the master]
  ParId last_written{};        ///< The master ParID of the automat, as the slave's drive sees it.
};

/// Room for one value that the NC manager reads or writes on the library's behalf.
using ServiceCell = std::array<std::uint8_t, sizeof(ParValue)>;

/// The state word of an axis. The NC manager shows it in the axis structure in every cycle from a
/// copy on the axis's NC object, whose first line it reads anyway, so the word changes only through
/// `McObj::set_state`, which writes both.
class AxisStateWord {
 public:
  constexpr operator McAxisState() const { return word_; }  // NOLINT(google-explicit-constructor)

 private:
  friend struct McObj;
  McAxisState word_{};
};

/// Starts on a line of the cache, so that what the cycle reads of an axis, from `app` to `endless`,
/// takes as few lines as it can.
struct alignas(64) McObj {
  KVX10AXIS_typ* app = nullptr;  ///< The application's structure.
  NcObj* nc_object = nullptr;
  McAxisData* channel = nullptr;
  const McParIdTable* par_ids = nullptr;
  AxisInit init;

  // Who commands the axis. Change these under `lock`.
  std::uint8_t lock = 0;
  AxisStateWord state;
  McAxisState pending_state{};    ///< What `state` becomes when the drive accepts `last`.
  Command owner;                  ///< The command that the drive is carrying out.
  Command last;                   ///< The command that was given last.
  bool update_error = false;      ///< A running block failed to renew its command.
  bool powered = false;           ///< `MC_Power` keeps the controller on.
  std::uint8_t limit_claims = 0;  ///< Which inputs of the torque limiter blocks have taken.
  bool endless_valid = false;     ///< `endless.record` holds a position, and is kept current.
  /// The word with which the application's structure points back to `nc_object`. A word stands
  /// for one address only, so comparing words tests the structure without decoding its word.
  Ptr32<NcObj> back_pointer;

  // Where the axis is.
  McModulo modulo;
  bool position_invalid = false;  ///< During a homing.
  bool homing_completed = false;  ///< Tells the frame to start tracking the position.
  /// Counts the starts of tracking, each with a new base; blocks that follow the base compare it.
  std::uint8_t rebases = 0;
  bool cyclic_period_off = false;  ///< Cyclic set positions are no longer taken as periodic.
  float last_speed = 0;            ///< The last actual speed that was not 0 [drive units/s].
  PlcopenParameters parameters;
  MonitorData::Motion monitor;  ///< Only from a cyclic-data task class of its own.
  EndlessAxis endless;

  // What the application has set.
  float positive_speed_limit = 0;  ///< [drive units/s]
  float negative_speed_limit = 0;  ///< [drive units/s]
  float velocity_factor = 0;       ///< The override as last given, also while it is suspended.
  float acceleration_factor = 0;
  std::uint8_t saved_homing_mode = 0;  ///< As the INIT parameters had it.
  Bool8 saved_reference_pulse = 0;
  std::array<char, sizeof(TextRequest::text_set)> text_set{};  ///< The default for error texts.

  // What the drive holds.
  SpeedsAndRamps basis_shadows{};
  DriveShadows shadows;
  bool torque_shadows_stale = false;  ///< Set at a drive restart, for the torque blocks to clear.
  Shift phase_shift;
  Shift offset_shift;
  FbId automat_owner{};  ///< The block that last programmed the cam automat.
  AutShadow automat;
  CouplingMaster coupling_master;
  NetworkShadows networks;  ///< Forgotten with the instances when the drive restarts.

  // Requests to the NC manager.
  KeyedLock setup_semaphore;  ///< Held while a motor or controller setup runs.
  KeyedLock download_semaphore;
  DatBlockUser download;
  CouplingRequest coupling;
  BroadcastPointRequest broadcast_point;
  ServiceCell service_cell{};
  AxisParList list;

  void set_state(McAxisState word) {
    state.word_ = word;
    nc_object->axis_state = word;
  }
  /// Hands the state word to the NC manager, which shows it until `hide_state`. The mark is
  /// released after the copy, and the manager acquires it, so that a cycle that cuts in between
  /// never shows a copy that is not yet there.
  void show_state() const {
    nc_object->axis_state = state;
    std::atomic_ref{nc_object->axis_state_shown}.store(true, std::memory_order_release);
  }
  void hide_state() const { nc_object->axis_state_shown = false; }
  /// Blocks change the word only under the lock. A store to the copy made without it could be cut
  /// off from its word by the cycle, which may change the word between the two stores of
  /// `set_state`, and then outlast it; the cycle, which holds the lock, brings the copy back in its
  /// next step.
  void mend_shown_state() const {
    if (nc_object->axis_state != state) nc_object->axis_state = state;
  }

  [[nodiscard]] ParId par_id(AxisPar par) const { return (*par_ids)[to_underlying(par)]; }
  [[nodiscard]] bool is_virtual() const { return app->is_virtual(); }
  [[nodiscard]] bool controller_on() const { return app->controller.on != 0; }
  [[nodiscard]] bool is_moving() const { return app->movement.state != MovementState::None; }
  [[nodiscard]] bool network_up() const { return app->network.initialised != 0; }
  /// The application has not overwritten the head of its structure.
  [[nodiscard]] bool structure_points_back() const { return app->nc_object == back_pointer; }
  /// The drive simulates its motor, or is itself simulated.
  [[nodiscard]] bool is_simulated() const {
    return app->simulation.on != 0 || app->simulation.deployed_mode != 0;
  }
};

}  // namespace kvx10::mc
