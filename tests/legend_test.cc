/*
 * Checks the text records that explain a plot's axes and curve letters. Each case builds a
 * request, passes it to legend_records with the family's key values and the header names, and
 * compares the whole list, so order and spacing count too.
 */
#include "core/legend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lpplot {
namespace {

// Takes y_count from the list, so count and columns agree; key 0 stands for a plot without a
// family.
PlotRequest request_of(int32_t x, std::vector<int32_t> ys, int32_t key = 0) {
  PlotRequest request;
  request.x_column = x;
  request.y_count = static_cast<int32_t>(ys.size());
  for (std::size_t k = 0; k < ys.size(); ++k) request.y_columns[k] = ys[k];
  request.curve_column = key;
  return request;
}

TEST(Legend, RecordsForTheColumnsAndForAFamily) {
  const std::vector<std::string> header{"t", "sin", "cos", "run\r\x1b[2J"};
  struct Case {
    const char* name;
    PlotRequest request;
    // In a family the letters follow these values, not the y columns: two keys give A and B.
    std::vector<float> keys;
    std::vector<std::string> names;
    std::vector<std::string> expected;
  };
  // Column numbers start at 1, so column 2 is header[1], "sin"; 12345 keeps three digits as
  // .123E+05, and -0.0 loses its sign.
  const Case cases[] = {
      {"default columns", request_of(1, {2}), {}, {}, {" X  column 1", " A  column 2"}},
      {"row number, repeated and far columns",
       request_of(0, {3, 3, 2147483647}),
       {},
       {},
       {" X  row number", " A  column 3", " B  column 3", " C  column 2147483647"}},
      {"header names, a column past them by number",
       request_of(1, {3, 2, 5}),
       {},
       header,
       {" X  t", " A  cos", " B  sin", " C  column 5"}},
      {"control characters shown as '?'",
       request_of(4, {1}),
       {},
       header,
       {" X  run??[2J", " A  t"}},
      {"a family: the key column and each key as a label",
       request_of(1, {3}, 2),
       {1.0f, -2.0f, 0.0f, 12345.0f},
       {},
       {" X  column 1", " A  column 2 = .100E+01", " B  column 2 = -.200E+01",
        " C  column 2 = .000E+00", " D  column 2 = .123E+05"}},
      {"a family with names",
       request_of(1, {3, 4}, 2),
       {-0.0f, 0.5f},
       header,
       {" X  t", " A  sin = .000E+00", " B  sin = .500E+00"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(legend_records(c.request, c.keys, c.names), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace lpplot
