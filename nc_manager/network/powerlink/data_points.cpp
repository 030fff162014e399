#include "network/powerlink/data_points.hpp"

#include "core/tasks/installation.hpp"
#include "network/drives.hpp"
#include "network/powerlink/names.hpp"

namespace kvx10::nc {
namespace {

platform::Status create(NcMod& mod, ErrorRecord& error, const FormattedText& name, void* data,
                        std::uint8_t task_class, PlDataPoint& point) {
  if (point != PlDataPoint::None) return platform::status::ok;
  const platform::Status status =
      mod.list->net.powerlink.functions.plCECreate(name.c_str(), data, task_class, point);
  if (status != platform::status::ok) {
    point = PlDataPoint::None;
    error =
        stack_failure(name, "plCECreate Error (see info)", ErrorCode::PlkDataPointFailed, status);
  }
  return status;
}

unsigned bus_number(const NcMod& mod) { return mod.net.powerlink.interface->bus_number; }

/// Creates the points of one channel. After the first failure it creates no more.
class ChannelBinder {
 public:
  ChannelBinder(NcMod& mod, Channel& channel)
      : mod_{mod},
        channel_{channel},
        map_{channel.net.map},
        points_{channel.net.points},
        data_{mod.cyclic_data[channel.number]} {}

  Result<> bind_parameter_slot(std::uint8_t task_class) {
    using enum PointDirection;
    FromDriveFrame& frame = channel_.from_drive;
    bind(ToDrive, map_.request, mutable_bytes_of(channel_.to_drive.request), task_class,
         points_.request);
    bind(FromDrive, map_.response, mutable_bytes_of(frame.response), task_class, points_.response);
    bind(FromDrive, map_.status, mutable_bytes_of(frame.status), task_class, points_.status);
    return error_;
  }

  Result<> bind_process_data() {
    if (data_.requested &&
        !init_mc_taskclass_function(mod_, channel_.number, error_, data_.task_class)) {
      return error_;
    }
    const std::uint8_t nc_class = mod_.list->task_class;
    const std::uint8_t library_class = data_.task_class != 0 ? data_.task_class : nc_class;
    nc_CECreate_CycUs(PointDirection::ToDrive, map_.data_to_drive, channel_.to_drive.user_data,
                      library_class, points_.data_to_drive, data_.to_drive);
    nc_CECreate_CycUs(PointDirection::FromDrive, map_.data_from_drive,
                      channel_.from_drive.user_data, library_class, points_.data_from_drive,
                      data_.from_drive);
    nc_CECreate_Drv2Drv(nc_class);
    bind_and_offer(PointDirection::FromDrive, map_.monitor,
                   mutable_bytes_of(channel_.from_drive.monitor), library_class, points_.monitor,
                   data_.monitor);
    return error_;
  }

 private:
  /// Returns the part of `buffer` that the point fills; empty when there is no point.
  MutableBytes bind(PointDirection direction, PdoEntry mapped, MutableBytes buffer,
                    std::uint8_t task_class, PlDataPoint& point) {
    buffer = slice(buffer, 0, mapped.length);
    if (!error_.empty() || buffer.empty()) return {};
    status_ =
        nc_CECreate(mod_, error_, {direction, mod_.node, mapped.offset}, buffer, task_class, point);
    return error_.empty() ? buffer : MutableBytes{};
  }

  void bind_and_offer(PointDirection direction, PdoEntry mapped, MutableBytes buffer,
                      std::uint8_t task_class, PlDataPoint& point, CyclicDataPoint& offer) {
    offer_point(offer, bind(direction, mapped, buffer, task_class, point));
    offer.status = status_;
  }

  /// The library takes all that is mapped; another caller has said what it wants, and when.
  void nc_CECreate_CycUs(PointDirection direction, PdoEntry mapped, MutableBytes buffer,
                         std::uint8_t library_class, PlDataPoint& point, CyclicDataPoint& offer) {
    if (data_.requested) {
      bind_and_offer(direction, mapped, buffer, library_class, point, offer);
    } else if (offer.registered) {
      bind_and_offer(direction, mapped, slice(buffer, 0, offer.length), offer.task_class, point,
                     offer);
    }
  }

  /// Each record has a point of its own, since a mapping may leave one out.
  void nc_CECreate_Drv2Drv(std::uint8_t task_class) {
    auto& records = channel_.from_drive.drive_to_drive;
    bool any = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
      any |= !bind(PointDirection::FromDrive, map_.drive_to_drive[i], mutable_bytes_of(records[i]),
                   task_class, points_.drive_to_drive[i])
                  .empty();
    }
    offer_point(data_.drive_to_drive, any ? mutable_bytes_of(records) : MutableBytes{});
    data_.drive_to_drive.status = status_;
  }

  NcMod& mod_;
  Channel& channel_;
  const PdoMap& map_;
  ChannelPoints& points_;
  ChannelCyclicData& data_;
  ErrorRecord error_;
  platform::Status status_ = platform::status::ok;
};

/// The task on the I/O scheduler needs no points, as it copies from and to the images itself.
Result<> locate_in_images(NcMod& mod) {
  const FormattedText station = station_name(mod);
  platform::PlNodeInfo images;
  if (const auto failed =
          mod.list->net.powerlink.functions.plGetNodeInfo(station.c_str(), images)) {
    return stack_failure(station, "plGetNodeInfo Error (see info)", ErrorCode::PlkNodeInfoFailed,
                         failed);
  }
  mod.net.net_cyc.images = images;
  return {};
}

Result<> bind_parameter_slots(NcMod& mod, bool only_first) {
  const ModuleNetCyc& net_cyc = mod.net.net_cyc;
  if (net_cyc.runs_in(on_io_scheduler)) return locate_in_images(mod);
  const std::uint8_t task_class = net_cyc.enabled ? net_cyc.task_class : mod.list->task_class;
  for (Channel& channel : present_channels(mod)) {
    const Result<> bound = ChannelBinder{mod, channel}.bind_parameter_slot(task_class);
    if (!bound || only_first) return bound;
  }
  return {};
}

template <std::size_t Capacity>
Result<> nc_CECreate_QMC(NcMod& mod, SafetyRecord<Capacity>& record) {
  if (record.length == 0 || record.status != 0) return {};
  ErrorRecord error;
  record.status = nc_CECreate(
      mod, error, {PointDirection{record.direction}, mod.node, record.offset},
      MutableBytes{record.data}.first(record.length), mod.list->task_class, record.point);
  record.valid = error.empty();
  return error;
}

}  // namespace

platform::Status nc_CECreate(NcMod& mod, ErrorRecord& error, FramePlace place, MutableBytes buffer,
                             std::uint8_t task_class, PlDataPoint& point) {
  const FormattedText name = formatted("%%%cBPL%u.%u.%u:SINT[%zu]", to_underlying(place.direction),
                                       bus_number(mod), place.node, place.offset, buffer.size());
  return create(mod, error, name, buffer.data(), task_class, point);
}

Result<> bind_point(NcMod& mod, FramePlace place, MutableBytes buffer, std::uint8_t task_class,
                    PlDataPoint& point) {
  ErrorRecord error;
  nc_CECreate(mod, error, place, buffer, task_class, point);
  return error;
}

Result<> nc_CECreate_NETTIME(NcMod& mod, std::uint32_t& time_us, std::uint8_t task_class,
                             PlDataPoint& point) {
  ErrorRecord error;
  create(mod, error, formatted("%%IDPL%u.%u.NETTIME", bus_number(mod), mod.node), &time_us,
         task_class, point);
  return error;
}

Result<> nc_net_CECreate_NcMod(NcMod& mod) {
  const bool in_boot_loader = mod.cycle().phase < NetPhase::StartingSystem;
  Result<> bound = bind_parameter_slots(mod, in_boot_loader);
  if (in_boot_loader) return bound;

  for (Channel& channel : present_channels(mod)) {
    if (bound) bound = ChannelBinder{mod, channel}.bind_process_data();
  }
  if (bound) {
    bound = nc_CECreate_NETTIME(mod, mod.net_time_us, mod.list->task_class,
                                mod.net.powerlink.net_time_point);
  }
  for (Channel& channel : present_channels(mod)) {
    if (bound) bound = nc_CECreate_QMC(mod, channel.net.safety.output);
    if (bound) bound = nc_CECreate_QMC(mod, channel.net.safety.input);
  }
  return bound;
}

void offer_point(CyclicDataPoint& point, MutableBytes buffer) {
  if (buffer.empty()) return;
  point.buffer = buffer.data();
  point.length = static_cast<std::uint8_t>(buffer.size());
  point.created = true;
}

}  // namespace kvx10::nc
