// The numbers of drive parameters, by name. The rows are in catalogue/par_ids.def.
#pragma once

#include <cstdint>

#include <kvx10/par_type.hpp>

namespace kvx10 {

/// A drive parameter number. Values without an enumerator occur too: the parameters of drive
/// function blocks, and whatever an application asks for.
enum class ParId : std::uint16_t {
  None = 0,
#define KVX10_PAR_ID(name, number, ...) name = number,
#include <kvx10/catalogue/par_ids.def>
#undef KVX10_PAR_ID
};

/// The data type of a catalogued parameter; Unknown for any other, function blocks included.
constexpr ParType par_type(ParId id) {
  switch (id) {
#define KVX10_PAR_ID(name, number, type, ...) \
  case ParId::name: return ParType::type;
#include <kvx10/catalogue/par_ids.def>
#undef KVX10_PAR_ID
    default: return ParType::Unknown;
  }
}

}  // namespace kvx10
