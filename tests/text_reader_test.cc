#include "core/text_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "base/platform.h"
#include "support/scratch_folder.h"

namespace lpplot {
namespace {

using namespace std::literals;
namespace fs = std::filesystem;

// Everything the reader shows, up to the end.
std::string seen(TextReader& reader) {
  std::string s;
  for (int c = reader.peek(); c >= 0; c = reader.peek()) {
    s += static_cast<char>(c);
    reader.advance();
  }
  EXPECT_EQ(reader.peek(), TextReader::kEnd);
  return s;
}

class TextReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = unique_temporary_path(
        "lpplot_text_" +
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override {
    file_.reset();
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

  File& open(std::string_view bytes) {
    file_.reset();
    std::ofstream(path_, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file_ = platform_->open(path_, OpenMode::kRead).file;
    EXPECT_NE(file_, nullptr);
    return *file_;
  }

  fs::path path_;
  std::unique_ptr<Platform> platform_ = make_native_platform();
  std::unique_ptr<File> file_;
};

TEST_F(TextReaderTest, LineRules) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"a b\nc", "a b\nc"},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rignored\nb", "a\nb"},
      {"a\r", "a\n"},
      {"a\rignored", "a\n"},
      {"\r\r\n", "\n"},
      {"a\x1a", "a"},
      {"a\n\x1a\0\x1a"sv, "a\n"},
      {"\x1a\x1a", ""},
      {"\0"sv, ""},
      // Followed by anything, even a line end, such bytes are characters.
      {"a\x1a\0b"sv,
       "a\x1a\x1a"
       "b"},
      {"a\x1a\n", "a\x1a\n"},
      {"\x1a\r\n\x1a", "\x1a\n"},
      // After a CR nothing up to the LF counts, NULs included.
      {"a\r\0\0\nb"sv, "a\nb"},
  };
  // The same text from a string, from a file, and from a file where it
  // straddles the end of the reader's buffer.
  for (const Case& c : cases) {
    TextReader from_string(c.text);
    EXPECT_EQ(seen(from_string), c.shown) << "string: " << c.text;
    TextReader from_file(open(c.text));
    EXPECT_EQ(seen(from_file), c.shown) << "file: " << c.text;
    for (const std::size_t lead : {16383u, 16382u}) {
      const std::string prefix(lead, 'x');
      TextReader straddling(open(prefix + std::string(c.text)));
      EXPECT_EQ(seen(straddling), prefix + std::string(c.shown)) << lead << ": " << c.text;
    }
  }
}

TEST_F(TextReaderTest, LongRunsAreCountedNotKept) {
  const std::string run(200000, '\0');
  TextReader trailing(open("5\n" + run));
  EXPECT_EQ(seen(trailing), "5\n");
  TextReader inner(open(run + "5"));
  EXPECT_EQ(seen(inner), std::string(run.size(), '\x1a') + "5");
}

TEST_F(TextReaderTest, SkipLineAndReadLine) {
  const std::string long_line(100000, '7');
  TextReader reader(open("ab\r\ncdef\n\n" + long_line + "\nlast"));
  char line[3];
  EXPECT_EQ(reader.read_line(line, 3), 2);
  EXPECT_EQ(std::string_view(line, 2), "ab");
  EXPECT_EQ(reader.read_line(line, 3), 3);  // cut, the rest passed over
  EXPECT_EQ(std::string_view(line, 3), "cde");
  EXPECT_EQ(reader.read_line(line, 3), 0);  // an empty line is still a line
  EXPECT_TRUE(reader.skip_line());
  EXPECT_EQ(reader.read_line(line, 3), 3);
  EXPECT_EQ(std::string_view(line, 3), "las");
  EXPECT_EQ(reader.read_line(line, 3), TextReader::kEnd);
  EXPECT_TRUE(reader.skip_line());

  // A CR at the end is the end of a line that has no LF.
  TextReader cr("\r");
  EXPECT_EQ(cr.read_line(line, 3), 0);
  EXPECT_EQ(cr.read_line(line, 3), TextReader::kEnd);
}

TEST_F(TextReaderTest, ReadLineCanLeaveTheRestUnread) {
  TextReader reader(open("abcdef\nxy\r\nz"));
  char line[3];
  EXPECT_EQ(reader.read_line(line, 3, LineRest::kLeaveUnread), 3);
  EXPECT_EQ(std::string_view(line, 3), "abc");
  EXPECT_EQ(reader.peek(), 'd');  // the rest of the line is still there
  EXPECT_TRUE(reader.skip_line());
  // A line that fits is taken with its end, as with kPassOver.
  EXPECT_EQ(reader.read_line(line, 3, LineRest::kLeaveUnread), 2);
  EXPECT_EQ(reader.read_line(line, 3, LineRest::kLeaveUnread), 1);
  EXPECT_EQ(reader.read_line(line, 3, LineRest::kLeaveUnread), TextReader::kEnd);
}

TEST_F(TextReaderTest, RefusedReadIsNotTheEnd) {
  const std::unique_ptr<File> folder =
      platform_->open(fs::temp_directory_path(), OpenMode::kRead).file;
  ASSERT_NE(folder, nullptr);
  TextReader reader(*folder);
  EXPECT_EQ(reader.peek(), TextReader::kFailed);
  EXPECT_EQ(reader.error_number(), EISDIR);
  EXPECT_EQ(reader.peek(), TextReader::kFailed);
  EXPECT_FALSE(reader.skip_line());
}

}  // namespace
}  // namespace lpplot
