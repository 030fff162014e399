// The binding layout of the axis structure. It is also the map from an offset to its member.

#include <kvx10/axis.hpp>

#define AT(offset, member) KVX10_ASSERT_OFFSET(KVX10AXIS_typ, member, offset)

AT(0, nc_object);
AT(4, size);
AT(8, manager_version);
AT(10, drive_system_version);

AT(16, identity.interface_kind);
AT(18, identity.interface_index);
AT(20, identity.node);
AT(22, identity.type);
AT(24, identity.channel);
AT(28, identity.name);

AT(76, hardware.valid);
AT(78, hardware.korvex_id);
AT(79, hardware.variant);
AT(80, hardware.product_type);
AT(81, hardware.power_stages);
AT(84, hardware.product_code);
AT(88, hardware.serial_number);

AT(92, simulation.initialised);
AT(94, simulation.on);
AT(95, simulation.deployed_mode);
AT(100, simulation.model);
AT(102, simulation.option);
AT(104, simulation.basic);
AT(116, simulation.extended);

AT(136, initialised);

AT(140, init_module.done);
AT(141, init_module.error);
AT(144, init_module.ident);
AT(148, init_module.name);

AT(160, network.initialised);
AT(161, network.phase);
AT(162, network.restart_detected);
AT(163, network.system_started);
AT(164, network.configuration);
AT(166, network.stage);

AT(168, service.data);
AT(172, service.text);
AT(204, service.par_id);
AT(208, service.answer);

AT(212, data_block.done);
AT(213, data_block.error);
AT(216, data_block.length);
AT(220, data_block.ident);
AT(224, data_block.data);
AT(228, data_block.device);
AT(260, data_block.name);
AT(292, data_block.source);
AT(294, data_block.par_id);
AT(296, data_block.indices);
AT(304, data_block.buffer_length);
AT(308, data_block.buffer);

AT(312, inputs.initialised);
AT(316, inputs.active);
AT(321, inputs.enable_active);
AT(324, inputs.configuration);
AT(336, inputs.forced_value);

AT(344, encoder.initialised);
AT(348, encoder.count_direction);
AT(352, encoder.units);
AT(356, encoder.revolutions);

AT(360, limits.initialised);
AT(364, limits.maximum.positive_speed);
AT(368, limits.maximum.negative_speed);
AT(372, limits.maximum.positive_acceleration);
AT(376, limits.maximum.positive_deceleration);
AT(380, limits.maximum.negative_acceleration);
AT(384, limits.maximum.negative_deceleration);
AT(388, limits.jolt_time);
AT(392, limits.in_position_time);
AT(396, limits.positive_software_end);
AT(400, limits.negative_software_end);
AT(408, limits.lag_error_warning);
AT(412, limits.lag_error_stop);
AT(416, limits.acceleration_stop);
AT(420, limits.speed_error_stop);
AT(424, limits.speed_error_mode);

AT(428, controller.initialised);
AT(429, controller.ready);
AT(430, controller.on);
AT(431, controller.mode);
AT(432, controller.position.gain);
AT(436, controller.position.integral_time);
AT(440, controller.position.prediction_time);
AT(444, controller.position.total_delay);
AT(448, controller.position.maximum_proportional_action);
AT(452, controller.position.maximum_integral_action);
AT(456, controller.speed.gain);
AT(460, controller.speed.integral_time);
AT(464, controller.speed.filter_time);
AT(468, controller.current_filters[0].type);
AT(472, controller.current_filters[0].coefficients);
AT(492, controller.current_filters[0].settings);
AT(496, controller.current_filters[1]);
AT(524, controller.current_filters[2]);
AT(552, controller.extended.type);
AT(553, controller.extended.automatic);
AT(556, controller.extended.manual_settings);
AT(568, controller.extended.common_setting);
AT(572, controller.feed_forward.load_torque);
AT(576, controller.feed_forward.positive_torque);
AT(580, controller.feed_forward.negative_torque);
AT(584, controller.feed_forward.speed_torque_factor);
AT(588, controller.feed_forward.inertia);
AT(592, controller.feed_forward.acceleration_filter_time);

AT(596, movement.state);
AT(598, movement.detail);

AT(600, stop.initialised);
AT(604, stop.index);
AT(608, stop.configurations[0].ramp);
AT(609, stop.configurations[0].controller_stays_on);
AT(620, stop.configurations[3]);
AT(624, stop.quickstop_ramp);
AT(628, stop.drive_error_ramp);

AT(632, homing.initialised);
AT(636, homing.homed);
AT(640, homing.reference_pulse_distance);
AT(644, homing.offset);
AT(648, homing.position);
AT(652, homing.search_speed);
AT(656, homing.trigger_speed);
AT(660, homing.acceleration);
AT(664, homing.mode);
AT(665, homing.options);
AT(668, homing.options.reference_pulse);
AT(672, homing.pulse_blocking_distance);
AT(676, homing.hardware_drive_limit);
AT(680, homing.block_lag_error);
AT(684, homing.stop_lag_error);

AT(688, basis.initialised);
AT(692, basis.in_position);
AT(696, basis.override.speed);
AT(698, basis.override.acceleration);
AT(700, basis.target);
AT(704, basis.parameters);
AT(728, basis.trigger_stop.initialised);
AT(729, basis.trigger_stop.event);
AT(732, basis.trigger_stop.distance);

AT(748, setup.active);
AT(750, setup.mode);
AT(752, setup.saved_ident);
AT(756, setup.done);
AT(757, setup.error);
AT(760, setup.data_object);

AT(772, setup.induction_motor.status.mode);
AT(774, setup.induction_motor.status.done);
AT(775, setup.induction_motor.status.error);
AT(776, setup.induction_motor.quality);
AT(780, setup.induction_motor.sub_mode);
AT(784, setup.induction_motor.rated_voltage);
AT(788, setup.induction_motor.rated_current);
AT(792, setup.induction_motor.rated_speed);
AT(796, setup.induction_motor.rated_frequency);
AT(800, setup.induction_motor.power_factor);
AT(804, setup.induction_motor.thermal_tripping_time);
AT(808, setup.induction_motor.pole_pairs);
AT(809, setup.induction_motor.phase);
AT(812, setup.induction_motor.voltage_constant);
AT(816, setup.induction_motor.maximum_speed);
AT(820, setup.induction_motor.stall_torque);
AT(824, setup.induction_motor.rated_torque);
AT(828, setup.induction_motor.peak_torque);
AT(832, setup.induction_motor.torque_constant);
AT(836, setup.induction_motor.stall_current);
AT(840, setup.induction_motor.peak_current);
AT(844, setup.induction_motor.magnetizing_current);
AT(848, setup.induction_motor.line_cross_section);
AT(852, setup.induction_motor.inverter_amplification);
AT(856, setup.induction_motor.inverter_exponent);

AT(860, setup.synchronous_motor.status);
AT(864, setup.synchronous_motor.quality);
AT(868, setup.synchronous_motor.sub_mode);
AT(870, setup.synchronous_motor.pole_pairs);
AT(872, setup.synchronous_motor.rated_voltage);
AT(876, setup.synchronous_motor.rated_current);
AT(880, setup.synchronous_motor.rated_speed);
AT(884, setup.synchronous_motor.rated_torque);
AT(888, setup.synchronous_motor.peak_torque);
AT(892, setup.synchronous_motor.peak_current);
AT(896, setup.synchronous_motor.thermal_tripping_time);
AT(900, setup.synchronous_motor.phase);
AT(904, setup.synchronous_motor.voltage_constant);
AT(908, setup.synchronous_motor.maximum_speed);
AT(912, setup.synchronous_motor.stall_torque);
AT(916, setup.synchronous_motor.torque_constant);
AT(920, setup.synchronous_motor.stall_current);
AT(924, setup.synchronous_motor.line_cross_section);
AT(928, setup.synchronous_motor.inverter_amplification);
AT(932, setup.synchronous_motor.inverter_exponent);

AT(936, setup.motor_phasing.status);
AT(940, setup.motor_phasing.commutation_offset);
AT(944, setup.motor_phasing.pole_pairs);
AT(948, setup.motor_phasing.sub_mode);
AT(952, setup.motor_phasing.current);
AT(956, setup.motor_phasing.time);

AT(960, setup.controller.status);
AT(964, setup.controller.sub_mode);
AT(966, setup.controller.options);
AT(968, setup.controller.maximum_current_percent);
AT(972, setup.controller.maximum_speed_percent);
AT(976, setup.controller.maximum_distance);
AT(980, setup.controller.maximum_lag_error);
AT(984, setup.controller.gain_percent);
AT(988, setup.controller.signal_order);
AT(992, setup.controller.maximum_gain);
AT(996, setup.controller.acceleration);
AT(1000, setup.controller.signal_type);
AT(1004, setup.controller.signal_start_frequency);
AT(1008, setup.controller.signal_stop_frequency);
AT(1012, setup.controller.signal_duration);

AT(1016, setup.current_ripple.status);
AT(1020, setup.current_ripple.quality);
AT(1024, setup.current_ripple.sub_mode);
AT(1027, setup.current_ripple.reference_system);
AT(1028, setup.current_ripple.position_offset);
AT(1032, setup.current_ripple.speed);

AT(1036, monitor.position);
AT(1040, monitor.speed);
AT(1044, monitor.error);
AT(1045, monitor.warning);
AT(1046, monitor.lag_warning);

AT(1048, message.error_count);
AT(1049, message.warning_count);
AT(1050, message.fb_message_count);
AT(1052, message.current.par_id);
AT(1054, message.current.number);
AT(1056, message.current.info);
AT(1060, message.text.lines);
AT(1062, message.text.status);
AT(1064, message.text.format);
AT(1066, message.text.columns);
AT(1068, message.text.text_set);
AT(1080, message.text.buffer_length);
AT(1084, message.text.buffer);
AT(1088, message.text.record);

AT(1092, command_error.response);
AT(1094, command_error.done);
AT(1095, command_error.failed);

AT(1096, nc_test.NcTestNoCopy);
AT(1097, nc_test.NcTestNoStop);
AT(1100, nc_test.link.LinkCommand);
AT(1102, nc_test.link.ActionRequest);
AT(1104, nc_test.link.ActionSubject);
AT(1106, nc_test.link.ActionCode);
AT(1108, nc_test.link.LinkState);
AT(1110, nc_test.link.ActionResult);
AT(1112, nc_test.TestStructure);

AT(1148, own_nc_object);
AT(1152, setup_owner);
AT(1156, plcopen_state);
