// The platform's anchor record, and the chain of list elements through which NC software is found.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/export.hpp>
#include <kvx10/platform/status.hpp>

namespace kvx10::platform {

/// What `ncalloc` forwards a request to; `nc_list` is the element's own.
using NcallocEntry = Status (*)(std::uint16_t interface_word, std::uint16_t node_word,
                                std::uint16_t object_type, std::uint16_t code, void*& result,
                                void* nc_list);

/// What `ncaccess` forwards a request to.
using NcaccessEntry = Status (*)(std::uint8_t mode, const char* name, void*& result, void* nc_list);

/// One piece of NC software. It allocates its element with `SM_malloc` and links it in itself.
struct RpsListElement {
  static constexpr std::uint8_t current_revision = 2;
  /// The software id of the NC manager that serves `ncalloc`.
  static constexpr std::uint8_t nc_manager_id = 128;

  std::uint8_t revision = 0;
  std::uint8_t software_id = 0;
  RpsListElement* next = nullptr;

  /// All null while the software is not available.
  void* nc_list = nullptr;
  void* public_status = nullptr;
  NcallocEntry ncalloc_hw = nullptr;
  NcaccessEntry ncaccess_hw = nullptr;
};

enum class TargetKind : std::uint16_t { Controller = 1, Simulation = 3 };

inline constexpr std::uint32_t tick_length_us = 10'000;

struct RpsAnchor {
  std::array<char, 4> runtime_version{};  ///< a letter and three digits, such as "V282"
  std::uint32_t tick_counter = 0;         ///< rises every `tick_length_us`, and wraps
  TargetKind target_kind = TargetKind::Controller;
  RpsListElement* first_list_element = nullptr;
  bool start_suppressed = false;  ///< NC software must not start
};

/// The anchor of processor 0, the only one. It stays at its address until power-off.
KVX10_EXPORT RpsAnchor* GetRpsAnchorAddress(std::uint8_t processor);

}  // namespace kvx10::platform
