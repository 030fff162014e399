#include "core/commands/execution.hpp"

#include "core/commands/group_commands.hpp"
#include "core/commands/list_commands.hpp"
#include "core/commands/movement_commands.hpp"
#include "core/commands/setup_commands.hpp"
#include "core/commands/single_commands.hpp"
#include "core/records/records.hpp"
#include "network/coupling/commands.hpp"

namespace kvx10::nc {

Progress command_execute(NcObj& object) {
  using enum NcCmdState;
  switch (object.command.state) {
    case InitLimits:
    case InitController:
    case InitEncoder:
    case InitDigitalInputs:
    case InitBasisMove:
    case InitStop:
    case InitHoming: return cmd_init(object);
    case InitSimulation: return cmd_simulation_init(object);
    case InitControllerAndSwitchOn: return cmd_contr_init_sw_on(object);
    case GlobalInit: return cmd_global_init(object);
    case GlobalSave: return cmd_global_save(object);

    case SwitchSimulation: return cmd_switch_simulation(object);
    case SwitchController: return cmd_switch_controller(object, object.command.request.action);
    case ForceInputs: return cmd_force_inputs(object);
    case WriteOverride: return cmd_write_override(object);
    case InitTriggerStop: return cmd_init_trigger_stop(object);
    case CommandError: return cmd_command_error(object);
    case ReadDriveError: return cmd_read(object);
    case ReadHomingStatus: return cmd_read_homing_status(object);
    case ReportError: return cmd_action_error(object);
    case StartSequence: return cmd_par_sequ_init(object);

    case StartHoming:
    case StartMove: return cmd_move(object);
    case ServiceData:
    case ServiceText: return cmd_service(object);
    case WriteList: return cmd_par_list_init(object);
    case ReadList: return cmd_par_list_read(object);

    case StartSetup: return cmd_ax_setup(object);
    case SaveSetup: return cmd_ax_setup_save(object);
    case PollSetup: return cmd_read_pident_state(object);
    case NetworkCoupling: return cmd_kvx_par_nw_coupl(object);
    case BroadcastDataPoint: return cmd_kvx_par_brc_dp(object);
    default: return Progress::Ended;
  }
}

Progress hprio_command_execute(NcObj& object) {
  using enum NcCmdState;
  switch (object.high_priority.state) {
    case Stop:
    case Halt: return hprio_cmd_move_stop(object);
    case StopSetup: return hprio_cmd_setup_stop(object);
    case ArmLiveSign: return hprio_cmd_set_t_nw_ctrl(object);
    default: return Progress::Ended;
  }
}

}  // namespace kvx10::nc
