// Profiles and a drive for the tests of the cam blocks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <kvx10/actions.hpp>
#include <kvx10/cam_profile.hpp>
#include <kvx10/host/modules.hpp>
#include <kvx10/mc/cyclic_data.hpp>
#include <kvx10/mc/par_id_access.hpp>
#include <kvx10/nc_records.hpp>
#include <kvx10/nc_status.hpp>

#include "frame/cam/evaluation.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::test {

/// A straight line from (0, `start`) to (`period`, `start` + `rise`) in `pieces` polynomials.
inline CamProfileData line_profile(std::uint32_t period, float rise, std::uint32_t pieces = 1,
                                   float start = 0) {
  CamProfileData profile{period, static_cast<std::int32_t>(rise), pieces};
  const float length = static_cast<float>(period) / static_cast<float>(pieces);
  for (std::uint32_t i = 0; i < pieces; ++i) {
    profile.Polynomials[i] = {
        .A0 = start + rise * static_cast<float>(i) / static_cast<float>(pieces),
        .A1 = rise / static_cast<float>(period),
        .SectionEnd = length * static_cast<float>(i + 1)};
  }
  profile.Polynomials[pieces - 1].SectionEnd = static_cast<float>(period);
  return profile;
}

/// The bytes that a profile occupies when it is stored or sent.
inline host::Buffer bytes_of_profile(const CamProfileData& profile) {
  return host::to_buffer(bytes_of(profile).first(cam_profile_size(profile.PolynomialCount)));
}

/// A software-drive axis with units factor 1, on which cam blocks run.
class CamRig : public AxisRig {
 protected:
  CamRig() { described.with_period(0, 1); }

  void store_object(std::string_view name, const CamProfileData& profile) {
    plc().install_module(
        host::make_data_module(name, NcModuleType::CamProfile, bytes_of_profile(profile)));
  }

  /// The axis's drive variable `ParId::UserInteger1`, a master value that grows by `step` a
  /// cycle from `first` on, as the application sends it.
  const std::int32_t& ramp_user_integer(std::int32_t first, std::int32_t step) {
    user_integer = first;
    add(MC_QX_CyclicWrite, {.Axis = &axis,
                            .ParID = ParId::UserInteger1,
                            .DataAddress = &user_integer,
                            .DataType = ParType::I4,
                            .Enable = true});
    each_cycle([this, step] { user_integer += step; });
    return user_integer;
  }
  std::int32_t user_integer = 0;

  /// A write to the axis's drive, which needs the axis's parameter list.
  Outcome write_to_slave() {
    return execute(MC_QX_WriteParID, {.Axis = &axis,
                                      .ParID = ParId::UserInteger2,
                                      .DataAddress = &written,
                                      .DataType = ParType::I4});
  }
  std::int32_t written = 7;

  /// From now on, the axis's largest move from one cycle to the next.
  std::int32_t largest_step = 0;
  void watch_steps() {
    largest_step = 0;
    each_cycle([this, last = axis.monitor.position]() mutable {
      largest_step = std::max(largest_step, std::abs(axis.monitor.position - last));
      last = axis.monitor.position;
    });
  }

  /// What the drive holds at a cam index, read back from it.
  host::Buffer uploaded(std::uint16_t index, std::size_t length, KVX10AXIS_typ& which) {
    host::Buffer buffer(length);
    DataBlockService& block = which.data_block;
    block = {};
    block.par_id = ParId::CamProfileData;
    block.indices[0] = {ParId::CamProfileIndex, index};
    block.buffer = buffer.data();
    block.buffer_length = static_cast<std::uint32_t>(buffer.size());
    NcObj* object = which.nc_object.get();
    EXPECT_TRUE(run_until([&] {
      return object->entries->action(object, actions::read_data_block) != NcStatus::Busy;
    }));
    EXPECT_TRUE(run_until([&] { return block.done || block.error; }));
    EXPECT_TRUE(block.done) << "nothing at cam index " << index;
    return buffer;
  }
  host::Buffer uploaded(std::uint16_t index, std::size_t length) {
    return uploaded(index, length, axis);
  }
};

}  // namespace kvx10::test
