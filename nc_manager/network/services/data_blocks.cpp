#include "network/services/data_blocks.hpp"

#include "core/config/module_search.hpp"
#include "core/parameters/par_data.hpp"
#include "core/records/records.hpp"
#include "network/services/drive_access.hpp"
#include "network/services/par_sequence.hpp"
#include "network/services/user_data.hpp"
#include "network/storage/sink.hpp"
#include "network/storage/source.hpp"

namespace kvx10::nc {
namespace {

// Blocks that the axis structure describes --------------------------------------------------------

ParType type_of(ParId par_id) {
  const auto description = ptr_par_desc(par_id);
  return description ? description->type : ParType::Unknown;
}

Result<> datblock_axstruct_parameter_ok(const DataBlockService& request) {
  if (!is_one_of(type_of(request.par_id), ParType::DataBlock, ParType::OtherDataBlock)) {
    return ErrorCode::BlockParIdInvalid;
  }
  const auto usable = [](ParId index) {
    return index == ParId::None || type_of(index) == ParType::UI2;
  };
  const ParId first = request.indices[0].par_id;
  const ParId second = request.indices[1].par_id;
  if (!usable(first)) return ErrorCode::BlockIndex1Invalid;
  if (!usable(second)) return ErrorCode::BlockIndex2Invalid;
  if (request.par_id != ParId::CamProfileData) return {};
  if (first != ParId::CamProfileIndex) return ErrorCode::BlockIndex1Invalid;
  if (second != ParId::None) return ErrorCode::BlockIndex2Invalid;
  return {};
}

Result<> transfer_dat_block_idx_ok(DriveAccess& drive, const DataBlockService& request) {
  for (const DataBlockIndex& index : request.indices) {
    if (index.par_id == ParId::None) continue;
    if (const auto written = drive.write(index.par_id, index.value); !written) return written;
  }
  return {};
}

NcModuleType module_type_for(const DataBlockService& request) {
  return request.par_id == ParId::CamProfileData ? NcModuleType::CamProfile
                                                 : NcModuleType::UploadedDataBlock;
}

Result<> rzt_cmd_dat_block_download_datblock_axstruct(DriveAccess& drive,
                                                      DataBlockService& service) {
  const DataBlockService request = service;
  if (const auto valid = datblock_axstruct_parameter_ok(request); !valid) return valid;
  if (text_of(request.name).empty()) return ErrorCode::BlockObjectNameZero;
  const auto block = nc_get_datobj_data(drive.object().list().functions, request.source,
                                        stored_name_of(request), module_type_for(request));
  if (!block) return block.error();

  if (const auto selected = transfer_dat_block_idx_ok(drive, request); !selected) return selected;
  if (const auto sent = drive.write_block(request.par_id, block->data); !sent) return sent;
  report_done(service, {block->id, block->lasting_address()}, block->data.size());
  return {};
}

NcDescriptor descriptor_for(const DataBlockService& request) {
  const auto value_of = [](const DataBlockIndex& index) {
    return index.par_id != ParId::None ? index.value : std::uint16_t{0};
  };
  return {.type = module_type_for(request),
          .block_par_id = to_underlying(request.par_id),
          .index_1 = value_of(request.indices[0]),
          .version = written_module_version,
          .index_2 = value_of(request.indices[1])};
}

Result<Destination> stored_destination(const NcList& list, const DataBlockService& request) {
  const FileName name = stored_name_of(request);
  if (name.name.empty()) return ErrorCode::BlockObjectNameZero;
  if (const auto valid = check_data_source(request.source); !valid) return valid.error();
  if (request.source == DataSource::File) return Destination{name};

  const NewDataModule module{name.name, descriptor_for(request)};
  const auto existing = search_nc_mod(list.functions, module.name, module.descriptor.type);
  if (!existing && existing.error().number != ErrorCode::DataModuleMissing) return existing.error();
  return Destination{module};
}

Result<Destination> buffer_destination(const DataBlockService& request) {
  if (!request.buffer) return ErrorCode::BlockBufferAddressZero;
  if (request.buffer_length == 0) return ErrorCode::BlockBufferLengthZero;
  return Destination{MutableBytes{request.buffer.as<std::uint8_t>(), request.buffer_length}};
}

Result<> rzt_cmd_dat_block_upload_execute(DriveAccess& drive, ParId par_id,
                                          const Destination& destination,
                                          DataBlockService& service) {
  const auto length = drive.open_read(par_id);
  if (!length) {
    // There is no going on without the length, and a warning alone would leave the request open.
    if (is_warning(length.error().number)) service.error = 1;
    return length.error();
  }
  const auto opened = open_sink(drive.object().list().functions, destination, *length);
  if (!opened) return opened.error();

  Sink& sink = **opened;
  const auto stored = sink.finish(
      drive.read_segments(*length, [&sink](Bytes segment) { return sink.write(segment); }));
  if (stored) report_done(service, *stored, *length);
  return stored.error();
}

// Cam profiles and parameter sequences ------------------------------------------------------------

Result<> write_indexed_block(DriveAccess& drive, ParId first_frame, std::uint16_t index,
                             Bytes block) {
  const IndexedBlockStart start{index, block};
  const auto opened = drive.open_write(first_frame, start.frame);
  if (!opened || start.rest.empty()) return opened;
  return drive.write_segments(start.rest, start.rest.size());
}

/// These two return the number of bytes sent.
Result<std::size_t> download_cam_profile(DriveAccess& drive, const DatBlockUser& request) {
  const auto profile = load_user_data(drive.object().list(), request, NcModuleType::CamProfile);
  if (!profile) return profile.error();
  const auto sent =
      write_indexed_block(drive, ParId::CamProfileIndexAndData, request.index, profile->data);
  if (!sent) return sent.error();
  return profile->data.size();
}

Result<std::size_t> download_sequence(DriveAccess& drive, const DatBlockUser& request,
                                      bool allow_reserved) {
  const auto records = encode_par_sequence(drive.object(), request, allow_reserved);
  if (!records) return records.error();
  const auto sent =
      write_indexed_block(drive, ParId::SequenceIndexAndData, request.index, *records);
  if (!sent) return sent.error();
  return records->size();
}

Result<> rzt_cmd_dat_block_download_p_datbl_user(DriveAccess& drive,
                                                 const TransferRecord& transfer) {
  if (transfer.user == nullptr) return ErrorCode::BlockStructureAddressZero;
  const DatBlockUser request = *transfer.user;
  if (request.index == 0 && !request.flags.has(DatBlockFlag::NoIndexTest)) {
    return ErrorCode::BlockIndexZero;
  }
  const auto sent = transfer.par_id == ParId::SequenceData
                        ? download_sequence(drive, request, transfer.allows_reserved)
                        : download_cam_profile(drive, request);
  if (!sent) return sent.error();
  if (transfer.index_par_id != ParId::None) {
    const auto started = drive.write(transfer.index_par_id, request.index);
    if (!started) return started;
  }
  transfer.user->transferred = static_cast<std::uint32_t>(*sent);
  transfer.user->done = true;
  return {};
}

}  // namespace

Result<> rzt_cmd_dat_block_download(NcObj& axis, const TransferRecord& transfer) {
  DriveAccess drive{axis, {.pass_warnings = true}};
  return transfer.axis != nullptr
             ? rzt_cmd_dat_block_download_datblock_axstruct(drive, transfer.axis->data_block)
             : rzt_cmd_dat_block_download_p_datbl_user(drive, transfer);
}

Result<> rzt_cmd_dat_block_upload(NcObj& axis, const TransferRecord& transfer) {
  if (transfer.axis == nullptr) return ErrorCode::BlockStructureAddressZero;
  const DataBlockService request = transfer.axis->data_block;
  if (const auto valid = datblock_axstruct_parameter_ok(request); !valid) return valid;
  const auto destination = transfer.kind == TransferKind::UploadToDataObject
                               ? stored_destination(axis.list(), request)
                               : buffer_destination(request);
  if (!destination) return destination.error();

  DriveAccess drive{axis, {.pass_warnings = true, .serve_high_priority = true}};
  if (const auto selected = transfer_dat_block_idx_ok(drive, request); !selected) return selected;
  return rzt_cmd_dat_block_upload_execute(drive, request.par_id, *destination,
                                          transfer.axis->data_block);
}

}  // namespace kvx10::nc
