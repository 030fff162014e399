/// Enters errors, warnings and function-block messages into NC objects, and acknowledges them.
/// Any task may call these functions, also before the critical sections exist. None can fail: what
/// a full FIFO loses is reported at the next acknowledgement.
#pragma once

#include <kvx10/error_code.hpp>
#include <kvx10/error_record.hpp>
#include <kvx10/nc_services.hpp>

namespace kvx10::nc {

struct NcList;
struct NcMod;
struct NcObj;

/// Enters a record into one object; a manager error also goes into the network trace.
void write_err_rec(NcObj& object, const ErrorRecord& record);

/// Enters a record into every deployed axis and virtual axis of the module. With `trace`, a manager
/// error goes into the network trace once, for the module.
void write_err_rec_all(NcMod& mod, const ErrorRecord& record, bool trace = true);

/// Into `object`, or without one into all objects of the module.
void write_err_rec_into_NcObjects_and_NetTrace(NcMod& mod, const ErrorRecord& record,
                                               NcObj* object = nullptr);

/// Enters `record` into the object, unless it is empty, and empties it.
void write_and_clear_err_rec(NcObj& object, ErrorRecord& record);

/// The same for the command record of the object's channel.
void write_and_clear_ncobj_cmd_err_rec(NcMod& mod, NcObj& object);

/// Ends a command with an error of the manager's own.
void write_err_rec_cmd(NcMod& mod, NcObj& object, ErrorCode number, ParId par_id);

/// Drops the object's current record and shows the next.
void acknowledge_err_rec(NcObj& object);

/// The entry through which other modules write into the object behind an application structure.
NcStatus EnterErrorRecord(kvx10::NcList* list, const void* handle, const ErrorRecord* record);

}  // namespace kvx10::nc
