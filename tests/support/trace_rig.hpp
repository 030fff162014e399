// Two axes on software drives, Ax1 and Ax2, and a file device "TRC", for the trace blocks and the
// diagnostics service.
#pragma once

#include <kvx10/data_module.hpp>

#include "support/axis_rig.hpp"
#include "support/temporary_folder.hpp"

namespace kvx10::test {

class TraceRig : public AxisRig {
 protected:
  KVX10AXIS_typ& ax1 = axis;
  KVX10AXIS_typ ax2{};
  TemporaryFolder folder;

  TraceRig() {
    described.name = "Ax1";
    machine.add_axis("Ax2", ax2).on_software_drive(2).with_period(0, units_factor);
    machine.add_file_device("TRC", folder.path());
  }

  /// 100 samples of the set positions of both axes once Ax1's passes 500 drive units.
  static ParTraceConfiguration configuration(KVX10AXIS_typ& first, KVX10AXIS_typ& second) {
    ParTraceConfiguration config{.TracingTime = 0.1F, .SamplingTime = 0.001F};
    config.Trigger = {.NcObject = &first,
                      .ParID = ParId::SetPosition,
                      .Event = TraceEvent::AboveWindow,
                      .Threshold = 500};
    config.Channel[0] = {&first, ParId::SetPosition};
    config.Channel[1] = {&second, ParId::SetPosition};
    return config;
  }

  static DatObj target(std::string_view name, DatObjType type = DatObjType::DataModule,
                       DatObjFormat format = DatObjFormat::Binary) {
    DatObj target{.Type = type, .Format = format};
    set_text(target.Name, name);
    set_text(target.Device, "TRC");
    return target;
  }

  MC_QX_ParTrace_typ& par_trace(ParTraceCommand command, const DatObj& into) {
    return add(MC_QX_ParTrace,
               {.Command = command,
                .Parameters = {.DatObj = into,
                               .Configuration = {.Configuration = configuration(ax1, ax2)}}});
  }

  /// Powers and homes both axes at 0.
  void make_both_ready() {
    make_ready(0, &ax1);
    make_ready(0, &ax2);
  }

  void move_ax1(float position, float velocity = 200) {
    auto& move = add(MC_MoveAbsolute, {.Axis = &ax1,
                                       .Position = position,
                                       .Velocity = velocity,
                                       .Acceleration = 10000,
                                       .Deceleration = 10000});
    trigger(move);
  }
};

}  // namespace kvx10::test
