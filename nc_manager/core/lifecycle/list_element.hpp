/// The manager's element in the platform's chain of NC software, through which all others find it.
#pragma once

#include <kvx10/nc_status.hpp>
#include <kvx10/platform/anchor.hpp>

namespace kvx10::nc {

struct NcList;

/// Makes sure that the chain has an element for the manager.
[[nodiscard]] NcStatus provide_nc_list_ele();

/// Enters the manager's record and its two entries into that element.
void publish(NcList& list);

/// The manager's record, once it is published.
[[nodiscard]] NcStatus get_p_nc_list(NcList*& list);

/// Empties the element, so that nobody finds the manager any more.
void reset_nc_list_ele();

/// Also gives the element up: a later start makes a new one.
void withdraw_nc_list_ele();

}  // namespace kvx10::nc
