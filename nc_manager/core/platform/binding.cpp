/*
 * Looks up platform functions at run time, so that the manager can start where some of them do not
 * exist. InitYrFunct() clears the set, then demands one complete module interface and two further
 * functions; the rest are optional. Because it clears everything, nc_read_ncda_fun() has to run
 * after it on the same set. The functions of each module interface are listed in one place, which
 * keeps binding and logging in the same order.
 */
#include "core/platform/binding.hpp"

#include <kvx10/platform/kernel.hpp>

#include "core/platform/log.hpp"

namespace kvx10::nc {
namespace {

FormattedText quoted(const char* name) { return formatted("\"%s\" (see info)", name); }

/// Calls `visit` with the functions of a module interface, in the order of their bits in the log.
template <class Visit>
auto with_functions(OldModuleFunctions& set, Visit visit) {
  return visit(set.SS_get_tab, set.QX_install, set.MO_modul_search);
}

template <class Visit>
auto with_functions(NewModuleFunctions& set, Visit visit) {
  return visit(set.moGetFirst, set.moGetNext, set.moFindByName, set.moHandleToDataObjId,
               set.moGetNameRef, set.moGetModulePtr, set.moGetType, set.moGetMemType, set.moAttach,
               set.moDetach, set.moOffset, set.moReadS, set.moGetVersion, set.moGetRevision,
               set.QX_installEx);
}

/// Returns a bit for each function that is missing.
template <class Set>
std::uint32_t bind_all(Set& set) {
  return with_functions(set, [](auto&... functions) {
    std::uint32_t missing = 0;
    // The fold runs from left to right and does not stop at a miss, so the first function owns bit
    // 0. If only MO_modul_search, the third of the old set, is missing, the result is 4.
    // Reordering a list changes the meaning of the logged number.
    std::uint32_t bit = 1;
    ((missing |= bind(functions) ? 0 : bit, bit <<= 1), ...);
    return missing;
  });
}

template <class Set>
void log_missing(Set& set, std::uint32_t missing) {
  const auto log_if_missing = [missing](const auto& function) {
    if (function) return;
    // Each entry names one function but carries the mask of its whole interface as information.
    log_entry(LogNumber::MissingFunction, missing, Severity::Error, quoted(function.name));
  };
  with_functions(set, [&](const auto&... functions) { (log_if_missing(functions), ...); });
}

bool bind_module_interface(PlatformFunctionSet& functions) {
  const std::uint32_t missing_old = bind_all(functions.old_modules);
  // Tells later code which of the two interfaces is complete; the new one is tried only when the
  // old one has gaps.
  functions.uses_old_modules = missing_old == 0;
  if (functions.uses_old_modules) return true;

  const std::uint32_t missing_new = bind_all(functions.new_modules);
  if (missing_new == 0) return true;

  // Gaps are listed only here, when neither interface is complete, since one complete interface is
  // enough.
  log_missing(functions.new_modules, missing_new);
  log_missing(functions.old_modules, missing_old);
  return false;
}

void bind_optional_functions(PlatformFunctionSet& set) {
  // The one optional function whose absence is worth a warning; time_stamp_us() then falls back to
  // the kernel's counter.
  bind(set.siosGetTimeStamp, IfMissing::Warning);
  [](auto&... functions) { (bind(functions), ...); }(
      set.siosClockGetTime, set.DT_TO_DTStructure, set.DTStructure_TO_DT, set.cypCreateDynamicProg,
      set.cypCreateDynamicProgEx, set.cypDeleteDynamicProg, set.UserLogEvent, set.siosGetTimeUsec,
      set.siosGetTickUsec, set.TcNo2Name, set.TcGetHandle,
      set.TcInfoGetCycleOutputReleaseDisplacement, set.YRRegDirectGetLong, set.CopyQxmModuleByName);
}

}  // namespace

void report_missing_function(const char* name, platform::SymbolTable table, platform::Status status,
                             IfMissing report) {
  if (report == IfMissing::Silent) return;
  const auto log = report == IfMissing::Error ? log_error : log_warning;
  if (table == platform::SymbolTable::Libraries) {
    log(quoted(name), status);
  } else {
    log(name, 0);
  }
}

std::uint32_t PlatformFunctionSet::time_stamp_us() const {
  return siosGetTimeStamp ? siosGetTimeStamp() : platform::RtkReadUsecCounter();
}

bool InitYrFunct(PlatformFunctionSet& functions) {
  functions = {};
  // Evaluation stops at the first failure, so a further missing function is not reported in the
  // same run, and the set stays partly bound.
  if (!bind_module_interface(functions) ||
      !bind(functions.TcGetCurrentProgramId, IfMissing::Error) ||
      !bind(functions.cypGetTcNo, IfMissing::Error)) {
    return false;
  }
  bind_optional_functions(functions);
  return true;
}

bool nc_read_ncda_fun(PlatformFunctionSet& functions) {
  return bind(functions.ncda_wr, IfMissing::Error);
}

void nc_read_fileio_fun(FileFunctions& files) {
  // The chain ends at the first missing function and leaves those after it unbound, so `available`
  // must be tested before any of them is called.
  files.available = bind(files.FileCreate) && bind(files.FileOpen) && bind(files.FileClose) &&
                    bind(files.FileRead) && bind(files.FileWrite) && bind(files.FileCopy) &&
                    bind(files.FileDelete);
}

}  // namespace kvx10::nc
