// Writing rows of numbers as a data file that the classic reading reads
// back to the same 4-byte values, for tests and fuzz targets that compare
// the table reading with the classic reading of its numbers.
#ifndef LPPLOT_TESTS_SUPPORT_NUMBERS_LINE_H_
#define LPPLOT_TESTS_SUPPORT_NUMBERS_LINE_H_

#include <span>
#include <string>

namespace lpplot {

// Appends one line to `text`: each value as "%.9g" (which names every
// 4-byte value exactly, "-0" for negative zero), separated by one blank,
// ended by LF.
void append_numbers_line(std::string& text, std::span<const float> values);

}  // namespace lpplot

#endif  // LPPLOT_TESTS_SUPPORT_NUMBERS_LINE_H_
