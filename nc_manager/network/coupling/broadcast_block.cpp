/*
 * Sets up the broadcast block of an interface: its buffer, the slots in it, and for its task-class
 * levels the kind of slot data, the cycle and the time stamp. For a POWERLINK interface the stack
 * is asked for the data point and for the timing of the class; a virtual interface is given its
 * memory and has no timing to check. Errors are stored and not returned, and those of the block go
 * into both levels too.
 */
#include "network/coupling/broadcast_block.hpp"

#include <algorithm>
#include <climits>

#include "core/platform/memory.hpp"
#include "network/powerlink/names.hpp"

namespace kvx10::nc {
namespace {

using platform::PlTaskClassInfo;

// Expects `block.buffer` to be set. Only whole slots count: 100 bytes with slots of, say, 8 bytes
// give 12, and the last 4 bytes belong to none.
Result<> nc_init_nwc_if_copy_rec_MN_PRes(MnPresRecord& block) {
  const std::size_t slots = block.buffer.size() / block.slot_size();
  if (allocate_array(block.copies, slots) != platform::status::ok) {
    return ErrorCode::BroadcastOutOfMemory;
  }
  block.slot_limit = static_cast<std::uint16_t>(slots);
  return {};
}

Result<> nc_plk_if_MN_PRes_Channel_Init(const NcList& list, const PlkIfRecord& interface) {
  platform::PlDataPointInfo point{interface_name(list, interface), "KVX10_MC_BROADCAST"};
  const auto answer = list.net.powerlink.functions.ask(PlIdent::None, point);
  // The stack counts in bits: 480 bits make 60 bytes, and fewer than 8 bits count as a missing
  // point.
  const std::size_t length = point.bit_length / CHAR_BIT;
  if (answer != platform::status::ok || length == 0) return ErrorCode::BroadcastPointMissing;
  if (point.kind != platform::PlDataPointKind::Output) return ErrorCode::BroadcastPointWrongKind;

  MnPresRecord& block = *interface.block;
  block.node = point.node;
  block.offset = point.bit_offset / CHAR_BIT;
  if (allocate_array(block.buffer, length) != platform::status::ok) {
    return ErrorCode::BroadcastOutOfMemory;
  }
  return nc_init_nwc_if_copy_rec_MN_PRes(block);
}

void log_task_class_info(const char* interface, const PlTaskClassInfo& info) {
  const std::pair<const char*, std::uint32_t> lines[] = {
      {interface, 0},
      {"TC_INFO: taskclass", info.taskclass},
      {"TC_INFO: synchron", info.synchron},
      {"TC_INFO: outTrigger", info.outTrigger},
      {"TC_INFO: sys_cycle", info.sys_cycle},
      {"TC_INFO: pl_cycle", info.pl_cycle},
      {"TC_INFO: tc_cycle", info.tc_cycle},
      {"TC_INFO: tc_outdelay", info.tc_outdelay},
      {"TC_INFO: tc_tolerance", info.tc_tolerance},
      {"TC_INFO: minSkew", info.minSkew},
      {"TC_INFO: maxSkew", info.maxSkew},
      {"TC_INFO: minOutTime", info.minOutTime},
      {"TC_INFO: maxOutTime", info.maxOutTime},
  };
  for (const auto& [text, value] : lines) log_info(text, value);
}

/// A time stamp is worth something only if it is known when the class's outputs leave.
Result<PlTaskClassInfo> output_timing(const NcList& list, const char* interface, PlIdent ident,
                                      std::uint8_t task_class) {
  PlTaskClassInfo info{task_class};
  if (list.net.coupling.system_time_unavailable) {
    // Without the system time the stack is not asked. Class 1 with synchronous outputs passes all
    // the same, with an `info` in which just the class is filled in.
    if (task_class == 1 && list.net.coupling.class_1_outputs_synchronous) return info;
    return error_of(ErrorCode::TaskClassWithoutInfo, task_class);
  }
  if (const auto failed = list.net.powerlink.functions.ask(ident, info)) {
    return stack_failure(interface, "plAction(GET_TC_INFO) (see info)",
                         ErrorCode::PlkTaskClassInfoFailed, failed);
  }
  log_task_class_info(interface, info);
  if (info.tc_tolerance != 0) return error_of(ErrorCode::TaskClassTolerance, task_class);
  const std::uint32_t spread_us = info.maxOutTime - info.minOutTime;
  // The spread must stay below the longer of the two cycles. With cycles of 400 and 800 us, output
  // times of 100 and 700 us pass, while 100 and 900 us are refused.
  if (spread_us >= std::max(info.pl_cycle, info.tc_cycle)) {
    return error_of(ErrorCode::OutputTimeSpread, spread_us);
  }
  return info;
}

void refuse(MnPresTcLevel& level, const ErrorRecord& error) {
  level.broadcast_error = level.coupling_error = error;
}

void refuse_timing(const MnPresRecord& block, MnPresTcLevel& level) {
  level.broadcast_error = error_of(ErrorCode::BroadcastTiming, block.wide_slots);
  level.coupling_error = error_of(ErrorCode::CouplingTiming, block.wide_slots);
}

/// A level of which only the class, its cycle and its time stamp are known yet.
void nc_plk_if_init_MN_PRes_taskclass(NcList& list, const PlkIfRecord& interface, PlIdent ident,
                                      MnPresTcLevel& level) {
  const MnPresRecord& block = *interface.block;
  if (!block.wide_slots) {
    // Slots that are not wide carry no time stamp, so the class must run in exactly the
    // interface's cycle.
    if (level.cycle_us != block.cycle_us) return refuse_timing(block, level);
    level.kind = SlotDataKind::Plain;
    level.time_stamp = nullptr;
    return;
  }
  const auto timing = output_timing(list, interface_name(list, interface), ident, level.task_class);
  if (!timing) return refuse(level, timing.error());
  if (!cycles_fit(level.cycle_us, block.cycle_us)) return refuse_timing(block, level);

  // A class of 800 us on an interface of 400 us gives 800; one of 400 us on 800 us gives 0.
  level.broadcast_cycle_us = level.cycle_us >= block.cycle_us ? level.cycle_us : 0;
  level.kind = SlotDataKind::StampedEveryCycle;
  // With a fixed output time the level keeps the time stamp it came with.
  if (timing->minOutTime == timing->maxOutTime) return;
  level.kind = SlotDataKind::StampedOnChange;
  level.max_output_delay_us = timing->maxOutTime;
  // Points into the level itself, so the level must stay where it is: a copy would still point to
  // this one.
  level.time_stamp = &level.output_time_us;
  list.net.coupling.stamping_classes.add(level.task_class);
}

MnPresTcLevel level_of(const GdvNcCfg& drive) {
  return {.task_class = drive.task_class, .cycle_us = drive.cycle_us, .time_stamp = drive.time_us};
}

// Lets code that looks at a level alone, as `kpnwc_init_brc_dp64` does, see a failure of the whole
// block.
void copy_MN_PRes_init_error_to_lower_levels(MnPresRecord& block) {
  if (block.error.empty()) return;
  refuse(block.level_a, block.error);
  refuse(block.level_b, block.error);
}

}  // namespace

void nc_plk_if_init_MN_PRes(NcList& list, const PlkIfRecord& interface, PlIdent ident) {
  MnPresRecord& block = *interface.block;
  block.cycle_us = interface.cycle_us;
  block.wide_slots = config_of(list, interface).wide_slots;
  block.level_a = {.task_class = list.task_class,
                   .cycle_us = list.cycle_us,
                   .time_stamp = &list.cycle_time_stamp_us};
  // Without an extra task level B is not touched here, and the loop below skips it if its class is
  // 0.
  if (const GdvNcCfg* extra = list.net.software.extra_task.drive) block.level_b = level_of(*extra);

  block.error = nc_plk_if_MN_PRes_Channel_Init(list, interface).error();
  for (MnPresTcLevel* level : {&block.level_a, &block.level_b}) {
    if (!block.error.empty() || level->task_class == 0) continue;
    nc_plk_if_init_MN_PRes_taskclass(list, interface, ident, *level);
  }
  copy_MN_PRes_init_error_to_lower_levels(block);
}

// The caller sets `block.wide_slots` beforehand, as it is read here and not written. Block and
// level both take the drive's cycle, so there are no cycles to compare.
void nc_virt_if_init_MN_PRes(MnPresRecord& block, const GdvNcCfg& drive, MutableBytes memory) {
  block.cycle_us = drive.cycle_us;
  block.buffer = memory;
  block.error = nc_init_nwc_if_copy_rec_MN_PRes(block).error();

  MnPresTcLevel& level = block.level_a = level_of(drive);
  if (block.wide_slots) {
    level.kind = SlotDataKind::StampedEveryCycle;
    level.broadcast_cycle_us = drive.cycle_us;
  } else {
    level.kind = SlotDataKind::Plain;
    level.time_stamp = nullptr;
  }
  copy_MN_PRes_init_error_to_lower_levels(block);
}

}  // namespace kvx10::nc
