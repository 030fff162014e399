/// One download of a system module, or of the parts of a container, from the choice of the drives
/// to the check of what they have burnt.
#pragma once

#include <span>
#include <vector>

#include "network/download/download_error.hpp"
#include "network/download/system_module.hpp"
#include "network/drives.hpp"
#include "network/startup/boot_state.hpp"

namespace kvx10::nc {

class SystemDownload {
 public:
  /// Without a target it is for all drives.
  SystemDownload(NcList& list, NcMod* target);

  [[nodiscard]] DownloadFailure run(std::span<const SystemModule> parts);

  const Drives& concerned() const { return concerned_; }

 private:
  /// A drive that has been told to burn a module.
  struct Burn {
    NcMod* drive;
    const SystemModule* module;
  };

  DownloadFailure prepare(const SystemModule& part);
  DownloadFailure select_drives(const SystemModule& part);
  DownloadFailure select(NcMod& mod);
  DownloadFailure reset_selected(BootChange change, ErrorCode failed);
  void announce(const SystemModule& part);
  DownloadFailure nc_bsdl_hw_execute(const SystemModule& part);
  DownloadFailure nc_bsdl_hw_completion();

  NcList& list_;
  NcMod* target_;
  Drives concerned_;
  Drives selected_;  ///< For the current part.
  std::vector<Burn> burns_;
};

}  // namespace kvx10::nc
