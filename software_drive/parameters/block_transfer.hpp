// Data blocks: parameters that travel in segments, one download and one upload at a time.
#pragma once

#include <kvx10/gdv/data_block.hpp>
#include <kvx10/gdv/parameter_table.hpp>

namespace kvx10::gdv {

struct Download {
  ParRef parameter;  ///< Empty while no download is active.
  ParWrite announcement;
  MutableBytes buffer;
  std::size_t received = 0;
};

struct BlockTransfer {
  Download download;
  Upload upload;
};

DriveError init_dat_block_download(GdvAxis& axis, ParRef parameter, const ParWrite& announcement,
                                   const Message& message);

/// Starts the upload and answers with its length.
DriveError init_upload_parid(GdvAxis& axis, ParRef parameter, ParId id, Message& message);

void add_block_transfer_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
