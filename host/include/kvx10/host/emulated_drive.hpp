// A drive on the emulated POWERLINK bus, as a test sees and disturbs it.
//
// Channels count from 0 here, as they do on the wire.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include <kvx10/drive_frames.hpp>
#include <kvx10/drive_status.hpp>
#include <kvx10/error_record.hpp>
#include <kvx10/export.hpp>
#include <kvx10/host/modules.hpp>
#include <kvx10/host/time.hpp>
#include <kvx10/par_id.hpp>
#include <kvx10/platform/powerlink.hpp>

namespace kvx10::host {

inline constexpr unsigned forever = std::numeric_limits<unsigned>::max();

/// A request that has reached the drive.
struct DriveRequest {
  enum class Route : std::uint8_t { Acyclic, Cyclic, Broadcast };

  Duration time{};
  Route route = Route::Acyclic;
  unsigned channel = 0;
  RequestKind kind = RequestKind::Read;
  ParId par_id{};
  std::uint8_t sequence = 0;  ///< Of an acyclic frame, or the counter of the cyclic slot.
  Buffer data;

  [[nodiscard]] bool is_write() const { return kind == RequestKind::Write; }

  template <Scalar T>
  [[nodiscard]] T value(std::size_t offset = 0) const {
    return load_le<T>(data, offset);
  }
};

/// What the drive says to requests for a ParID in place of its own answer. A request that gets a
/// warning is carried out all the same; one that gets an error or silence is not.
struct ForcedAnswer {
  ErrorCode error{};  ///< 0: silence.
  std::uint32_t info = 0;
  unsigned after = 0;  ///< So many requests are served as usual first.
  unsigned times = forever;
  std::optional<RequestKind> kind;  ///< Unset: reads and writes.
};

/// Bits of the general status that the start-up waits for.
namespace general_status {
inline constexpr std::uint32_t parameters_disabled = 0x10;
inline constexpr std::uint32_t encoder_initialising = 0x20;
}  // namespace general_status

/// Change these at any time. They outlast a power cycle. Delays are in bus cycles.
struct DriveFaults {
  std::map<ParId, ForcedAnswer> answers;

  unsigned cyclic_answer_delay = 0;
  unsigned acyclic_answer_delay = 0;
  unsigned data_echo_delay = 0;  ///< Of the cyclic user data from the drive, with their counter.

  /// So many of the next frames are lost; each counts down unless it is `forever`.
  unsigned lost_cyclic_frames = 0;     ///< From the drive.
  unsigned lost_acyclic_requests = 0;  ///< They appear in the bus's traffic, but not in `requests`.
  unsigned lost_acyclic_answers = 0;

  std::optional<platform::PlState> node_state;  ///< What the stack reports instead of the truth.
  bool never_synchronous = false;
  std::uint32_t general_status_bits = 0;  ///< Held set: see `general_status`.

  Duration burn_time{};
  bool burn_fails = false;

  /// Change what the drive puts on the wire, as a drive that talks nonsense would: each acyclic
  /// answer, and the cyclic frame of each cycle.
  std::function<void(Buffer& answer)> garble_answer;
  std::function<void(MutableBytes frame)> garble_frame;
};

class KVX10_EXPORT EmulatedDrive {
 public:
  /// The node's own parameters, which read back what was written: a text of up to 32 characters
  /// and a data block.
  static constexpr ParId text_par_id = ParId::UserText;
  static constexpr ParId block_par_id = ParId::UserDataBlock;

  DriveFaults faults;

  /// Every request since the controller was made; clear it at will.
  std::vector<DriveRequest> requests;

  virtual ~EmulatedDrive() = default;

  void refuse(ParId par_id, ErrorCode error, std::uint32_t info = 0, unsigned times = forever) {
    faults.answers[par_id] = {.error = error, .info = info, .times = times};
  }
  void ignore(ParId par_id, unsigned times = forever) { faults.answers[par_id] = {.times = times}; }

  [[nodiscard]] std::vector<DriveRequest> writes_of(ParId par_id) const;
  [[nodiscard]] std::vector<DriveRequest> reads_of(ParId par_id) const;

  /// The ParIDs of all write requests, in order.
  [[nodiscard]] std::vector<ParId> written_par_ids() const;

  /// An unplugged drive runs on and keeps its state.
  virtual void unplug() = 0;
  virtual void plug_in() = 0;

  /// Off and on again: the drive keeps only its flash memory.
  virtual void power_cycle() = 0;

  [[nodiscard]] virtual BootState boot_state() const = 0;
  [[nodiscard]] virtual const ModuleBytes& flash(SystemPart part) const = 0;

  /// A parameter's value. This and `set` throw `std::invalid_argument` when the drive has none.
  template <Scalar T>
  [[nodiscard]] T read(ParId par_id, unsigned channel = 0) {
    const std::uint32_t word = read_word(par_id, channel);
    return load_le<T>(bytes_of(word));
  }

  /// Writes as a request would, without the bus. Returns the drive's error number.
  template <Scalar T>
  ErrorCode write(ParId par_id, T value, unsigned channel = 0) {
    return write_word(par_id, word_of(value), channel);
  }

  /// Sets a value that a real drive would measure or compute, even if it is read-only.
  template <Scalar T>
  void set(ParId par_id, T value, unsigned channel = 0) {
    set_word(par_id, word_of(value), channel);
  }

  /// The level at one of the inputs `ReferenceSwitch` to `Enable`. Only the last is high at first.
  virtual void set_input(StatusBit input, bool high, unsigned channel = 0) = 0;

  /// Enters an error or a warning, as an event in the drive would.
  virtual void report_error(ErrorCode error, std::uint32_t info = 0, unsigned channel = 0) = 0;

  /// The payload of the safety module for one channel: 10 bytes of status from the drive, and the 4
  /// bytes of control that a safety controller would send to it.
  virtual void set_safety_status(Bytes payload, unsigned channel = 0) = 0;
  virtual void set_safety_control(Bytes payload, unsigned channel = 0) = 0;
  [[nodiscard]] virtual Buffer safety_control(unsigned channel = 0) const = 0;

  /// Puts bytes into the frame from the drive, where no mapping overwrites them.
  virtual void set_frame_bytes(std::size_t offset, Bytes bytes) = 0;

 private:
  template <Scalar T>
  static std::uint32_t word_of(T value) {
    static_assert(sizeof(T) <= 4, "a parameter has at most 32 bits");
    if constexpr (std::is_floating_point_v<T>) {
      return std::bit_cast<std::uint32_t>(value);
    } else {
      return static_cast<std::uint32_t>(value);
    }
  }

  virtual std::uint32_t read_word(ParId par_id, unsigned channel) = 0;
  virtual ErrorCode write_word(ParId par_id, std::uint32_t word, unsigned channel) = 0;
  virtual void set_word(ParId par_id, std::uint32_t word, unsigned channel) = 0;
};

}  // namespace kvx10::host
