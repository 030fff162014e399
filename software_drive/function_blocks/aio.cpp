// AIO: the parameters of an analog I/O module. The software drive has no such module: everything
// reads 0, and the comparators cannot be set up.
#include "function_blocks/block.hpp"

namespace kvx10::gdv {
namespace {

struct Aio {};

using enum DfbPar;
using Row = ParRow<Aio>;

constexpr Row unsupported(DfbPar par) { return Row::accepted(par).writer<err_resp>(); }

constexpr Row rows[] = {
    Row::constant<0>(AioValue1),
    Row::constant<0>(AioValue2),
    unsupported(AioThresholdInput1),
    unsupported(AioThresholdInput2),
    unsupported(AioComparatorFilter1),
    unsupported(AioComparatorFilter2),
    Row::constant<0>(AioRisingTime1),
    Row::constant<0>(AioRisingTime2),
    Row::constant<0>(AioFallingTime1),
    Row::constant<0>(AioFallingTime2),
    unsupported(AioComparatorMode1),
    unsupported(AioComparatorMode2),
    unsupported(AioExtremum1),
    unsupported(AioExtremum2),
    Row::constant<0>(AioComparatorOutput1),
    Row::constant<0>(AioComparatorOutput2),
    Row::constant<0>(AioState),
    Row::accepted(AioFilter1),
    Row::accepted(AioFilter2),
    Row::constant<0>(AioValue3),
    Row::constant<0>(AioValue4),
};

}  // namespace

void add_aio_block(ParameterTable& table) { table.add_function_block(rows); }

}  // namespace kvx10::gdv
