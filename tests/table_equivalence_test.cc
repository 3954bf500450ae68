// A run with the table reading gives the bytes of the classic run over G,
// the file of the numbers it read: one line per row read, the used fields
// in the order X (unless -x 0), the Y columns, the key, each as "%.9g" of
// its 4-byte value, or a file of one empty line when no row is read.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/buffer_platform.h"
#include "base/file_ref.h"
#include "core/table_reader.h"
#include "front_end/run_program.h"
#include "support/numbers_line.h"
#include "support/scratch_folder.h"

namespace lpplot {
namespace {

struct Case {
  std::string name;
  std::string table;
  std::vector<std::string> table_words;  // after the data file's name
  TableOptions options;                  // what table_words ask for
  std::vector<int32_t> used;             // U, as column numbers
  bool x_is_position = false;            // -x 0
  bool keyed = false;
  std::vector<std::string> output_words = {};  // -o, -s, -n as given to both
  std::string max_rows = "2147483647";
};

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  std::string file;
};

class TableEquivalenceTest : public ScratchFolderTest {
 protected:
  Outcome run(std::vector<std::string> words) {
    BufferPlatform platform;
    return run_on(platform, std::move(words));
  }
  Outcome run_on(BufferPlatform& platform, std::vector<std::string> words) {
    std::filesystem::remove(folder_ / "out.txt");
    words.insert(words.begin(), "lpplot");
    Outcome outcome;
    outcome.status = run_program(words, platform, folder_);
    outcome.out = platform.output().written();
    // The lines of the program's own about names and skipped rows are no
    // part of the equivalence.
    outcome.err = platform.error().written();
    const std::size_t note = outcome.err.find("lpplot: ");
    if (note != std::string::npos) outcome.err.erase(note);
    outcome.file = read_file(folder_ / "out.txt");
    return outcome;
  }

  // G, built from the rows the table reader reads.
  std::string numbers_file(const Case& c) {
    DataFile data;
    data.name = "t.dat";
    data.file = std::make_shared<BufferFile>(c.table);
    TableReader reader(data, c.options, c.used);
    EXPECT_TRUE(reader.start_pass().ok()) << c.name;
    std::vector<float> values(c.used.size());
    std::string g;
    while (reader.next_row(values) == RowRead::kRow) append_numbers_line(g, values);
    return g.empty() ? "\n" : g;
  }

  void check(const Case& c) {
    write_file(folder_ / "t.dat", c.table);
    std::vector<std::string> table_words = {"t.dat"};
    table_words.insert(table_words.end(), c.table_words.begin(), c.table_words.end());
    table_words.insert(table_words.end(), c.output_words.begin(), c.output_words.end());
    const Outcome table = run(table_words);

    write_file(folder_ / "g.dat", numbers_file(c));
    const auto m =
        static_cast<int32_t>(c.used.size()) - (c.x_is_position ? 0 : 1) - (c.keyed ? 1 : 0);
    const int32_t first_y = c.x_is_position ? 1 : 2;
    std::vector<std::string> classic = {"g.dat", "-x", c.x_is_position ? "0" : "1", "-y"};
    for (int32_t k = 0; k < m; ++k) classic.push_back(std::to_string(first_y + k));
    if (c.keyed) classic.insert(classic.end(), {"-c", std::to_string(first_y + m)});
    classic.insert(classic.end(), c.output_words.begin(), c.output_words.end());
    classic.push_back("--max-rows=" + c.max_rows);
    const Outcome reference = run(classic);

    EXPECT_EQ(table.status, reference.status) << c.name;
    EXPECT_EQ(table.out, reference.out) << c.name;
    EXPECT_EQ(table.err, reference.err) << c.name;
    EXPECT_EQ(table.file, reference.file) << c.name;
  }
};

std::string long_table(int rows, int keys) {
  std::string text = "x;key;y\n";
  for (int i = 0; i < rows; ++i) {
    const int x = keys > 1 ? i / keys : i;
    text +=
        std::to_string(x) + ";" + std::to_string(i % keys) + ";" + std::to_string(i % 97) + ",25\n";
  }
  return text;
}

TEST_F(TableEquivalenceTest, TheTableRunIsTheClassicRunOfItsNumbers) {
  const TableOptions csv{Separator::kAuto, HeaderChoice::kDetect, false};
  TableOptions skipping = csv;
  skipping.skip_invalid = true;
  const TableOptions blanks;
  const std::string python =
      "t,sin,cos\r\n0,0,1\r\n0.5,0.479425539,0.877582562\r\n"
      "1,0.841470985,0.540302306\r\n-0,-0,1e-40\r\n";
  const Case cases[] = {
      {"python csv, two curves", python, {"--csv", "-y", "sin", "cos"}, csv, {1, 2, 3}},
      {"file page, swapped",
       python,
       {"--csv", "-x", "cos", "-y", "t"},
       csv,
       {3, 1},
       false,
       false,
       {"-o", "out.txt", "-s"}},
      {"table into a file",
       python,
       {"--csv", "-y", "3", "2", "3"},
       csv,
       {1, 3, 2, 3},
       false,
       false,
       {"-n", "-o", "out.txt"}},
      {"row positions as X",
       "a b\n5 6\n7 8\n",
       {"--header", "-x", "0", "-y", "b", "a"},
       TableOptions{Separator::kSpace, HeaderChoice::kPresent, false},
       {2, 1},
       true},
      {"skipped rows",
       "x,y\n1,2\n2,oops\n3,\n4,5\n",
       {"--csv", "--skip-invalid"},
       skipping,
       {1, 2},
       false,
       false,
       {"-n"}},
      {"every row skipped", "x,y\n1,a\n", {"--csv", "--skip-invalid"}, skipping, {1, 2}},
      {"no row at all", "x,y\n", {"--csv"}, csv, {1, 2}, false, false, {"-n"}},
      {"a family",
       "x k y\n1 10 5\n2 10 6\n1 20 7\n2 20 8\n",
       {"--sep=space", "-c", "k", "-y", "y"},
       blanks,
       {1, 3, 2},
       false,
       true},
      {"the row limit", python, {"--csv", "--max-rows=3"}, csv, {1, 2}, false, false, {}, "3"},
      {"the row limit just met",
       python,
       {"--csv", "--max-rows", "4"},
       csv,
       {1, 2},
       false,
       false,
       {},
       "4"},
      {"more rows than a run holds: the page",
       long_table(5000, 1),
       {"--csv", "-y", "3"},
       csv,
       {1, 3},
       false,
       false,
       {"-o", "out.txt"}},
      {"more rows than a run holds: the table",
       long_table(3500, 1),
       {"--csv", "-y", "3", "2"},
       csv,
       {1, 3, 2},
       false,
       false,
       {"-n"}},
      {"more rows than a run holds: a family",
       long_table(4000, 2),
       {"--csv", "-c", "2", "-y", "3"},
       csv,
       {1, 3, 2},
       false,
       true,
       {"-o", "out.txt"}},
      {"more rows than a run holds: no family",
       long_table(4000, 3),
       {"--csv", "-c", "2", "-y", "3"},
       csv,
       {1, 3, 2},
       false,
       true,
       {"-n"}},
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace lpplot

namespace lpplot {
namespace {

// More rows than a run holds, as a family, give the page of the curves
// written as columns of a file the run holds: a family is plotted as if
// the data file had held one column per curve. And a key column that makes
// no family changes nothing.
TEST_F(TableEquivalenceTest, AFamilyOfManyRowsIsItsCurvesAsColumns) {
  std::string family = "x key y\n";
  std::string columns;
  std::string rows;
  for (int x = 0; x < 2000; ++x) {
    const int a = (x * 7) % 101;
    const int b = (x * 13) % 89 - 40;
    family += std::to_string(x) + " 5 " + std::to_string(a) + "\n";
    family += std::to_string(x) + " -2 " + std::to_string(b) + "\n";
    columns += std::to_string(x) + " " + std::to_string(a) + " " + std::to_string(b) + "\n";
  }
  write_file(folder_ / "family.dat", family);
  write_file(folder_ / "columns.dat", columns);
  for (const bool table_mode : {false, true}) {
    std::vector<std::string> output = {"-o", "out.txt"};
    if (table_mode) output = {"-n"};
    std::vector<std::string> words = {"family.dat", "--header", "-c", "key", "-y", "y"};
    words.insert(words.end(), output.begin(), output.end());
    const Outcome from_family = run(words);
    std::vector<std::string> classic = {"columns.dat", "-y", "2", "3"};
    classic.insert(classic.end(), output.begin(), output.end());
    const Outcome from_columns = run(classic);
    EXPECT_EQ(from_family.status, 0);
    EXPECT_EQ(from_family.out, from_columns.out);
    EXPECT_EQ(from_family.file, from_columns.file);
    EXPECT_FALSE(from_columns.file.empty() && from_columns.out.empty());
  }
  // Three keys over rows that are no grid: the columns as they are.
  std::string no_family;
  for (int i = 0; i < 3500; ++i) {
    no_family +=
        std::to_string(i) + " " + std::to_string(i % 3) + " " + std::to_string(i % 17) + "\n";
  }
  write_file(folder_ / "nofamily.dat", no_family + "3500 9 1\n");
  const Outcome keyed = run({"nofamily.dat", "--no-header", "-c", "2", "-y", "3", "-o", "out.txt"});
  const Outcome plain = run({"nofamily.dat", "--no-header", "-y", "3", "-o", "out.txt"});
  EXPECT_EQ(keyed.status, 0);
  EXPECT_EQ(keyed.file, plain.file);
}

}  // namespace
}  // namespace lpplot

namespace lpplot {
namespace {

// A platform that counts the temporary files made, and can refuse them.
class TemporaryFilesPlatform : public BufferPlatform {
 public:
  explicit TemporaryFilesPlatform(bool refuse) : refuse_(refuse) {}
  Opened open_temporary() override {
    ++made;
    if (refuse_) return Opened{nullptr, EACCES};
    return BufferPlatform::open_temporary();
  }
  int made = 0;

 private:
  bool refuse_;
};

// More rows than a run holds are read once, their used values kept in a
// temporary file for the passes after the first; where no temporary file
// can be made the text is read again. Both give the same bytes.
TEST_F(TableEquivalenceTest, StoredRowsGiveWhatReadingTheTextAgainGives) {
  std::string skipped = "x y z\n";
  for (int i = 0; i < 7000; ++i) {
    skipped += std::to_string(i) + " " + (i % 1000 == 7 ? "-" : std::to_string(i % 89 - 40)) + " " +
               std::to_string(i % 13) + "e-3\n";
  }
  write_file(folder_ / "long.dat", long_table(5000, 1));
  write_file(folder_ / "family.dat", long_table(4000, 2));
  write_file(folder_ / "keys.dat", long_table(4000, 12));
  write_file(folder_ / "skipped.dat", skipped);
  const std::vector<std::string> runs[] = {
      {"long.dat", "--csv", "-y", "3", "-o", "out.txt"},
      {"long.dat", "--csv", "-y", "3", "2", "3", "-n"},  // out of order, one twice
      {"long.dat", "--csv", "-x", "0", "-y", "y", "-s", "-o", "out.txt"},
      {"long.dat", "--csv", "--max-rows=5000", "-y", "3", "-n"},
      {"family.dat", "--csv", "-c", "2", "-y", "3", "-o", "out.txt"},
      {"family.dat", "--csv", "-c", "2", "-y", "3", "-n"},
      {"keys.dat", "--csv", "-c", "key", "-y", "3", "-o", "out.txt"},  // 12 keys: no family
      {"skipped.dat", "--header", "--skip-invalid", "-y", "3", "2", "-o", "out.txt"},
      {"skipped.dat", "--header", "--skip-invalid", "-y", "2", "-n", "--max-rows=6993"},
  };
  for (const auto& words : runs) {
    const std::string name = words[0] + " " + words[2] + " " + words.back();
    TemporaryFilesPlatform storing(false);
    const Outcome stored = run_on(storing, words);
    TemporaryFilesPlatform refusing(true);
    const Outcome read_again = run_on(refusing, words);
    EXPECT_EQ(storing.made, 1) << name;
    EXPECT_EQ(stored.status, 0) << name;
    EXPECT_EQ(stored.status, read_again.status) << name;
    EXPECT_EQ(stored.out, read_again.out) << name;
    EXPECT_EQ(stored.err, read_again.err) << name;
    EXPECT_EQ(stored.file, read_again.file) << name;
    EXPECT_FALSE(stored.out.empty() && stored.file.empty()) << name;
  }
}

}  // namespace
}  // namespace lpplot
