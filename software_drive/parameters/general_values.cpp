#include "parameters/general_values.hpp"

#include <utility>

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

using ValueRow = ParRow<GeneralValues>;
constexpr ValueRow value_rows[] = {
    ValueRow::constant<0>(ParId::ConstantZero),
    ValueRow::constant<1>(ParId::ConstantOne),
    ValueRow::constant<1>(ParId::PowerStageCount),
    ValueRow::constant<0>(ParId::ModuleSlotCount),
    ValueRow::parameter<&GeneralValues::user_integers, at<0>>(ParId::UserInteger1),
    ValueRow::parameter<&GeneralValues::user_integers, at<1>>(ParId::UserInteger2),
    ValueRow::parameter<&GeneralValues::user_reals, at<0>>(ParId::UserReal1),
    ValueRow::parameter<&GeneralValues::user_reals, at<1>>(ParId::UserReal2),
    ValueRow::parameter<&GeneralValues::test_index>(ParId::TestIndex),
    ValueRow::parameter<&GeneralValues::test_integer>(ParId::TestInteger),
    ValueRow::parameter<&GeneralValues::test_real>(ParId::TestReal),
};

using StatusRow = ParRow<AxisStatus>;
constexpr StatusRow status_rows[] = {
    StatusRow::reading<&AxisStatus::general>(ParId::GeneralStatus),
    StatusRow::reading<&AxisStatus::cyclic>(ParId::CyclicStatus),
};

using InputRow = ParRow<InputStatus>;
constexpr InputRow input_rows[] = {
    InputRow::reading<&InputStatus::reference_switch>(ParId::ReferenceSwitchStatus),
    InputRow::reading<&InputStatus::positive_end_switch>(ParId::PositiveEndSwitchStatus),
    InputRow::reading<&InputStatus::negative_end_switch>(ParId::NegativeEndSwitchStatus),
    InputRow::reading<&InputStatus::trigger1>(ParId::Trigger1Status),
    InputRow::reading<&InputStatus::trigger2>(ParId::Trigger2Status),
};

// There is no boot loader and nothing to reset. The NC manager's start-up only needs the answers.
template <BootState State>
void set_boot_state(KernelState& kernel) {
  kernel.boot_state = to_underlying(State);
}

using KernelRow = ParRow<KernelState>;
constexpr KernelRow kernel_rows[] = {
    KernelRow::command<set_boot_state<BootState::BootLoader>>(ParId::SoftwareReset),
    KernelRow::command<set_boot_state<BootState::OperatingSystem>>(ParId::ChangeBootState),
    KernelRow::reading<&KernelState::boot_state>(ParId::BootState),
    KernelRow::reading<&KernelState::time_us>(ParId::DriveTime),
    KernelRow::reading<&KernelState::computing_time>(ParId::ComputingTime),
    KernelRow::parameter<&KernelState::peak_computing_time>(ParId::PeakComputingTime),
};

// A system variable is bound by its index among the published variables, never by an address.
DriveError check_published(const KernelState& kernel, std::uint32_t index) {
  if (index == 0 || index > kernel.published.size()) return ErrorCode::ParameterOutOfRange;
  return {};
}

template <std::size_t Number>
const void* system_variable(const KernelState& kernel) {
  static constexpr std::uint32_t unbound = 0;
  const std::uint32_t index = kernel.system_variable_index[Number];
  return check_published(kernel, index) ? &unbound : kernel.published[index - 1];
}

constexpr ParId nth(ParId first, std::size_t number) {
  return static_cast<ParId>(to_underlying(first) + number);
}

template <std::size_t... Number>
constexpr auto make_system_variable_rows(std::index_sequence<Number...>) {
  return std::array{
      KernelRow::parameter<&KernelState::system_variable_index, at<Number>>(
          nth(ParId::SystemVariable0Address, Number))
          .template check<check_published>()...,
      KernelRow::located<system_variable<Number>>(nth(ParId::SystemVariable0, Number))...};
}

constexpr auto system_variable_rows =
    make_system_variable_rows(std::make_index_sequence<KernelState::system_variable_count>{});

}  // namespace

void add_general_parameters(ParameterTable& table) {
  table.add<&GdvAxis::values>(value_rows);
  table.add<&GdvAxis::status>(status_rows);
  table.add<&GdvAxis::input_status>(input_rows);
  table.add<kernel_of>(kernel_rows);
  table.add<kernel_of>(system_variable_rows);
}

}  // namespace kvx10::gdv
