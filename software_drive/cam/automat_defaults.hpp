// Gives a cam automat's parameters their defaults again.
#pragma once

#include <cstddef>

#include "cam/automat.hpp"

namespace kvx10::gdv {

/// Everything but the states, the masters that they name and the message mode.
void init_glob_para(CamAutData& aut);

void init_state_para(CamAutData& aut, std::size_t index);

}  // namespace kvx10::gdv
