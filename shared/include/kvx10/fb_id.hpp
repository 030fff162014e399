// The numbers of the function-block types. The rows are in catalogue/fb_ids.def.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvx10 {

/// Says in NC actions, traces and error records which kind of block is at work.
enum class FbId : std::uint16_t {
  None = 0,  ///< An action sent with it is not traced.
#define KVX10_FB_ID(name, number, text) name = number,
#include <kvx10/catalogue/fb_ids.def>
#undef KVX10_FB_ID
};

/// The name that error texts show for a block; empty for a number that no block has.
constexpr std::string_view fb_name(FbId id) {
  switch (id) {
#define KVX10_FB_ID(name, number, text) \
  case FbId::name: return text;
#include <kvx10/catalogue/fb_ids.def>
#undef KVX10_FB_ID
    default: return {};
  }
}

}  // namespace kvx10
