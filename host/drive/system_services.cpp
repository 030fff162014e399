#include "drive/system_services.hpp"

#include <kvx10/arithmetic.hpp>
#include <kvx10/dfb.hpp>

#include "modules/appender.hpp"

namespace kvx10::host {
namespace {

using enum ParId;

constexpr std::uint32_t user_text_size = 32;
constexpr std::uint32_t longest_block = 16 * 1024 * 1024;

// Both are read with ordinary segments only, so they go on behind what a reader needs.
constexpr std::size_t order_text_size = 20;
constexpr std::size_t motor_data_size = 40;

constexpr ParId eprom_par_id(DfbPar par) { return dfb_par_id(par, 0); }

SystemPart part_of(ParId module) { return SystemPart{to_underlying(module)}; }

Buffer padded(Bytes content, std::size_t size) {
  Buffer block(size);
  copy_bytes(block, content);
  return block;
}

Buffer motor_data(const DriveDescription& drive, unsigned channel) {
  const MotorPlate plate = channel < drive.motors.size() ? drive.motors[channel] : MotorPlate{};
  Buffer block(motor_data_size);
  ByteWriter{block}.text(plate.serial_text, 16).text(plate.order_text, 18);
  return block;
}

}  // namespace

std::optional<DriveError> SystemServices::serve(Request& request, Duration now) {
  return request.is_write() ? write(request, now) : read(request);
}

DriveError SystemServices::check_no_block_open(const Request& request) const {
  if (request.is_write()) return write_.is_open() ? ErrorCode::BlockWriteAlreadyOpen : DriveError{};
  return read_.is_open() ? ErrorCode::BlockReadAlreadyOpen : DriveError{};
}

void SystemServices::reset() {
  read_.close();
  write_.close();
  selected_eprom_ = drive_.base_unit;
  user_text_.clear();
  user_block_.clear();
}

std::optional<DriveError> SystemServices::read(Request& request) {
  if (auto block = block_for(request)) return read_.open(request, std::move(*block));
  if (const auto value = hardware_value(request.par_id)) return request.answer_with(*value);
  switch (request.par_id) {
    case BurnStatus: return request.answer_with(flash_.status());
    case ModuleVersion:
    case ModuleDate:
    case ModuleSectionData: return serve_open_module(request);
    case ReadSegment:
    case ReadLastSegment:
      if (read_.is_open()) return read_.send_segment(request);
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<DriveError> SystemServices::write(Request& request, Duration now) {
  if (request.par_id == eprom_par_id(DfbPar::EpromId)) {
    return select_eprom(request.value<std::uint16_t>());
  }
  switch (request.par_id) {
    case BootLoaderModule:
    case OperatingSystemModule:
    case UserDataBlock: return write_.open(request, longest_block);
    case UserText: return write_.open(request, user_text_size);
    case BurnModule: return flash_.burn(now + faults_.burn_time, faults_.burn_fails);
    case ModuleSection:
    case BlockReadOffset: return serve_open_module(request);
    case WriteSegment:
    case WriteLastSegment:
      if (write_.is_open()) return take_segment(request);
      break;
    // The kernel sees the aborts too, for its own blocks.
    case AbortBlockRead: read_.close(); break;
    case AbortBlockWrite: write_.close(); break;
    default: break;
  }
  return std::nullopt;
}

std::optional<Buffer> SystemServices::block_for(const Request& request) const {
  switch (request.par_id) {
    case BootLoaderModule:
    case OperatingSystemModule: return flash_.module(part_of(request.par_id));
    case IdentificationData:
      if (drive_.has_identification_block) return identification();
      return std::nullopt;
    case OrderText: return padded(bytes_of_text(drive_.order_text), order_text_size);
    case MotorHardwareInfo: return motor_data(drive_, request.channel);
    case UserText: return padded(user_text_, user_text_size);
    case UserDataBlock: return user_block_;
    default: return std::nullopt;
  }
}

Buffer SystemServices::identification() const {
  Buffer block;
  Appender out{block};
  out.byte(drive_.korvex_id).byte(drive_.variant).grow(2);
  for (const SystemPart part : {SystemPart::OperatingSystem, SystemPart::BootLoader}) {
    const ModuleView module{flash_.module(part)};
    const ModuleStamp stamp = module.stamp();
    out.le(static_cast<std::uint32_t>(module.image.size())).le(stamp.version());
    out.bytes(stamp.changed.bytes).byte(0);
  }
  return block;
}

std::optional<std::uint32_t> SystemServices::hardware_value(ParId par_id) const {
  const std::pair<ParId, std::size_t> values[] = {
      {PowerStageCount, drive_.channel_count()},
      {ModuleSlotCount, drive_.slots.size()},
      {eprom_par_id(DfbPar::EpromProductType), selected_eprom_.product_type},
      {eprom_par_id(DfbPar::EpromProductCode), selected_eprom_.product_code},
      {eprom_par_id(DfbPar::EpromSerialNumber), selected_eprom_.serial_number},
      {eprom_par_id(DfbPar::EpromHardwareRevision), selected_eprom_.revision},
      {eprom_par_id(DfbPar::EpromHardwareVariant), drive_.variant},
      {eprom_par_id(DfbPar::EpromStatus), selected_eprom_.status},
      {eprom_par_id(DfbPar::EpromMissionEndDate), selected_eprom_.mission_end_date},
  };
  for (const auto& [id, value] : values) {
    if (id == par_id) return static_cast<std::uint32_t>(value);
  }
  return std::nullopt;
}

DriveError SystemServices::select_eprom(std::uint16_t id) {
  constexpr std::size_t first_slot_id = 2;
  if (id == 0) {
    selected_eprom_ = drive_.base_unit;
  } else if (id - first_slot_id >= drive_.slots.size()) {
    return ErrorCode::ParameterOutOfRange;
  } else {
    const Eprom& slot = drive_.slots[id - first_slot_id];
    selected_eprom_ = slot.product_type != 0 ? slot : Eprom{0, 0, 0, 0, 0, 0};
  }
  return {};
}

DriveError SystemServices::serve_open_module(const Request& request) {
  if (!is_one_of(read_.par_id(), BootLoaderModule, OperatingSystemModule)) {
    return ErrorCode::BlockReadNotOpen;
  }
  const ModuleView module{flash_.module(part_of(read_.par_id()))};
  const ModuleStamp stamp = module.stamp();
  switch (request.par_id) {
    case ModuleVersion: return request.answer_with(stamp.version());
    case ModuleDate: copy_bytes(request.answer, stamp.changed.bytes); return {};
    case ModuleSection:
      read_.select(to_buffer(module.section(request.value<std::uint16_t>())));
      return {};
    case BlockReadOffset: return read_.seek(request.value<std::uint32_t>());
    default: return request.answer_with(read_.remaining());
  }
}

DriveError SystemServices::take_segment(const Request& request) {
  if (const DriveError error = write_.take_segment(request)) return error;
  if (request.par_id != WriteLastSegment) return {};
  switch (const ParId block = write_.par_id()) {
    case UserText: user_text_ = write_.close(); break;
    case UserDataBlock: user_block_ = write_.close(); break;
    default: flash_.receive(part_of(block), write_.close());
  }
  return {};
}

}  // namespace kvx10::host
