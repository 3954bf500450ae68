/*
 * Compares the text of printed plot pages with records, labels and positions spelled out in the
 * tests. Most tests go through page_of, which takes curves to a grid and scale with
 * rasterise_plot, to text with page_lines, and then to single records. The label tests pass the
 * same geometry and scale on to row_labels, so the numbers behind a printed field can be checked
 * as well as its nine characters. The last tests call render_plot on in-memory destinations to
 * check what reaches the console or a file, and how a failed write is reported. The tests share
 * nothing but the constant example data, so their order does not matter.
 */
#include "plot/plot_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/buffer_platform.h"
#include "plot/plot_raster.h"
#include "plot/render_plot.h"
#include "record_io/number_format.h"
#include "record_io/output_destination.h"
#include "support/page_options.h"
#include "support/run_values_builder.h"

namespace lpplot {
namespace {

// One drawn page with what is needed to work out its labels again: row_labels must get the
// geometry and scale that produced the records.
struct Page {
  PageGeometry page;
  PlotScale scale;
  // Held without their CR LF. Index 0 is the upper frame line, so records[r] is grid row r; the
  // lower frame and the tick labels follow the last row. That makes rows + 3 records: 21 for 18
  // rows, 54 for 51.
  std::vector<std::string> records;
};

Page page_of(const std::vector<float>& xs, const std::vector<std::vector<float>>& curves,
             const PageOptions& options) {
  const RunValuesPtr values = run_values_of(xs, curves);
  Page p;
  p.page = page_geometry(options);
  const Raster raster = rasterise_plot(p.page, *values);
  p.scale = raster.scale;
  // The records, each of which must end in CR LF.
  const std::string all_lines = page_lines(p.page, raster.grid, p.scale);
  // The view borrows from all_lines, which must stay alive and unchanged until the loop ends;
  // emplace_back copies each piece, so the returned records do not depend on it.
  std::string_view lines = all_lines;
  const std::string_view record_end = "\r\n";
  while (!lines.empty()) {
    const std::size_t end = lines.find(record_end);
    // An EXPECT, because the fatal ASSERT macros return without a value and cannot be used in a
    // function that returns a Page.
    EXPECT_NE(end, std::string_view::npos) << "a record without its CR LF";
    // For "ab\r\ncd\r\n" the first end is 2 and four characters are removed, leaving "cd\r\n". The
    // closing CR LF empties the view, so no empty record is added after the last one, while an
    // empty record in the middle would be kept.
    p.records.emplace_back(lines.substr(0, end));
    lines.remove_prefix(std::min(lines.size(), end + record_end.size()));
  }
  return p;
}

// The example page: ten X values, A = X/4 and B = 17 - X/4 crossing at
// X = 34, each record from its carriage-control blank.
const std::vector<float> kExampleX = {0, 8, 16, 24, 32, 34, 40, 48, 56, 64};
// With X from 0 to 64 and Y from 0 to 17 both steps are 1 on the 65 by 18 screen grid, so a point
// lands in column X + 1 at height Y + 0.5 rounded down. At X = 34 both curves give 8.5, which goes
// up to height 9, column 35, and shows as the star.
const std::vector<std::vector<float>> kExampleCurves = {{0, 2, 4, 6, 8, 8.5f, 10, 12, 14, 16},
                                                        {17, 15, 13, 11, 9, 8.5f, 7, 5, 3, 1}};
const std::vector<std::string> kExamplePage = {
    "            +---------------+---------------+---------------+---------------+",
    "  .170E+02 +B                                                                +",
    "  .160E+02 +                                                                A+",
    "  .150E+02 +        B                                                        +",
    "  .140E+02 +                                                        A        +",
    "  .130E+02 +                B                                                +",
    "  .120E+02 +                                                A                +",
    "  .110E+02 +                        B                                        +",
    "  .100E+02 +                                        A                        +",
    "  .900E+01 +                                B *                              +",
    "  .800E+01 +                                A                                +",
    "  .700E+01 +                                        B                        +",
    "  .600E+01 +                        A                                        +",
    "  .500E+01 +                                                B                +",
    "  .400E+01 +                A                                                +",
    "  .300E+01 +                                                        B        +",
    "  .200E+01 +        A                                                        +",
    "  .100E+01 +                                                                B+",
    "  .000E+00 +A                                                                +",
    "            +---------------+---------------+---------------+---------------+",
    "       .000E+00        .160E+02        .320E+02        .480E+02        .640E+02",
};

// Names each record that differs instead of stopping at the first. The size check is fatal because
// the loop indexes both vectors, but it leaves this helper alone: the calling test would carry on.
void expect_records(const std::vector<std::string>& actual,
                    const std::vector<std::string>& expected, const std::string& name) {
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i], expected[i]) << name << ": record " << i + 1;
  }
}

TEST(PlotPageTest, TheExampleScreenPage) {
  expect_records(page_of(kExampleX, kExampleCurves, kScreenPage).records, kExamplePage, "example");
}

// Checks the layout position by position on all four page forms. Positions in the Case table count
// from 1, as on paper, so each is reduced by one before it indexes a string.
TEST(PlotPageTest, RecordsAndTheirPositions) {
  struct Case {
    const char* name;
    PageOptions page;
    std::size_t records;
    // The lengths follow from 12 leading characters and 65 or 109 columns. The frame has 12 + 65 =
    // 77 or 12 + 109 = 121. A row adds the right '+', giving 78; on the file page a blank and a
    // second nine-character label bring 122 up to 132.
    std::size_t frame_length;
    std::size_t row_length;
    std::size_t tick_length;
    // Marks start over column 1, position 13, and are 64 / 4 = 16 columns apart on the screen, 108
    // / 6 = 18 on the file page.
    std::vector<std::size_t> marks;        // positions of '+' in the frame lines
    // Each field is nine wide and ends two positions past its mark on the screen (7 to 15 for the
    // mark at 13), but one past it on the file page (6 to 14). The last field therefore sets the
    // tick record's length: 77 + 2 = 79, or 121 + 1 = 122.
    std::vector<std::size_t> tick_fields;  // first positions of the tick labels
    // The horizontal axis, X from 0 to 10 or swapped Y from -1 to 5, cut
    // into 4 or 6 equal parts.
    std::vector<std::string> tick_labels;
  };
  const Case cases[] = {
      {"screen",
       kScreenPage,
       21,
       77,
       78,
       79,
       {13, 29, 45, 61, 77},
       {7, 23, 39, 55, 71},
       {" .000E+00", " .250E+01", " .500E+01", " .750E+01", " .100E+02"}},
      {"screen swapped",
       kScreenPageSwapped,
       21,
       77,
       78,
       79,
       {13, 29, 45, 61, 77},
       {7, 23, 39, 55, 71},
       {"-.100E+01", " .500E+00", " .200E+01", " .350E+01", " .500E+01"}},
      {"file",
       kFilePage,
       54,
       121,
       132,
       122,
       {13, 31, 49, 67, 85, 103, 121},
       {6, 24, 42, 60, 78, 96, 114},
       {" .000E+00", " .167E+01", " .333E+01", " .500E+01", " .667E+01", " .833E+01", " .100E+02"}},
      {"file swapped",
       kFilePageSwapped,
       54,
       121,
       132,
       122,
       {13, 31, 49, 67, 85, 103, 121},
       {6, 24, 42, 60, 78, 96, 114},
       {"-.100E+01", " .000E+00", " .100E+01", " .200E+01", " .300E+01", " .400E+01", " .500E+01"}},
  };
  for (const Case& c : cases) {
    // Two corner points: every row between them is empty.
    const Page p = page_of({0, 10}, {{-1, 5}}, c.page);
    const std::vector<std::string>& r = p.records;
    ASSERT_EQ(r.size(), c.records) << c.name;
    const std::string& frame = r.front();
    EXPECT_EQ(frame, r[r.size() - 2]) << c.name;
    ASSERT_EQ(frame.size(), c.frame_length) << c.name;
    for (std::size_t pos = 1; pos <= frame.size(); ++pos) {
      const bool mark = std::find(c.marks.begin(), c.marks.end(), pos) != c.marks.end();
      // Position 12 is blank here although the rows have their left '+' there: the frame line
      // covers just the grid columns.
      const char expected = pos <= 12 ? ' ' : mark ? '+' : '-';
      EXPECT_EQ(frame[pos - 1], expected) << c.name << ": frame position " << pos;
    }
    const std::size_t columns = static_cast<std::size_t>(p.page.columns);
    // Visits the grid rows, leaving out the upper frame and the last two records. Adding on the
    // left avoids an unsigned subtraction.
    for (std::size_t row = 1; row + 2 < r.size(); ++row) {
      const std::string& line = r[row];
      ASSERT_EQ(line.size(), c.row_length) << c.name << ": row " << row;
      EXPECT_EQ(line.substr(0, 1), " ") << c.name << ": row " << row;
      EXPECT_EQ(line.substr(10, 2), " +") << c.name << ": row " << row;
      EXPECT_EQ(line[12 + columns], '+') << c.name << ": row " << row;
      // The file page repeats the row label to the right of the grid; comparing it with the left
      // one catches a label that was worked out twice with different results.
      if (p.page.kind == PageKind::kFile) {
        EXPECT_EQ(line.substr(122, 1), " ") << c.name << ": row " << row;
        EXPECT_EQ(line.substr(123, 9), line.substr(1, 9)) << c.name << ": row " << row;
      }
      const std::string cells = line.substr(12, columns);
      std::string expected(columns, ' ');
      // The larger point (10, 5) belongs in the top right cell and (0, -1) in the bottom left.
      // Swapping the axes exchanges two rising ranges, so the same two cells are expected on every
      // page form.
      if (row == 1) expected.back() = 'A';
      if (row + 3 == r.size()) expected.front() = 'A';
      EXPECT_EQ(cells, expected) << c.name << ": row " << row;
    }
    const std::string& ticks = r.back();
    ASSERT_EQ(ticks.size(), c.tick_length) << c.name;
    // Each checked label is blanked out in a copy; what remains must be all blanks, which catches
    // stray characters between the fields.
    std::string blanks = ticks;
    for (std::size_t t = 0; t < c.tick_fields.size(); ++t) {
      const std::size_t at = c.tick_fields[t] - 1;
      EXPECT_EQ(ticks.substr(at, 9), c.tick_labels[t]) << c.name << ": tick " << t;
      blanks.replace(at, 9, 9, ' ');
    }
    EXPECT_EQ(blanks, std::string(c.tick_length, ' ')) << c.name;
  }
}

TEST(PlotPageTest, RowLabelsBySubtraction) {
  // Y from 0 to 1: the step 1/17 is not a float, so 18 subtractions from
  // 1 + step leave about 5.2e-8 instead of 0 on the bottom row.
  const Page unit = page_of({0, 1}, {{0, 1}}, kScreenPage);
  EXPECT_EQ(unit.records[1].substr(1, 9), " .100E+01");
  EXPECT_EQ(unit.records[18].substr(1, 9), " .522E-07");
  // Entry 0 is the label one step above the top row and entry r belongs to row r, so the indexes
  // match those of the records.
  const std::array<Extended, kGridRows + 1> unit_labels = row_labels(unit.page, unit.scale);
  // Follows the same chain as row_labels, rounding to a float after every subtraction. Computing 1
  // - (r - 1) * step directly would round differently and miss the 5.2e-8 left at the bottom.
  Extended label = static_cast<float>(Extended{1} + unit.scale.y_step);
  EXPECT_EQ(unit_labels[0], label);
  for (int32_t r = 1; r <= 18; ++r) {
    label = static_cast<float>(label - unit.scale.y_step);
    EXPECT_EQ(unit_labels[static_cast<std::size_t>(r)], label) << "row " << r;
  }
  // The array is sized for the tallest grid; the entry after the screen's 18 rows stays zero.
  EXPECT_EQ(unit_labels[19], 0);

  // Y from 0 to 100 on the file page: the step 2 keeps every label exact.
  const Page hundred = page_of({0, 1}, {{0, 100}}, kFilePage);
  const std::array<Extended, kGridRows + 1> labels = row_labels(hundred.page, hundred.scale);
  // Y spans 100 over 50 gaps, so the step is 2 and the start is 100 + 2. Row 46 then holds 100 - 2
  // * 45 = 10.
  EXPECT_EQ(labels[0], 102);
  for (int32_t r = 1; r <= 51; ++r) {
    EXPECT_EQ(labels[static_cast<std::size_t>(r)], 100 - 2 * (r - 1)) << "row " << r;
  }
  const struct {
    std::size_t row;
    const char* label;
  } fields[] = {{1, " .100E+03"},  {2, " .980E+02"},  {46, " .100E+02"},
                {47, " .800E+01"}, {50, " .200E+01"}, {51, " .000E+00"}};
  for (const auto& f : fields) {
    EXPECT_EQ(hundred.records[f.row].substr(1, 9), f.label) << "row " << f.row;
    EXPECT_EQ(hundred.records[f.row].substr(123, 9), f.label) << "row " << f.row;
  }
}

TEST(PlotPageTest, SwappedAxesLabelRowsWithX) {
  // X 0..17 runs up the page (x_step 1), Y -64..0 across (y_step 1).
  const Page p = page_of({0, 17}, {{-64, 0}}, kScreenPageSwapped);
  const char* rows[] = {" .170E+02", " .160E+02", " .150E+02", " .140E+02", " .130E+02",
                        " .120E+02", " .110E+02", " .100E+02", " .900E+01", " .800E+01",
                        " .700E+01", " .600E+01", " .500E+01", " .400E+01", " .300E+01",
                        " .200E+01", " .100E+01", " .000E+00"};
  for (std::size_t r = 1; r <= 18; ++r) {
    EXPECT_EQ(p.records[r].substr(1, 9), rows[r - 1]) << "row " << r;
  }
  // (Built with append: g++ 12 at -O2 warns falsely of an overlap in
  // "+" + std::string.)
  EXPECT_EQ(p.records[1].substr(11, 67), std::string("+").append(64, ' ').append("A+"));
  // The 67 characters from index 11 are the left '+', 65 cells and the right '+'. The smallest X
  // and Y meet in the first cell of the bottom row.
  EXPECT_EQ(p.records[18].substr(11, 67), std::string("+A").append(64, ' ').append("+"));
  EXPECT_EQ(p.records[20],
            "      -.640E+02       -.480E+02       -.320E+02       -.160E+02        .000E+00");
}

TEST(PlotPageTest, LabelsStayFiniteNearTheLargestFloat) {
  struct Case {
    const char* name;
    float big;
    PageKind page_kind;
    // Record numbers count from 1 and include the upper frame, so record 2 is grid row 1.
    std::vector<std::pair<std::size_t, std::string>> records;  // record number, text
  };
  // On the screen the step is 6.8e38 / 17 = 4e37, so the labels fall from 3.4e38 to 3.0e38, and
  // rows 9 and 10 print 2e37 and -2e37 on either side of zero.
  const Case cases[] = {
      // The span 6.8e38 cannot be a float, nor can the label above the top
      // row (3.8e38); both keep their extended values.
      {"3.4e38 on the screen",
       3.4e38f,
       PageKind::kScreen,
       {{2, "  .340E+39 +                                                                A+"},
        {3, "  .300E+39 +                                                                 +"},
        {10, "  .200E+38 +                                                                 +"},
        {11, " -.200E+38 +                                                                 +"},
        {19, " -.340E+39 +A                                                                +"},
        {21, "      -.340E+39       -.170E+39        .000E+00        .170E+39        .340E+39"}}},
      // Over 51 rows the rounding of the labels carries the bottom one past
      // the largest float; it is printed from its extended value.
      {"the largest float on the file page",
       FLT_MAX,
       PageKind::kFile,
       {{2, "  .340E+39 +" + std::string(108, ' ') + "A+  .340E+39"},
        {3, "  .327E+39 +" + std::string(109, ' ') + "+  .327E+39"},
        {52, " -.340E+39 +A" + std::string(108, ' ') + "+ -.340E+39"},
        {54,
         "     -.340E+39         -.227E+39         -.113E+39          .000E+00"
         "          .113E+39          .227E+39          .340E+39"}}},
  };
  for (const Case& c : cases) {
    const Page p = page_of({-c.big, c.big}, {{-c.big, c.big}}, {c.page_kind, false});
    for (const auto& [number, text] : c.records) {
      EXPECT_EQ(p.records[number - 1], text) << c.name << ": record " << number;
    }
  }
  // The bottom label of the file page is below -FLT_MAX, and kept.
  const Page p = page_of({-FLT_MAX, FLT_MAX}, {{-FLT_MAX, FLT_MAX}}, kFilePage);
  const Extended bottom = row_labels(p.page, p.scale)[51];
  // The two checks work as a pair: a label forced into a float would either be no lower than
  // -FLT_MAX and fail here, or become minus infinity and fail the next line.
  EXPECT_LT(bottom, -static_cast<Extended>(FLT_MAX));
  EXPECT_TRUE(is_finite(bottom));
}

TEST(PlotPageTest, StoredLabelUsesTheFloatUnlessItOverflows) {
  EXPECT_EQ(format_exponent_field(store_real(Extended{0})), " .000E+00");
  EXPECT_EQ(format_exponent_field(store_real(Extended{12.345})), " .123E+02");
  EXPECT_EQ(format_exponent_field(store_real(Extended{-12.345})), "-.123E+02");
  // The cast comes before the multiplication; in float arithmetic the product would already be
  // infinite. Five times the largest float is about 1.70e39, printed as .170E+40.
  EXPECT_EQ(format_exponent_field(store_real(5 * static_cast<Extended>(FLT_MAX))), " .170E+40");
  EXPECT_EQ(format_exponent_field(store_real(-5 * static_cast<Extended>(FLT_MAX))), "-.170E+40");
}

// The console gets each record without its first character, the carriage-control blank, so the
// expected text is the example page with one character cut from every record.
TEST(PlotPageTest, RenderPlotWritesTheScreenPageToTheConsole) {
  const RunValuesPtr values = run_values_of(kExampleX, kExampleCurves);
  BufferPlatform platform;
  Destinations destinations(platform);
  ASSERT_TRUE(render_plot(*values, kScreenPage, destinations.console).ok());
  ASSERT_TRUE(close_all_destinations(destinations).ok());
  std::string expected;
  for (const std::string& record : kExamplePage) expected += record.substr(1) + "\r\n";
  EXPECT_EQ(platform.output().written(), expected);
}

// A plain destination keeps the leading blank. The expected text comes from page_of, so this test
// covers the way to the destination and leaves the layout itself to the literal pages above.
TEST(PlotPageTest, RenderPlotWritesTheFilePageWithItsBlanks) {
  const RunValuesPtr values = run_values_of(kExampleX, kExampleCurves);
  BufferFile written;
  OutputDestination file = OutputDestination::on_stream("out.txt", written, RecordKind::kPlain);
  ASSERT_TRUE(render_plot(*values, kFilePage, file).ok());
  // Read while the destination is still open, so every record must have been passed on by the time
  // render_plot returns.
  const std::string bytes = written.written();
  const Page p = page_of(kExampleX, kExampleCurves, kFilePage);
  std::string expected;
  for (const std::string& record : p.records) expected += record + "\r\n";
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(p.records.size(), 54u);
}

TEST(PlotPageTest, ReportsAFailedWrite) {
  const RunValuesPtr values = run_values_of(kExampleX, kExampleCurves);
  // As for a file that could be opened only for reading.
  OutputDestination file = OutputDestination::on_file(
      "out.txt", std::make_unique<BufferFile>(), RecordKind::kPlain, EarlierContents::kKept, 28);
  const Status status = render_plot(*values, kFilePage, file);
  // Fatal, because the next line reads the failure, which has meaning only if the status carries
  // one. The error must come back through render_plot's result and name the operation that failed.
  ASSERT_TRUE(status.fatal());
  EXPECT_EQ(status.failure().operation, ": WRITE(");
}

}  // namespace
}  // namespace lpplot
