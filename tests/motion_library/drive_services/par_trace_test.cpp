#include <kvx10/bytes.hpp>

#include "trace_rig.hpp"

namespace kvx10::test {
namespace {

struct ParTrace : TraceRig {
  /// The highest `State` seen in any cycle from now on.
  TraceState& watch_state() {
    auto& status = add(MC_QX_ReadParTraceStatus, {.Enable = true});
    auto highest = std::make_shared<TraceState>(TraceState::Idle);
    each_cycle([&status, highest] {
      if (status.Valid) *highest = std::max(*highest, status.TraceStatus);
    });
    status_ = &status;
    return *highest;
  }

  MC_QX_ReadParTraceStatus_typ* status_ = nullptr;
};

struct BlockHeader {
  std::uint32_t samples;
  float sampling_time;
  std::uint32_t first_value;
};

std::vector<BlockHeader> blocks_of(Bytes data) {
  ByteReader reader{data};
  reader.skip(18);
  const auto header_length = reader.le<std::uint16_t>();
  reader.seek(24);
  const auto count = reader.le<std::uint32_t>();
  std::vector<BlockHeader> blocks;
  std::size_t offset = header_length;
  for (std::uint32_t i = 0; i < count; ++i) {
    ByteReader block{data.subspan(offset)};
    BlockHeader header{block.le<std::uint32_t>(), block.le<float>(), 0};
    block.seek(60);
    header.first_value = block.le<std::uint32_t>();
    blocks.push_back(header);
    offset += 60 + std::size_t{header.samples} * 4;
  }
  return blocks;
}

TEST_F(ParTrace, StartAndSaveRecordsBothDrivesIntoADataModule) {
  make_both_ready();
  const TraceState& highest = watch_state();
  auto& trace = par_trace(ParTraceCommand::StartAndSave, target("trc1"));
  trigger(trace);
  move_ax1(100);
  ASSERT_EQ(await(trace, 10s), Outcome::done()) << to_underlying(trace.ErrorRecord.Number);
  EXPECT_EQ(highest, TraceState::Running);
  run_cycles();
  EXPECT_EQ(status_->TraceStatus, TraceState::Finished);

  const auto module = plc().module("trc1");
  ASSERT_TRUE(module);
  EXPECT_EQ(module->descriptor().type, NcModuleType::ParameterTraceData);
  const Bytes data = module->data();
  EXPECT_EQ(text_of(data.first(16)), "MTrcBinDat01");
  EXPECT_EQ(load_le<std::uint16_t>(data, 18), 144);
  EXPECT_EQ(text_of(data.subspan(48, 48)), "Ax2");
  EXPECT_EQ(text_of(data.subspan(96, 48)), "Ax1");
  const auto blocks = blocks_of(data);
  ASSERT_EQ(blocks.size(), 2U);
  EXPECT_EQ(data.size(), 144U + 2 * 460);
  for (const BlockHeader& block : blocks) EXPECT_EQ(block.samples, 100U);
  EXPECT_GT(static_cast<std::int32_t>(blocks[1].first_value), 500);
}

}  // namespace
}  // namespace kvx10::test
