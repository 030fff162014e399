#include "drive/parameters/extras.hpp"

namespace kvx10::host {

const gdv::ParameterTable& kernel_parameters() {
  static const gdv::ParameterTable table;
  return table;
}

const gdv::ParameterTable& drive_parameters() {
  static const gdv::ParameterTable table = [] {
    gdv::ParameterTable rows;
    add_stored_parameters(rows);  // first, since the others replace some of its rows
    add_coupling_parameters(rows);
    add_encoder_parameters(rows);
    add_function_parameters(rows);
    add_digital_io(rows);
    return rows;
  }();
  return table;
}

DriveError pass_to_kernel(gdv::GdvAxis& axis, const gdv::ParWrite& write) {
  return kernel_parameters().find(axis, write.id).write(axis, write);
}

void start_extras(gdv::GdvAxis& axis, Extras& extras) {
  gdv::extension_slot(axis) = &extras;
  preset_stored_parameters(axis);
  create_digital_io(axis);
}

void run_extras(gdv::GdvAxis& axis, Extras& extras) {
  run_encoders(axis, extras.encoders);
  run_functions(axis, extras.functions);
}

}  // namespace kvx10::host
