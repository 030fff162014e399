/// INIT parameter modules: initial values for ranges of an NC object's structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <kvx10/bytes.hpp>
#include <kvx10/data_module.hpp>
#include <kvx10/platform/status.hpp>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcDataModule;
struct NcList;
struct NcObj;

/// Follows the header length at the start of the data section.
struct InitParDescriptor {
  static constexpr std::size_t offset = 4;
  static constexpr std::uint8_t any = 255;  ///< Interface and channel of an unaddressed module.

  std::uint8_t software_id = 0;
  std::uint8_t reserved = 0;
  BigEndian<std::uint16_t> version;
  std::uint16_t interface_word = 0;
  std::uint8_t interface_index = 0;
  std::uint8_t reserved_2 = 0;
  std::uint8_t object_type = 0;
  std::uint8_t channel = 0;
  std::uint8_t node = 0;  ///< 0: the module is for the objects whose deployment names it.
  std::uint8_t reserved_3 = 0;

  [[nodiscard]] static InitParDescriptor of(Bytes section);
};
KVX10_ASSERT_SIZE(InitParDescriptor, 12);

struct InitParBlock {
  std::size_t structure_offset = 0;
  std::size_t section_offset = 0;  ///< Of its data.
  std::size_t length = 0;
};

/// Walks the blocks of a data section.
class InitParBlocks {
 public:
  InitParBlocks(Bytes section, std::size_t structure_size);

  /// Nothing at the end, and at a block that passes the end of the section or of the structure.
  std::optional<InitParBlock> next();

  /// Whether the walk has ended at such a block.
  [[nodiscard]] Result<> outcome() const { return error_; }

 private:
  ByteReader section_;
  std::size_t structure_size_;
  ErrorRecord error_;
};

/// A copy of the first module applied to an object type; saving under a new name starts from it.
struct InitTemplate {
  bool present = false;
  platform::Status allocation_status = platform::status::ok;
  Bytes image;  ///< Up to the end of the data section.
  std::size_t data_offset = 0;
};

struct InitTemplates {
  InitTemplate axis;
  InitTemplate virtual_axis;
};

/// Phase 0: applies every INIT parameter module. Errors go into the objects concerned.
void read_initpar_mod(NcList& list);

/// Whether a module was made for this kind of object.
Result<> check_fits_object(const InitParDescriptor& descriptor, const NcObj& object);

/// The template for an axis or a virtual axis.
[[nodiscard]] InitTemplate& init_template_for(const NcObj& axis);

/// The template that a module makes, without a copy.
[[nodiscard]] InitTemplate as_template(const NcDataModule& module);

/// Checks a module against the object and copies its blocks into the object's structure. The blocks
/// before a bad one stay. On success an axis shows the module's name and id.
Result<> enter_initpar_dat(NcObj& object, const NcDataModule& module);

}  // namespace kvx10::nc
