// Builds a small network of drive function blocks that a block keeps on the slave's drive, from a
// table of its instances. A block claims the network's instances once, creates on the drive those
// that the drive has not confirmed yet, with their fixed parameters, and then keeps its follow-up
// parameters, those that depend on its inputs, in step with their shadows:
//
//     constexpr DfbRun runs[] = {{DfbType::Var, 1}, {DfbType::Cmp, 1}};
//     constexpr DfbNetParam cmp0[] = {{DfbPar::CmpThreshold, net_number(0)},
//                                     {DfbPar::CmpMode, net_number(4)}};
//     constexpr DfbNetInstance instances[] = {{DfbType::Var, 0, DfbPar::VarInteger0},
//                                             {DfbType::Cmp, 0, DfbPar::CmpMode, cmp0}};
//     constexpr DfbFollowUp follow_ups[] = {
//         {DfbType::Cmp, 0, DfbPar::CmpInput, KVX10_NET_SHADOW(auto_cam_dwell.cmp0_input)}};
//     constexpr DfbNetwork network{FbId::AutoCamDwell, runs, instances, follow_ups};
//
//     if (const auto obstacle = claim_network(axis, network, fb.Runs)) return *obstacle;
//     build_network(list, axis, network, fb.Runs, {start_source});
//
// The drive confirms each creation with the list; the list's result marks those instances created,
// so that the next build leaves them out (`list_result`).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "frame/dfb/resources.hpp"
#include "frame/transfer/list_transaction.hpp"

namespace kvx10::mc {

/// One type's instances of a network, claimed side by side.
struct DfbRun {
  DfbType type;
  std::uint16_t count = 1;
};

/// The value of a network parameter: a number, the ParID of a parameter of another instance of the
/// network, or the ParID that the slave's table gives a meaning.
struct DfbNetValue {
  enum class Kind : std::uint8_t { Number, Instance, Axis, Given };

  Kind kind = Kind::Number;
  std::int32_t number = 0;
  DfbType type{};
  std::uint8_t position = 0;  ///< In the run of its type.
  DfbPar par{};
  AxisPar axis_par{};
};

[[nodiscard]] constexpr DfbNetValue net_number(std::int32_t number) { return {.number = number}; }
/// The ParID of parameter `par` of the instance at `position` in the run of `type`.
[[nodiscard]] constexpr DfbNetValue net_instance(DfbType type, std::uint8_t position, DfbPar par) {
  return {.kind = DfbNetValue::Kind::Instance, .type = type, .position = position, .par = par};
}
[[nodiscard]] constexpr DfbNetValue net_axis(AxisPar par) {
  return {.kind = DfbNetValue::Kind::Axis, .axis_par = par};
}
/// A REAL number.
[[nodiscard]] constexpr DfbNetValue net_real(float number) {
  return net_number(std::bit_cast<std::int32_t>(number));
}
/// The value at `index` among those that the block gives `build_network` for its creations.
[[nodiscard]] constexpr DfbNetValue net_given(std::uint8_t index) {
  return {.kind = DfbNetValue::Kind::Given, .position = index};
}
[[nodiscard]] constexpr DfbNetValue net_par_id(ParId par_id) {
  return net_number(to_underlying(par_id));
}

/// The instance that a parameter belongs to when it is not the one in whose creation it is written.
struct DfbNetOwner {
  bool other = false;
  DfbType type{};
  std::uint8_t position = 0;
};

[[nodiscard]] constexpr DfbNetOwner net_of(DfbType type, std::uint8_t position) {
  return {.other = true, .type = type, .position = position};
}

struct DfbNetParam {
  DfbPar par;
  DfbNetValue value;
  /// An instance created before, whose input is to name this one only once it exists.
  DfbNetOwner of{};
};

/// An instance in creation order, with its fixed parameters in the order of writing: the mode last.
struct DfbNetInstance {
  DfbType type;
  std::uint8_t position = 0;  ///< In the run of its type.
  DfbPar creating{};          ///< The parameter whose ParID creates it.
  std::span<const DfbNetParam> fixed;
  /// The parameter that creates it, its mode, is set to 0 first, so that it stays off until its
  /// inputs are set.
  bool off_first = false;
};

/// Where a follow-up's shadow lies in the axis's `NetworkShadows`.
struct DfbNetShadow {
  std::uint16_t offset = 0;
  std::uint8_t size = 0;
};

/// The shadow of a member of `NetworkShadows`: `KVX10_NET_SHADOW(auto_cam_dwell.cmp0_input)`.
#define KVX10_NET_SHADOW(member)                                                \
  ::kvx10::mc::DfbNetShadow {                                                   \
    static_cast<std::uint16_t>(offsetof(::kvx10::mc::NetworkShadows, member)),  \
        static_cast<std::uint8_t>(sizeof(::kvx10::mc::NetworkShadows{}.member)) \
  }

/// A parameter whose value the block gives at every build, written only when it differs from its
/// shadow.
struct DfbFollowUp {
  DfbType type;
  std::uint8_t position = 0;
  DfbPar par{};
  DfbNetShadow shadow;
};

struct DfbNetwork {
  FbId owner;                    ///< Its instances are claimed in the name of this type of block.
  std::span<const DfbRun> runs;  ///< In the order of claiming.
  std::span<const DfbNetInstance> instances;
  std::span<const DfbFollowUp> follow_ups;
};

/// The value of a follow-up parameter, a ParID or a REAL.
class DfbFollowUpValue {
 public:
  constexpr DfbFollowUpValue(ParId par_id)  // NOLINT(google-explicit-constructor)
      : bits_{to_underlying(par_id)} {}
  constexpr DfbFollowUpValue(float value)  // NOLINT(google-explicit-constructor)
      : bits_{std::bit_cast<std::uint32_t>(value)} {}

  [[nodiscard]] constexpr std::uint32_t bits() const { return bits_; }

 private:
  std::uint32_t bits_;
};

/// Claims the runs type by type. `first` gets each run's lowest index and must have a place for
/// every run. The first refusal ends the claim: the runs claimed before stay the block's. With an
/// `owner` byte (`DfbClaim::owner`) the instance gets a network of its own.
[[nodiscard]] Obstacle claim_network(McObj& axis, const DfbNetwork& network,
                                     std::span<std::uint16_t> first, std::uint8_t* owner = nullptr);

/// Enters the creation of every instance that the drive has not confirmed, each with its fixed
/// parameters, and then each follow-up whose `values` entry, in table order, differs from its
/// shadow. `given` holds the values of the fixed parameters that depend on the block's inputs
/// (`net_given`). The list is to hold ParIDs of the library's drive function blocks.
void build_network(ListWriter& list, McObj& axis, const DfbNetwork& network,
                   std::span<const std::uint16_t> first,
                   std::initializer_list<DfbFollowUpValue> values,
                   std::initializer_list<DfbFollowUpValue> given = {});

/// The ParID of a parameter of one of the network's instances.
[[nodiscard]] ParId network_par_id(const DfbNetwork& network, std::span<const std::uint16_t> first,
                                   DfbType type, std::uint8_t position, DfbPar par);

}  // namespace kvx10::mc
