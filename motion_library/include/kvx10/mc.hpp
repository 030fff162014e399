// The motion library: every function block that an application can call.
//
// A block is a function that takes the address of its instance. Set the inputs, call it once in
// every cycle and always from the same task, then read the outputs. It never waits and never
// allocates. The members marked as internal belong to the block: leave them alone.
#pragma once

#include <kvx10/mc/cyclic_data.hpp>
#include <kvx10/mc/endless_position.hpp>
#include <kvx10/mc/modulo.hpp>
#include <kvx10/mc/par_id_access.hpp>
