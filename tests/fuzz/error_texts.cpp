// An error-text module: the input is its four sections (the index and the texts of the errors,
// then of the ParIDs), each after its length in four bytes. An application asks for the texts of
// an error of every kind of information, in two formats.
#include <array>
#include <utility>
#include <vector>

#include <kvx10/error_catalogue.hpp>

#include "rig.hpp"

namespace kvx10::fuzz {
namespace {

constexpr const char* module_name = "fuzztext";

/// An error of each kind of information, and numbers that have no row.
std::vector<AxisError> records() {
  std::vector<AxisError> records{{.Number = ErrorCode{1}}, {.Number = ErrorCode{0xFFFF}}};
  std::array<bool, 256> seen{};
  for (const ErrorDescription& row : error_catalogue()) {
    if (std::exchange(seen[to_underlying(row.info_type)], true)) continue;
    records.push_back(
        {.ParID = ParId::SetPosition, .Number = row.code, .Info = to_underlying(ParId::Stop)});
  }
  records.push_back({.Number = error_catalogue().back().code, .Info = 0xFFFFFFFF});
  return records;
}

/// Asks for one text after another, as long as the run lasts.
class TextReader {
 public:
  void operator()() {
    if (text_.Execute && (text_.Done || text_.Error)) {
      text_.Execute = false;
      MC_QX_GetErrorText(&text_);
      ++next_;
    }
    const AxisError& record = records_[next_ % records_.size()];
    text_.ErrorRecord = record;
    text_.Format = (next_ / records_.size()) % 2 == 0 ? text_format::terminate_lines
                                                      : text_format::break_at_blanks;
    text_.Columns = 24;
    text_.DataAddress = buffer_.data();
    text_.DataLength = static_cast<std::uint16_t>(buffer_.size());
    set_text(text_.ErrorTextModuleName, module_name);
    text_.Execute = true;
    MC_QX_GetErrorText(&text_);
  }

 private:
  std::vector<AxisError> records_ = records();
  std::size_t next_ = 0;
  std::array<char, 200> buffer_{};
  MC_QX_GetErrorText_typ text_{};
};

}  // namespace
}  // namespace kvx10::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvx10;
  using namespace std::chrono_literals;
  fuzz::Input input{data, size};
  std::vector<host::Buffer> sections;
  for (int section = 0; section < 4; ++section) {
    sections.push_back(host::to_buffer(input.take(input.le<std::uint32_t>())));
  }
  fuzz::TwoAxes rig;
  rig.first.with_parameters(
      [](KVX10AXIS_typ& p) { set_text(p.message.text.text_set, "fuzztext"); });
  rig.machine.add_module(host::make_nc_module(fuzz::module_name,
                                              {.type = NcModuleType::ErrorTexts,
                                               .software_id = NcDescriptor::nc_manager_id,
                                               .version = package_version},
                                              sections));
  fuzz::TextReader texts;
  fuzz::run(rig, 2s, [&] { texts(); });
  return 0;
}
