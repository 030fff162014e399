// The plants that suit an axis with the default parameters.

#include <memory>

#include <kvx10/host/axis_description.hpp>
#include <kvx10/host/plants.hpp>
#include <kvx10/par_id.hpp>

namespace kvx10::host {

AxisDescription& AxisDescription::with_servo_plant() {
  return with_plant(std::make_shared<ServoPlant>());
}

/// The step scaling is not among an axis's parameters, so a table tells the drive that a step is a
/// unit.
AxisDescription& AxisDescription::with_stepper_plant() {
  with_parameter_table("stepscale", {{ParId::StepperStepsPerRevolution, "10000"},
                                     {ParId::StepperLoadUnits, "10000"},
                                     {ParId::StepperLoadMotorRevolutions, "1"}});
  return with_plant(std::make_shared<StepperPlant>());
}

}  // namespace kvx10::host
