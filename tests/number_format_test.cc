#include "record_io/number_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/library_compat.h"
#include "record_io/exact_decimal.h"

namespace lpplot {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// 2^n, exact for every n the extended format holds as a normal value.
Extended two_to(int n) {
  Extended value = 1;
  for (; n > 0; --n) value *= 2;
  for (; n < 0; ++n) value /= 2;
  return value;
}

struct Case {
  float value;
  const char* expected;
};

// Each expected field comes from the exact decimal value of the float (shown
// where it matters) rounded by hand to 3 digits, halves away from zero.
const Case kLabelCases[] = {
    {12.345f, " .123E+02"},  // 12.3450002...
    {-12.345f, "-.123E+02"},
    {0.0f, " .000E+00"},
    {-0.0f, " .000E+00"},
    {1.0f, " .100E+01"},
    {999.96f, " .100E+04"},  // 999.960021...: the carry raises the exponent
    {0.9996f, " .100E+01"},  // 0.99959999...: the 4th digit is 5
    {0.00012345f, " .123E-03"},
    {0.8125f, " .813E+00"},   // exact half
    {-0.8125f, "-.813E+00"},  // away from zero
    {5.2154064e-8f, " .522E-07"},
    {17.0f, " .170E+02"},
    {-2.5f, "-.250E+01"},
    {9999999.0f, " .100E+08"},
    {99.95f, " .999E+02"},          // 99.94999694...: below the half
    {0.01704999804f, " .170E-01"},  // 0.0170499980...: below the half
    {3.0149996e-31f, " .301E-30"},  // 0.30149995995...E-30: below the half
    {1e11f, " .100E+12"},           // 99999997952
    {FLT_MAX, " .340E+39"},         // 340282346638528859811704183484516925440
    {-FLT_MAX, "-.340E+39"},
    {FLT_MIN, " .118E-37"},       // 0.117549435...E-37: the 4th digit is 5
    {FLT_TRUE_MIN, " .140E-44"},  // 0.140129846...E-44
    {kInf, " Infinity"},
    {-kInf, "-Infinity"},
    {std::numeric_limits<float>::quiet_NaN(), "      NaN"},
};

TEST(FormatExponentField, RoundsTheExactValueToThreeDigits) {
  for (const Case& c : kLabelCases) {
    EXPECT_EQ(format_exponent_field(c.value), c.expected) << "value " << c.value;
  }
}

TEST(FormatExponentField, ExtendedValueThatIsAFloatMatchesTheFloatField) {
  for (const Case& c : kLabelCases) {
    EXPECT_EQ(format_exponent_field(static_cast<Extended>(c.value)), c.expected)
        << "value " << c.value;
  }
}

TEST(FormatExponentField, ExtendedValueBeyondAFloat) {
  struct ExtendedCase {
    Extended value;
    const char* expected;
  };
  const ExtendedCase cases[] = {
      // 0.3402823567...E+39: the largest float plus half its last step.
      {static_cast<Extended>(FLT_MAX) + 0x1p103, " .340E+39"},
      {Extended{0x1p129}, " .681E+39"},            // 0.6805647338...E+39
      {Extended{0x1p129} + 0x1p127, " .851E+39"},  // 0.8507059173...E+39
      {Extended{-0x1p129}, "-.681E+39"},
      {Extended{0x1p133}, " .109E+41"},          // 0.1088903574...E+41
      {Extended{1.125} + 0x1p-40, " .113E+01"},  // just above the half
      {Extended{1.125} - 0x1p-40, " .112E+01"},  // 0.1124999999990...E+01
      // Exponents of three digits take the place of the E.
      {Extended{0x1p400}, " .258+121"},  // 0.2582249878...E+121
      {Extended{-0x1p400}, "-.258+121"},
      {Extended{0x1p-400}, " .387-120"},  // 0.3872591914...E-120
      {two_to(3300), " .251+994"},        // 0.2506026684...E+994
      {two_to(-3300), " .399-993"},       // 0.3990380494...E-993
      // Exponents of four digits do not fit.
      {two_to(3320), "*********"},  // 0.26...E+1000
      {std::numeric_limits<Extended>::max(), "*********"},
      {std::numeric_limits<Extended>::lowest(), "*********"},
      {std::numeric_limits<Extended>::denorm_min(), "*********"},
      {std::numeric_limits<Extended>::infinity(), " Infinity"},
      {-std::numeric_limits<Extended>::infinity(), "-Infinity"},
      {std::numeric_limits<Extended>::quiet_NaN(), "      NaN"},
  };
  for (const ExtendedCase& c : cases) {
    EXPECT_EQ(format_exponent_field(c.value), c.expected) << "value " << c.value;
  }
}

TEST(FormatFreeReal, FixedFromOneBelowTenMillionExponentOtherwise) {
  const Case cases[] = {
      {1.5f, "1.500000"},
      {123.25f, "123.250000"},
      {100.0f, "100.000000"},
      {1234567.0f, "1234567.000000"},
      {9999999.0f, "9999999.000000"},
      {-2.5f, "-2.500000"},
      {0.5f, "5.000000E-01"},
      {0.1f, "1.000000E-01"},    // 0.100000001490...
      {0.999f, "9.990000E-01"},  // 0.999000012874...
      {0.0f, "0.000000E+00"},
      {-0.0f, "0.000000E+00"},
      {10000000.0f, "1.000000E+07"},
      {12345678.0f, "1.234568E+07"},
      {0x1p-11f, "4.882813E-04"},  // 0.00048828125: exact half
      {1.0f, "1.000000"},
      {-1234567.0f, "-1234567.000000"},  // the longest text, 15 characters
      {-0.5f, "-5.000000E-01"},
      {12.345f, "12.345000"},         // 12.3450002670...
      {0.00012345f, "1.234500E-04"},  // 0.000123449994134...
      {5.2154064e-8f, "5.215406E-08"},
      {999.96f, "999.960000"},    // 999.9600219...
      {0.9996f, "9.996000E-01"},  // 0.99959999322...
      {99.95f, "99.950000"},      // 99.9499969...: the 8th digit 9 carries
      {FLT_MAX, "3.402823E+38"},  // 340282346638...
      {-FLT_MAX, "-3.402823E+38"},
      {FLT_MIN, "1.175494E-38"},       // 1.17549435...E-38
      {FLT_TRUE_MIN, "1.401298E-45"},  // 1.40129846...E-45
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_free_real(c.value), c.expected) << "value " << c.value;
  }
}

TEST(FormatFreeReal, RoundsTheExactValueToSevenDigits) {
  const Case cases[] = {
      // Halves go away from zero, in both forms.
      {1234567.5f, "1234568.000000"},
      {-1234567.5f, "-1234568.000000"},
      {16777215.0f, "1.677722E+07"},
      // A carry stays inside the fixed form: 1.99999988079...
      {1.99999988f, "2.000000"},
      // The largest float below 1 (0.99999994039...) has no carry.
      {0.99999994f, "9.999999E-01"},
      // 99999997952: the carry raises the exponent.
      {1e11f, "1.000000E+11"},
      // 9999999.5 is no float: the literal is 10000000.
      {9999999.5f, "1.000000E+07"},
      // Just below a half at the 8th digit, where nine rounded digits would
      // read ...50: 1.23128449916..., 9.67729949951..., 0.0445089749991...,
      // 2343841499709440.
      {1.231284499f, "1.231284"},
      {9.6772995f, "9.677299"},
      {0.044508975f, "4.450897E-02"},
      {2343841499709440.0f, "2.343841E+15"},
      // Just above a half, far from 1: 5.6202635006...E-23.
      {5.6202635e-23f, "5.620264E-23"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_free_real(c.value), c.expected) << "value " << c.value;
  }
}

TEST(PutFreeRealField, RightAlignsInFifteenAndTouchesNothingElse) {
  const Case cases[] = {
      {1.5f, "       1.500000"},       {-1234567.0f, "-1234567.000000"},
      {9999999.0f, " 9999999.000000"}, {-0.5f, "  -5.000000E-01"},
      {-FLT_MAX, "  -3.402823E+38"},   {0.0f, "   0.000000E+00"},
      {-kInf, "      -Infinity"},      {std::numeric_limits<float>::quiet_NaN(), "            NaN"},
  };
  for (const Case& c : cases) {
    // Guard bytes on both sides of the field must keep their value.
    std::string buffer(kFreeRealWidth + 16, '#');
    put_free_real_field(c.value, buffer.data() + 8);
    EXPECT_EQ(buffer, "########" + std::string(c.expected) + "########") << "value " << c.value;
  }
}

// Whole numbers of 7 digits are floats and print as themselves. The rounded
// digits of every value are 0 or a number of 7 digits, so going through all
// of them checks the digit writing for every digit string it can meet.
TEST(FormatFreeReal, SevenDigitWholeNumbersPrintTheirDigits) {
  char field[kFreeRealWidth];
  char expected[kFreeRealWidth];
  std::memcpy(expected + 8, ".000000", 7);
  for (std::uint32_t n = 1000000; n < 10000000; ++n) {
    put_free_real_field(static_cast<float>(n), field);
    expected[0] = ' ';
    for (std::uint32_t rest = n, i = 7; i >= 1; --i, rest /= 10) {
      expected[i] = static_cast<char>('0' + rest % 10);
    }
    ASSERT_EQ(std::string_view(field, kFreeRealWidth), std::string_view(expected, kFreeRealWidth))
        << n;
  }
}

// The spilling field holds the same 15 characters, in every form and for
// every count of integer digits, and writes nothing past its spill.
TEST(PutFreeRealField, SpillingFieldMatchesAndStaysInItsSpill) {
  std::vector<float> values = {
      0.0f,       -0.0f,      kInf,    -kInf,  std::numeric_limits<float>::quiet_NaN(),
      FLT_MAX,    -FLT_MAX,   FLT_MIN, 1e-45f, 0.5f,
      -0.999999f, 9999999.0f, -1e7f,   1e7f};
  for (float v = 1.0f; v < 2e7f; v *= 10.0f) {
    for (const float f : {v, -v, v * 1.2345678f, -v * 9.8765432f, v * 0.99999994f}) {
      values.push_back(f);
    }
  }
  for (const float v : values) {
    std::string guarded(kFreeRealWidth, '#');
    put_free_real_field(v, guarded.data());
    std::string spilled(kFreeRealWidth + kFreeRealSpill + 8, '#');
    put_free_real_field_spilling(v, spilled.data());
    EXPECT_EQ(spilled.substr(0, kFreeRealWidth), guarded) << v;
    EXPECT_EQ(spilled.substr(kFreeRealWidth + kFreeRealSpill), "########") << v;
  }
}

// The free-format field as the rules build it from the exact expansion
// rounded to seven digits by the big-number road, built up character by
// character, for checking the field's own rounding on many floats.
std::string expected_free_field(float value) {
  std::string text;
  if (std::isnan(value)) {
    text = "NaN";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-Infinity" : "Infinity";
  } else {
    const float magnitude = std::fabs(value);
    const RoundedDecimal rounded = round_decimal(static_cast<Extended>(magnitude), 7);
    std::string digits = std::to_string(rounded.digits);
    digits.insert(0, 7 - digits.size(), '0');
    if (value < 0) text.push_back('-');
    if (magnitude >= 1.0f && magnitude < 1e7f) {
      const auto integer_digits = static_cast<std::size_t>(rounded.exponent);
      text.append(digits, 0, integer_digits);
      text.push_back('.');
      text.append(digits, integer_digits);
      text.append(integer_digits - 1, '0');
    } else {
      const int exponent = rounded.digits == 0 ? 0 : rounded.exponent - 1;
      const int shown = exponent < 0 ? -exponent : exponent;
      text.push_back(digits[0]);
      text.push_back('.');
      text.append(digits, 1);
      text.push_back('E');
      text.push_back(exponent < 0 ? '-' : '+');
      text.push_back(static_cast<char>('0' + shown / 10));
      text.push_back(static_cast<char>('0' + shown % 10));
    }
  }
  std::string field(kFreeRealWidth - text.size(), ' ');
  field.append(text);
  return field;
}

::testing::AssertionResult field_is_exact(std::uint32_t bits) {
  const float value = bit_cast<float>(bits);
  char field[kFreeRealWidth + kFreeRealSpill];
  put_free_real_field_spilling(value, field);
  const std::string expected = expected_free_field(value);
  if (std::string_view(field, kFreeRealWidth) == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "bits 0x" << std::hex << bits << std::dec << ": \""
         << std::string_view(field, kFreeRealWidth) << "\" against \"" << expected << "\"";
}

::testing::AssertionResult fields_are_exact_in(std::uint32_t first, std::uint32_t last) {
  for (std::uint32_t bits = first; bits < last; ++bits) {
    if (auto result = field_is_exact(bits); !result) return result;
  }
  return ::testing::AssertionSuccess();
}

// The field rounds on its own, from the leading eight digits, and picks its
// form from the bits: both signs through every binade, around every power
// of ten (where the scale changes, and the form at 1 and 10^7), and every
// half at the eighth digit o / 2^s with its neighbours.
TEST(PutFreeRealField, AgreesWithTheExactRoundingOnEveryRoad) {
  for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 4099)
    ASSERT_TRUE(field_is_exact(static_cast<std::uint32_t>(bits)));
  for (int e = -45; e <= 38; ++e) {
    const std::uint32_t centre = bit_cast<std::uint32_t>(std::pow(10.0f, static_cast<float>(e)));
    const std::uint32_t first = centre > 4096 ? centre - 4096 : 0;
    const std::uint32_t last = std::min(centre + 4096, 0x7f800000u);
    ASSERT_TRUE(fields_are_exact_in(first, last)) << "10^" << e;
    ASSERT_TRUE(fields_are_exact_in(first | 0x80000000u, last | 0x80000000u)) << "-10^" << e;
  }
  std::uint64_t pow5 = 1;
  for (int s = 0; s <= 11; ++s, pow5 *= 5) {
    const std::uint64_t low = (10000000 + pow5 - 1) / pow5;
    const std::uint64_t high = std::min<std::uint64_t>(100000000 / pow5, 1u << 24);
    const std::uint64_t stride = std::max<std::uint64_t>(2, (high - low) / 5000 | 1) & ~1ull;
    for (std::uint64_t o = low | 1; o < high; o += stride) {
      const std::uint32_t bits = bit_cast<std::uint32_t>(std::ldexp(static_cast<float>(o), -s));
      ASSERT_TRUE(fields_are_exact_in(bits - 1, bits + 2)) << o << " / 2^" << s;
    }
  }
}

}  // namespace
}  // namespace lpplot
