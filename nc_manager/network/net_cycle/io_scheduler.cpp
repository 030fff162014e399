#include "network/net_cycle/io_scheduler.hpp"

#include <cstring>
#include <utility>

#include "core/platform/log.hpp"
#include "core/platform/memory.hpp"
#include "core/records/records.hpp"
#include "network/cam_transfer/cam_transfer.hpp"
#include "network/net_cycle/net_cycle.hpp"

namespace kvx10::nc {

struct IoSchedulerLink {
  Bound<symbols::siosGetTickUsec> siosGetTickUsec;
  Bound<symbols::siosTakeDataTypeMutex> siosTakeDataTypeMutex;
  Bound<symbols::siosReleaseDataTypeMutex> siosReleaseDataTypeMutex;
  Bound<symbols::siosCheckCycleTimeOn> siosCheckCycleTimeOn;
  Bound<symbols::siosActivateNotification> siosActivateNotification;
  Bound<symbols::siosSubscribeNotification> siosSubscribeNotification;
  Bound<symbols::siosUnsubscribeNotification> siosUnsubscribeNotification;
  Bound<symbols::imgConsumerAlloc> imgConsumerAlloc;
  Bound<symbols::imgConsumerAct> imgConsumerAct;
  Bound<symbols::TcNo2Name> TcNo2Name;
  Bound<symbols::TcGetHandle> TcGetHandle;
  Bound<symbols::TcInfoGetCyclicPriority> TcInfoGetCyclicPriority;

  platform::SemaphoreId inputs_arrived{};
  platform::SemaphoreId outputs_released{};
  platform::ImageConsumer* consumer = nullptr;
  platform::NotificationId notification{};
  platform::TaskId task{};
  bool ready = false;  ///< The outputs of the last tick have been written.
};

namespace {

namespace status = platform::status;

constexpr std::size_t stack_size = 4096;
constexpr int priority_above_class_1 = 4;

NcList& list_of(void* argument) { return *static_cast<NcList*>(argument); }
IoSchedulerLink& link_of(void* argument) { return *list_of(argument).net.net_cyc.scheduler; }

bool failed(std::string_view text, platform::Status code = 0) {
  log_error(text, code);
  return false;
}

bool succeeded(platform::Status code, std::string_view failure_text) {
  return code == status::ok || failed(failure_text, code);
}

// Every tick --------------------------------------------------------------------------------------

bool NcNetCyc_SIOS_StartCB(void* argument) {
  IoSchedulerLink& link = link_of(argument);
  link.imgConsumerAct(link.consumer);
  link.ready = false;
  platform::RtkReleaseSemaphore(link.inputs_arrived);
  return true;
}

bool NcNetCyc_SIOS_ReadyCB(void* argument) { return link_of(argument).ready; }

bool NcNetCyc_SIOS_RelOutCB(void* argument) {
  return platform::RtkReleaseSemaphore(link_of(argument).outputs_released) == status::ok;
}

template <class Visit>
void for_each_channel_in_images(NcList& list, Visit visit) {
  for (NcMod& mod : list.modules) {
    const platform::PlNodeInfo& node = mod.net.net_cyc.images;
    if (node.output == nullptr) continue;
    for (Channel& channel : mod.channels) {
      if (channel.present) visit(node, channel.net.map, channel);
    }
  }
}

void NcNetCyc_SIOS_CopyInput(NcList& list, const platform::ImageConsumer& consumer) {
  for_each_channel_in_images(list, [&](const auto& node, const PdoMap& map, Channel& channel) {
    const std::uint8_t* frame = consumer.images[node.image_index] + node.input_offset;
    std::memcpy(&channel.from_drive.response, frame + map.response.offset, map.response.length);
    std::memcpy(&channel.from_drive.status, frame + map.status.offset, map.status.length);
  });
}

void NcNetCyc_SIOS_CopyOutput(NcList& list) {
  for_each_channel_in_images(list, [](const auto& node, const PdoMap& map, const Channel& channel) {
    std::memcpy(node.output + map.request.offset, &channel.to_drive.request, map.request.length);
  });
}

void NcNetCyc_SIOS_Task(void* argument) {
  NcList& list = list_of(argument);
  IoSchedulerLink& link = link_of(argument);
  for (;;) {
    platform::RtkAcquireSemaphore(link.inputs_arrived, platform::wait_forever);
    NcNetCyc_SIOS_CopyInput(list, *link.consumer);
    NcNetCyc_Global_Funct(list, on_io_scheduler);

    platform::RtkAcquireSemaphore(link.outputs_released, platform::wait_forever);
    link.siosTakeDataTypeMutex();
    NcNetCyc_SIOS_CopyOutput(list);
    link.siosReleaseDataTypeMutex();
    link.ready = true;
    transfer_cam_parallel_control(list);
  }
}

// Installation ------------------------------------------------------------------------------------

bool create_semaphore(const char* name, platform::SemaphoreId& semaphore) {
  return succeeded(platform::RtkCreateSemaphoreEx(name, 0, 1, semaphore),
                   formatted("Create %s", name));
}

bool subscribe(NcList& list, IoSchedulerLink& link) {
  link.consumer = link.imgConsumerAlloc("Kvx10SiosImg");
  if (link.consumer == nullptr) return failed("ImgConsumerAlloc returned NULL");
  const platform::IoCallbacks callbacks{NcNetCyc_SIOS_StartCB, NcNetCyc_SIOS_ReadyCB,
                                        NcNetCyc_SIOS_RelOutCB, &list};
  return succeeded(
      link.siosSubscribeNotification(link.consumer, platform::NotificationMode::EveryTick,
                                     callbacks, link.notification),
      "SiosSubscribeNotification error");
}

}  // namespace

IoSchedulerLink* NcNetCyc_SIOS_GetYrFunct() {
  const auto bind_all = [](auto&... functions) { return (bind(functions) && ...); };
  IoSchedulerLink f;
  if (!bind_all(f.siosGetTickUsec, f.siosTakeDataTypeMutex, f.siosReleaseDataTypeMutex,
                f.siosCheckCycleTimeOn, f.siosActivateNotification, f.siosSubscribeNotification,
                f.siosUnsubscribeNotification, f.imgConsumerAlloc, f.imgConsumerAct, f.TcNo2Name,
                f.TcGetHandle, f.TcInfoGetCyclicPriority)) {
    return nullptr;
  }
  auto* link = allocate<IoSchedulerLink>();
  if (link == nullptr) {
    log_error("SM_malloc Kvx10NetCycSIOS memory", sizeof(IoSchedulerLink));
    return nullptr;
  }
  *link = f;
  return link;
}

bool read_scheduler_tick(NcList& list) {
  NetworkNetCyc& net_cyc = list.net.net_cyc;
  net_cyc.tick_us = net_cyc.scheduler->siosGetTickUsec();
  return net_cyc.tick_us != 0 || failed("SiosGetTickUsec returned 0");
}

bool NcNetCyc_SIOS_TaskInstall(NcList& list) {
  IoSchedulerLink& link = *list.net.net_cyc.scheduler;
  link.ready = true;
  return create_semaphore("Kvx10SiosStartSema", link.inputs_arrived) &&
         create_semaphore("Kvx10SiosOutRelSema", link.outputs_released) && subscribe(list, link) &&
         create_task_beside_class(list, scheduler_task_name, 1, priority_above_class_1,
                                  NcNetCyc_SIOS_Task, link.task) &&
         succeeded(link.siosActivateNotification(link.notification),
                   "SiosActivateNotification error") &&
         read_scheduler_tick(list);
}

bool create_task_beside_class(NcList& list, const char* name, std::uint8_t task_class,
                              int priority_offset, platform::TaskBody body,
                              platform::TaskId& task) {
  const IoSchedulerLink& link = *list.net.net_cyc.scheduler;
  std::array<char, 32> class_name{};
  if (link.TcNo2Name(task_class, class_name.data(), class_name.size()) == nullptr) {
    return failed("TcNo2Name returned NULL");
  }
  const platform::TaskClassHandle handle = link.TcGetHandle(class_name.data());
  if (handle == platform::TaskClassHandle::None) return failed("TcGetHandle returned NULL");
  const auto priority = saturate<platform::Priority>(
      std::int64_t{link.TcInfoGetCyclicPriority(handle)} + priority_offset);

  std::uint32_t ident = 0;
  if (platform::RtkGetIdent(name, ident) == status::ok) {
    return failed(formatted("%s already exists", name));
  }
  return succeeded(
      platform::RtkCreateTask(name, priority, stack_size, stack_size, body, &list, task),
      formatted("CreateTask %s", name));
}

void remove_scheduler_task(NcList& list) {
  IoSchedulerLink* link = list.net.net_cyc.scheduler;
  if (link == nullptr) return;
  if (link->notification != platform::NotificationId::None) {
    link->siosUnsubscribeNotification(std::exchange(link->notification, {}));
  }
  platform::RtkDeleteTask(std::exchange(link->task, {}));
}

}  // namespace kvx10::nc
