// MC_QX_InitAxisPar, MC_QX_InitAxisSubjectPar, MC_QX_SaveAxisPar and MC_QX_LoadAxisPar: one request
// to the NC manager each, under the list lock, and the library's copies taken over when it ends.

#include <algorithm>
#include <iterator>
#include <optional>

#include <kvx10/mc/init_parameters.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

enum class State : std::uint8_t { Idle = 0, Send = 1, AwaitEnd = 2, Finished = 3 };

/// The library's copies of INIT parameters that an initialisation renews.
enum class Copy : std::uint8_t { Limits = 1, Basis = 2, TriggerStop = 4 };
using Copies = Flags<Copy>;

using ByteOf = bool (*)(const McObj&);

/// How one request is made and how its end shows.
struct Job {
  NcAction action;
  Checks checks;  ///< Beyond those that every one has.
  ByteOf done;
  ByteOf failed;
  ErrorCode failure;
  Copies taken;      ///< When it has ended well.
  Copies forgotten;  ///< When it has failed: the drive may hold anything now.
};

bool init_failed(const McObj& axis) { return axis.nc_object->plcopen->error; }
bool module_done(const McObj& axis) { return axis.app->init_module.done != 0; }
bool module_failed(const McObj& axis) { return axis.app->init_module.error != 0; }

struct SubjectRow {
  Subject subject;
  ByteOf done;
  Checks checks;
  Copies taken;
  Copies forgotten;
};

using enum Check;
constexpr SubjectRow subjects[] = {
    {Subject::Limits,
     [](const McObj& a) { return a.app->limits.initialised != 0; },
     NotMoving,
     Copy::Limits,
     {}},
    {Subject::Global,
     [](const McObj& a) { return a.app->initialised != 0; },
     ControllerOff | NotMoving,
     Copies{Copy::Limits, Copy::Basis},
     {}},
    {Subject::DigitalInputs,
     [](const McObj& a) { return a.app->inputs.initialised != 0; },
     Checks{RealAxis, ControllerOff, NotMoving},
     {},
     {}},
    {Subject::Encoder,
     [](const McObj& a) { return a.app->encoder.initialised != 0; },
     Checks{RealAxis, ControllerOff, NotMoving},
     {},
     {}},
    {Subject::Controller,
     [](const McObj& a) { return a.app->controller.initialised != 0; },
     RealAxis,
     {},
     {}},
    {Subject::Homing,
     [](const McObj& a) { return a.app->homing.initialised != 0; },
     RealAxis | NotHoming,
     {},
     {}},
    {Subject::BasisMove,
     [](const McObj& a) { return a.app->basis.initialised != 0; },
     {},
     Copy::Basis,
     Copy::Basis},
    {Subject::TriggerStop,
     [](const McObj& a) { return a.app->basis.trigger_stop.initialised != 0; }, RealAxis,
     Copy::TriggerStop, Copy::TriggerStop},
    {Subject::StopConfiguration,
     [](const McObj& a) { return a.app->stop.initialised != 0; },
     ControllerOff | NotMoving,
     {},
     {}},
};

const SubjectRow* row_of(Subject subject) {
  const auto* row = std::ranges::find(subjects, subject, &SubjectRow::subject);
  return row != std::end(subjects) ? row : nullptr;
}

Job job_of(const MC_QX_InitAxisPar_typ&) {
  const SubjectRow& all = *row_of(Subject::Global);
  return {actions::global_init,        SwitchedOff, all.done,   init_failed,
          ErrorCode::GlobalInitFailed, all.taken,   Copy::Basis};
}

Job job_of(const MC_QX_InitAxisSubjectPar_typ& fb) {
  const SubjectRow& row = *row_of(fb.SubjectValue);
  return {{row.subject, Action::Init},  row.checks, row.done,     init_failed,
          ErrorCode::SubjectInitFailed, row.taken,  row.forgotten};
}

Job job_of(const MC_QX_SaveAxisPar_typ&) {
  return {actions::save_init_parameters,
          {},
          module_done,
          module_failed,
          ErrorCode::InitModuleSaveFailed};
}

Job job_of(const MC_QX_LoadAxisPar_typ&) {
  return {actions::load_init_parameters,
          {},
          module_done,
          module_failed,
          ErrorCode::InitModuleLoadFailed};
}

template <class Fb>
constexpr BlockKind<ListLock> kind_of(FbId id) {
  constexpr bool initialises = !requires(Fb fb) { fb.DataObjectName; };
  return {.id = id,
          .finished = State::Finished,
          .network = initialises ? NetworkCheck::After : NetworkCheck::Never};
}

// The copies

void take_trigger_stop(McObj& axis) {
  const TriggerStop& trigger = axis.app->basis.trigger_stop;
  axis.shadows.trigger_stop = pack(trigger.distance, trigger.event);
}

/// So that the next trigger stop sends its distance and its event whatever they are.
void forget_trigger_stop(McObj& axis) {
  std::array<std::uint8_t, 5>& shadow = axis.shadows.trigger_stop;
  const auto distance = load_le<std::uint32_t>(shadow);
  shadow = pack(distance + 0x7FFF'FFFFU, std::uint8_t{0});
}

void forget_basis_shadows(McObj& axis) {
  using Set = SpeedsAndRamps;
  for (const auto value :
       {&Set::positive_speed, &Set::negative_speed, &Set::positive_acceleration,
        &Set::positive_deceleration, &Set::negative_acceleration, &Set::negative_deceleration}) {
    axis.basis_shadows.*value = -1.0F;
  }
}

/// A copy whose lock another holds just now stays as it was.
void renew(McObj& axis, Copies copies, bool ended_well) {
  if (copies.none()) return;
  const McObjLock lock{axis};
  if (!lock) return;
  if (ended_well) {
    if (copies.has(Copy::Limits)) take_limits(axis);
    if (copies.has(Copy::Basis)) take_basis_parameters(axis);
    if (copies.has(Copy::TriggerStop)) take_trigger_stop(axis);
  } else {
    if (copies.has(Copy::Basis)) forget_basis_shadows(axis);
    if (copies.has(Copy::TriggerStop)) forget_trigger_stop(axis);
  }
}

// The states

template <class Fb>
Step start(Fb& fb) {
  if constexpr (requires { fb.DataObjectName; }) {
    const std::string_view name = text_of(fb.DataObjectName);
    if (name.empty()) return fail(ErrorCode::NoDataObjectName);
    set_text(fb.DataObjectNameValue, name);
  }
  if constexpr (requires { fb.Subject; }) {
    if (row_of(fb.Subject) == nullptr) return fail(ErrorCode::SubjectInvalid);
    fb.SubjectValue = fb.Subject;
  }
  return go_to(State::Send);
}

template <class Fb>
Step send(Fb& fb, McObj& axis, const Job& job, FbId id) {
  const Checks checks = job.checks | Check::AxisUnchanged | Check::Initialised;
  if (const auto obstacle = check(fb, axis, checks)) return *obstacle;
  if (!take_list(axis, fb.ListKey)) return retry();
  if constexpr (requires { fb.DataObjectNameValue; }) {
    set_text(axis.app->init_module.name, text_of(fb.DataObjectNameValue));
  }
  if (send_action(axis, job.action, id)) return next_call(State::AwaitEnd);
  unlockMcObjParArray(axis, fb.ListKey);
  return retry();
}

template <class Fb>
Step await_end(Fb& fb, McObj& axis, const Job& job) {
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  const Transfer outcome = outcome_of(job.done(axis), job.failed(axis));
  if (outcome == Transfer::Running) return stay();
  const bool ended_well = outcome == Transfer::Done;
  renew(axis, ended_well ? job.taken : job.forgotten, ended_well);
  if constexpr (requires { fb.DataObjectIdent; }) {
    if (ended_well) fb.DataObjectIdent = axis.app->init_module.ident;
  }
  return ended_well ? done() : fail(job.failure);
}

/// The engine of the four blocks.
template <class Fb>
void SaveLoadInitAxisPar(Fb& fb, FbId id) {
  run_block(fb, kind_of<Fb>(id), [id](Fb& fb, McObj& axis) {
    switch (State{fb.State}) {
      case State::Idle: return start(fb);
      case State::Send: return send(fb, axis, job_of(fb), id);
      case State::AwaitEnd: return await_end(fb, axis, job_of(fb));
      default: return idle();
    }
  });
}

}  // namespace
}  // namespace kvx10::mc

using namespace kvx10;
using namespace kvx10::mc;

void MC_QX_InitAxisPar(MC_QX_InitAxisPar_typ* fb) {
  if (is_awake(fb)) SaveLoadInitAxisPar(*fb, FbId::InitAxisPar);
}

void MC_QX_InitAxisSubjectPar(MC_QX_InitAxisSubjectPar_typ* fb) {
  if (is_awake(fb)) SaveLoadInitAxisPar(*fb, FbId::InitAxisSubjectPar);
}

void MC_QX_SaveAxisPar(MC_QX_SaveAxisPar_typ* fb) {
  if (!is_awake(fb)) return;
  SaveLoadInitAxisPar(*fb, FbId::SaveAxisPar);
  if (!fb->Done) fb->DataObjectIdent = 0;
}

void MC_QX_LoadAxisPar(MC_QX_LoadAxisPar_typ* fb) {
  if (is_awake(fb)) SaveLoadInitAxisPar(*fb, FbId::LoadAxisPar);
}
