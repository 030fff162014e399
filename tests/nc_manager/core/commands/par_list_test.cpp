// Parameter lists of the caller's own making, in each of their formats.

#include <gmock/gmock.h>

#include "support/manager_bench.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;

struct ParLists : ManagerTest {
  ParLists() { use_emulated_drives(); }

  /// Runs the list to its end.
  template <class Entry, std::size_t count>
  ParList run(NcAction action, std::array<Entry, count>& entries, ParListFormat format,
              std::uint32_t length = sizeof(Entry) * count) {
    ParList list{.length = length, .entries = entries.data(), .format = format};
    // The manager works on this local through the pointer, so run() must not return before ended()
    // holds. The caller gets the finished list back and reads done, error and transferred from it.
    ax1.service.data = &list;
    // Ok does not mean that the entries went through. Lists that fail get the same status, so
    // callers look at the returned list as well.
    EXPECT_EQ(execute(ax1, action), NcStatus::Ok);
    EXPECT_TRUE(until([&] { return list.ended(); }));
    return list;
  }

  // Gives the speeds in the order in which the drive received them since requests was last
  // cleared, so a comparison with ElementsAre also checks the order of the lists.
  std::vector<float> speeds_written() {
    std::vector<float> speeds;
    for (const auto& write : drive().writes_of(ParId::MaxPositiveSpeed)) {
      speeds.push_back(write.value<float>());
    }
    return speeds;
  }
};

TEST_F(ParLists, EachFormatWritesItsValues) {
  start();
  drive().requests.clear();
  float by_address = 1000.0F;
  std::array<ParListAddressEntry, 1> addressed{{{ParId::MaxPositiveSpeed, 0, &by_address}}};
  std::array<ParListShortTextEntry, 1> short_text{{{ParId::MaxPositiveSpeed, {"2000"}}}};
  std::array<ParListValueEntry, 1> valued{{{ParId::MaxPositiveSpeed}}};
  // A value entry carries the raw bytes of the parameter, here a little-endian float at offset 0,
  // where an address entry points to a variable instead.
  store_le(valued[0].value, 0, 3000.0F);
  // Text may use an exponent: "4.5e3" has to arrive at the drive as 4500.
  std::array<ParListLongTextEntry, 1> long_text{{{ParId::MaxPositiveSpeed, {"4.5e3"}}}};

  EXPECT_TRUE(run(actions::write_list, addressed, ParListFormat::Address).done);
  EXPECT_TRUE(run(actions::write_list, short_text, ParListFormat::ShortText).done);
  EXPECT_TRUE(run(actions::write_list, valued, ParListFormat::Value).done);
  const ParList last = run(actions::write_list, long_text, ParListFormat::LongText);
  EXPECT_TRUE(last.done);
  EXPECT_EQ(last.transferred, 1);
  EXPECT_THAT(speeds_written(), ElementsAre(1000.0F, 2000.0F, 3000.0F, 4500.0F));
  EXPECT_EQ(take_errors(ax1), ErrorRecords{});
}

TEST_F(ParLists, AReadStoresEachAnswerByItsFormat) {
  start();
  // The value goes straight into the drive, so the reads below have an answer that differs from
  // the 0 and the empty text they start with.
  ASSERT_EQ(drive().write(ParId::MaxPositiveSpeed, 1250.0F), ErrorCode{});
  float by_address = 0;
  std::array<ParListAddressEntry, 1> addressed{{{ParId::MaxPositiveSpeed, 0, &by_address}}};
  std::array<ParListShortTextEntry, 1> short_text{{{ParId::MaxPositiveSpeed}}};
  EXPECT_TRUE(run(actions::read_list, addressed, ParListFormat::Address).done);
  EXPECT_TRUE(run(actions::read_list, short_text, ParListFormat::ShortText).done);
  EXPECT_EQ(by_address, 1250.0F);
  EXPECT_STREQ(short_text[0].text.data(), "1250");
}

TEST_F(ParLists, ABadHeaderSendsNothing) {
  start();
  std::array<ParListValueEntry, 2> entries{{{ParId::MaxPositiveSpeed}, {ParId::MaxPositiveSpeed}}};
  struct Case {
    const char* what;
    ParList list;
    ErrorCode error;
  };
  // One thing is wrong with the header in each case, so the expected error belongs to that field.
  // The entries themselves would be valid.
  const Case cases[] = {
      {"no entries",
       {.length = 16, .format = ParListFormat::Value},
       ErrorCode::ListDataAddressZero},
      {"no length",
       {.length = 0, .entries = entries.data(), .format = ParListFormat::Value},
       ErrorCode::ListDataLengthZero},
      {"short",
       {.length = 6, .entries = entries.data(), .format = ParListFormat::Value},
       ErrorCode::ListDataLengthInvalid},
      {"format",
       {.length = 16, .entries = entries.data(), .format = ParListFormat{7}},
       ErrorCode::ListFormatInvalid},
  };
  drive().requests.clear();
  // Taken by value because the manager writes done and error into the list, while the table of
  // cases is const.
  for (Case each : cases) {
    ax1.service.data = &each.list;
    EXPECT_EQ(execute(ax1, actions::write_list), NcStatus::Ok);
    // No cycles are awaited here: a bad header is already reported in the list when execute()
    // returns.
    EXPECT_TRUE(each.list.error) << each.what;
    EXPECT_FALSE(each.list.done) << each.what;
    EXPECT_EQ(take_error_numbers(ax1), std::vector{each.error}) << each.what;
  }
  // Without a list there is nowhere to set an error flag, so the axis's error record is the sole
  // sign of the failure.
  ax1.service.data = nullptr;
  EXPECT_EQ(execute(ax1, actions::write_list), NcStatus::Ok);
  EXPECT_EQ(take_error_numbers(ax1), std::vector{ErrorCode::ListStructureAddressZero});
  EXPECT_TRUE(speeds_written().empty());
}

TEST_F(ParLists, AnEntryThatCannotBeSentEndsTheList) {
  start();
  std::array<ParListShortTextEntry, 2> overlong{
      {{ParId::MaxPositiveSpeed, {"1000"}}, {ParId::MaxPositiveSpeed}}};
  // Reading has to stop at the end of the entry's own text, since no zero would stop it there.
  std::ranges::fill(overlong[1].text, '1');  // No terminator inside the entry.
  // Neither entry has an address. The single error number expected below shows that the list ends
  // at the first bad entry and does not go on to the second.
  std::array<ParListAddressEntry, 2> unaddressed{
      {{ParId::MaxPositiveSpeed, 0, nullptr}, {ParId::MaxPositiveSpeed}}};
  std::array<ParListValueEntry, 1> reserved{{{ParId{0x8000}}}};

  EXPECT_TRUE(run(actions::write_list, overlong, ParListFormat::ShortText).error);
  EXPECT_THAT(take_errors(ax1),
              ElementsAre(testing::Field(&ErrorRecord::number, ErrorCode::ListTextTooLong)));
  EXPECT_TRUE(run(actions::write_list, unaddressed, ParListFormat::Address).error);
  EXPECT_THAT(take_error_numbers(ax1), ElementsAre(ErrorCode::ListValueAddressZero));
  EXPECT_TRUE(run(actions::write_list, reserved, ParListFormat::Value).error);
  EXPECT_EQ(take_errors(ax1), only(ErrorCode::ParIdReserved, 1, ParId{0x8000}));
  // Of the five entries in the three lists, just the first overlong one was sent, with 1000.
  // Entries ahead of a bad one are written before the bad one is found.
  EXPECT_THAT(speeds_written(), ElementsAre(1000.0F));

  // The library may use them.
  drive().requests.clear();
  // The same reserved entry, which write_list refused, goes to the drive when the action is the
  // library's.
  run(actions::write_library_list, reserved, ParListFormat::Value);
  EXPECT_EQ(drive().written_par_ids(), std::vector{ParId{0x8000}});
}

}  // namespace
}  // namespace kvx10::test
