/// What the manager keeps of a drive's hardware information.
#pragma once

#include <cstdint>

#include <kvx10/hardware_info.hpp>
#include <kvx10/platform/powerlink.hpp>

namespace kvx10::nc {

struct ModuleHardware {
  /// Whether the drive's node has been looked up in the platform's hardware tree.
  enum class TreeNode : std::uint8_t { Unknown, Found, None };

  KvxHwInfo info;
  TreeNode tree_node = TreeNode::Unknown;
  platform::PlIdent tree_ident{};
};

}  // namespace kvx10::nc
