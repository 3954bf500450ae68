#include "core/plot_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/buffer_platform.h"
#include "base/io_failure.h"
#include "support/scratch_folder.h"

namespace lpplot {
namespace {

namespace fs = std::filesystem;

// A table record on the console: each value a blank and a 15-character
// field, the record's own first blank left out.
std::string console_record(const std::vector<std::string>& values) {
  std::string record;
  for (const std::string& value : values) record += std::string(16 - value.size(), ' ') + value;
  return record.substr(1);
}

class PlotDriverTest : public ScratchFolderTest {
 protected:
  PlotRequest table_of(std::string data_file) const {
    PlotRequest request;
    request.data_file = std::move(data_file);
    request.table_mode = true;
    return request;
  }

  // Runs the driver and closes the destinations, as the program does.
  Status drive(const PlotRequest& request, std::shared_ptr<File> copy = nullptr,
               std::optional<FileIdentity> standard_input = std::nullopt) {
    const RunContext context{destinations_, platform_, folder_, std::move(copy), standard_input};
    Status status = plot_driver(request, context).status;
    const Status closed = close_all_destinations(destinations_);
    return status.ok() ? closed : status;
  }

  BufferPlatform platform_;
  Destinations destinations_{platform_};
};

// The steps in their order: the rows counted past the header, the chosen
// columns taken, the table written to the console.
TEST_F(PlotDriverTest, ListsTheChosenColumnsOfTheNamedFile) {
  write_file(folder_ / "data.dat", "# x y z\n1 7 3\n2 8 4\n");
  PlotRequest request = table_of("data.dat");
  request.y_columns = {3};
  ASSERT_TRUE(drive(request).ok());
  EXPECT_EQ(platform_.output().written(), console_record({"1.000000", "3.000000"}) + "\r\n" +
                                              console_record({"2.000000", "4.000000"}) + "\r\n");
}

// With a curve column, rows of (X, key, Y) become one curve per key over
// the distinct X values before the table is written.
TEST_F(PlotDriverTest, ReshapesAFamilyBeforeListingIt) {
  write_file(folder_ / "data.dat", "1 1 3\n2 1 4\n1 2 5\n2 2 6\n");
  PlotRequest request = table_of("data.dat");
  request.curve_column = 2;
  request.y_columns = {3};
  ASSERT_TRUE(drive(request).ok());
  EXPECT_EQ(platform_.output().written(),
            console_record({"1.000000", "3.000000", "5.000000"}) + "\r\n" +
                console_record({"2.000000", "4.000000", "6.000000"}) + "\r\n");
}

// More than 3000 rows: the message and the stop line, and the output file
// is never opened.
TEST_F(PlotDriverTest, RowLimitStopsBeforeTheOutputIsOpened) {
  std::string rows;
  for (int i = 0; i < 3001; ++i) rows += "1 2\n";
  write_file(folder_ / "data.dat", rows);
  PlotRequest request = table_of("data.dat");
  request.page.kind = PageKind::kFile;
  request.output_file = "out.txt";
  EXPECT_TRUE(drive(request).stopped());
  EXPECT_EQ(platform_.output().written(),
            "ERROR! Too many lines in data file!\r\nStop - Program terminated.\r\n\r\n");
  EXPECT_FALSE(fs::exists(folder_ / "out.txt"));
}

// A captured run's passes read its own opening of the copy, never the
// name, and an output file that is standard input's file is refused.
TEST_F(PlotDriverTest, CapturedRunReadsItsCopyAndGuardsStandardInput) {
  const PlotRequest request = table_of("plot_tmp.zz1");  // no file of that name exists
  ASSERT_TRUE(drive(request, std::make_shared<BufferFile>("5 6\n")).ok());
  EXPECT_EQ(platform_.output().written(), console_record({"5.000000", "6.000000"}) + "\r\n");

  write_file(folder_ / "in.dat", "1 2\n");
  PlotRequest to_input = request;
  to_input.page.kind = PageKind::kFile;
  to_input.output_file = "in.dat";
  BufferPlatform other;
  const FileIdentity input = other.identify(folder_ / "in.dat");
  Destinations fresh(platform_);
  const RunContext context{fresh, platform_, folder_, std::make_shared<BufferFile>("5 6\n"), input};
  const Status refused = plot_driver(to_input, context).status;
  ASSERT_TRUE(refused.fatal());
  EXPECT_EQ(refused.failure().number, kOutputIsDataFile);
  EXPECT_EQ(read_file(folder_ / "in.dat"), "1 2\n");
}

// A family among more rows than a run holds is reshaped from the rows the
// driver holds apart; its legend names each curve's key all the same, and
// rows that form no family say why. 1600 X values with keys 1 and 2 make
// 3200 rows, read with a row limit above them.
TEST_F(PlotDriverTest, AFamilyOfManyRowsHasItsLegendAndItsHint) {
  std::string rows;
  for (int x = 1; x <= 1600; ++x) {
    rows += std::to_string(x) + " 1 10\n" + std::to_string(x) + " 2 20\n";
  }
  write_file(folder_ / "family.dat", rows);
  write_file(folder_ / "ragged.dat", rows + "1601 1 10\n");
  PlotRequest request = table_of("family.dat");
  request.curve_column = 2;
  request.y_columns = {3};
  request.max_rows = 5000;
  request.legend = LegendChoice::kWritten;
  const RunContext context{destinations_, platform_,    folder_,           nullptr,
                           std::nullopt,  std::nullopt, HintChoice::kGiven};
  RunOutcome outcome = plot_driver(request, context);
  ASSERT_TRUE(outcome.status.ok());
  const std::string legend = "X  column 1\r\nA  column 2 = .100E+01\r\nB  column 2 = .200E+01";
  const std::string& written = platform_.output().written();
  EXPECT_TRUE(written.starts_with(console_record({"1.000000", "10.000000", "20.000000"}) + "\r\n"));
  EXPECT_TRUE(written.ends_with("\r\n" + legend)) << written.substr(written.size() - 100);
  EXPECT_EQ(outcome.hints.text(), "");

  request.data_file = "ragged.dat";
  outcome = plot_driver(request, context);
  ASSERT_TRUE(outcome.status.ok());
  EXPECT_EQ(outcome.hints.text(),
            "lpplot: column 2 is not a family: not every key has the same X values; drawn as one "
            "curve\n");
}

// A run that gives hints counts every key, so that it tells a family of
// more than 10 keys from rows that form none; a run without hints stops
// counting at the eleventh key, and draws a family of up to 10 keys all the
// same, its legend naming them.
TEST_F(PlotDriverTest, KeysBeyondTheCurvesAreToldApartOnlyWhenHintsAreGiven) {
  // A grid of X = 1, 2 under `keys` keys, key by key, and the same grid
  // with one X changed, which forms no family whatever the keys.
  const auto grid = [](int keys, bool broken) {
    std::string rows;
    for (int key = 1; key <= keys; ++key) {
      for (int x = 1; x <= 2; ++x) {
        const int shown = broken && key == keys && x == 2 ? 3 : x;
        rows += std::to_string(shown) + " " + std::to_string(key) + " 5\n";
      }
    }
    return rows;
  };
  write_file(folder_ / "eleven.dat", grid(11, false));
  write_file(folder_ / "eleven_broken.dat", grid(11, true));
  write_file(folder_ / "ten.dat", grid(10, false));
  struct Case {
    const char* file;
    HintChoice hints;
    std::string hint;
  };
  const std::string drawn = "; drawn as one curve\n";
  const Case cases[] = {
      {"eleven.dat", HintChoice::kGiven,
       "lpplot: column 2 is not a family: more than 10 keys" + drawn},
      {"eleven_broken.dat", HintChoice::kGiven,
       "lpplot: column 2 is not a family: not every key has the same X values" + drawn},
      {"eleven.dat", HintChoice::kNone, ""},
      {"ten.dat", HintChoice::kNone, ""},
  };
  for (const Case& c : cases) {
    PlotRequest request = table_of(c.file);
    request.curve_column = 2;
    request.y_columns = {3};
    request.legend = LegendChoice::kWritten;
    Destinations destinations(platform_);
    const RunContext context{destinations, platform_,    folder_, nullptr,
                             std::nullopt, std::nullopt, c.hints};
    const std::size_t before = platform_.output().written().size();
    const RunOutcome outcome = plot_driver(request, context);
    ASSERT_TRUE(outcome.status.ok()) << c.file;
    EXPECT_EQ(outcome.hints.text(), c.hint) << c.file;
    const std::string written = platform_.output().written().substr(before);
    // Ten keys are ten curves of two points, named A to J in the legend;
    // eleven stay 22 rows of one curve, and the legend names no key.
    if (std::string(c.file) == "ten.dat") {
      EXPECT_TRUE(written.ends_with("J  column 2 = .100E+02")) << written;
    } else {
      EXPECT_EQ(written.find("column 2 ="), std::string::npos) << c.file << ": " << written;
    }
  }
}

}  // namespace
}  // namespace lpplot
