/*
 * Saves the network trace as a data module or a file on an emulated PLC and reads the bytes back,
 * then does much the same for data modules that an application asks for. Both fixtures fill in a
 * request, run an action on it and wait for its done or error flag. Refused requests are told
 * apart by their error records, which are read right after the call that caused them.
 */
#include <gmock/gmock.h>

#include "support/manager_bench.hpp"
#include "support/temporary_folder.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;

struct NetworkTrace : ManagerTest {
  // The folder member is already built when the constructor body runs, so its path can be used
  // here.
  NetworkTrace() { machine.add_file_device("Disk", folder.path()); }

  bool save(std::string_view name, DatObjType type = DatObjType::DataModule) {
    TraceStorage& storage = network().storage;
    set_text(storage.DatObjName, name);
    set_text(storage.DatObjDevice, "Disk");
    storage.type = type;
    return complete(network(), actions::save_network_trace, storage.DatObjDone,
                    storage.DatObjError);
  }

  // ASSERT_TRUE needs a function that returns nothing, and a failed wait ends only this helper,
  // not the calling test. The reset is over once reset_pending has cleared, so records meant to be
  // kept are written after the wait.
  void reset() {
    send(network(), actions::reset_network_trace);
    ASSERT_TRUE(until([&] { return !network().reset_pending; }));
  }

  std::vector<std::uint32_t> codes() {
    std::vector<std::uint32_t> codes;
    for (const NetTraceRecord& record : trace_records()) codes.push_back(record.code);
    return codes;
  }

  TemporaryFolder folder;
};

TEST_F(NetworkTrace, ARecordingIsTheHeaderAndTheWholeBuffer) {
  machine.axis("Ax1").on_software_drive(3);
  start();
  reset();
  write(ax1, ParId::UserInteger1, 0x11223344);
  ASSERT_TRUE(save("trace"));
  const auto module = plc().module("trace").value();
  EXPECT_EQ(network().storage.DatObjIdent, module.id);
  // The first byte, 30, is the module type. 0x31, 0x40 is 0x4031 with the low byte first; the data
  // header below holds the same two bytes the other way round.
  EXPECT_THAT(host::to_buffer(bytes_of(module.descriptor())),
              ElementsAre(30, 128, 0, 0, 0, 2, 0, 0, 0x31, 0x40, 0, 0));

  ByteReader data{module.data()};
  EXPECT_EQ(data.text(16), "MTrcBinDat01");
  EXPECT_THAT(data.take(10), ElementsAre(0, 0x80, 48, 0, 0x40, 0x31, 1, 0, 1, 0));
  data.seek(48 + 4);
  const std::size_t descriptors = data.le<std::uint16_t>();
  EXPECT_EQ(descriptors, 2 + 1 + 2 * 15U);
  // With 2 + 1 + 2 * 15 = 33 descriptors of 12 bytes, the records begin at 48 + 24 + 396 + 16 =
  // 484. All 2000 are stored, however few are in use.
  data.seek(48 + 24 + 12 * descriptors + 16);
  EXPECT_EQ(data.remaining(), 2000 * sizeof(NetTraceRecord));
  data.skip(4);
  // The sum is 2,001,294, the code of the first record, which stands 4 bytes into it.
  EXPECT_EQ(data.le<std::uint32_t>(), 2'000'000 + 1286 + 4 * 2U);
  EXPECT_EQ(data.le<ParId>(), ParId::UserInteger1);
  EXPECT_EQ(data.le<std::uint32_t>(), 0x11223344U);

  // The trace runs on afterwards.
  read<std::int32_t>(ax1, ParId::UserInteger1);
  // The write left the first two codes and the read after the save adds the other two, so saving
  // neither stops nor empties the trace.
  EXPECT_THAT(codes(), ElementsAre(2'001'294, 2'001'295, 2'001'296, 2'001'297));
}

TEST_F(NetworkTrace, ItCanGoIntoAFileWithOrWithoutTheDate) {
  start();
  // An old file is already there. If its tail outlived the save, the size comparison below would
  // fail.
  folder.write("trace.bin", std::string(100'000, 'x'));
  ASSERT_TRUE(save("trace", DatObjType::File));
  ASSERT_TRUE(save("trace"));
  EXPECT_TRUE(folder.read("trace.bin").starts_with("MTrcBinDat01"));
  EXPECT_EQ(folder.read("trace.bin").size(), plc().module("trace")->data().size());

  // Moves the clock to 90 s after the start, which the file name shows as 080130. The start and
  // both saves must have taken less than that.
  plc().run_for(90s - plc().now());
  ASSERT_TRUE(save("trace", DatObjType::FileWithDate));
  EXPECT_TRUE(folder.has("trace_20240301_08013000.bin"));
}

TEST_F(NetworkTrace, AFailedSaveLeavesItsRecordAndTheTraceRunning) {
  using enum ErrorCode;
  machine.add_module(host::make_data_module("other", NcModuleType::ParameterTraceData, "x"));
  start();
  // Errors are taken only if the save failed. An unexpected success gives an empty list, which
  // matches none of the expected records.
  const auto errors_of = [&](bool saved) {
    return saved ? ErrorRecords{} : take_errors(network());
  };
  EXPECT_EQ(errors_of(save("")), only(DataObjectNameMissing));
  EXPECT_EQ(errors_of(save("t", DatObjType{3})), only(DataObjectTypeInvalid));
  // The info joins two module types: 0x1E is 30, the type a trace is saved as, and 0x1F is the
  // type of the module already there.
  EXPECT_EQ(errors_of(save("other")), only(DataModuleWrongType, 0x1E1F));
  EXPECT_EQ(errors_of(save("kvx10man")), only(NotADataModule));
  plc().fail_call("FileWrite", {.status = 5});
  EXPECT_EQ(errors_of(save("t", DatObjType::File)), only(FileWriteFailed, 5));
  // The format stays set for later saves, so this case has to be the last.
  network().storage.format = DatObjFormat::CommaSeparated;
  EXPECT_EQ(errors_of(save("t")), only(DataObjectFormatInvalid));

  const std::size_t before = codes().size();
  read<std::int32_t>(ax1, ParId::UserInteger1);
  EXPECT_EQ(codes().size(), before + 2);
}

TEST_F(NetworkTrace, OtherModulesCanWriteRecords) {
  machine.manager.trace_action_calls = true;
  start();
  const auto block_event =
      allocate<std::remove_pointer_t<TraceBlockEventEntry>>(ncalloc_requests::trace_block_event);
  const auto value =
      allocate<std::remove_pointer_t<TraceValueEntry>>(ncalloc_requests::trace_value);
  const std::uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  reset();
  for (const std::uint16_t scope : {0, 1, 2, 3})
    block_event(&nc_list(), &ax1, TraceScope{scope}, 9, 1, 2, 3);
  value(&ax1, TraceScope::Object, NcObjectType::None, 2, 8, bytes);
  value(nullptr, TraceScope::Object, NcObjectType::VirtualAxis, 2, 8, bytes);
  value(nullptr, TraceScope::Object, NcObjectType{0xFF}, 2, 8, bytes);
  // Four block events and three values were offered, but only five records result, so not every
  // combination of scope and object is recorded.
  EXPECT_THAT(codes(), ElementsAre(2'006'001, 2'006'000, 6000, 2'006'001, 6000));
  // The event's numbers 9, 1, 2 and 3 are stored as 16-bit values, low byte first.
  EXPECT_THAT(trace_records()[0].data, ElementsAre(9, 0, 1, 0, 2, 0, 3, 0));
  EXPECT_THAT(trace_records()[4].data, ElementsAre(8, 0, 1, 2, 3, 4, 5, 6));
  EXPECT_EQ(trace_records()[4].channel, 2);

  execute(network(), actions::network_trace_off);
  // Without this reset the five records from above would still be listed.
  reset();
  value(&ax1, TraceScope::Object, NcObjectType::None, 0, 8, bytes);
  EXPECT_THAT(codes(), ElementsAre());
}

struct ApplicationModule : ManagerTest {
  // The request is a copy whose address goes to the axis, so it must live until complete()
  // returns. Its identifier is kept in id because the copy is gone afterwards.
  ErrorRecord create(DataModuleRequest request) {
    plc();
    ax1.service.data = &request;
    complete(ax1, actions::save_data_object, request.done, request.error);
    id = request.data_object_id;
    return request.error_record;
  }

  std::uint32_t id = 0;
};

TEST_F(ApplicationModule, HoldsTheDataPaddedToWords) {
  const DataModuleRequest request{
      .name = {"mine"}, .module_type = 27, .version = 0x0102, .length = 5, .data = "hello"};
  ASSERT_EQ(create(request), ErrorRecord{});
  const auto module = plc().module("mine").value();
  EXPECT_EQ(module.id, id);
  EXPECT_EQ(module.version(), 0x0102);
  // Five bytes are filled up with zeros to eight, the next multiple of four.
  EXPECT_THAT(module.data(), ElementsAre('h', 'e', 'l', 'l', 'o', 0, 0, 0));
  EXPECT_THAT(host::to_buffer(bytes_of(module.descriptor())),
              ElementsAre(27, 128, 0, 0, 0, 2, 0, 0, 16, 0, 0, 0));

  using enum ErrorCode;
  // Each of these three requests supplies one more field than the one before and so gets as far as
  // the next check: name, data address, length.
  EXPECT_EQ(create({}).number, CreateNameMissing);
  EXPECT_EQ(create({.name = {"x"}}).number, CreateDataAddressZero);
  EXPECT_EQ(create({.name = {"x"}, .data = "x"}).number, CreateDataLengthZero);
  // The existing module keeps its type: 0x10 is the requested 16 and 0x1B the 27 it was created
  // with.
  EXPECT_EQ(create({.name = {"mine"}, .module_type = 16, .length = 1, .data = "x"}),
            (ErrorRecord{{}, DataModuleWrongType, 0x101B}));
}

}  // namespace
}  // namespace kvx10::test
