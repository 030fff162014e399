// Holds a record to the binary layout that applications, files or drives rely on.
#pragma once

#include <cstddef>
#include <type_traits>

/// The record is plain data of exactly `size` bytes.
#define KVX10_ASSERT_SIZE(Record, size)                                                     \
  static_assert(std::is_standard_layout_v<Record> && std::is_trivially_copyable_v<Record>); \
  static_assert(sizeof(Record) == (size))

/// The member, which may be a nested one, begins at byte `offset`.
#define KVX10_ASSERT_OFFSET(Record, member, offset) \
  static_assert(offsetof(Record, member) == (offset))
