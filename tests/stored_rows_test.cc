#include "core/stored_rows.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "base/buffer_platform.h"
#include "base/io_failure.h"

namespace lpplot {
namespace {

// A temporary file that refuses reads or writes from the n-th call on
// (counted from 0), as a full or failing disk does.
class FaultyFile : public File {
 public:
  FaultyFile(std::unique_ptr<File> file, std::size_t refused_write, std::size_t refused_read)
      : file_(std::move(file)), refused_write_(refused_write), refused_read_(refused_read) {}
  Transfer read(std::span<char> buffer) override {
    if (reads_++ >= refused_read_) return Transfer{0, EIO};
    // Never more than 7 bytes at once: rows come back in pieces that split
    // values.
    return file_->read(buffer.first(std::min<std::size_t>(buffer.size(), 7)));
  }
  Transfer write_all(std::string_view bytes) override {
    if (writes_++ >= refused_write_) return Transfer{0, ENOSPC};
    return file_->write_all(bytes);
  }
  int seek_to_start() override { return file_->seek_to_start(); }
  int truncate() override { return file_->truncate(); }
  FileIdentity identity() override { return file_->identity(); }
  bool is_terminal() override { return false; }
  int close() override { return file_->close(); }

 private:
  std::unique_ptr<File> file_;
  std::size_t refused_write_, refused_read_;
  std::size_t writes_ = 0, reads_ = 0;
};

class TemporaryPlatform : public BufferPlatform {
 public:
  TemporaryPlatform() : BufferPlatform({}, FileStore::kMemory) {}
  Opened open_temporary() override {
    ++made;
    if (refuse_temporary) return Opened{nullptr, EACCES};
    Opened opened = BufferPlatform::open_temporary();
    opened.file = std::make_unique<FaultyFile>(std::move(opened.file), refused_write, refused_read);
    return opened;
  }
  int made = 0;
  bool refuse_temporary = false;
  std::size_t refused_write = BufferFile::kNever;
  std::size_t refused_read = BufferFile::kNever;
};

// Rows i = 0, 1, ... of three values that no two rows share.
std::vector<float> row_of(int i) {
  return {static_cast<float>(i), -0.5f * static_cast<float>(i), 1e-30f * static_cast<float>(i)};
}

std::vector<std::vector<float>> pass_over(StoredRows& rows) {
  std::vector<std::vector<float>> passed;
  EXPECT_TRUE(rows.start_pass().ok());
  std::vector<float> row(3);
  RowRead read;
  while ((read = rows.next_row(row)) == RowRead::kRow) passed.push_back(row);
  EXPECT_EQ(read, RowRead::kEnd);
  return passed;
}

// Every pass gives the rows added, in order: those the buffer holds alone,
// and those that went through the temporary file, in pieces of any size.
TEST(StoredRowsTest, EveryPassGivesTheRowsAdded) {
  for (const int count : {0, 1, 4, 5, 9, 10, 11, 103}) {
    TemporaryPlatform platform;
    StoredRows rows(platform, 3, 5);
    std::vector<std::vector<float>> added;
    for (int i = 0; i < count; ++i) {
      added.push_back(row_of(i));
      rows.add(added.back());
    }
    rows.finish();
    ASSERT_TRUE(rows.stored());
    EXPECT_EQ(rows.rows(), count);
    // The buffer's five rows need no file.
    EXPECT_EQ(platform.made, count > 5 ? 1 : 0) << count;
    EXPECT_EQ(pass_over(rows), added) << count;
    EXPECT_EQ(pass_over(rows), added) << count;
  }
}

// When the temporary file cannot be made or written, nothing is kept and
// the caller reads its rows the first way again.
TEST(StoredRowsTest, StoringThatFailsKeepsNothing) {
  struct Case {
    bool refuse_temporary;
    std::size_t refused_write;
    int rows;
    uint64_t copy_limit = uint64_t{1} << 30;
  } cases[] = {
      {true, BufferFile::kNever, 6},  // the file cannot be made
      {false, 0, 6},                  // its first write fails
      {false, 1, 11},                 // a later one, when the buffer is full again
      {false, 1, 10},                 // the last, by finish()
      // The file would take more than the platform lets a copy take: two
      // buffers of five rows of 12 bytes are 120.
      {false, BufferFile::kNever, 10, 119},
  };
  for (const Case& c : cases) {
    TemporaryPlatform platform;
    platform.set_settings(PlatformSettings{c.copy_limit});
    platform.refuse_temporary = c.refuse_temporary;
    platform.refused_write = c.refused_write;
    StoredRows rows(platform, 3, 5);
    for (int i = 0; i < c.rows; ++i) rows.add(row_of(i));
    rows.finish();
    EXPECT_FALSE(rows.stored()) << c.rows;
  }
}

// A file of exactly the bytes a copy may take is kept.
TEST(StoredRowsTest, AFileAtTheCopyLimitIsKept) {
  TemporaryPlatform platform;
  platform.set_settings(PlatformSettings{120});
  StoredRows rows(platform, 3, 5);
  for (int i = 0; i < 10; ++i) rows.add(row_of(i));
  rows.finish();
  EXPECT_TRUE(rows.stored());
  EXPECT_EQ(pass_over(rows).size(), 10u);
}

// A read the temporary file refuses ends the pass with a report that names
// the folder of the temporary files, as for a copy of standard input.
TEST(StoredRowsTest, ARefusedReadEndsThePass) {
  TemporaryPlatform platform;
  // The buffer's 5 rows of 12 bytes come in 9 reads of at most 7 bytes:
  // the tenth read, the first of the second refill, is refused.
  platform.refused_read = 9;
  StoredRows rows(platform, 3, 5);
  for (int i = 0; i < 12; ++i) rows.add(row_of(i));
  rows.finish();
  ASSERT_TRUE(rows.stored());
  ASSERT_TRUE(rows.start_pass().ok());
  std::vector<float> row(3);
  int passed = 0;
  RowRead read;
  while ((read = rows.next_row(row)) == RowRead::kRow) ++passed;
  EXPECT_EQ(read, RowRead::kFailed);
  EXPECT_EQ(passed, 5);
  EXPECT_EQ(rows.failure().failure().number, kReadRefused);
  EXPECT_EQ(rows.failure().failure().operation, kOpRead);
  EXPECT_EQ(rows.failure().failure().file_name, platform.temporary_folder());
}

}  // namespace
}  // namespace lpplot
