// A cam profile as a data object: the input is the object's data. The blocks that take a profile
// by name download it into both drives, select it as a cam table, evaluate it on the controller
// and calculate points and sections from it, each again and again while the run lasts.
#include <array>
#include <memory>

#include "rig.hpp"

namespace kvx10::fuzz {
namespace {

constexpr const char* object_name = "fuzzcam";

/// Calls an instance and gives it a new rising edge once it has ended.
template <class Fb>
void repeat(void (*block)(Fb*), Fb& fb) {
  fb.Execute = !(fb.Execute && (fb.Done || fb.Error));
  block(&fb);
}

template <class Fb>
Fb named(Fb fb) {
  set_text(fb.DataObjectName, object_name);
  return fb;
}

class CamUser {
 public:
  CamUser(KVX10AXIS_typ& ax1, KVX10AXIS_typ& ax2)
      : download_1_{named<MC_QX_DownloadCamProfileObj_typ>({.Axis = &ax1, .CamIndex = 1})},
        download_2_{named<MC_QX_DownloadCamProfileObj_typ>({.Axis = &ax2, .CamIndex = 2})},
        select_{.Master = &ax1, .Slave = &ax2},
        slave_{named<MC_QX_GetCamSlavePosition_typ>({.MasterFactor = 1, .SlaveFactor = 1})},
        master_{named<MC_QX_GetCamMasterPosition_typ>({.MasterFactor = 1, .SlaveFactor = 1})},
        points_{named<MC_QX_CalcPointsFromCam_typ>({.MasterPointsAddress = masters_.data(),
                                                    .SlavePointsAddress = slaves_.data(),
                                                    .NumberOfPoints = std::uint16_t{5}})},
        sections_{named<MC_QX_CalcSectionsFromCam_typ>({.SectionsAddress = found_.data()})} {
    set_text(select_.CamTable, object_name);
  }

  void operator()() {
    repeat(MC_QX_DownloadCamProfileObj, download_1_);
    repeat(MC_QX_DownloadCamProfileObj, download_2_);
    repeat(MC_CamTableSelect, select_);
    // Master positions across and beyond the period.
    slave_.MasterPosition = static_cast<float>(calls_ % 7) * 0.25F * 1000.0F - 250.0F;
    repeat(MC_QX_GetCamSlavePosition, slave_);
    master_.SlavePosition = static_cast<float>(calls_ % 5) * 100.0F;
    repeat(MC_QX_GetCamMasterPosition, master_);
    repeat(MC_QX_CalcPointsFromCam, points_);
    repeat(MC_QX_CalcSectionsFromCam, sections_);
    ++calls_;
  }

 private:
  std::array<float, 5> masters_{0, 1, 250, 999, 1e6F};
  std::array<float, 5> slaves_{};
  std::array<CamSection, max_cam_polynomials + 1> found_{};
  unsigned calls_ = 0;
  MC_QX_DownloadCamProfileObj_typ download_1_;
  MC_QX_DownloadCamProfileObj_typ download_2_;
  MC_CamTableSelect_typ select_;
  MC_QX_GetCamSlavePosition_typ slave_;
  MC_QX_GetCamMasterPosition_typ master_;
  MC_QX_CalcPointsFromCam_typ points_;
  MC_QX_CalcSectionsFromCam_typ sections_;
};

}  // namespace
}  // namespace kvx10::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvx10;
  using namespace std::chrono_literals;
  fuzz::TwoAxes rig;
  rig.machine.add_module(
      host::make_data_module(fuzz::object_name, NcModuleType::CamProfile, Bytes{data, size}));
  auto user = std::make_unique<fuzz::CamUser>(rig.ax1, rig.ax2);
  fuzz::run(rig, 2s, [&] { (*user)(); });
  return 0;
}
