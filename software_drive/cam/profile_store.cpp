/*
 * Takes cam profiles from parameter downloads, keeps them as versions under an index, and serves
 * uploads and polynomial checks from the current one. A download passes its length check, is
 * decoded and checked for format, and then goes into a version slot that nobody uses. A replaced
 * version is not overwritten while an automat, a CURVE block or an upload still refers to it,
 * since it may be read until then.
 */
#include "cam/profile_store.hpp"

#include <algorithm>

#include "axis.hpp"
#include "cam/math/profile_check.hpp"

namespace kvx10::gdv {
namespace {

DriveError format_error(ProfileFault fault) {
  return {ErrorCode::CamProfileFormat, to_underlying(fault)};
}

bool is_in_use(const GdvAxis& axis, const StoredProfile& version, std::size_t index) {
  if (version.block.empty()) return false;
  // An automat's table can be shorter than the range of indexes here, so the index is tested
  // before it is used.
  const auto is_seen_by = [&](const CamAutData& aut) {
    return index < aut.profiles.size() && aut.profiles[index] == &version.profile;
  };
  return version.curve_users != 0 || axis.transfer.upload.reads(version.block.data()) ||
         is_seen_by(axis.automat) || is_seen_by(axis.virtual_automat);
}

/// Makes the download the current profile of its index, in place of a version that nobody uses.
DriveError store(GdvAxis& axis, CamDataTable& table, const CamProfileData& data, DataBlock& block) {
  const std::size_t index = table.transfer_index;
  auto& versions = table.versions[index];
  // The slot found may hold the current version if nothing follows it. With all three in use, say
  // one by each automat and one by a CURVE block, the download is refused.
  const auto slot = std::ranges::find_if_not(
      versions, [&](const StoredProfile& version) { return is_in_use(axis, version, index); });
  if (slot == versions.end()) return ErrorCode::CamProfileInUse;

  const auto polynomials = axis.kernel.pool.allocate_array<CamPolynomial>(data.PolynomialCount);
  if (polynomials.empty()) return ErrorCode::DriveOutOfMemory;
  std::ranges::copy(data.polynomials(), polynomials.begin());

  // Freed only once the new polynomials are allocated, so a download that runs out of memory
  // leaves the old version and the current pointer intact.
  Pool::free(slot->block.data());
  Pool::free(slot->profile.polynomials.data());
  *slot = {{static_cast<std::int32_t>(data.MasterPeriod), data.SlavePeriod, polynomials},
           block.take()};
  table.current[index] = &*slot;
  axis.automat.new_profiles = axis.virtual_automat.new_profiles = true;
  return {};
}

DriveError check_length(std::uint32_t length) {
  if (length >= min_profile_length && length <= max_profile_length) return {};
  return format_error(ProfileFault::Length);
}

/// Index 0 keeps the transfer index.
DriveError announce_with_index(CamDataTable& table, std::uint32_t index, std::uint32_t length) {
  // The transfer index changes only after both checks, so a refused announcement leaves it alone.
  if (auto error = check_range_ui4(index, 0, cam_index::last)) return error;
  if (auto error = check_length(length)) return error;
  if (index != 0) table.transfer_index = index;
  return {};
}

DriveError download_poly_data(GdvAxis& axis, CamDataTable& table, DataBlock& block) {
  const CamProfileData data = decode_profile(block.bytes());
  const ProfileFault fault = check_profile_format(
      data, block.bytes().size(), table.transfer_index <= cam_index::last_for_automat);
  if (fault != ProfileFault::None) return format_error(fault);
  if (auto error = store(axis, table, data, block)) return error;

  const float miss = slave_period_error(data);
  // The profile is already stored and current here: a miss of 0.25 reports the error with 0.25 as
  // its information but undoes nothing, while a miss within the tolerance passes.
  return miss > position_tolerance ? DriveError{ErrorCode::CamEndDiffersFromPeriod, miss}
                                   : DriveError{};
}

DriveError upload_poly_data(const CamDataTable& table, Upload& upload) {
  const StoredProfile* const stored = table.current[table.transfer_index];
  if (stored == nullptr) return ErrorCode::UploadNotAvailable;
  upload.append(stored->block);
  return {};
}

/// Polynomials count from 1.
DriveError check_poly_data(const GdvAxis& axis, const CamDataTable& table, std::uint32_t number) {
  const StoredProfile* const stored = table.current[table.transfer_index];
  if (stored == nullptr) return ErrorCode::CamProfileNotAvailable;
  const Polynomials polynomials = stored->profile.polynomials;
  if (auto error = check_range_ui4(number, 1, static_cast<std::uint32_t>(polynomials.size()))) {
    return error;
  }
  // Number 3 checks section 2. The speed comes from the online buffer, so a value written under
  // lock counts before the automat takes it over.
  const PolynomialFault fault =
      check_polynomial(polynomials, number - 1, axis.automat.buffers.online().max_master_speed,
                       axis.generator.limits);
  if (fault == PolynomialFault::None) return {};
  return {ErrorCode::CamPolynomialExceedsLimit, to_underlying(fault)};
}

using Row = ParRow<CamDataTable>;

constexpr Row rows[] = {
    Row::parameter<&CamDataTable::transfer_index>(ParId::CamProfileIndex)
        .range<std::uint32_t>(1, cam_index::last),
    Row::data_block(ParId::CamProfileData)
        .check<check_length>()
        .download<download_poly_data>()
        .upload<upload_poly_data>(),
    Row::data_block(ParId::CamProfileIndexAndData, {ParId::CamProfileIndex})
        .check<announce_with_index>()
        .download<download_poly_data>(),
    Row::command<check_poly_data>(ParId::CheckCamProfile),
};

}  // namespace

ProfileSnapshot CamDataTable::snapshot() const {
  ProfileSnapshot profiles{};
  for (std::size_t index = 0; index < profiles.size(); ++index) {
    // Points into the version itself, so that is_in_use can recognise it by address once an
    // automat holds the snapshot.
    if (current[index] != nullptr) profiles[index] = &current[index]->profile;
  }
  return profiles;
}

void add_cam_profile_parameters(ParameterTable& table) { table.add<&GdvAxis::cam_profiles>(rows); }

}  // namespace kvx10::gdv
