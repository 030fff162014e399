#include "drive/flash.hpp"

namespace kvx10::host {
namespace {

ModuleBytes fitting_boot_loader(const DriveDescription& drive) {
  return make_system_image({.part = SystemPart::BootLoader,
                            .version = drive.boot_loader_version,
                            .hardware = drive.korvex_id,
                            .variant = drive.variant});
}

ModuleBytes fitting_operating_system(const DriveDescription& drive) {
  constexpr std::uint8_t see_extended_hardware = 255;
  return make_system_image({.version = drive.system_version,
                            .hardware = see_extended_hardware,
                            .extended_hardware = drive.korvex_id});
}

}  // namespace

Flash::Flash(const DriveDescription& drive)
    : modules_{drive.boot_loader ? *drive.boot_loader : fitting_boot_loader(drive),
               drive.operating_system ? *drive.operating_system : fitting_operating_system(drive)} {
}

DriveError Flash::burn(Duration until, bool fails) {
  if (!received_) return ErrorCode::BlockWriteNotOpen;
  status_ = BurnStatus::Busy;
  burning_until_ = until;
  burn_fails_ = fails;
  return {};
}

void Flash::advance(Duration now) {
  if (status_ != BurnStatus::Busy || now < burning_until_) return;
  if (!burn_fails_) modules_[index_of(received_->part)] = std::move(received_->image);
  status_ = burn_fails_ ? BurnStatus::Failed : BurnStatus::Burnt;
  received_.reset();
}

void Flash::reset() {
  received_.reset();
  if (status_ == BurnStatus::Busy) status_ = BurnStatus::Failed;
}

void Flash::power_cycle() {
  received_.reset();
  status_ = BurnStatus::Idle;
}

}  // namespace kvx10::host
