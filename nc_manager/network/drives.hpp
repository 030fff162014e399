/// Selections of drives, for the steps that the idle task takes with several of them.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "core/errors/result.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {

using Drives = std::vector<std::reference_wrapper<NcMod>>;

/// Those of `drives` for which `wanted` holds, in their order.
template <class Range, class Predicate>
Drives drives_where(const Range& drives, Predicate wanted) {
  Drives result;
  for (NcMod& mod : drives) {
    if (std::invoke(wanted, mod)) result.emplace_back(mod);
  }
  return result;
}

inline bool is_among(const NcMod& mod, const Drives& drives) {
  return std::ranges::any_of(drives, [&](const NcMod& other) { return &other == &mod; });
}

inline bool has_failed(const NcMod& mod) {
  return !mod.init_error.empty() || !mod.pending_error.empty();
}

/// Whether the drive goes on to the next step of the basis initialisation.
inline bool takes_part(const NcMod& mod) {
  return !has_failed(mod) && !mod.settings.basis_init_off;
}

inline Drives participants(NcList& list) { return drives_where(list.modules, takes_part); }

inline Drives drives_on(NcList& list, InterfaceKind kind, unsigned interface_index) {
  return drives_where(list.modules, [=](const NcMod& mod) {
    return mod.interface_kind == kind && mod.interface_index == interface_index;
  });
}

inline std::vector<std::reference_wrapper<Channel>> present_channels(NcMod& mod) {
  std::vector<std::reference_wrapper<Channel>> result;
  for (Channel& channel : mod.channels) {
    if (channel.present) result.emplace_back(channel);
  }
  return result;
}

/// A drive for which a step has failed leaves the basis initialisation. Its first error stays.
inline void drop_on_failure(NcMod& mod, const Result<>& step) {
  if (!step && mod.init_error.empty()) mod.init_error = step.error();
}

inline void drop_on_failure(const Drives& drives, const Result<>& step) {
  for (NcMod& mod : drives) drop_on_failure(mod, step);
}

/// Takes a step with every participant, one after the other.
template <class Step>
void for_each_participant(NcList& list, Step step) {
  for (NcMod& mod : list.modules) {
    if (takes_part(mod)) drop_on_failure(mod, step(mod));
  }
}

}  // namespace kvx10::nc
