/*
 * Fills the registry with the functions that each part of the host offers, and lets libraries look
 * them up by name in two ways, with a status or with a bare pointer.
 */
#include "runtime/symbols.hpp"

#include "runtime/runtime.hpp"

namespace kvx10::host {

SymbolRegistry::SymbolRegistry() {
  TaskClasses::offer(*this);
  IoScheduler::offer(*this);
  Logger::offer(*this);
  FileDevices::offer(*this);
  ModuleStore::offer(*this);
  Loader::offer(*this);
  PowerlinkStack::offer(*this);
  offer_calendar(*this);
  offer_nc_service(*this);
}

}  // namespace kvx10::host

namespace kvx10::platform {

Status SystemGotSearch(const char* name, AnyFunction& function) {
  function = nullptr;
  if (const Status fault = host::injected_fault(__func__)) return fault;
  if (name != nullptr) function = host::runtime().cabinet.symbols.find(name);
  // A name that was set to a null function gives the same answer as an unknown one.
  return function != nullptr ? status::ok : status::not_found;
}

AnyFunction sysSymFindByName(const char* name) {
  if (host::injected_fault(__func__) || name == nullptr) return nullptr;
  return host::runtime().cabinet.symbols.find(name);
}

}  // namespace kvx10::platform
