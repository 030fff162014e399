// MC_QX_LimitLoad: each of the limiter's four inputs follows a drive parameter of the application
// or a variable of the shared VAR instance that carries the block's value.

#include <algorithm>
#include <array>
#include <cmath>

#include <kvx10/mc/load_limit.hpp>

#include "single_axis/load/maker_limiter.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_LimitLoad_typ;

/// Bits of `SendFlags`: the value of limit n, and the ParID entry of limit n.
constexpr std::uint8_t value_bit(unsigned n) { return static_cast<std::uint8_t>(1U << n); }
constexpr std::uint8_t par_id_bit(unsigned n) { return static_cast<std::uint8_t>(0x10U << n); }
constexpr std::uint8_t send_everything = 0xFF;

/// One of the four limits, in the order positive 1, positive 2, negative 1, negative 2.
struct Limit {
  float Instance::*value;
  ParId Instance::*par_id;
  float Instance::*accepted_value;
  ParId Instance::*accepted_par_id;
};
constexpr std::array<Limit, 4> limits{{
    {&Instance::PositiveLimit1, &Instance::PositiveLimit1ParID, &Instance::PositiveLimit1Value,
     &Instance::PositiveLimit1ParIDValue},
    {&Instance::PositiveLimit2, &Instance::PositiveLimit2ParID, &Instance::PositiveLimit2Value,
     &Instance::PositiveLimit2ParIDValue},
    {&Instance::NegativeLimit1, &Instance::NegativeLimit1ParID, &Instance::NegativeLimit1Value,
     &Instance::NegativeLimit1ParIDValue},
    {&Instance::NegativeLimit2, &Instance::NegativeLimit2ParID, &Instance::NegativeLimit2Value,
     &Instance::NegativeLimit2ParIDValue},
}};

/// The limiter input of each limit; with the count direction inverted the directions swap.
constexpr std::array<LimiterInput, 4> inputs{positive_limit1, positive_limit2, negative_limit1,
                                             negative_limit2};
constexpr std::array<LimiterInput, 4> swapped_inputs{negative_limit1, negative_limit2,
                                                     positive_limit1, positive_limit2};

/// A cyclic write slot that an ended `MC_LimitLoad` has left on the variable goes on sending its
/// last value, so it gets the new one too.
void write_variable(ListWriter& list, McObj& axis, ParId variable, float value) {
  list.add(variable, value);
  if (WriteSlot* slot = axis.channel->cyclic.writes.find(variable)) store_le(slot->value, 0, value);
}

struct Traits {
  static constexpr BlockKind<ListLock, CyclicLock> kind{.id = FbId::QxLimitLoad,
                                                        .network = NetworkCheck::Before};

  static std::uint8_t initial_flags(const Instance& fb) {
    std::uint8_t flags = send_everything;
    for (unsigned n = 0; n < limits.size(); ++n) {
      if (fb.*limits[n].par_id != ParId::None) flags &= static_cast<std::uint8_t>(~value_bit(n));
    }
    return flags;
  }

  static ErrorCode check_inputs(const Instance& fb) {
    const bool valid = std::ranges::all_of(limits, [&](const Limit& limit) {
      const float value = fb.*limit.value;
      return value >= 0 && std::isfinite(value);
    });
    return valid ? ErrorCode::None : ErrorCode::InvalidInput;
  }

  static Obstacle claim(Instance& fb, McObj& axis) {
    return claim_limit_variables(axis, fb.VarInstance);
  }

  static void add_creation(const Instance& fb, ListWriter& list) {
    (void)list.create_once(limit_variable(fb.VarInstance, 0));
  }

  static void add_changes(const Instance& fb, ListWriter& list, McObj& axis) {
    const auto& targets = limiter_swapped(axis) ? swapped_inputs : inputs;
    for (unsigned n = 0; n < limits.size(); ++n) {
      const ParId variable = limit_variable(fb.VarInstance, n);
      if ((fb.SendFlags & value_bit(n)) != 0) {
        write_variable(list, axis, variable, fb.*limits[n].value);
      }
    }
    for (unsigned n = 0; n < limits.size(); ++n) {
      if ((fb.SendFlags & par_id_bit(n)) == 0) continue;
      const ParId named = fb.*limits[n].par_id;
      list.add(targets[n].input, named != ParId::None ? named : limit_variable(fb.VarInstance, n));
    }
  }

  static void accept(Instance& fb) {
    for (const Limit& limit : limits) {
      fb.*limit.accepted_value = fb.*limit.value;
      fb.*limit.accepted_par_id = fb.*limit.par_id;
    }
  }

  /// What an update has to send.
  static std::uint8_t changes(const Instance& fb, const McObj&) {
    std::uint8_t flags = 0;
    for (unsigned n = 0; n < limits.size(); ++n) {
      const Limit& limit = limits[n];
      const ParId named = fb.*limit.par_id;
      const bool value_changed =
          fb.*limit.value != fb.*limit.accepted_value || named != fb.*limit.accepted_par_id;
      if (named == ParId::None && value_changed) flags |= value_bit(n);
      if (named != fb.*limit.accepted_par_id) flags |= par_id_bit(n);
    }
    return flags;
  }

  static void add_release(const Instance&, ListWriter& list, const McObj&) {
    for (const LimiterInput& each : inputs) list.add(each.input, each.own_limit);
  }
};

}  // namespace
}  // namespace kvx10::mc

void MC_QX_LimitLoad(MC_QX_LimitLoad_typ* fb) {
  kvx10::mc::maker_limiter::run<kvx10::mc::Traits>(fb);
}
