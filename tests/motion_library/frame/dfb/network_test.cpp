/*
 * Builds a small network of function blocks inside the drive from constant tables and checks what
 * is written for it. The tables name the instances, their fixed parameters and the one input that
 * may change. A minimal block claims the instances, puts the writes into the axis's parameter
 * list, sends it and waits for its end. The tests run this block against an emulated drive, first
 * with a new network, then with a known one and after a restart; a last test calls the claiming
 * alone.
 */
#include "frame/dfb/network.hpp"

#include <algorithm>

#include <gmock/gmock.h>

#include "frame/block.hpp"
#include "support/axis_rig.hpp"
#include "support/bare_axes.hpp"

namespace kvx10::mc {
namespace {

using test::Outcome;
using namespace std::chrono_literals;

constexpr DfbRun runs[] = {{DfbType::Var}, {DfbType::Cmp}, {DfbType::Evwr}};
// Values that stay the same for the life of the network, unlike the input of CMP0, which is a
// follow-up.
constexpr DfbNetParam cmp0[] = {{DfbPar::CmpThreshold, net_number(0)},
                                {DfbPar::CmpMode, net_number(4)}};
// When the result of CMP0 fires the event, the constant one is written to VAR0. References to
// other instances go by type and number, since their ParIDs are known only after claiming.
constexpr DfbNetParam evwr0[] = {
    {DfbPar::EvwrEventInput, net_instance(DfbType::Cmp, 0, DfbPar::CmpResult)},
    {DfbPar::EvwrInput, net_par_id(ParId::ConstantOne)},
    {DfbPar::EvwrTarget, net_instance(DfbType::Var, 0, DfbPar::VarInteger0 + 1)}};
// EVWR0 stands last because its parameters refer to the two instances before it.
constexpr DfbNetInstance instances[] = {{DfbType::Var, 0, DfbPar::VarInteger0},
                                        {DfbType::Cmp, 0, DfbPar::CmpMode, cmp0},
                                        {DfbType::Evwr, 0, DfbPar::EvwrMode, evwr0}};
// Takes its value from the list handed to build_network(), here `{fb.Input}`. The shadow remembers
// what was sent last, so an unchanged value causes no write.
constexpr DfbFollowUp follow_ups[] = {
    {DfbType::Cmp, 0, DfbPar::CmpInput, KVX10_NET_SHADOW(auto_cam_dwell.cmp0_input)}};
/// Sets VAR0's Variable1 I4 when the follow-up's value rises above 0.
constexpr DfbNetwork network{FbId::AutoCamDwell, runs, instances, follow_ups};

// `Runs` receives the index of the claimed instance for each entry of `runs`; `State` and
// `ListKey` carry the work from one call to the next.
struct NetworkBlock_typ {
  AxisRef Axis;
  ParId Input{};
  AxisRef StoredAxis;
  std::array<std::uint16_t, std::size(runs)> Runs{};
  ErrorCode ErrorID{};
  std::uint8_t State = 0;
  std::uint8_t ListKey = 0;
  bool Execute = false;
  bool Done = false;
  bool Busy = false;
  bool Error = false;
  bool LastExecute = false;
};

enum class NetworkState : std::uint8_t { Idle = 0, Build = 1, AwaitList = 2, Finished = 3 };
constexpr BlockKind<ListLock> network_block{.id = FbId::AutoCamDwell,
                                            .finished = NetworkState::Finished};

// Runs again from the top after each retry(). That does no harm, as claim_network() finds the
// instances it already holds.
Step build(NetworkBlock_typ& fb, McObj& axis) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  if (const auto obstacle = claim_network(axis, network, fb.Runs)) return *obstacle;
  build_network(list, axis, network, fb.Runs, {fb.Input});
  // Nothing has changed in the drive's network, so the block is done without sending a list.
  if (list.empty()) return done();
  return list.send(network_block.id, {.library = true}) ? next_call(NetworkState::AwaitList)
                                                        : retry();
}

Step network_pass(NetworkBlock_typ& fb, McObj& axis) {
  switch (NetworkState{fb.State}) {
    case NetworkState::Idle: return go_to(NetworkState::Build);
    case NetworkState::Build: return build(fb, axis);
    case NetworkState::AwaitList:
      return await_list(axis, fb.ListKey, done(), fail(ErrorCode::InvalidInput));
    default: return idle();
  }
}

void NetworkBlock(NetworkBlock_typ* fb) {
  if (!is_awake(fb)) return;
  // An axis without an object has no list to bind; run_block() is still called for it.
  if (const NcObj* object = fb->Axis->nc_object.get(); object != nullptr && object->mc_obj) {
    the_library.bind(list_of(*object->mc_obj));
  }
  (void)run_block(*fb, network_block, network_pass);
}

struct DfbNetworkBuild : test::AxisRig {
  DfbNetworkBuild() { use_emulated_drive(); }

  /// The ParIDs that the drive was asked to write since the requests were cleared last.
  std::vector<ParId> written() {
    std::vector<ParId> par_ids = drive().written_par_ids();
    drive().requests.clear();
    return par_ids;
  }

  // The requests are cleared just before the block executes, so written() then shows what this
  // build sent. The runs are copied out because par_id() needs them.
  Outcome build(ParId input) {
    auto& block = add(NetworkBlock, {.Input = input});
    drive().requests.clear();
    const Outcome outcome = execute(block);
    last_runs = block.Runs;
    return outcome;
  }

  // Meaningful only after a build(), since the ParID depends on the instance claimed there.
  [[nodiscard]] ParId par_id(DfbType type, DfbPar par) const {
    return network_par_id(network, last_runs, type, 0, par);
  }

  std::array<std::uint16_t, std::size(runs)> last_runs{};
};

TEST_F(DfbNetworkBuild, TheFirstBuildCreatesTheInstancesAndLaterOnesSendOnlyChanges) {
  ASSERT_EQ(build(ParId::UserInteger1), Outcome::done());
  const std::vector<ParId> created = written();
  EXPECT_EQ(std::ranges::count(created, ParId::CreateFunctionBlock), 3);
  EXPECT_EQ(std::ranges::count(created, par_id(DfbType::Cmp, DfbPar::CmpInput)), 1);

  const ParId result = par_id(DfbType::Var, DfbPar::VarInteger0 + 1);
  EXPECT_EQ(drive().read<std::int32_t>(result), 0);
  // 5 is above the threshold 0, so CMP0 fires and EVWR0 writes the 1 that is read below.
  ASSERT_EQ(drive().write(ParId::UserInteger1, std::int32_t{5}), ErrorCode::None);
  run_cycles(3);
  EXPECT_EQ(drive().read<std::int32_t>(result), 1);

  EXPECT_EQ(build(ParId::UserInteger1), Outcome::done());
  EXPECT_TRUE(written().empty());
  EXPECT_EQ(build(ParId::UserInteger2), Outcome::done());
  EXPECT_THAT(written(), testing::ElementsAre(par_id(DfbType::Cmp, DfbPar::CmpInput)));
}

TEST_F(DfbNetworkBuild, ARestartedDriveGetsTheWholeNetworkAgain) {
  ASSERT_EQ(build(ParId::UserInteger1), Outcome::done());
  // The drive loses its function blocks here, while the controller keeps running with what it knew
  // of them.
  drive().power_cycle();
  ASSERT_TRUE(run_until([&] { return axis.network.system_started != 0; }, 60s));
  ASSERT_TRUE(run_until([&] { return axis.network.initialised != 0; }, 60s));
  EXPECT_EQ(execute(MC_Reset), Outcome::done());
  ASSERT_TRUE(
      run_until([&] { return axis.nc_object->mc_obj->init.state == InitState::Running; }, 60s));

  // The same input as before the restart. If the controller still relied on its shadows, this
  // build would send nothing.
  ASSERT_EQ(build(ParId::UserInteger1), Outcome::done());
  const std::vector<ParId> again = written();
  EXPECT_EQ(std::ranges::count(again, ParId::CreateFunctionBlock), 3);
  EXPECT_EQ(std::ranges::count(again, par_id(DfbType::Cmp, DfbPar::CmpInput)), 1);
}

struct DfbNetworkClaim : BareTest {};

TEST_F(DfbNetworkClaim, TheFirstRefusalEndsItAndLeavesTheEarlierRunsClaimed) {
  std::uint16_t index = 0;
  // Another block takes the whole EVWR pool, so the claim succeeds for VAR and CMP and fails at
  // the third run.
  ASSERT_EQ(DfbAlloc(axis, {DfbType::Evwr, FbId::CamDwell, DfbPool::size}, index), ErrorCode::None);
  std::array<std::uint16_t, std::size(runs)> first{};
  EXPECT_EQ(error_of(claim_network(axis, network, first)), ErrorCode::DfbNotAvailable);
  EXPECT_EQ(DfbFind(axis, {DfbType::Var, FbId::AutoCamDwell}, index), ErrorCode::None);
  EXPECT_EQ(DfbFind(axis, {DfbType::Cmp, FbId::AutoCamDwell}, index), ErrorCode::None);

  // Empties the EVWR pool again. Types count from 1 and pools from 0, hence the - 1.
  channel.dfb.pools[to_underlying(DfbType::Evwr) - 1] = {};
  const auto claimed = first;
  // No obstacle this time. The two earlier runs keep their indices, so a repeated claim does not
  // use up further instances.
  EXPECT_FALSE(claim_network(axis, network, first));
  EXPECT_EQ(first[0], claimed[0]) << "found again";
  EXPECT_EQ(first[1], claimed[1]);
}

}  // namespace
}  // namespace kvx10::mc
