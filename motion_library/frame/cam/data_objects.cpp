#include "frame/cam/data_objects.hpp"

#include <algorithm>

#include <kvx10/arithmetic.hpp>
#include <kvx10/data_module.hpp>
#include <kvx10/platform/nc_service.hpp>

namespace kvx10::mc {

std::string_view name_text(std::span<const char> name) {
  const auto text = name.first(std::min(name.size(), CamName{}.size() - 1));
  return {text.begin(), std::ranges::find(text, '\0')};
}

bool CamProfileView::holds_its_polynomials() const {
  return data != nullptr && length >= cam_profile_header_size && data->has_valid_count() &&
         cam_profile_size(data->PolynomialCount) <= length;
}

ErrorCode getCamProfileDataAddress(std::string_view name, CamProfileView& found) {
  CamName terminated{};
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
  if (!view.holds_its_polynomials()) return ErrorCode::CamPolynomialCountInvalid;
  found = view.data;
  return ErrorCode::None;
}

}  // namespace kvx10::mc
