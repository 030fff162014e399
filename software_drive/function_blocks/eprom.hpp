// The EPROM block, through which a drive shows its identification memory. The software drive has
// none: instance 0 answers with fixed data, and any other instance with zeros.
#pragma once

namespace kvx10::gdv {

struct GdvAxis;
class ParameterTable;

/// Creates instance 0.
void init_eprom_fub(GdvAxis& axis);

void add_eprom_block(ParameterTable& table);

}  // namespace kvx10::gdv
