/*
 * Expands runs of numbers at compile time into the ascending table of ParIDs that have a text row,
 * dropping those that described_par_id maps to another. The row span and the binary search both
 * use that table. The texts come straight from the catalogues, so a ParID's text does not depend
 * on its having a row.
 */
#include <algorithm>
#include <array>

#include <kvx10/dfb_catalogue.hpp>
#include <kvx10/par_catalogue.hpp>
#include <kvx10/par_texts.hpp>

namespace kvx10 {
namespace {

// Both ends belong to the run: {30, 93} offers 64 numbers, {191, 191} one.
struct Run {
  unsigned first;
  unsigned last;
};

// Error-text modules are matched against this list row by row, so adding or removing a number
// invalidates every such module in the field.
// clang-format off
constexpr Run runs[] = {
    {1, 25}, {30, 93}, {96, 181}, {183, 189}, {191, 191}, {194, 198}, {200, 207}, {209, 232},
    {234, 289}, {292, 292}, {298, 305}, {307, 315}, {317, 328}, {332, 338}, {340, 340}, {342, 355},
    {358, 362}, {364, 423}, {427, 429}, {432, 432}, {451, 451}, {457, 471}, {484, 485}, {494, 496},
    {499, 524}, {527, 529}, {542, 544}, {548, 589}, {591, 595}, {600, 614}, {619, 628}, {630, 644},
    {648, 690}, {692, 704}, {708, 752}, {755, 757}, {760, 761}, {764, 784}, {787, 796}, {798, 874},
    {876, 1011}, {1013, 1013}, {1015, 1194}, {1196, 1199}, {1204, 1262}, {1266, 1318}, {1320, 1331},
    {1333, 1392}, {1396, 1499}, {1501, 1523}, {1528, 1534}, {1536, 1577}, {3072, 3112},
    {3584, 3640}, {4096, 4216}, {4608, 4640}, {5120, 5264}, {5632, 5992}, {6144, 6304},
    {6656, 6696}, {7168, 7200}, {7680, 7760}, {8192, 8392}, {8704, 8760}, {9216, 9344},
    {9728, 9872}, {10240, 10312}, {10752, 10896}, {11264, 11456}, {11776, 11856}, {12288, 12336},
    {12800, 13072}, {13312, 13784}, {13824, 13904}, {14336, 14496}, {63488, 63497}, {63501, 63649},
    {63881, 63888}, {64201, 64201}, {64225, 64225}, {64232, 64234}, {64237, 64238}, {64250, 64250},
    {65535, 65535},
};
// clang-format on

constexpr std::size_t row_count = 2020;

constexpr std::array<ParId, row_count> make_rows() {
  std::array<ParId, row_count> rows{};
  std::size_t count = 0;
  for (const Run& run : runs) {
    for (unsigned number = run.first; number <= run.last; ++number) {
      // A drive function block has rows for its instance 0 only.
      const auto id = static_cast<ParId>(number);
      // If row_count is too small, at() throws and constant evaluation fails; if it is too large,
      // zeros remain at the end, which the sort check rejects.
      if (described_par_id(id) == id) rows.at(count++) = id;
    }
  }
  return rows;
}

constexpr auto rows = make_rows();
static_assert(std::ranges::is_sorted(rows), "the rows ascend and none is missing");

}  // namespace

std::span<const ParId> par_text_rows() { return rows; }

std::optional<std::size_t> find_par_text_row(ParId id) {
  const ParId key = described_par_id(id);
  const auto* row = std::ranges::lower_bound(rows, key);
  // For a key between two runs, such as 26, the search stops at a larger row, which only the
  // comparison detects.
  if (row == rows.end() || *row != key) return std::nullopt;
  return row - rows.begin();
}

std::string_view par_text(ParId id) {
  // The instance plays no part in the text, and an unknown block parameter ends here without a
  // look into the general catalogue.
  if (const auto address = decode_dfb_par_id(id)) {
    const DfbParInfo* row = find_dfb_parameter(address->par);
    return row != nullptr ? row->text : "";
  }
  const ParDescription* row = find_par(id);
  return row != nullptr ? row->text : "";
}

}  // namespace kvx10
