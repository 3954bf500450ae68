// The two renderings of a 4-byte real that the program prints. Both are
// decided from the exact decimal value of the float, rounding halves away
// from zero, so every float has exactly one rendering.
#ifndef LPPLOT_RECORD_IO_NUMBER_FORMAT_H_
#define LPPLOT_RECORD_IO_NUMBER_FORMAT_H_

#include <cstddef>
#include <string>

#include "base/extended.h"

namespace lpplot {

// The 9-character label field of the plot page: no digit before the point,
// three digits after it, "E" and a signed two-digit exponent, right-aligned
// (" .123E+02", "-.123E+02", " .000E+00" for both zeros).
// Non-finite values give "Infinity", "-Infinity" or "NaN", right-aligned.
std::string format_exponent_field(float value);

// The same field for a value kept in extended precision because it does not
// fit a float (a plot label of data near the largest float). For a value that
// a float holds exactly the result equals format_exponent_field. Any finite
// value gives 9 characters: an exponent of three digits replaces the letter E
// (" .258+121"), and a value whose exponent needs more gives "*********".
std::string format_exponent_field(Extended value);

// The width of a free-format real's field; no text is longer.
inline constexpr std::size_t kFreeRealWidth = 15;

// The free-format text of a real, 1 to 15 characters, not padded:
// "1.500000", "-2.500000", "1234567.000000" for 1 <= |value| < 10^7,
// otherwise "5.000000E-01", "0.000000E+00", "1.234568E+07".
// Non-finite values give "Infinity", "-Infinity" or "NaN".
std::string format_free_real(float value);

// The same text right-aligned in a field of kFreeRealWidth characters,
// blanks before it, written to field[0 .. kFreeRealWidth); nothing else is
// touched. This is the form a free-format statement needs, without building
// a string.
void put_free_real_field(float value, char* field);

// The bytes past a field that put_free_real_field_spilling may overwrite.
inline constexpr std::size_t kFreeRealSpill = 8;

// The same field, written faster: field[kFreeRealWidth ..
// kFreeRealWidth + kFreeRealSpill) must be writable too and may be left
// holding anything. For a field that something is written after.
void put_free_real_field_spilling(float value, char* field);

}  // namespace lpplot

#endif  // LPPLOT_RECORD_IO_NUMBER_FORMAT_H_
