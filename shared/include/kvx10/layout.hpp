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

/// The size and any number of offsets at once: `KVX10_ASSERT_LAYOUT(Pair, 8, (a, 0), (b, 4));`
#define KVX10_ASSERT_LAYOUT(Record, size, ...)            \
  KVX10_RESCAN(KVX10_ASSERT_MEMBERS(Record, __VA_ARGS__)) \
  KVX10_ASSERT_SIZE(Record, size)

// A macro cannot call itself, so each member leaves the call for the next one to a further scan.
#define KVX10_ASSERT_MEMBERS(Record, first, ...)                \
  KVX10_APPLY(KVX10_ASSERT_OFFSET, Record, KVX10_UNPACK first); \
  __VA_OPT__(KVX10_MORE_MEMBERS KVX10_EMPTY_CALL(Record, __VA_ARGS__))
#define KVX10_MORE_MEMBERS() KVX10_ASSERT_MEMBERS
#define KVX10_EMPTY_CALL ()
#define KVX10_APPLY(macro, ...) macro(__VA_ARGS__)
#define KVX10_UNPACK(...) __VA_ARGS__
#define KVX10_RESCAN(...) KVX10_RESCAN_16(KVX10_RESCAN_16(KVX10_RESCAN_16(__VA_ARGS__)))
#define KVX10_RESCAN_16(...) \
  KVX10_RESCAN_4(KVX10_RESCAN_4(KVX10_RESCAN_4(KVX10_RESCAN_4(__VA_ARGS__))))
#define KVX10_RESCAN_4(...) \
  KVX10_RESCAN_1(KVX10_RESCAN_1(KVX10_RESCAN_1(KVX10_RESCAN_1(__VA_ARGS__))))
#define KVX10_RESCAN_1(...) __VA_ARGS__
