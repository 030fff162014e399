/*
 * Sends a drive's data block there and back through the data_block part of ax1, with a module, a
 * file or a plain buffer at the PLC end. name() prepares a request from a cleared structure, the
 * test adds indices or a buffer, and run() carries it out. Besides the content, the tests count
 * the segment and abort requests that the emulated drive recorded, so they clear that record where
 * earlier traffic would disturb the count.
 */
#include <numeric>

#include "../network_bench.hpp"
#include "support/temporary_folder.hpp"

namespace kvx10::test {
namespace {

using host::Buffer;
using host::EmulatedDrive;

// The values run 1, 2, ... 255, 0, 1 and so on, repeating after 256 bytes, so bytes that are lost
// or out of place show up in a comparison.
Buffer counting(std::size_t length) {
  Buffer bytes(length);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

/// Moves the node's own data block through the data-block part of the axis structure.
struct DataBlocks : NetworkTest {
  // The folder is a member of this class and already exists when the constructor body runs.
  DataBlocks() { machine.add_file_device("Disk", folder.path()); }

  DataBlockService& block() { return ax1.data_block; }

  /// Names the node's block and where it goes to or comes from.
  void name(std::string_view name, DataSource source = DataSource::DataObject) {
    // Clearing wipes the indices, buffer, length and ident of the request before, so whatever a
    // test sets itself has to be set after this call.
    block() = {};
    block().par_id = EmulatedDrive::block_par_id;
    block().source = source;
    set_text(block().name, name);
    set_text(block().device, "Disk");
  }

  bool run(NcAction action) { return complete(ax1, action, block().done, block().error); }

  std::size_t segments(ParId segment) { return drive().writes_of(segment).size(); }

  TemporaryFolder folder;
};

TEST_F(DataBlocks, GoFromADataObjectToTheDriveAndBackIntoAModuleAFileOrABuffer) {
  const Buffer content = counting(600);
  machine.add_module(host::make_data_module("given", NcModuleType::UploadedDataBlock, content));
  start();
  name("given");
  ASSERT_TRUE(run(actions::download_data_block));
  EXPECT_EQ(block().length, 600U);
  EXPECT_EQ(block().ident, plc().module("given")->id);
  // With at most 252 bytes in the last segment, 600 bytes need two segments before it.
  EXPECT_EQ(segments(ParId::WriteSegment), 2U);
  EXPECT_EQ(segments(ParId::WriteLastSegment), 1U);

  name("taken");
  // The indices of the request end up in the descriptor of the new module: 7 as the first, and 0
  // for the second, which is not set.
  block().indices[0] = {ParId::CamProfileIndex, 7};
  ASSERT_TRUE(run(actions::upload_data_block));
  const auto taken = plc().module("taken").value();
  EXPECT_EQ(block().ident, taken.id);
  EXPECT_EQ(block().length, 600U);
  // The comparison covers the reported length; first() requires the module to hold at least that
  // many bytes.
  EXPECT_EQ(host::to_buffer(taken.data().first(600)), content);
  const NcDescriptor descriptor = taken.descriptor();
  EXPECT_EQ(descriptor.type, NcModuleType::UploadedDataBlock);
  EXPECT_EQ(descriptor.block_par_id, to_underlying(EmulatedDrive::block_par_id));
  EXPECT_EQ(descriptor.index_1, 7);
  EXPECT_EQ(descriptor.index_2, 0);

  // The same name now stands for a file on the device "Disk", which is the temporary folder.
  name("taken", DataSource::File);
  ASSERT_TRUE(run(actions::upload_data_block));
  const std::string file = folder.read("taken");
  EXPECT_EQ(Buffer(file.begin(), file.end()), content);

  Buffer buffer(600);
  // Reading into a buffer needs no name, just the address and the length.
  name("");
  block().buffer = buffer.data();
  block().buffer_length = 600;
  ASSERT_TRUE(run(actions::read_data_block));
  EXPECT_EQ(buffer, content);
  EXPECT_THAT(take_errors(ax1), IsEmpty());
}

// 252 bytes fit into the last segment alone (252 / 253 = 0 others), while 253 bytes need one
// segment before it (253 / 253 = 1).
TEST_F(DataBlocks, TheLastSegmentCarriesUpTo252Bytes) {
  for (const std::size_t length : {252U, 253U}) {
    SCOPED_TRACE(length);
    // The module list outlives a start, so the block of the round before has to go before another
    // of the same name is added.
    std::erase_if(machine.modules,
                  [](const auto& each) { return host::ModuleView{each}.name() == "given"; });
    machine.add_module(
        host::make_data_module("given", NcModuleType::UploadedDataBlock, counting(length)));
    start();
    drive().requests.clear();
    name("given");
    ASSERT_TRUE(run(actions::download_data_block));
    // The write that opens the access carries the total length of the block.
    EXPECT_EQ(drive().writes_of(EmulatedDrive::block_par_id).at(0).value<std::uint32_t>(), length);
    EXPECT_EQ(segments(ParId::WriteSegment), length / 253);
    EXPECT_EQ(segments(ParId::WriteLastSegment), 1U);
  }
}

// The drive turns down the first attempt because an access is still open. The manager has to abort
// that access and open it anew, so the block parameter is written twice around one abort, and the
// caller notices nothing.
TEST_F(DataBlocks, AnAccessLeftOpenIsAbortedAndBegunAgain) {
  machine.add_module(host::make_data_module("given", NcModuleType::UploadedDataBlock, counting(9)));
  start();
  // The fault is limited to write requests and to one answer, so the second attempt gets through.
  drive().faults.answers[EmulatedDrive::block_par_id] = {
      .error = ErrorCode::BlockWriteAlreadyOpen, .times = 1, .kind = RequestKind::Write};
  drive().requests.clear();
  name("given");
  ASSERT_TRUE(run(actions::download_data_block));
  EXPECT_EQ(drive().writes_of(ParId::AbortBlockWrite).size(), 1U);
  EXPECT_EQ(drive().writes_of(EmulatedDrive::block_par_id).size(), 2U);

  // The same for reading, which has an abort parameter of its own.
  drive().refuse(EmulatedDrive::block_par_id, ErrorCode::BlockReadAlreadyOpen, 0, 1);
  drive().requests.clear();
  Buffer buffer(9);
  name("");
  block().buffer = buffer.data();
  block().buffer_length = 9;
  ASSERT_TRUE(run(actions::read_data_block));
  EXPECT_EQ(buffer, counting(9));
  EXPECT_EQ(drive().writes_of(ParId::AbortBlockRead).size(), 1U);
}

TEST_F(DataBlocks, AWrongRequestIsRefusedBeforeAnySegment) {
  using enum ErrorCode;
  start();
  Buffer buffer(100);
  // Each case spoils one thing in the request. The two with an empty function fail as they are: no
  // module is called "absent", and a read has no buffer yet. Since the module is missing in the
  // other download cases too, their errors show that the request is checked before the module is
  // looked for.
  const struct {
    NcAction action;
    void (*spoil)(DataBlockService&, Buffer&);
    ErrorCode error;
  } cases[] = {
      {actions::download_data_block, [](DataBlockService& b, Buffer&) { b.name[0] = 0; },
       BlockObjectNameZero},
      {actions::download_data_block,
       [](DataBlockService& b, Buffer&) { b.par_id = ParId::UserInteger1; }, BlockParIdInvalid},
      {actions::download_data_block,
       [](DataBlockService& b, Buffer&) { b.indices[1].par_id = ParId::UserInteger1; },
       BlockIndex2Invalid},
      {actions::download_data_block, [](DataBlockService&, Buffer&) {}, DataModuleMissing},
      {actions::read_data_block, [](DataBlockService&, Buffer&) {}, BlockBufferAddressZero},
      {actions::read_data_block,
       [](DataBlockService& b, Buffer& buffer) { b.buffer = buffer.data(); },
       BlockBufferLengthZero},
  };
  for (const auto& [action, spoil, error] : cases) {
    SCOPED_TRACE(to_underlying(error));
    // Naming the block again also undoes what the case before has spoiled.
    name("absent");
    spoil(block(), buffer);
    drive().requests.clear();
    EXPECT_FALSE(run(action));
    EXPECT_THAT(take_error_numbers(ax1), ElementsAre(error));
    EXPECT_EQ(segments(ParId::WriteSegment) + segments(ParId::WriteLastSegment), 0U);
  }
}

// The block has 101 bytes and the buffer 100. The length has to be compared before the first
// segment is fetched, or the buffer would be partly filled or overrun.
TEST_F(DataBlocks, ABufferShorterThanTheBlockIsRefusedBeforeAnySegmentIsRead) {
  machine.add_module(
      host::make_data_module("given", NcModuleType::UploadedDataBlock, counting(101)));
  start();
  name("given");
  ASSERT_TRUE(run(actions::download_data_block));

  Buffer buffer(100);
  name("");
  block().buffer = buffer.data();
  block().buffer_length = 100;
  drive().requests.clear();
  EXPECT_FALSE(run(actions::read_data_block));
  EXPECT_THAT(take_error_numbers(ax1), ElementsAre(ErrorCode::BlockBufferTooSmall));
  EXPECT_THAT(drive().reads_of(ParId::ReadSegment), IsEmpty());
  EXPECT_THAT(drive().reads_of(ParId::ReadLastSegment), IsEmpty());
}

// A block stored for node 1 is written during the initialisation without any request from the
// axis. Drive 2 must not see it.
TEST_F(DataBlocks, AModuleForANodeReachesItsDriveAtEveryStart) {
  const Buffer content = counting(300);
  machine.add_module(
      host::make_drive_data_block("forone", 1, EmulatedDrive::block_par_id, content));
  bus().drive(2).has_identification_block = false;  // Either way of identifying will do.
  boot();
  EXPECT_TRUE(is_running(ax1) && is_running(ax2));
  // The first write announces the length of 300 bytes; the read further down shows that the
  // content arrived as well.
  EXPECT_EQ(drive(1).writes_of(EmulatedDrive::block_par_id).at(0).value<std::uint32_t>(), 300U);
  EXPECT_THAT(drive(2).writes_of(EmulatedDrive::block_par_id), IsEmpty());

  Buffer buffer(300);
  name("");
  block().buffer = buffer.data();
  block().buffer_length = 300;
  ASSERT_TRUE(run(actions::read_data_block));
  EXPECT_EQ(buffer, content);

  // A drive that does not take it does not start, and the other one does.
  machine.add_module(host::make_drive_data_block("fortwo", 2, ParId::UserInteger1, content));
  // The module for node 2 names a parameter that takes no block, so that drive refuses the
  // segments and its axis stays uninitialised.
  boot();
  EXPECT_TRUE(is_running(ax1));
  EXPECT_EQ(ax2.network.phase, NetPhase::NotInitialised);
  EXPECT_THAT(take_error_numbers(ax2), ElementsAre(ErrorCode::BlockWriteNotOpen));
}

// A warning is an answer to a segment that the drive has accepted. It is entered with its info,
// and the segment must not be sent again, so the count stays at two.
TEST_F(DataBlocks, AWarningOnTheWayIsEnteredAndTheBlockStillArrives) {
  const Buffer content = counting(600);
  machine.add_module(host::make_data_module("given", NcModuleType::UploadedDataBlock, content));
  start();
  drive().refuse(ParId::WriteSegment, ErrorCode::ParameterLimited, 5, 1);
  name("given");
  ASSERT_TRUE(run(actions::download_data_block));
  EXPECT_EQ(segments(ParId::WriteSegment), 2U);
  EXPECT_EQ(segments(ParId::WriteLastSegment), 1U);
  EXPECT_THAT(take_errors(ax1), ElementsAre(Error(ErrorCode::ParameterLimited, 5)));

  Buffer buffer(600);
  name("");
  block().buffer = buffer.data();
  block().buffer_length = 600;
  ASSERT_TRUE(run(actions::read_data_block));
  EXPECT_EQ(buffer, content);
}

}  // namespace
}  // namespace kvx10::test
