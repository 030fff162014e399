// The entries that the loader calls in the three modules, each of which defines its own pair.
//
// Every init entry is called with phase 0, then every init entry with phase 1, the NC manager's
// first each time. The exit entries are called in the opposite order. A module may stay in memory
// from one start to the next, so its exit entry leaves its variables as they were at first.
#pragma once

#include <kvx10/export.hpp>

extern "C" {

KVX10_EXPORT int nc_man_init(int phase);
KVX10_EXPORT int nc_man_exit();

KVX10_EXPORT int Init(int phase);
KVX10_EXPORT int exitMCLibrary(int phase);

KVX10_EXPORT int KVX10GDV_init(int phase);
KVX10_EXPORT int KVX10GDV_exit();
}
