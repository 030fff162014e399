// Finds and checks the process variables of an axis at start.

#include <string>
#include <string_view>

#include "axis.hpp"
#include "io/interfaces.hpp"

namespace kvx10::gdv {
namespace {

using Name = GdvHardwarePv::Name;

constexpr std::int32_t default_increments = 10000;
constexpr std::uint32_t narrow_counting_range = 1U << 16;
// 2^32 does not fit into 32 bits, so the full range of a 32-bit counter is written as 0, the value
// it would wrap to.
constexpr std::uint32_t wide_counting_range = 0;  // 2^32
constexpr double time_stamp_tolerance = 0.2;      // Of the cycle time.

// Takes the place of the hardware variable when read_hardware_variable cannot find it, so a
// simulated axis passes through the same init functions as a real one.
constexpr GdvHardwarePv simulated_hardware{.EncIf1_Typ = GdvIfType::Simulated,
                                           .DrvIf_Typ = GdvIfType::Simulated,
                                           .DiDoIf_Typ = GdvIfType::Simulated};

/// What the logbook says about one kind of interface.
struct InterfaceTexts {
  const char* access;         ///< The variable cannot be found or reached.
  const char* size;           ///< It does not have the length of its type.
  const char* unknown;        ///< The type is none that the interface knows.
  const char* off = nullptr;  ///< The interface cannot be left out.
};

// Encoders and triggers have no text for `off`, because their init functions accept that type and
// do not hand it to refuse_type.
constexpr InterfaceTexts encoder_texts{"PVx_access: AX_HwPv/EncIf-PV",
                                       "Error (Size): AX_HwPv/EncIf-PV", "GDV - Unknown EncIf_Typ"};
constexpr InterfaceTexts drive_texts{"PVx_access: AX_HwPv/DrvIf-PV",
                                     "Error (Size): AX_HwPv/DrvIf-PV", "GDV - Unknown DrvIf_Typ",
                                     "GDV - DrvIf_Typ ncOFF is not possible"};
constexpr InterfaceTexts trigger_texts{
    "PVx_access: AX_HwPv/TrigIf-PV", "Error (Size): AX_HwPv/TrigIf-PV", "GDV - Unknown TrigIf_Typ"};
constexpr InterfaceTexts digital_io_texts{
    "PVx_access: AX_HwPv/DiDoIf-PV", "Error (Size): AX_HwPv/DiDoIf-PV", "GDV - Unknown DiDoIf_Typ",
    "GDV - DiDoIf_Typ ncOFF is not possible"};

// The node and the variable's name go first, so that the closing text can be matched to an axis.
// `value` is a lookup status, a size in bytes or 0, depending on the caller.
void write_log_gdv_init_pv_error(const GdvAxis& axis, const char* text, const std::string& name,
                                 std::uint32_t value) {
  KernelServices& services = axis.kernel.services;
  services.log("NodeNr of Axis NC Object", axis.header.config.node);
  services.log(name.c_str(), 0);
  if (value == KernelServices::ProcessVariable::not_found) services.log("PV not found", 0);
  services.log(text, value);
}

/// Points `pv` at the variable `name` of an interface, or logs why it cannot.
template <class Pv>
bool access(const GdvAxis& axis, const InterfaceTexts& texts, const Name& name, Pv*& pv) {
  // find_variable takes a C string, so the name is copied into a std::string, which supplies the
  // terminating null.
  const std::string terminated{text_of(name)};
  const auto variable = axis.kernel.services.find_variable(terminated.c_str());
  if (variable.status != 0) {
    write_log_gdv_init_pv_error(axis, texts.access, terminated, to_word(variable.status));
  } else if (variable.bytes.size() != sizeof(Pv)) {
    // The length must match exactly before the cast below, or accesses through `pv` could run past
    // the variable or use the wrong layout.
    write_log_gdv_init_pv_error(axis, texts.size, terminated, 0);
  } else {
    // This is no copy: `pv` leads straight to the bytes that the lookup returned.
    pv = reinterpret_cast<Pv*>(variable.bytes.data());
  }
  // A failure leaves `pv` as it was, so the result is only meaningful if the caller passes a
  // pointer that is null on entry.
  return pv != nullptr;
}

// Logs the refused type and always returns false, so that an init function can return the call
// directly.
bool refuse_type(const GdvAxis& axis, const InterfaceTexts& texts, GdvIfType type) {
  const bool off = type == GdvIfType::Off && texts.off;
  axis.kernel.services.log(off ? texts.off : texts.unknown, to_underlying(type));
  return false;
}

template <class Pv>
bool bind_encoder(GdvAxis& axis, GdvEncoder& encoder, const Name& name, const Pv*& pv,
                  std::uint32_t counting_range) {
  if (!access(axis, encoder_texts, name, pv)) return false;
  // With a cycle of 400 us the tolerance becomes 80 us.
  interface_of(axis, encoder).tolerance_us = saturate(axis.cycle.us * time_stamp_tolerance);
  encoder.range.set(counting_range);
  enc_set_inc(axis, encoder, default_increments);
  return true;
}

bool gdv_pv_init_EncIf(GdvAxis& axis, GdvEncoder& encoder, GdvIfType type, const Name& name) {
  EncoderInterface& interface = interface_of(axis, encoder);
  switch (type) {
    case GdvIfType::Encoder16:
      return bind_encoder(axis, encoder, name, interface.narrow, narrow_counting_range);
    case GdvIfType::Encoder32:
      return bind_encoder(axis, encoder, name, interface.wide, wide_counting_range);
    case GdvIfType::Off:
    case GdvIfType::Simulated:
      // Encoder 2 stays in error: it is not configured.
      if (&encoder != &axis.position_encoder()) return true;
      // Only the position encoder gets this far. If it is off rather than simulated, its error is
      // still cleared below, but its increments are not set here.
      if (type == GdvIfType::Simulated) enc_set_inc(axis, encoder, default_increments);
      encoder.in_error = 0;
      return true;
    default: return refuse_type(axis, encoder_texts, type);
  }
}

// The 16-bit and 32-bit variables differ in the width of `value`. Head and signals are reached
// through common pointers, while the value goes to the pointer that the caller chose for its
// width.
template <class Pv, class Value>
bool bind_drive(GdvAxis& axis, const Name& name, Value*& value) {
  Pv* pv = nullptr;
  if (!access(axis, drive_texts, name, pv)) return false;
  axis.io.drive.head = &pv->head;
  axis.io.drive.signals = &pv->signals;
  value = &pv->value;
  return true;
}

bool gdv_pv_init_DrvIf(GdvAxis& axis, GdvIfType type, const Name& name) {
  DriveInterface& drive = axis.io.drive;
  // Stored before the type is checked, so a refused type remains here as well.
  drive.type = type;
  switch (type) {
    case GdvIfType::Stepper16:
    case GdvIfType::StepperWithLoop16:
    case GdvIfType::Servo: return bind_drive<GdvDrive16Pv>(axis, name, drive.narrow_value);
    case GdvIfType::Stepper32:
    case GdvIfType::StepperWithLoop32:
      return bind_drive<GdvDrive32Pv>(axis, name, drive.wide_value);
    // Nothing is bound for a simulated drive: the head, signal and value pointers keep what they
    // held before.
    case GdvIfType::Simulated: return true;
    default: return refuse_type(axis, drive_texts, type);
  }
}

// Each trigger type fills its own pointer, and `Off` leaves both untouched. Unlike the other
// interfaces, a trigger cannot be `Simulated`; that type is refused as unknown.
bool gdv_pv_init_TrigIf(GdvAxis& axis, TriggerInterface& trigger, GdvIfType type,
                        const Name& name) {
  switch (type) {
    case GdvIfType::TimedTrigger: return access(axis, trigger_texts, name, trigger.timed);
    case GdvIfType::LevelTrigger: return access(axis, trigger_texts, name, trigger.level_only);
    case GdvIfType::Off: return true;
    default: return refuse_type(axis, trigger_texts, type);
  }
}

bool gdv_pv_init_DiDoIf(GdvAxis& axis, GdvIfType type, const Name& name) {
  if (type == GdvIfType::DigitalIo) return access(axis, digital_io_texts, name, axis.io.digital.pv);
  // refuse_type, and with it the log entry, is reached only if the type is neither DigitalIo nor
  // Simulated.
  return type == GdvIfType::Simulated || refuse_type(axis, digital_io_texts, type);
}

bool read_hardware_variable(GdvAxis& axis, GdvHardwarePv& hardware) {
  const std::string name{text_of(axis.header.config.hardware_variable)};
  const auto variable = axis.kernel.services.find_variable(name.c_str());
  // A failed lookup is not an error here: any status other than 0 turns the axis into a simulated
  // one, without a log entry. A variable that exists but has the wrong shape does stop the start.
  axis.simulated = variable.status != 0;
  if (axis.simulated) {
    hardware = simulated_hardware;
  } else if (variable.elements != 1) {
    write_log_gdv_init_pv_error(axis, "AX_HwPv may not be an array", name, 0);
    return false;
  } else if (variable.bytes.size() != sizeof hardware) {
    write_log_gdv_init_pv_error(axis, "Size AX_HwPv (byte)", name, to_word(variable.bytes.size()));
    return false;
  } else {
    // The sizes are equal at this point, so the copy fills `hardware` completely.
    copy_bytes(mutable_bytes_of(hardware), variable.bytes);
  }
  return true;
}

}  // namespace

// The chain stops at the first step that fails, which has then logged its reason. Interfaces bound
// before it stay bound, and those after it are not touched. read_hardware_variable has to come
// first, since it fills the types and names that the other steps use.
bool bind_interfaces(GdvAxis& axis) {
  GdvHardwarePv hardware;
  auto& triggers = axis.io.triggers;
  return read_hardware_variable(axis, hardware) &&
         gdv_pv_init_EncIf(axis, axis.encoders[0], hardware.EncIf1_Typ, hardware.EncIf1_Name) &&
         gdv_pv_init_EncIf(axis, axis.encoders[1], hardware.EncIf2_Typ, hardware.EncIf2_Name) &&
         gdv_pv_init_DrvIf(axis, hardware.DrvIf_Typ, hardware.DrvIf_Name) &&
         gdv_pv_init_TrigIf(axis, triggers[0], hardware.TrigIf1_Typ, hardware.TrigIf1_Name) &&
         gdv_pv_init_TrigIf(axis, triggers[1], hardware.TrigIf2_Typ, hardware.TrigIf2_Name) &&
         gdv_pv_init_DiDoIf(axis, hardware.DiDoIf_Typ, hardware.DiDoIf_Name);
}

}  // namespace kvx10::gdv
