/// What differs between the kinds of setup: where each stands in the setup area, which parameters
/// start it and which results are read back.
#pragma once

#include <cstdint>

#include <kvx10/actions.hpp>
#include <kvx10/axis.hpp>

#include "core/records/lists.hpp"

namespace kvx10::nc {

/// The kind that a setup subject stands for.
constexpr SetupMode setup_kind_of(Subject subject) {
  const auto kind = static_cast<SetupMode>(to_underlying(subject) - to_underlying(Subject::Setup));
  return kind == SetupMode::None ? SetupMode::FromTable : kind;
}

/// The members of a setup area that belong to one kind. A setup from a table has only the first
/// two.
class SetupFields {
 public:
  SetupFields(SetupArea& area, SetupMode kind);

  Bool8& done() const { return *done_; }
  Bool8& error() const { return *error_; }
  std::uint16_t sub_mode() const { return sub_mode_; }

  /// Shows the sub-mode that is running, `SetupMode::Stopping` or `SetupMode::None`.
  void show(SetupMode mode) const;
  void set_quality(float quality) const;

 private:
  template <class Setup>
  void use(Setup& setup);

  Bool8* done_;
  Bool8* error_;
  SetupMode* mode_ = nullptr;
  float* quality_ = nullptr;
  std::uint16_t sub_mode_ = 0;
};

/// Whether a controller setup needs the drive's overrides at 100 %.
[[nodiscard]] bool needs_full_override(const ControllerSetup& setup);

/// Appends the parameters of the kind, and the command that starts the setup.
void add_setup_parameters(InternalParList& list, const SetupArea& area, SetupMode kind);

/// Appends the reads that bring what the drive has identified into the axis structure.
void add_setup_results(InternalParList& list, KVX10AXIS_typ& axis, SetupMode kind,
                       std::uint16_t sub_mode);

}  // namespace kvx10::nc
