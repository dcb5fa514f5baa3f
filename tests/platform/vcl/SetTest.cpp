/*
 * Checks vcl::Set, a set of enum values held as bits in a uint16_t, each ordinal n stored as bit
 * 1<<n. It tests counting, membership, union (+), difference (-), intersection (*), subset (<=)
 * and chained Include and Exclude.
 */
#include <gtest/gtest.h>

#include "platform/vcl/Set.h"

namespace {

enum TFlag : uint8_t { fA, fB, fC, fD, fE, fF, fG, fH, fI, fJ, fK, fL };
using TFlags = vcl::Set<TFlag, uint16_t>;

TEST(SetTest, BitsFollowOrdinals) {
  // The exporter's default options: ordinals 1, 4, 5, 7, 8 give 434.
  constexpr TFlags defaults{fB, fE, fF, fH, fI};
  // 2 + 16 + 32 + 128 + 256 = 434, checked at compile time since Bits() is usable in constant
  // expressions.
  static_assert(defaults.Bits() == 434);
  EXPECT_EQ(TFlags::FromBits(434), defaults);
  EXPECT_EQ(defaults.Count(), 5);
  EXPECT_TRUE(defaults.Contains(fH));
  EXPECT_FALSE(defaults.Contains(fA));
  EXPECT_TRUE(TFlags{}.Empty());
}

TEST(SetTest, UnionDifferenceIntersection) {
  const TFlags ab{fA, fB}, bc{fB, fC};
  EXPECT_EQ(ab + bc, (TFlags{fA, fB, fC}));
  EXPECT_EQ(ab - bc, TFlags{fA});
  EXPECT_EQ(ab * bc, TFlags{fB});
  EXPECT_TRUE(TFlags{fB} <= ab);
  EXPECT_FALSE(ab <= bc);
  TFlags s;
  s.Include(fL).Include(fA).Exclude(fA);
  // fL has ordinal 11, the only bit left set.
  EXPECT_EQ(s.Bits(), 1u << 11);
  s += fC;
  s -= fL;
  EXPECT_EQ(s, TFlags{fC});
}

}  // namespace
