/*
 * Checks the lookup of parameters by number and the consistency of the catalogue's structure rows.
 */
#include <gtest/gtest.h>

#include <kvx10/par_catalogue.hpp>

namespace kvx10 {
namespace {

TEST(ParCatalogue, FindsARowByItsNumber) {
  ASSERT_NE(find_par(ParId{415}), nullptr);
  EXPECT_EQ(find_par(ParId{415})->text, "VAX Limit values: Jolt time");
  EXPECT_EQ(find_par(ParId::None), nullptr);
  // This number belongs to a function block parameter, which the catalogue does not list.
  EXPECT_EQ(find_par(ParId{3072}), nullptr);
}

TEST(ParCatalogue, EveryStructureFitsARequestSlot) {
  for (const ParDescription& row : par_catalogue) {
    // Holds in both directions: a structure has components, and no other type has them.
    EXPECT_EQ(row.type == ParType::Structure, !row.components().empty()) << row.text;
    if (row.type == ParType::Structure) {
      EXPECT_LE(row.length, 6u) << row.text;
    }
  }
  EXPECT_EQ(find_par(ParId::StartAbsoluteMove)->length, 5u);
}

}  // namespace
}  // namespace kvx10
