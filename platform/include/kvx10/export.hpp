// Marks the few symbols that a shared library shows to the outside; all others are hidden.
#pragma once

#define KVX10_EXPORT __attribute__((visibility("default")))
