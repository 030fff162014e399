/*
 * Finds cam profiles among the controller's data objects by name, and asks the NC manager to
 * create new ones. A lookup runs in two steps, name to identifier and identifier to address and
 * length, and its result points into the object itself. Creation goes through the one request in
 * the `McList`, guarded by a lock that outlives a successful call.
 */
#include "frame/cam/data_objects.hpp"

#include <algorithm>

#include <kvx10/arithmetic.hpp>
#include <kvx10/data_module.hpp>
#include <kvx10/platform/nc_service.hpp>

#include "frame/locks.hpp"
#include "frame/transfer/nc_action.hpp"

namespace kvx10::mc {

std::string_view name_text(std::span<const char> name) {
  const auto text = name.first(std::min(name.size(), CamName{}.size() - 1));
  return {text.begin(), std::ranges::find(text, '\0')};
}

bool CamProfileView::holds_its_polynomials() const {
  // The order matters: the length must cover the header before the count in it may be read, and
  // the count must be valid before a size is computed from it.
  return data != nullptr && length >= cam_profile_header_size && data->has_valid_count() &&
         cam_profile_size(data->PolynomialCount) <= length;
}

ErrorCode getCamProfileDataAddress(std::string_view name, CamProfileView& found) {
  CamName terminated{};
  // At most 12 of the 13 characters are copied, so the zero at the end always survives as
  // terminator.
  std::ranges::copy(name.substr(0, terminated.size() - 1), terminated.begin());
  platform::DataObjectId ident = 0;
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  platform::MemoryKind memory{};
  if (platform::ncda_id(to_underlying(NcModuleType::CamProfile), terminated.data(), ident) !=
          platform::status::ok ||
      platform::ncda_inf(ident, data, length, memory) != platform::status::ok) {
    return ErrorCode::NoCamName;
  }
  found = {reinterpret_cast<const CamProfileData*>(data), length};
  return ErrorCode::None;
}

ErrorCode find_cam_profile(std::string_view name, const CamProfileData*& found) {
  CamProfileView view;
  if (const ErrorCode error = getCamProfileDataAddress(name, view); error != ErrorCode::None) {
    return error;
  }
  // On either error `found` keeps its previous value.
  if (!view.holds_its_polynomials()) return ErrorCode::CamPolynomialCountInvalid;
  found = view.data;
  return ErrorCode::None;
}

bool request_cam_data_object(McList& list, std::uint8_t& key, std::string_view name,
                             const CamProfileData& profile, std::uint16_t version, FbId fb) {
  constexpr std::uint16_t our_software = std::uint16_t{NcDescriptor::nc_manager_id} << 8;
  if (!lockDataModule(list, key)) return false;
  DataModuleRequest& request = list.data_module.request;
  // Clearing first keeps the tail of a longer earlier name from showing behind a shorter one.
  request.name = {};
  std::ranges::copy(name.substr(0, CamName{}.size() - 1), request.name.begin());
  request.module_type = to_underlying(NcModuleType::CamProfile);
  request.software_word = our_software;
  request.version = version;
  request.length = static_cast<std::uint32_t>(cam_profile_size(profile.PolynomialCount));
  // The request carries the address of the caller's profile, not its contents.
  request.data = &profile;
  if (send_structure_action(list, &request, actions::create_data_module, fb) == NcStatus::Ok) {
    return true;
  }
  // Without acceptance the lock is given back, so that the next attempt, by this or another
  // caller, can take it.
  unlockDataModule(list, key);
  return false;
}

}  // namespace kvx10::mc
