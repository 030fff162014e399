// The drive's parameters: which row serves a ParID, found in constant time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include <kvx10/gdv/par_row.hpp>

namespace kvx10::gdv {

/// A ParID resolved on one axis. It stays valid as long as the kernel.
struct ParRef {
  const ParIdTabRow* row = nullptr;
  void* owner = nullptr;

  explicit operator bool() const { return row != nullptr; }
  const void* variable() const { return row->variable(owner); }

  /// The variable's word, once the row's read function has run.
  DriveError read(GdvAxis& axis, ParId id, std::uint32_t& word) const;

  /// Runs the row's checks and writer. Access rights are the caller's concern.
  DriveError write(GdvAxis& axis, const ParWrite& write) const;
};

/// How to make an instance of a drive function block in zero-filled memory.
struct FunctionBlockType {
  std::size_t size = 0;
  void (*construct)(void* memory, GdvAxis& axis) = nullptr;
};

/// Holds no values, so any number of kernels can share one table.
class ParameterTable {
 public:
  /// The software drive's own parameters.
  ParameterTable();

  /// Serves the ParIDs of `rows` from the component that `Path` leads to, starting at the
  /// `GdvAxis`. `instance` chooses among each row's ParIDs. A row replaces any earlier one.
  /// The rows, an array of `ParRow`, must outlive the table.
  template <auto... Path, class Rows>
  void add(const Rows& rows, std::size_t instance = 0) {
    constexpr Locator locate = [](GdvAxis& axis) -> void* {
      OwnerOf<Rows>& owner = detail::follow<Path...>(axis);
      return &owner;
    };
    for (const auto& row : rows) add_row(row.erased(), instance, locate);
  }

  /// Adds a type of drive function block, whose rows are named by `DfbPar`. An instance
  /// is value-initialised, or constructed from the `GdvAxis&` if it can be, and never destroyed.
  template <class Rows>
  void add_function_block(const Rows& rows) {
    using Block = OwnerOf<Rows>;
    static_assert(std::is_trivially_destructible_v<Block> && alignof(Block) <= 8);
    for (const auto& row : rows) add_row(row.erased(), 0, nullptr);
    add_type(rows[0].erased().ids.first(), {sizeof(Block), construct<Block>});
  }

  /// Empty when no row serves `id`, or its function block has not been created.
  ParRef find(GdvAxis& axis, ParId id) const;

  /// Whether any row is there for `id`.
  bool serves(ParId id) const { return entries_[slot_of(id)].row != nullptr; }

  /// Null for a type that the drive does not have.
  const FunctionBlockType* function_block_type(DfbClass type) const;

 private:
  using Locator = void* (*)(GdvAxis&);

  template <class Rows>
  using OwnerOf = typename std::remove_cvref_t<decltype(std::declval<Rows&>()[0])>::OwnerType;

  struct Entry {
    const ParIdTabRow* row = nullptr;
    Locator locate = nullptr;  ///< Null for a function block.
  };

  static constexpr std::size_t common_ids = 2048;
  static constexpr std::size_t software_drive_ids = 51;
  static constexpr std::size_t no_slot =
      common_ids + software_drive_ids + dfb_class_count * max_dfb_parameters;

  template <class Block>
  static void construct(void* memory, GdvAxis& axis) {
    if constexpr (!std::is_aggregate_v<Block> && std::is_constructible_v<Block, GdvAxis&>) {
      new (memory) Block(axis);
    } else {
      new (memory) Block{};
    }
  }

  static std::size_t slot_of(ParId id);
  void add_row(const ParIdTabRow& row, std::size_t instance, Locator locate);
  void add_type(ParId any_parameter, FunctionBlockType type);

  std::array<Entry, no_slot + 1> entries_{};
  std::array<FunctionBlockType, dfb_class_count> types_{};
};

}  // namespace kvx10::gdv
