#include "runtime/error_fifo.hpp"

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

using Row = ParRow<DrvErrorFifo>;
constexpr Row rows[] = {
    Row::reading<&DrvErrorFifo::last_number>({ParId::ErrorNumber, ParId::VirtualErrorNumber}),
    Row::reading<&DrvErrorFifo::last_info>({ParId::ErrorInfo, ParId::VirtualErrorInfo}),
    Row::reading<&DrvErrorFifo::active_error>(ParId::ErrorAvailable),
    Row::reading<&DrvErrorFifo::active_warning>(ParId::WarningAvailable),
    Row::list_reading(ParId::ErrorRecord, {ParId::ErrorNumber, ParId::ErrorInfo})
        .read_first<&DrvErrorFifo::read>(),
    Row::list_reading({ParId::None, ParId::VirtualErrorRecord},
                      {ParId::VirtualErrorNumber, ParId::VirtualErrorInfo})
        .read_first<&DrvErrorFifo::read>(),
};

}  // namespace

void DrvErrorFifo::enter(DriveError error) {
  if (size_ == capacity) return;
  if (size_ == capacity - 1) error.code = ErrorCode::DriveErrorFifoOverflow;
  entries_[(oldest_ + size_++) % capacity] = error;
  if (is_warning(error.code)) ++warnings_;
  update_status();
}

void DrvErrorFifo::read() {
  DriveError entry;
  if (size_ != 0) {
    entry = entries_[oldest_];
    oldest_ = (oldest_ + 1) % capacity;
    --size_;
    if (is_warning(entry.code)) --warnings_;
  }
  last_number = to_underlying(entry.code);
  last_info = entry.info;
  update_status();
}

void DrvErrorFifo::update_status() {
  active_error = size_ > warnings_ ? error_bit_ : 0;
  active_warning = warnings_ > 0 ? warning_bit_ : 0;
  *shown_ = (*shown_ & ~(error_bit_ | warning_bit_)) | status_bits();
}

void add_error_fifo_parameters(ParameterTable& table) {
  table.add<&GdvAxis::errors>(rows, 0);
  table.add<&GdvAxis::virtual_errors>(rows, 1);
}

}  // namespace kvx10::gdv
