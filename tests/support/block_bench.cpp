#include "support/block_bench.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <kvx10/gdv_config.hpp>
#include <kvx10/nc_services.hpp>
#include <kvx10/par_catalogue.hpp>
#include <kvx10/platform/nc_service.hpp>

namespace kvx10::test {
namespace {

std::span<const GdvIfCfg> interfaces_of(NcallocRequest drive) {
  void* record = nullptr;
  platform::ncalloc(drive.interface_word, drive.node_word, drive.type, drive.code, record);
  if (record == nullptr) return {};
  return static_cast<const GdvNcCfg*>(record)->interfaces;
}

DriveWrite write_in(const GdvAxisCfg& drive) {
  const CycParSlot& request = drive.to_drive->request;
  const std::size_t width = size_of(par_type(request.par_id));
  const Bytes value = slice(Bytes{request.data}, 0, width != 0 ? width : request.data.size());
  return {request.par_id, load_le<std::int32_t>(value), drive.node};
}

}  // namespace

void PrintTo(const DriveWrite& write, std::ostream* out) {
  *out << to_underlying(write.par_id) << " = " << write.value << " on node " << write.node;
}

void BlockBench::power_on(host::Start how) {
  plc_.emplace(machine, how);
  plc_->add_program(machine.nc_task_class, [this] { record_writes(); });
}

void BlockBench::start() {
  power_on();
  await_initialisation();
}

void BlockBench::restart() {
  for (const platform::ProgramId program : std::exchange(programs_, {})) {
    plc_->remove_program(program);
  }
  seen_counters_.clear();
  writes.clear();
  plc_->restart();
  await_initialisation();
}

void BlockBench::every_cycle(std::function<void()> program) {
  programs_.push_back(plc_->add_program(machine.nc_task_class, std::move(program)));
}

std::vector<ParId> BlockBench::take_written_par_ids() {
  std::vector<ParId> par_ids;
  for (const DriveWrite& write : std::exchange(writes, {})) par_ids.push_back(write.par_id);
  return par_ids;
}

ErrorCode BlockBench::access(void (*block)(MC_QX_ReadParID_typ*), KVX10AXIS_typ& on, ParId par_id,
                             void* data) {
  const MC_QX_ReadParID_typ inputs{
      .Axis = &on, .ParID = par_id, .DataAddress = data, .DataType = ParTypeWord::any()};
  return execute(block, inputs).ErrorID;
}

void BlockBench::await_initialisation() {
  const auto is_initialised = [](const host::AxisDescription& described) {
    return described.structure == nullptr ||
           is_one_of(described.structure->plcopen_state, PlcopenState::Disabled,
                     PlcopenState::StandStill);
  };
  if (until([&] { return std::ranges::all_of(machine.axes, is_initialised); }, 60s)) return;
  throw std::runtime_error{"an axis was not initialised; the first shows error " +
                           std::to_string(to_underlying(axis.message.current.number)) + "\n" +
                           plc_->log_text()};
}

/// The parameter channel carries at most one request in a cycle.
void BlockBench::record_writes() {
  namespace requests = ncalloc_requests;
  for (const NcallocRequest kind :
       {requests::software_drive, requests::second_software_drive, requests::simulation}) {
    for (const GdvIfCfg& interface : interfaces_of(kind)) {
      for (const GdvAxisCfg& drive : interface.axes) {
        if (drive.to_drive == nullptr) continue;
        const CycParSlot& request = drive.to_drive->request;
        const bool is_new =
            std::exchange(seen_counters_[&request], request.counter) != request.counter;
        if (is_new && request.is_write()) writes.push_back(write_in(drive));
      }
    }
  }
}

}  // namespace kvx10::test
