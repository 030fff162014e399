/*
 * Checks that the ParIDs of function block parameters are computed from parameter and instance,
 * and decoded back, without ambiguity.
 */
#include <gtest/gtest.h>

#include <kvx10/dfb_catalogue.hpp>

namespace kvx10 {
namespace {

TEST(DfbParId, FollowsTheNumberingOfTheDrives) {
  EXPECT_EQ(dfb_par_id(DfbPar::LogicMode, 0), ParId{3072});
  EXPECT_EQ(dfb_par_id(DfbPar::BitInput1, 0), ParId{12936});
  EXPECT_EQ(dfb_par_id(DfbPar::CmpMode, 8), ParId{0x9220});
  EXPECT_EQ(dfb_par_id(DfbPar::CurveResult, 10), ParId{0x9800 + 8 * 3 + 2});
}

TEST(DfbParId, EveryParameterOfEveryInstanceDecodesToItself) {
  for (const DfbParInfo& row : dfb_parameters) {
    for (unsigned instance = 0; instance < dfb_instance_count; ++instance) {
      const ParId id = dfb_par_id(row.par, instance);
      // Decoding to the same pair for the whole catalogue also proves that no two pairs share a
      // ParID.
      ASSERT_EQ(decode_dfb_par_id(id), (DfbAddress{row.par, instance})) << row.text;
      // The description belongs to instance 0, so ParIDs of other instances are led back to it.
      ASSERT_EQ(described_par_id(id), dfb_par_id(row.par, 0));
    }
  }
}

TEST(DfbParId, OrdinaryParIdsAreNoBlockParameters) {
  for (const ParId id : {ParId{0}, ParId{2047}, ParId{0xF800}, ParId{64201}}) {
    EXPECT_FALSE(decode_dfb_par_id(id));
    // A ParID that is no block parameter describes itself and comes back unchanged.
    EXPECT_EQ(described_par_id(id), id);
  }
}

TEST(DfbCatalogue, KnowsNoParameterBeyondAClassesLast) {
  ASSERT_NE(find_dfb_parameter(DfbPar::LogicInput4), nullptr);
  EXPECT_EQ(find_dfb_parameter(DfbPar::LogicInput4 + 1), nullptr);
  EXPECT_TRUE(dfb_parameters_of(DfbClass{5}).empty());
}

}  // namespace
}  // namespace kvx10
