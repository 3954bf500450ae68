#include "base/library_compat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace lpplot {
namespace {

static_assert(bit_cast<std::uint32_t>(1.0f) == 0x3f800000u);
static_assert(bit_cast<std::uint64_t>(-2.0) == 0xc000000000000000u);

// Cases where a conversion that is not correctly rounded goes wrong: ties
// of the last bit, values that lie just beside a tie, the ends of the
// range. The expected values are the doubles nearest to each text.
TEST(ScientificToDouble, RoundsToTheNearestDouble) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"1e0", 1.0},
      {"7e-1", 0x1.6666666666666p-1},
      {"1e-1", 0x1.999999999999ap-4},
      {"1e23", 0x1.52d02c7e14af6p+76},                // just below the tie, so down
      {"9007199254740993e0", 0x1p+53},                // 2^53 + 1: a tie, to the even 2^53
      {"9007199254740995e0", 0x1.0000000000002p+53},  // 2^53 + 3: a tie, to the even 2^53 + 4
      {"9007199254740994e0", 0x1.0000000000001p+53},  // exact
      {"340282356779733661637539395458142568448e0", 0x1.ffffffp+127},  // float max + half ulp
      {"5e-324", 0x1p-1074},                                           // the smallest subnormal
      {"3e-324", 0x1p-1074},                                           // above half of it, so up
      {"2e-324", 0.0},                                                 // below half of it, so zero
      {"1e-400", 0.0},
      {"0e0", 0.0},
  };
  for (const Case& c : cases) {
    const double got = scientific_to_double(c.text);
    EXPECT_EQ(bit_cast<std::uint64_t>(got), bit_cast<std::uint64_t>(c.expected))
        << c.text << ": got " << std::hexfloat << got << ", expected " << c.expected;
  }
  EXPECT_EQ(scientific_to_double("1e400"), std::numeric_limits<double>::infinity());
}

// Every digit of a double's expansion: 0.1 as a double is exactly
// 0.1000000000000000055511151231257827021181583404541015625.
TEST(ScientificText, WritesTheExactExpansion) {
  EXPECT_EQ(scientific_text(0.1, 54),
            "1.000000000000000055511151231257827021181583404541015625e-01");
  EXPECT_EQ(scientific_text(0x1p-3, 2), "1.25e-01");
  EXPECT_EQ(scientific_text(1.5, 0), "2e+00");  // a tie, to even
  EXPECT_EQ(scientific_text(2.5, 0), "2e+00");
}

}  // namespace
}  // namespace lpplot
