// The blocks that send parameter lists, tables and sequences, on a whole controller.

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include <kvx10/host/modules.hpp>

#include "frame/records/mc_obj.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

// Follows two pointers without a check, so call it only after at least one cycle has tied the axis
// to its NC object.
mc::McObj& object_of(const KVX10AXIS_typ& app) { return *app.nc_object->mc_obj; }

// The bytes copied are those of the argument's own type, which is why callers spell out
// std::int32_t{7} or 2.5F. T must be trivially copyable and fit into the value bytes of the entry.
template <class T>
ParListEntry entry(ParId par_id, T value) {
  ParListEntry made{.par_id = par_id};
  std::memcpy(made.value.data(), &value, sizeof value);
  return made;
}

// The entries live in the fixture because a descriptor only points to them. Assigning or growing
// the vector can move its storage, so call describe() after the last change and leave the vector
// alone until the block has ended.
struct ParLists : AxisRig {
  std::vector<ParListEntry> entries;

  /// A descriptor of `entries`, whose outcome bytes hold what no NC manager would write.
  ParList describe(std::uint16_t index = 0, Flags<ParListFlag> flags = {}) {
    // The length counts bytes and not entries: two entries give 2 * sizeof(ParListEntry). Sequence
    // blocks take their index from held_back, while plain lists leave it at 0.
    return {.transferred = 0xA5A5,
            .done = true,
            .error = true,
            .length = static_cast<std::uint32_t>(entries.size() * sizeof(ParListEntry)),
            .entries = entries.data(),
            .held_back = index,
            .flags = flags,
            .format = ParListFormat::Plain};
  }

  // Searches the writes recorded so far, so a test that asks about one phase only must clear them
  // before it.
  bool was_written(ParId par_id) const {
    return std::ranges::any_of(writes,
                               [&](const DriveWrite& each) { return each.par_id == par_id; });
  }
};

TEST_F(ParLists, AListOfTheApplicationReachesTheDriveAndItsDescriptorStaysAsItWas) {
  entries = {entry(ParId::UserInteger1, std::int32_t{7}),
             entry(ParId::UserInteger2, std::int32_t{-8})};
  // The descriptor is const and starts with outcome fields of 0xA5A5, true and true. The block
  // must neither take these for a finished or failed transfer nor write its own outcome over them.
  const ParList descriptor = describe();
  EXPECT_EQ(execute(MC_QX_InitParList, {.DataAddress = &descriptor}), Outcome::done());
  EXPECT_EQ(read_par<std::int32_t>(ParId::UserInteger1), 7);
  EXPECT_EQ(read_par<std::int32_t>(ParId::UserInteger2), -8);
  EXPECT_EQ(descriptor.transferred, 0xA5A5);
  EXPECT_TRUE(descriptor.done);
  EXPECT_TRUE(descriptor.error);

  EXPECT_EQ(execute(MC_QX_InitParList, {}), Outcome::failed(ErrorCode::DataAddressInvalid));
  // The first list is through by now, so its storage may be replaced. The new entry names a
  // parameter that cannot be sent, which fails the list as a whole.
  entries = {entry(ParId{0xFFF0}, std::int32_t{1})};
  const ParList refused = describe();
  EXPECT_EQ(execute(MC_QX_InitParList, {.DataAddress = &refused}),
            Outcome::failed(ErrorCode::ParListInitFailed));
}

TEST_F(ParLists, AMovementListThatAStopDropsEndsWithAnError) {
  make_ready();
  // All 20 entries go to the same parameter with rising values, so the value left in the drive
  // tells how far the list came. Anything below 20 means that the stop dropped the rest.
  for (std::int32_t value = 1; value <= 20; ++value) {
    entries.push_back(entry(ParId::UserInteger1, value));
  }
  const ParList descriptor = describe(0, ParListFlag::Movement);
  auto& list = add(MC_QX_InitParList, {.DataAddress = &descriptor});
  list.Execute = true;
  // Two cycles bring the list under way without finishing it; the assertion on Busy makes sure
  // that the stop really meets a running list.
  run_cycles(2);
  ASSERT_TRUE(list.Busy);
  EXPECT_EQ(execute(MC_Stop), Outcome::done());
  EXPECT_EQ(await(list), Outcome::failed(ErrorCode::ParListInitFailed));
  EXPECT_LT(read_par<std::int32_t>(ParId::UserInteger1), 20);
  EXPECT_FALSE(object_of(axis).list.lock.is_held()) << "the list is free for others";
}

TEST_F(ParLists, ASequenceRunsOnlyWhenItIsStartedAndOnlyUnderAnIndexThatHasOne) {
  // The 7 is a marker: it must survive the download and give way to 11 only when the sequence is
  // started.
  write_par(ParId::UserInteger1, std::int32_t{7});
  entries = {entry(ParId::UserInteger1, std::int32_t{11}), entry(ParId::UserReal1, 2.5F)};
  const ParList sequence = describe(3);
  EXPECT_EQ(execute(MC_QX_DownloadParSequ, {.DataAddress = &sequence}), Outcome::done());
  EXPECT_EQ(read_par<std::int32_t>(ParId::UserInteger1), 7);
  EXPECT_EQ(object_of(axis).channel->sequences.of(3), 2) << "a record for each entry";

  EXPECT_EQ(execute(MC_QX_InitParSequ, {.DataAddress = &sequence}), Outcome::done());
  EXPECT_EQ(read_par<std::int32_t>(ParId::UserInteger1), 11);
  EXPECT_EQ(read_par<float>(ParId::UserReal1), 2.5F);

  // Forgets the writes of the good sequence, so that the checks at the end speak only of the
  // refused calls.
  writes.clear();
  const ParList unknown = describe(4);
  EXPECT_EQ(execute(MC_QX_InitParSequ, {.DataAddress = &unknown}),
            Outcome::failed(ErrorCode::DataObjectIndexInvalid));
  // Index 4 above merely has no sequence to start. 0 and 11 are refused even by the download,
  // which would otherwise create one, and no write may reach the drive.
  for (const std::uint16_t outside : {0, 11}) {
    const ParList wrong = describe(outside);
    EXPECT_EQ(execute(MC_QX_DownloadParSequ, {.DataAddress = &wrong}),
              Outcome::failed(ErrorCode::DataObjectIndexInvalid));
  }
  EXPECT_FALSE(was_written(ParId::StartSequence));
  EXPECT_FALSE(was_written(ParId::SequenceIndexAndData));
  EXPECT_FALSE(object_of(axis).download_semaphore.is_held());
}

TEST_F(ParLists, TwoSequenceBlocksTakeTurnsAtTheRequestRecord) {
  entries = {entry(ParId::UserInteger2, std::int32_t{5})};
  const ParList first = describe(1);
  const ParList second = describe(2);
  auto& one = add(MC_QX_DownloadParSequ, {.DataAddress = &first});
  auto& other = add(MC_QX_DownloadParSequ, {.DataAddress = &second});
  // Both blocks start in the same cycle and compete for one record. The one that comes second has
  // to stay Busy and wait its turn, not fail.
  one.Execute = other.Execute = true;
  run_cycles();
  EXPECT_TRUE(one.Busy && other.Busy);
  EXPECT_EQ(await(one), Outcome::done());
  EXPECT_EQ(await(other), Outcome::done());
  EXPECT_EQ(object_of(axis).channel->sequences.of(2), 1);
}

TEST_F(ParLists, AParameterTableDataObjectIsWrittenToTheDrive) {
  // The table addresses the parameter by number: ID 584 is what is read back as UserInteger1, so
  // the 21 shows that the text was parsed and sent.
  machine.add_module(host::make_data_module(
      "ptab", NcModuleType::ParameterTable,
      R"(<KorvexParameters><Parameter ID="584" Value="21"/></KorvexParameters>)"));
  EXPECT_EQ(execute(MC_QX_InitParTabObj, {.DataObjectName = "ptab"}), Outcome::done());
  EXPECT_EQ(read_par<std::int32_t>(ParId::UserInteger1), 21);

  // A missing name and a name that no module has are told apart by their errors.
  EXPECT_EQ(execute(MC_QX_InitParTabObj, {}), Outcome::failed(ErrorCode::NoDataObjectName));
  EXPECT_EQ(execute(MC_QX_InitParTabObj, {.DataObjectName = "none"}),
            Outcome::failed(ErrorCode::ParTableDownloadFailed));
}

TEST_F(ParLists, ANameOfTwelveCharactersIsCutInsideTheRequestRecord) {
  run_cycles();
  mc::McObj& object = object_of(axis);
  // Plants a mark in the field behind the name; a copy of the twelve characters plus terminator
  // would run into it.
  object.download.index = 0x1234;
  EXPECT_EQ(execute(MC_QX_InitParTabObj, {.DataObjectName = "twelve_chars"}),
            Outcome::failed(ErrorCode::ParTableDownloadFailed));
  // The view ends at the first zero byte, so the comparison also proves that the eleven characters
  // kept are followed by a terminator. The download fails only because no module has that name.
  EXPECT_EQ(std::string_view{object.download.name.data()}, "twelve_char");
  EXPECT_EQ(object.download.index, 0x1234) << "the index behind the name is untouched";
}

}  // namespace
}  // namespace kvx10::test
