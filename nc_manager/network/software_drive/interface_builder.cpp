#include "network/software_drive/interface_builder.hpp"

#include "core/platform/log.hpp"
#include "core/platform/memory.hpp"

namespace kvx10::nc {
namespace {

class InterfaceBuilder {
 public:
  InterfaceBuilder(GdvNcCfg& drive, DriveKind kind, const char* log_text)
      : drive_{drive}, kind_{kind}, log_text_{log_text} {}

  template <class T>
  bool allocate_or_log(std::span<T>& array, std::size_t count) const {
    if (allocate_array(array, count) == platform::status::ok) return true;
    log_error(log_text_, static_cast<std::uint32_t>(count * sizeof(T)));
    return false;
  }

  bool GDV_NCCFG_IF_Init(GdvIfCfg& record, const SoftwareInterface& interface) const {
    const std::size_t count = interface.channels.size();
    if (!allocate_or_log(record.axes, count) ||
        !allocate_or_log(record.memory, interface.memory_size)) {
      return false;
    }
    record.interface_number = static_cast<std::uint8_t>(interface.config->index);
    interface.block->wide_slots = interface.config->wide_slots;
    for (std::size_t i = 0; i < count; ++i) {
      attach(interface.channels[i], record.axes[i], *interface.block);
    }
    drive_.axis_count = static_cast<std::uint16_t>(drive_.axis_count + count);
    return true;
  }

 private:
  void attach(Channel& channel, GdvAxisCfg& axis, MnPresRecord& block) const {
    NcMod& mod = channel.axis->mod();
    mod.cycle().kind = kind_;
    mod.software_task_class = drive_.task_class;
    mod.net.software_drive = &drive_;
    mod.net.block = &block;

    channel.net.software.config = &axis;
    channel.net.software.mailbox = &channel.mailbox;
    axis = {.node = static_cast<std::uint16_t>(mod.node | channel.number << 8),
            .to_drive = &channel.to_drive,
            .from_drive = &channel.from_drive,
            .mailbox = &channel.mailbox};
  }

  GdvNcCfg& drive_;
  DriveKind kind_;
  const char* log_text_;
};

}  // namespace

bool hand_over_interfaces(GdvNcCfg& drive, DriveKind kind,
                          std::span<const SoftwareInterface> interfaces, const char* log_text) {
  const InterfaceBuilder builder{drive, kind, log_text};
  if (!builder.allocate_or_log(drive.interfaces, interfaces.size())) return false;
  for (std::size_t i = 0; i < interfaces.size(); ++i) {
    if (!builder.GDV_NCCFG_IF_Init(drive.interfaces[i], interfaces[i])) return false;
  }
  return true;
}

}  // namespace kvx10::nc
