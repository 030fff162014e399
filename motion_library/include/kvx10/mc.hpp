// The motion library: every function block that an application can call.
//
// A block is a function that takes the address of its instance. Set the inputs, call it once in
// every cycle and always from the same task, then read the outputs. It never waits and never
// allocates. The members marked as internal belong to the block: leave them alone.
#pragma once

#include <kvx10/mc/axis_error.hpp>
#include <kvx10/mc/brake.hpp>
#include <kvx10/mc/cam.hpp>
#include <kvx10/mc/cam_automat.hpp>
#include <kvx10/mc/cam_coupling.hpp>
#include <kvx10/mc/cam_switch.hpp>
#include <kvx10/mc/cyclic_data.hpp>
#include <kvx10/mc/cyclic_move.hpp>
#include <kvx10/mc/deviation_compensation.hpp>
#include <kvx10/mc/digital_io.hpp>
#include <kvx10/mc/drive_diagnosis.hpp>
#include <kvx10/mc/endless_position.hpp>
#include <kvx10/mc/event_move.hpp>
#include <kvx10/mc/gear.hpp>
#include <kvx10/mc/home.hpp>
#include <kvx10/mc/init_parameters.hpp>
#include <kvx10/mc/jog.hpp>
#include <kvx10/mc/load_limit.hpp>
#include <kvx10/mc/modulo.hpp>
#include <kvx10/mc/move.hpp>
#include <kvx10/mc/network_encoder.hpp>
#include <kvx10/mc/network_transfer.hpp>
#include <kvx10/mc/override.hpp>
#include <kvx10/mc/par_id_access.hpp>
#include <kvx10/mc/par_lists.hpp>
#include <kvx10/mc/parameters.hpp>
#include <kvx10/mc/power.hpp>
#include <kvx10/mc/power_meter.hpp>
#include <kvx10/mc/reset.hpp>
#include <kvx10/mc/setup.hpp>
#include <kvx10/mc/status.hpp>
#include <kvx10/mc/stop.hpp>
#include <kvx10/mc/torque.hpp>
#include <kvx10/mc/touch_probe.hpp>
#include <kvx10/mc/traces.hpp>
#include <kvx10/mc/velocity_control.hpp>
