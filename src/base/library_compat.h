// The parts of the C++20 standard library that a supported toolchain lacks
// (emscripten's libc++ has neither std::bit_cast nor std::from_chars and
// std::to_chars for floating-point values), provided here once for every
// build, so the rest of the code and the tests call them without asking
// which library they have.
#ifndef LPPLOT_BASE_LIBRARY_COMPAT_H_
#define LPPLOT_BASE_LIBRARY_COMPAT_H_

#include <bit>
#include <string>
#include <string_view>
#include <type_traits>

namespace lpplot {

// The object representation of `from` read as a `To`, as std::bit_cast
// gives it, usable in constant expressions. REQUIRES: both types have the
// same size and are trivially copyable.
template <typename To, typename From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                std::is_trivially_copyable_v<From>);
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  return __builtin_bit_cast(To, from);
#endif
}

// The value of `text`, a decimal number in the scientific form
// "<digits>e<exponent>" (digits 0-9 only, the exponent an optional '-'
// and digits), correctly rounded to the nearest double with ties to even;
// a value beyond the doubles' range gives an infinity, one below their
// smallest subnormal rounds to zero. REQUIRES: `text` has that form and at
// most 64 characters.
double scientific_to_double(std::string_view text);

// `value` in the scientific form with `precision` digits after the point,
// every digit exact (not rounded to the 17 that identify a double), as
// std::to_chars with std::chars_format::scientific writes it. The tests
// check exact renderings against it. REQUIRES: `value` is finite and
// 0 <= precision <= 1100.
std::string scientific_text(double value, int precision);

}  // namespace lpplot

#endif  // LPPLOT_BASE_LIBRARY_COMPAT_H_
