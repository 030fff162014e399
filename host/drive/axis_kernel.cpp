#include "drive/axis_kernel.hpp"

#include <cstring>
#include <stdexcept>

#include "axis.hpp"
#include "drive/parameters/extras.hpp"
#include "parameters/dispatch.hpp"

namespace kvx10::host {
namespace {

constexpr std::uint16_t force_simulation = 1;

/// A simulated axis binds no hardware; these inputs are all that it gets.
void connect_inputs(gdv::GdvAxis& axis, ChannelTerminals& terminals) {
  axis.io.digital.pv = &terminals.switches;
  for (std::size_t i = 0; i < terminals.triggers.size(); ++i) {
    gdv::connect_level_trigger(axis, i, terminals.triggers[i]);
  }
}

}  // namespace

AxisKernel::AxisKernel(Duration cycle, ChannelTerminals& terminals, CouplingSources& sources)
    : terminals_{terminals},
      axis_config_{.to_drive = &terminals.to_drive,
                   .from_drive = &terminals.from_drive,
                   .mailbox = &unused_mailbox_,
                   .data_to_drive = terminals.to_drive.user_data,
                   .data_from_drive = terminals.from_drive.user_data},
      interface_config_{.axes = {&axis_config_, 1}},
      kernel_{services_, drive_parameters()},
      extras_{new Extras{sources, interface_config_}} {
  const GdvNcCfg config{.cycle_us = static_cast<std::uint32_t>(cycle.count()),
                        .time_us = &time_us_,
                        .interfaces = {&interface_config_, 1},
                        .axis_count = 1};
  if (kernel_.start(config) != gdv::StartResult::Started ||
      write(ParId::SimulationCommand, force_simulation)) {
    throw std::logic_error{"the kernel of an emulated drive does not start"};
  }
  connect_inputs(kernel_.axis(), terminals);
  start_extras(kernel_.axis(), *extras_);
}

AxisKernel::~AxisKernel() = default;

void AxisKernel::begin_cycle(Duration now) {
  gdv::GdvAxis& axis = kernel_.axis();
  axis.kernel.time_us = time_us_ = static_cast<std::uint32_t>(now.count());
  for (GdvLevelTriggerPv& trigger : terminals_.triggers) ++trigger.life_counter;
  gdv::read_dig_input(axis);
}

DriveError AxisKernel::serve(Request& request) {
  gdv::Message message{request.data, request.answer};
  const auto dispatch = request.is_write() ? gdv::msg_wr : gdv::msg_rd;
  const DriveError error = dispatch(kernel_.axis(), request.par_id, message);
  request.answer_length = message.answer_length;
  return error;
}

void AxisKernel::finish_cycle() {
  kernel_.cycle();
  run_extras(kernel_.axis(), *extras_);
}

bool AxisKernel::is_data_block(ParId par_id) {
  const gdv::ParRef parameter = drive_parameters().find(kernel_.axis(), par_id);
  return parameter && parameter.row->is_block();
}

DriveError AxisKernel::read(ParId par_id, std::uint32_t& word) {
  return gdv::read_parameter(kernel_.axis(), par_id, word);
}

DriveError AxisKernel::write(ParId par_id, std::uint32_t word) {
  return gdv::write_parameter(kernel_.axis(), gdv::make_write(par_id, word));
}

bool AxisKernel::set(ParId par_id, std::uint32_t word) {
  const gdv::ParRef parameter = drive_parameters().find(kernel_.axis(), par_id);
  if (!parameter || !parameter.row->variable || parameter.row->is_constant) return false;
  word = gdv::narrowed(parameter.row->type(), word);
  std::memcpy(const_cast<void*>(parameter.variable()), &word, sizeof word);
  return true;
}

void AxisKernel::enter_error(DriveError error) { gdv::enter_error(kernel_.axis(), error); }

}  // namespace kvx10::host
