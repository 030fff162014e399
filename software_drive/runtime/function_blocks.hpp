// The instances of drive function blocks that exist on an axis.
//
// A type of block is a struct with its rows, added by `ParameterTable::add_function_block`:
//
//   struct Logic {
//     explicit Logic(GdvAxis& axis) { axis.cyclic.enter_cycfct_el(element); }
//     void cycle();
//     CycFctElement element;  // the mode's writer calls element.run<&Logic::cycle>(*this)
//     IntegerSource input;    // Row::input<&Logic::input>(DfbPar::LogicInput1)
//   };
#pragma once

#include <array>
#include <cstddef>

#include <kvx10/gdv/parameter_table.hpp>

namespace kvx10::gdv {

struct FunctionBlockInstances {
  /// Null until created. An instance lives as long as the kernel.
  std::array<std::array<void*, dfb_instance_count>, dfb_class_count> of_type{};

  /// The address's class must lie below `dfb_class_count`.
  void*& find(DfbAddress address) {
    return of_type[to_underlying(dfb_class(address.par))][address.instance];
  }
};

/// Creates the instance that `id` belongs to, unless it exists.
DriveError fctblk_create(GdvAxis& axis, ParId id);

void add_function_block_framework_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
