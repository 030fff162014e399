// Parameters that are kept and read back, and do nothing else: every catalogued number that the
// kernel lacks, and those that it refuses or forgets.

#include <algorithm>
#include <span>
#include <utility>

#include "drive/parameters/extras.hpp"

namespace kvx10::host {
namespace {

using enum ParId;
using gdv::at;

/// The kernel has no use for these, and takes at most the value 0.
constexpr ParId not_kept_by_kernel[] = {SpeedGain,
                                        SpeedIntegralTime,
                                        SpeedFilterTime,
                                        CurrentFilter1Type,
                                        CurrentFilter2Type,
                                        CurrentFilter3Type,
                                        SpeedErrorStopLimit,
                                        SpeedErrorMonitoringMode,
                                        FeedForwardSetCurrent,
                                        FeedForwardSpeedTorqueFactor,
                                        FeedForwardPositiveTorque,
                                        FeedForwardNegativeTorque,
                                        FeedForwardInertia,
                                        FeedForwardLoadTorque,
                                        FeedForwardAccelerationFilterTime,
                                        FeedForwardInertiaSource,
                                        FeedForwardLoadTorqueSource,
                                        Encoder2SsiDataBits,
                                        Encoder2CrcPolynomial,
                                        Encoder2Type,
                                        Encoder2IgnoreCheck,
                                        Encoder2IncrementalMode,
                                        Encoder2Command,
                                        Encoder2SerialPhaseShift};

/// The kernel acts on the values that it knows; any other is only kept.
constexpr ParId shared_with_kernel[] = {ActualPositionSource, BrakeMode, DriveErrorRamp,
                                        QuickstopRamp};

constexpr gdv::ParWrite presets[] = {
    gdv::make_write(ControllerMode, 1),
    gdv::make_write(TorqueLimiterMode, 1),
    gdv::make_write(AdditiveOutputCurrentSource, FeedForwardSetCurrent),
    gdv::make_write(PositiveAccelerationTorqueSource, MaxPositiveAccelerationTorque),
    gdv::make_write(NegativeAccelerationTorqueSource, MaxNegativeAccelerationTorque),
    gdv::make_write(PositiveDecelerationTorqueSource, MaxPositiveDecelerationTorque),
    gdv::make_write(NegativeDecelerationTorqueSource, MaxNegativeDecelerationTorque),
};

bool is_listed(std::span<const ParId> list, ParId id) { return std::ranges::count(list, id) != 0; }

void share_with_kernel(gdv::GdvAxis& axis, const gdv::ParWrite& write) {
  if (is_listed(shared_with_kernel, write.id)) static_cast<void>(pass_to_kernel(axis, write));
}

template <class Value>
constexpr auto row_for(ParId id) {
  return gdv::ParRow<Value>::template parameter<>(id).template then<share_with_kernel>();
}

template <std::size_t Index>
void add_if_missing(gdv::ParameterTable& table) {
  constexpr ParId id = par_catalogue[Index].id;
  constexpr ParType type = par_catalogue[Index].type;
  if constexpr (is_number(type)) {
    const bool replaced = is_listed(not_kept_by_kernel, id) || is_listed(shared_with_kernel, id);
    if (table.serves(id) && !replaced) return;
    if constexpr (type == ParType::R4) {
      static constexpr std::array rows{row_for<float>(id)};
      table.add<extras_of, &Extras::stored, &StoredValues::reals, at<Index>>(rows);
    } else {
      static constexpr std::array rows{row_for<std::uint32_t>(id)};
      table.add<extras_of, &Extras::stored, &StoredValues::words, at<Index>>(rows);
    }
  }
}

}  // namespace

void add_stored_parameters(gdv::ParameterTable& table) {
  [&]<std::size_t... Index>(std::index_sequence<Index...>) {
    for (const auto add : {add_if_missing<Index>...}) add(table);
  }(std::make_index_sequence<par_catalogue.size()>{});
}

void preset_stored_parameters(gdv::GdvAxis& axis) {
  for (const gdv::ParWrite& preset : presets) static_cast<void>(write_parameter(axis, preset));
  for (const ParId id : shared_with_kernel) {
    std::uint32_t word = 0;
    static_cast<void>(kernel_parameters().find(axis, id).read(axis, id, word));
    static_cast<void>(write_parameter(axis, gdv::make_write(id, word)));
  }
}

}  // namespace kvx10::host
