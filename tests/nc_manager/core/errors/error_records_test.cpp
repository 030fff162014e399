/*
 * Enters error records for an axis through the function pointer that the manager hands out, then
 * checks what the application sees in the axis structure: counters, current record and text.
 * Records queue in the order of entry, and an acknowledgement takes the current one away so that
 * the next shows. The fixture's constructor starts the manager, so each test begins with it
 * running.
 */
#include <algorithm>

#include <gmock/gmock.h>

#include "support/manager_bench.hpp"

namespace kvx10::test {
namespace {

struct ErrorRecordsOfAnAxis : ManagerTest {
  ErrorRecordsOfAnAxis() { start(); }

  // Hands back the raw status so that a test can check a refusal; the overload below accepts
  // nothing but Ok.
  NcStatus enter(const void* handle, const ErrorRecord* record) {
    return allocate<std::remove_pointer_t<EnterErrorEntry>>(ncalloc_requests::enter_error)(
        &nc_list(), handle, record);
  }
  // A failing ASSERT_EQ leaves only this helper, not the test that called it, and it needs the
  // void return type.
  void enter(std::uint16_t number, std::uint32_t info = 0) {
    const ErrorRecord record{{}, ErrorCode{number}, info};
    ASSERT_EQ(enter(&ax1, &record), NcStatus::Ok);
  }
  [[nodiscard]] std::array<int, 3> counters() const {
    return {ax1.message.error_count, ax1.message.warning_count, ax1.message.fb_message_count};
  }
};

TEST_F(ErrorRecordsOfAnAxis, AreCountedByClassAndShownInTheirOrder) {
  for (const std::uint16_t number : {29250, 40000, 5000, 29700}) enter(number);
  // 29250 is the one in the third counter: its acknowledgement takes that from 1 to 0 and brings
  // up 40000, the second one entered.
  EXPECT_EQ(counters(), (std::array{2, 1, 1}));
  EXPECT_EQ(ax1.message.current.number, ErrorCode{29250});
  send(ax1, actions::acknowledge);
  EXPECT_EQ(counters(), (std::array{2, 1, 0}));
  EXPECT_EQ(ax1.message.current.number, ErrorCode{40000});

  EXPECT_EQ(take_errors(ax1).size(), 3U);
  send(ax1, actions::acknowledge);
  EXPECT_EQ(counters(), (std::array{0, 0, 0}));
  enter(7, 8);
  EXPECT_EQ(take_errors(ax1), only(ErrorCode{7}, 8));
}

TEST_F(ErrorRecordsOfAnAxis, ASwitchedOffSendChannelIsMarkedForTheLibrary) {
  NcObj& axis = *ax1.nc_object.get();
  // Held by reference so that the check below sees the flag as it is after the records are
  // entered.
  const auto& released = axis.nc_mod->cyclic_data[axis.channel].send_channel_released;
  enter(29250, 2);
  EXPECT_FALSE(axis.send_channel_released) << "another error marks nothing";
  enter(to_underlying(ErrorCode::CouplingMasterDeactivated), 2);
  // The info counts from 1, so info 2 marks index 1.
  EXPECT_TRUE(released[1]);
  EXPECT_TRUE(axis.send_channel_released) << "on the line that the library reads";
}

TEST_F(ErrorRecordsOfAnAxis, ALostRecordIsReportedAtTheFirstAcknowledgement) {
  for (std::uint32_t i = 1; i <= 22; ++i) enter(5000, i);
  // The 22nd record finds no room. Reading gives info 1, then the overflow report, then infos 2 to
  // 21, which makes 22 records again.
  EXPECT_EQ(ax1.message.error_count, 21);
  const ErrorRecords records = take_errors(ax1);
  ASSERT_EQ(records.size(), 22U);
  EXPECT_EQ(records[1].number, ErrorCode::ErrorFifoOverflow);
  EXPECT_EQ(records[2].info, 2U);
  EXPECT_EQ(records.back().info, 21U);
}

TEST_F(ErrorRecordsOfAnAxis, AWrongHandleOrRecordIsRefused) {
  const ErrorRecord record{{}, ErrorCode{1}};
  const ErrorRecord empty;
  const KVX10AXIS_typ stranger{};
  EXPECT_EQ(enter(nullptr, &record), NcStatus::InvalidHandle);
  EXPECT_EQ(enter(&stranger, &record), NcStatus::NullObject);
  EXPECT_EQ(enter(&ax1, nullptr), NcStatus::NullRecord);
  EXPECT_EQ(enter(&ax1, &empty), NcStatus::InvalidRecord);
  EXPECT_EQ(take_errors(ax1), ErrorRecords{});
}

TEST_F(ErrorRecordsOfAnAxis, OnlyManagerErrorsGoIntoTheNetworkTrace) {
  // The numbers stand on both sides of each limit: 31999 and 32768 stay out while their neighbours
  // 32000 and 32767 go in, and 64499 goes in while 64500 does not.
  for (const std::uint16_t number : {31999, 32000, 32767, 32768, 64499, 64500}) enter(number, 77);
  std::vector<std::uint16_t> traced;
  for (const NetTraceRecord& record : trace_records()) {
    if (record.code != 2'000'000 + 6254 + 1) continue;
    // The parameter ID lies at byte 0 of the data, the error number at 2 and the info at 4, all
    // little-endian.
    EXPECT_EQ(load_le<ParId>(record.data), ParId::ErrorRecord);
    EXPECT_EQ(load_le<std::uint32_t>(record.data, 4), 77U);
    EXPECT_EQ(record.object_type, 1);
    traced.push_back(load_le<std::uint16_t>(record.data, 2));
  }
  EXPECT_THAT(traced, testing::ElementsAre(32000, 32767, 64499));
}

TEST_F(ErrorRecordsOfAnAxis, TheIdleTaskMakesTheTextOfTheCurrentOne) {
  enter(32010, 20000);
  char buffer[240];
  ax1.message.text.columns = 80;
  ax1.message.text.buffer = buffer;
  ax1.message.text.buffer_length = sizeof buffer;
  ASSERT_EQ(send(ax1, actions::error_text), NcStatus::Ok);
  // The record is gone from the structure before the text is awaited, yet the text must still be
  // that of 32010.
  send(ax1, actions::acknowledge);

  ASSERT_TRUE(until([&] { return ax1.message.text.lines != 0; }));
  EXPECT_EQ(ax1.message.text.lines, 2);
  EXPECT_EQ(ax1.message.text.status, TextStatus::Done);
  EXPECT_THAT(buffer, testing::StartsWith("Drive not responding to Read Request"));
  EXPECT_STREQ(buffer + 80, "Timeout [usec]: 20000");
}

TEST_F(ErrorRecordsOfAnAxis, ATextRequestThatCannotBePostedSaysSo) {
  char buffer[40];
  plc().fail_call("RtkWriteFifo", {.status = 17});
  ax1.message.text.buffer = buffer;
  ax1.message.text.buffer_length = sizeof buffer;
  EXPECT_EQ(send(ax1, actions::error_text), NcStatus::Ok);
  // The send itself still returns Ok, so the application learns of the failure only from the text
  // status and the buffer, which names the FIFO status 17.
  EXPECT_EQ(ax1.message.text.status, TextStatus::Failed);
  EXPECT_STREQ(buffer, "NcIdleTask message error: 17");
}

}  // namespace
}  // namespace kvx10::test
