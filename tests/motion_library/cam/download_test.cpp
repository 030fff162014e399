/*
 * Transfers cam profiles to the drive, from memory, from data objects and through table selection,
 * and checks both the bytes that arrive and the library's own table of cams. The fixture's helpers
 * add a block with `Execute` set, and the tests await its outcome, then compare `uploaded` with
 * the source and look into `slot`. The axis and the virtual axis share that table and its
 * reservations, so several tests check that a slot is reused, kept or freed correctly. The last
 * two tests run on an emulated drive, which records its writes and can be unplugged during a
 * transfer.
 */
#include <cstring>

#include <gmock/gmock.h>

#include <kvx10/mc/axis_error.hpp>

#include "cam_rig.hpp"
#include "frame/cam/cam_table.hpp"
#include "frame/locks.hpp"

namespace kvx10::test {
namespace {

struct Download : CamRig {
  // A straight line over master period 360 with slave travel 100, in one polynomial.
  CamProfileData line = line_profile(360, 100);

  mc::McObj& library_axis(KVX10AXIS_typ& which) { return *which.nc_object->mc_obj; }
  mc::McObj& library_axis() { return library_axis(axis); }

  // The index is the cam index that the drive knows, with no offset; `at` throws for one outside
  // the table.
  mc::CamTableSlot& slot(std::uint16_t index) { return library_axis().channel->cams.at(index); }

  // Just the address goes into the block, so the profile has to outlive the transfer; the tests
  // keep it in a local or in the fixture.
  MC_QX_DownloadCamProfileData_typ& from_memory(const CamProfileData* profile,
                                                std::uint16_t index) {
    return add(MC_QX_DownloadCamProfileData,
               {.DataAddress = profile, .CamIndex = index, .Execute = true});
  }

  MC_QX_DownloadCamProfileObj_typ& from_object(std::string_view name, std::uint16_t index) {
    MC_QX_DownloadCamProfileObj_typ inputs{.CamIndex = index, .Execute = true};
    // At most `sizeof - 1` characters are copied into a zeroed structure, so the name stays
    // terminated even when it is cut off.
    name.copy(inputs.DataObjectName, sizeof inputs.DataObjectName - 1);
    return add(MC_QX_DownloadCamProfileObj, inputs);
  }

  MC_CamTableSelect_typ& select(std::string_view name, bool periodic,
                                KVX10AXIS_typ* slave = nullptr) {
    // Without a slave the fixture's `axis` is used; passing `virtual_axis` makes a second user of
    // the same table.
    MC_CamTableSelect_typ inputs{
        .Slave = slave != nullptr ? slave : &axis, .Execute = true, .Periodic = periodic};
    name.copy(inputs.CamTable, sizeof inputs.CamTable - 1);
    return add(MC_CamTableSelect, inputs);
  }

  MC_QX_SaveCamProfileObj_typ& save(std::string_view name, const CamProfileData& profile,
                                    std::uint16_t version = 0) {
    MC_QX_SaveCamProfileObj_typ inputs{
        .DataAddress = &profile, .Version = version, .Execute = true};
    name.copy(inputs.DataObjectName, sizeof inputs.DataObjectName - 1);
    return add(MC_QX_SaveCamProfileObj, inputs);
  }
};

TEST_F(Download, FromMemoryLoadsTheCamIndexAndKeepsThePeriodsInTheTable) {
  // 0x8003 is index 3 with bit 15 set, and the profile has to arrive under 3.
  auto& download = from_memory(&line, 0x8003);
  ASSERT_EQ(await(download), Outcome::done());
  EXPECT_EQ(uploaded(3, cam_profile_size(1)), bytes_of_profile(line));
  EXPECT_EQ(slot(3).name[0], mc::CamTable::from_memory) << "bit 15 of the index is ignored";

  std::uint32_t master = 0;
  std::int32_t slave = 0;
  EXPECT_EQ(getCamMasterSlavePeriod(library_axis(), 3, &master, &slave), ErrorCode::None);
  EXPECT_EQ(master, 360U);
  EXPECT_EQ(slave, 100);
  // Nothing was loaded under index 4, so asking for its periods has to fail instead of giving
  // zeros.
  EXPECT_EQ(getCamMasterSlavePeriod(library_axis(), 4, &master, nullptr),
            ErrorCode::CamTableIdInvalid);
}

TEST_F(Download, FromADataObjectNamesItInTheTable) {
  // Three polynomials and a negative travel, loaded under 20, the highest index that is accepted:
  // this covers the signed slave period and a longer transfer.
  const CamProfileData long_line = line_profile(720, -50, 3);
  store_object("LongLine", long_line);
  ASSERT_EQ(await(from_object("LongLine", 20)), Outcome::done());
  EXPECT_EQ(uploaded(20, cam_profile_size(3)), bytes_of_profile(long_line));
  EXPECT_EQ(mc::name_text(slot(20).name), "LongLine");
  std::uint32_t master = 0;
  std::int32_t slave = 0;
  EXPECT_EQ(getCamMasterSlavePeriod(library_axis(), 20, &master, &slave), ErrorCode::None);
  EXPECT_EQ(master, 720U);
  EXPECT_EQ(slave, -50);
}

TEST_F(Download, WrongInputsAreRefusedBeforeAnythingIsSent) {
  CamProfileData empty = line;
  empty.PolynomialCount = 0;
  CamProfileData too_long = line;
  too_long.PolynomialCount = 65;
  struct Case {
    const CamProfileData* profile;
    std::uint16_t index;
    ErrorCode error;
  };
  // 0x8015 without bit 15 is 21, one past the last index. The polynomial counts 0 and 65 lie just
  // outside the range 1 to 64.
  for (const Case& each : {Case{nullptr, 1, ErrorCode::DataAddressInvalid},
                           Case{&line, 0, ErrorCode::DataObjectIndexInvalid},
                           Case{&line, 0x8015, ErrorCode::DataObjectIndexInvalid},
                           Case{&empty, 1, ErrorCode::PolynomialCountInvalid},
                           Case{&too_long, 1, ErrorCode::PolynomialCountInvalid}}) {
    EXPECT_EQ(await(from_memory(each.profile, each.index)), Outcome::failed(each.error))
        << each.index;
  }
  EXPECT_EQ(await(from_object("", 1)), Outcome::failed(ErrorCode::NoCamName));
  EXPECT_EQ(await(from_object("Line", 21)), Outcome::failed(ErrorCode::DataObjectIndexInvalid));
  // The request block is untouched after all refusals, which shows that the checks come before its
  // use.
  EXPECT_EQ(library_axis().download.length, 0U) << "nothing was sent";
  EXPECT_EQ(library_axis().download.index, 0U);
}

TEST_F(Download, TheDriveRefusesAProfileThatDoesNotStartAtZeroForTheAutomat) {
  // The last argument raises the start of the slave to 5. Index 2 refuses such a profile, while
  // index 16 takes the same one further down.
  const CamProfileData raised = line_profile(360, 100, 1, 5);
  EXPECT_EQ(await(from_memory(&raised, 2)), Outcome::failed(ErrorCode::CamDownloadFailed));
  // The block reports just that the download failed; the reason given by the drive has to be read
  // from the axis errors.
  auto& errors = add(MC_ReadAxisError, {.Enable = true});
  ASSERT_TRUE(run_until([&] { return errors.Valid; }));
  EXPECT_EQ(errors.AxisErrorID, ErrorCode::CamProfileFormat) << "the drive's reason comes first";
  EXPECT_EQ(slot(2).name[0], mc::CamTable::empty) << "a failed transfer changes nothing";
  EXPECT_EQ(await(from_memory(&raised, 16)), Outcome::done());
}

TEST_F(Download, WaitsWhileAnotherBlockHoldsTheRequestBlock) {
  run_cycles();
  std::uint8_t key = 0;
  // The key identifies the holder and has to be given back to `unlockDownload`; until then the
  // block may neither send nor fail.
  ASSERT_TRUE(mc::lockDownload(library_axis(), key));
  auto& download = from_memory(&line, 1);
  run_cycles(20);
  EXPECT_TRUE(download.Busy);
  EXPECT_EQ(Outcome::of(download), Outcome::none());
  mc::unlockDownload(library_axis(), key);
  EXPECT_EQ(await(download), Outcome::done());
}

TEST_F(Download, SaveStoresADataModuleWithTheVersionInDecimalDigits) {
  auto& saved = save("Line", line, 1234);
  ASSERT_EQ(await(saved), Outcome::done());
  const auto module = plc().module("Line");
  ASSERT_TRUE(module);
  EXPECT_EQ(saved.Ident, module->id);
  EXPECT_EQ(module->descriptor().type, NcModuleType::CamProfile);
  // Each decimal digit takes four bits: 1234 becomes 0x1234. 10000 has five digits and no longer
  // fits into the 16 bits, so it is refused below.
  EXPECT_EQ(module->version(), 0x1234);
  EXPECT_EQ(host::to_buffer(module->data()), bytes_of_profile(line));

  EXPECT_EQ(await(save("Other", line, 10000)), Outcome::failed(ErrorCode::InvalidInput));
  CamProfileData too_long = line;
  too_long.PolynomialCount = 65;
  EXPECT_EQ(await(save("Other", too_long)), Outcome::failed(ErrorCode::PolynomialCountInvalid));
  // Neither refused call may leave a module behind.
  EXPECT_FALSE(plc().module("Other"));
}

TEST_F(Download, TableSelectionReusesTheSlotOfTheSameProfileAndTransfersItAgain) {
  store_object("Line", line);
  auto& first = select("Line", false);
  ASSERT_EQ(await(first), Outcome::done());
  EXPECT_EQ(first.CamTableID, 1);

  // A new version of the object reaches the drive only because the profile is sent again.
  const CamProfileData steeper = line_profile(360, 200);
  store_object("Line", steeper);
  auto& again = select("Line", false);
  ASSERT_EQ(await(again), Outcome::done());
  EXPECT_EQ(again.CamTableID, 1);
  EXPECT_EQ(uploaded(1, cam_profile_size(1)), bytes_of_profile(steeper));

  // Name and `Periodic` together identify an entry, so the same profile selected as periodic gets
  // a slot of its own.
  auto& periodic = select("Line", true);
  ASSERT_EQ(await(periodic), Outcome::done());
  EXPECT_EQ(periodic.CamTableID, 2);

  // The ID is an output that is valid while `Execute` is set; the falling edge clears it.
  first.Execute = false;
  run_cycles();
  EXPECT_EQ(first.CamTableID, 0);
}

TEST_F(Download, TableSelectionFailsWhenNoSlotFitsAndChangesNothing) {
  store_object("Line", line);
  // Fills the 14 slots open to table selection so that none matches: the entries called "Line" are
  // not periodic, and the periodic ones have another name. Indices 15 to 20 stay empty and still
  // are not used.
  for (std::uint16_t index = 1; index <= 14; ++index) {
    std::strcpy(slot(index).name.data(), index % 2 == 0 ? "Other" : "Line");
    slot(index).periodic = index % 2 == 0;
  }
  const mc::CamTable before = library_axis().channel->cams;
  EXPECT_EQ(await(select("Line", true)), Outcome::failed(ErrorCode::CamDownloadFailed));
  // Comparing the whole table byte by byte also finds a change in a slot that the selection merely
  // looked at.
  EXPECT_EQ(std::memcmp(&before, &library_axis().channel->cams, sizeof before), 0);
  EXPECT_EQ(library_axis().download.length, 0U);
  EXPECT_EQ(await(select("", false)), Outcome::failed(ErrorCode::NoCamName));
}

TEST_F(Download, TheAxisAndTheVirtualAxisShareTheTableWithoutTakingOneSlotTwice) {
  use_virtual_axis();
  store_object("Line", line);
  store_object("Other", line_profile(360, 50));
  // Both selections are started before either has finished, so the second has to respect a slot
  // that is reserved but not yet loaded.
  auto& real = select("Line", false);
  auto& virtual_one = select("Other", false, &virtual_axis);
  ASSERT_EQ(await(real), Outcome::done());
  ASSERT_EQ(await(virtual_one), Outcome::done());
  EXPECT_EQ(real.CamTableID, 1);
  EXPECT_EQ(virtual_one.CamTableID, 2);
  EXPECT_EQ(mc::name_text(slot(2).name), "Other");
}

TEST_F(Download, AFailedSelectionFreesTheSlotItHadReserved) {
  // The object does not exist, so the failure comes after slot 1 was reserved. If the name stayed
  // behind, each failed attempt would use up a slot, and the next selection would get 2.
  auto& missing = select("Missing", false);
  EXPECT_EQ(await(missing), Outcome::failed(ErrorCode::CamDownloadFailed));
  EXPECT_EQ(slot(1).name[0], mc::CamTable::empty);
  store_object("Line", line);
  auto& next = select("Line", false);
  ASSERT_EQ(await(next), Outcome::done());
  EXPECT_EQ(next.CamTableID, 1);
}

TEST_F(Download, NamesThatDifferOnlyInTheirTwelfthCharacterAreDifferentProfiles) {
  run_cycles();
  std::strcpy(slot(1).name.data(), "CamNumber001");
  // Calls the reservation directly, without a transfer. Both names have 12 characters; a
  // comparison that stopped after 11 would find slot 1 and return it as a match.
  const auto choice = mc::reserve_cam_slot(library_axis(), "CamNumber002", false);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->index, 2);
  EXPECT_TRUE(choice->claimed);
  EXPECT_EQ(mc::name_text(slot(2).name), "CamNumber002");
  // `claimed` tells that this call filled the slot, and the release empties it again.
  mc::release_cam_slot(library_axis(), *choice);
  EXPECT_EQ(slot(2).name[0], mc::CamTable::empty);
}

struct PowerlinkDownload : Download {
  PowerlinkDownload() { use_emulated_drive(); }
};

TEST_F(PowerlinkDownload, AFullProfileArrivesWholeFromMemoryAndAsADataObject) {
  // 64 polynomials are the most a profile may have, which makes this the longest transfer.
  const CamProfileData full = line_profile(6400, 640, 64);
  ASSERT_EQ(cam_profile_size(full.PolynomialCount), 2316U);
  ASSERT_EQ(await(from_memory(&full, 20)), Outcome::done());
  EXPECT_EQ(uploaded(20, 2316), bytes_of_profile(full));

  store_object("Full", full);
  ASSERT_EQ(await(from_object("Full", 14)), Outcome::done());
  EXPECT_EQ(uploaded(14, 2316), bytes_of_profile(full));
  // Two downloads give two recorded writes, so a profile counts as one write however many bytes it
  // has.
  EXPECT_THAT(drive().writes_of(ParId::CamProfileIndexAndData), testing::SizeIs(2));
}

TEST_F(PowerlinkDownload, ALostDriveEndsTheDownload) {
  const CamProfileData full = line_profile(6400, 640, 64);
  auto& download = from_memory(&full, 20);
  // Unplugging waits until the drive has seen a write of the profile, so that the connection is
  // lost during the transfer and not before it.
  ASSERT_TRUE(run_until([&] { return !drive().writes_of(ParId::CamProfileIndexAndData).empty(); }));
  EXPECT_TRUE(download.Busy);
  drive().unplug();
  EXPECT_EQ(await(download), Outcome::failed(ErrorCode::CommunicationLost));
  // A semaphore still held here would keep later downloads of this axis waiting.
  EXPECT_FALSE(library_axis().download_semaphore.is_held());
}

}  // namespace
}  // namespace kvx10::test
