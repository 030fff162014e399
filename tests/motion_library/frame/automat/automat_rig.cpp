/*
 * Builds two function blocks for the tests: one writes an automat program and waits for its list,
 * the other runs a whole coupling from claim to halt. Each entry point binds the library's records
 * of its axis and then hands the instance to run_block, whose pass function picks the work by
 * State and returns the next step. Nothing outlives a call except what is stored in the instance
 * or the axis, as CouplingPass and its engine are built anew for each pass. The rig adds access to
 * the library's axis record and a master in motion.
 */
#include "motion_library/frame/automat/automat_rig.hpp"

#include "frame/automat/units.hpp"
#include "frame/cyclic/slots.hpp"

namespace kvx10::mc {
namespace {

/// The blocks of the test have a frame of their own, which is to see the loaded library's records.
void see_library_of(const KVX10AXIS_typ* app) {
  // A null at any point on the way from the application's axis to the library's record leaves the
  // binding as it was.
  const NcObj* object = app != nullptr ? app->nc_object.get() : nullptr;
  const McObj* found = object != nullptr ? object->mc_obj : nullptr;
  if (found == nullptr) return;
  the_library.bind(list_of(*found));
}

enum class ProgramState : std::uint8_t { Idle = 0, Send = 1, AwaitList = 2, Finished = 3 };

// The block goes by the id CamIn, which is also what it enters as the automat's owner. Its
// finished state has no case in program_pass and so falls to idle().
constexpr BlockKind<ListLock> program_kind{.id = FbId::CamIn, .finished = ProgramState::Finished};

// Transaction and writer are local, so a call that cannot get or send the list starts over the
// next time. The program callback may therefore run more than once and must write the same program
// each time.
Step send_program(ProgramBlock_typ& fb, McObj& axis) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  AutomatWriter writer{axis, list, {.on_can = axis.channel->on_can()}};
  fb.program(writer);
  if (!list.send(program_kind.id, {.movement = fb.movement})) return retry();
  // The owner is entered only once the list has been sent, so a retry leaves the former one in
  // place.
  axis.automat_owner = program_kind.id;
  return next_call(ProgramState::AwaitList);
}

Step program_pass(ProgramBlock_typ& fb, McObj& axis) {
  switch (ProgramState{fb.State}) {
    case ProgramState::Idle: return go_to(ProgramState::Send);
    case ProgramState::Send: return send_program(fb, axis);
    case ProgramState::AwaitList:
      return await_list(axis, fb.ListKey, done(), fail(ErrorCode::InvalidInput));
    default: return idle();
  }
}

// The states up to AwaitProgram are passed once per coupling. Coupled then goes through Change and
// AwaitChange and back for each update, or on to Halting. Idle has to be 0, because coupling_pass
// takes 0 as the sign to start.
enum class CouplingState : std::uint8_t {
  Idle = 0,
  Claim = 1,
  Transfer = 2,
  Read = 3,
  Program = 4,
  AwaitProgram = 5,
  Coupled = 6,
  Change = 7,
  AwaitChange = 8,
  Halting = 9,
  ReleaseLock = 10,
  Halted = 11,
  Aborted = 12,
};

constexpr McAxisState coupling_claimable[] = {
    McAxisState::StandStill, McAxisState::ContinuousMotion, McAxisState::DiscreteMotion};
constexpr CouplingKind coupling_kind{
    .fb = FbId::CamIn, .claimable = coupling_claimable, .pending = McAxisState::CamCoupled};
constexpr CouplingBlockKind<> coupling_block{
    .id = FbId::CamIn, .finished = CouplingState::Halted, .aborted = CouplingState::Aborted};

class CouplingPass {
 public:
  // The engine takes inputs_, so inputs_ must stay declared ahead of engine_: members are
  // initialised in the order of their declaration.
  CouplingPass(CouplingBlock_typ& fb, McObj& slave, McObj& master)
      : fb_{fb},
        inputs_{.master = fb.Master.get(),
                .slave = fb.Slave.get(),
                .master_par_id = fb.StoredMasterParID,
                .master_par_id_changed = fb.MasterParID != fb.StoredMasterParID},
        engine_{coupling_kind, fb.Coupling, coupling_keys(fb), master, slave, inputs_},
        slave_{slave} {}

  Step run() {
    switch (CouplingState{fb_.State}) {
      // An engine call returns a step while something keeps it from finishing, and nothing once it
      // is through; value_or then moves on to the next state.
      case CouplingState::Claim: return engine_.claim().value_or(go_to(CouplingState::Transfer));
      case CouplingState::Transfer:
        return engine_.transfer_master().value_or(go_to(CouplingState::Read));
      case CouplingState::Read: return read();
      case CouplingState::Program: return program();
      case CouplingState::AwaitProgram: return await(CouplingState::AwaitProgram);
      case CouplingState::Coupled: return coupled();
      case CouplingState::Change: return change();
      case CouplingState::AwaitChange: return await(CouplingState::AwaitChange);
      case CouplingState::Halting: return halting();
      case CouplingState::ReleaseLock:
        return engine_.release_lock().value_or(fail(fb_.PendingError));
      default: return idle();
    }
  }

 private:
  // Asks for the automat's state in the cyclic data and has its place stored in StatePosition,
  // from which coupled() reads it later.
  Step read() {
    const CycReadEntry state{slave_.par_id(AxisPar::AutomatActualState), 1, &fb_.StatePosition};
    return engine_.read_status({state}).value_or(go_to(CouplingState::Program));
  }

  Step program() {
    const auto fill = [&](AutomatWriter& writer) {
      fb_.program(writer, engine_.master_on_slave(), fb_.StartPositionValue);
    };
    if (const auto obstacle = engine_.send_program({.max_master_speed = 500}, fill)) {
      return *obstacle;
    }
    if (fb_.after_send) fb_.after_send();
    return next_call(CouplingState::AwaitProgram);
  }

  Step change() {
    if (const auto obstacle = engine_.send_program({.online = true}, fb_.change)) return *obstacle;
    return next_call(CouplingState::AwaitChange);
  }

  // Serves the first program and a change alike, and both lead to Coupled. After a failure the
  // error is only noted, so that the lock is released before the block reports it.
  Step await(CouplingState) {
    switch (engine_.await_program()) {
      case Transfer::Running: return stay();
      case Transfer::Done: return go_to(CouplingState::Coupled);
      case Transfer::Cancelled: return aborted();
      default: fb_.PendingError = ErrorCode::InvalidInput; return go_to(CouplingState::ReleaseLock);
    }
  }

  Step coupled() {
    if (const auto obstacle = engine_.watch()) return *obstacle;
    fb_.Active = true;
    // The cyclic value is taken over only while it is fresh; otherwise ActualState keeps its last
    // value.
    if (engine_.status_is_fresh()) {
      fb_.ActualState = cyclic_value<std::uint8_t>(*slave_.channel, fb_.StatePosition);
    }
    const bool update = fb_.Update && !fb_.LastUpdate;
    const bool halt = fb_.Halt && !fb_.LastHalt;
    fb_.LastUpdate = fb_.Update;
    fb_.LastHalt = fb_.Halt;
    // A halt goes before an update. If both rise in the same call, the update is lost, since
    // LastUpdate already holds its new value.
    if (halt) {
      // StopCoupling keeps its progress here from call to call, so a halt has to begin with a
      // blank record.
      fb_.Coupling.halt = {};
      return go_to(CouplingState::Halting);
    }
    if (!update) return stay();
    return engine_.renew().value_or(go_to(CouplingState::Change));
  }

  Step halting() {
    const HaltRequest request{.fb = fb_.halt_as,
                              .slave = slave_,
                              .list_key = fb_.ListKey,
                              .command = engine_.command(),
                              .further = fb_.halt_further,
                              .lock_left_set = &fb_.Coupling.lock_left_set,
                              .refusal_fails = fb_.halt_refusal_fails};
    if (const auto obstacle = StopCoupling(request, fb_.Coupling.halt)) return *obstacle;
    // Reached only when the halt has nothing more to wait for; how its list ended then decides the
    // block's outcome.
    switch (fb_.Coupling.halt.list) {
      case Transfer::Cancelled: return aborted();
      case Transfer::Failed: return fail(ErrorCode::DriveError);
      default: return done();
    }
  }

  CouplingBlock_typ& fb_;
  CouplingInputs inputs_;
  Coupling engine_;
  McObj& slave_;
};

Step start_coupling(CouplingBlock_typ& fb, McObj& slave) {
  // A parameter without a master axis is taken from the slave itself, which is stored as the
  // master because every later pass needs one.
  if (fb.MasterParID != ParId::None && fb.Master == AxisRef{}) {
    fb.StoredMaster = fb.Slave;
  } else if (const auto obstacle = accept_axis(fb.Master, fb.StoredMaster)) {
    return *obstacle;
  }
  fb.StoredMasterParID = fb.MasterParID;
  const bool par_id_master = fb.MasterParID != ParId::None && fb.Master == AxisRef{};
  // The position is converted once, at the start, so a later change of the input has no effect on
  // this coupling. With one drive unit to the unit, 1000 stays 1000.
  const auto start = to_drive_position(master_units(par_id_master ? nullptr : stored_master(fb)),
                                       fb.StartPosition);
  if (!start) return fail(ErrorCode::InvalidInput);
  fb.StartPositionValue = *start;
  fb.Coupling = {};
  // Takes over the present levels, so an Update or Halt that is already set at the start does not
  // count as an edge and must fall and rise again.
  fb.LastUpdate = fb.Update;
  fb.LastHalt = fb.Halt;
  (void)slave;
  return go_to(CouplingState::Claim);
}

Step coupling_pass(CouplingBlock_typ& fb, McObj& slave) {
  if (fb.State == 0) return start_coupling(fb, slave);
  // The stored master is looked up on each call, so the block fails instead of using a null record
  // if the master is gone.
  McObj* master = stored_master(fb);
  if (master == nullptr) return fail(ErrorCode::AxisInvalid);
  return CouplingPass{fb, slave, *master}.run();
}

}  // namespace

// The binding has to come before run_block, whose pass works on the library's records; a block
// that is not awake changes nothing.
void CouplingBlock(CouplingBlock_typ* fb) {
  if (!is_awake(fb)) return;
  see_library_of(fb->Slave.get());
  (void)run_block(*fb, coupling_block, coupling_pass);
}

void two_states(AutomatWriter& program, ParId master, std::int32_t start_position) {
  program.begin_program(FbId::CamIn, {0, 1}, AutFunctionMode::Coupling);
  program.global(AxisPar::AutomatMaster, master);
  program.global(AxisPar::AutomatStartPosition, start_position);
  program.global(AxisPar::AutomatStartInterval, 4000);
  program.event(0, 0, {.type = AutEventType::Start, .next_state = 1});
  program.state(1, AxisPar::AutomatCamIndex, AutProfile::Linear);
  // The factors make the ratio: while the master covers 1000 units, the slave covers 2000.
  program.state(1, AxisPar::AutomatMasterFactor, 1000);
  program.state(1, AxisPar::AutomatSlaveFactor, 2000);
  // Leads back to state 0, where the automat waits for the start event again instead of ending.
  program.event(1, 0, {.type = AutEventType::EndOfState, .next_state = 0});
  // The start command comes last, when all globals and states that it needs have been written.
  program.command(AxisPar::AutomatCommand, AutCommand::Start);
}

void ProgramBlock(ProgramBlock_typ* fb) {
  if (!is_awake(fb)) return;
  see_library_of(fb->Axis.get());
  (void)run_block(*fb, program_kind, program_pass);
}

// Binds the library's records as a side effect. The axis must already have its object, as nothing
// here checks for null.
McObj& AutomatRig::object(KVX10AXIS_typ& app) {
  see_library_of(&app);
  return *app.nc_object->mc_obj;
}

void AutomatRig::start_master() {
  make_ready();
  // Called for the binding alone; the record returned is not needed.
  object(axis);
  // At 1e6 units/s² the master reaches its 500 units/s after 0.5 ms, so the ramp hardly shifts its
  // position.
  auto& move = add(MC_MoveVelocity, {.Axis = &virtual_axis,
                                     .Velocity = master_speed,
                                     .Acceleration = 1e6f,
                                     .Deceleration = 1e6f});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
}

}  // namespace kvx10::mc
