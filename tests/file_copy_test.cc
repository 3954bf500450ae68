#include "base/file_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/buffer_platform.h"
#include "support/scratch_folder.h"

namespace lpplot {
namespace {

// A source of exactly the limit is copied whole; one byte more is refused
// before any byte past the limit is written, and the source is read just
// one byte past the limit (an endless device is not drained further).
TEST(CopyContents, TakesAtMostTheLimit) {
  struct Case {
    std::size_t size;
    std::uint64_t limit;
    bool too_large;
  };
  const Case cases[] = {
      {0, 0, false},           {1, 0, true},
      {10, 10, false},         {11, 10, true},
      {200000, 200000, false}, {200001, 200000, true},
      {200000, 70000, true},   {200000, kNoCopyLimit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    std::string data(c.size, '7');
    if (!data.empty()) data.back() = '\n';
    BufferFile source(data);
    BufferFile target;
    const CopyOutcome outcome = copy_contents(source, target, c.limit);
    if (!c.too_large) {
      EXPECT_EQ(outcome.failed, CopyStep::kNone);
      EXPECT_EQ(target.written(), data);
      EXPECT_EQ(outcome.last, '\n');
      continue;
    }
    EXPECT_EQ(outcome.failed, CopyStep::kTooLarge);
    EXPECT_EQ(source.bytes_read(), c.limit + 1);
    EXPECT_LE(target.written().size(), c.limit);
    EXPECT_EQ(target.written(), data.substr(0, target.written().size()));
  }
}

using CopyToTemporaryTest = ScratchFolderTest;

// The platform's own limit bounds the copy; the line feed added to the last
// line is no byte of the source and does not count.
TEST_F(CopyToTemporaryTest, BoundedByThePlatformsLimit) {
  BufferPlatform platform;
  platform.set_settings(PlatformSettings{7});
  BufferFile whole("1 2\n3 4");
  TemporaryCopy copy = copy_to_temporary(platform, whole, LastLine::kEnded);
  ASSERT_EQ(copy.outcome.failed, CopyStep::kNone);
  ASSERT_NE(copy.file, nullptr);
  EXPECT_EQ(rest_of(*copy.file), "1 2\n3 4\n");

  BufferFile longer("1 2\n3 4\n");
  copy = copy_to_temporary(platform, longer, LastLine::kEnded);
  EXPECT_EQ(copy.outcome.failed, CopyStep::kTooLarge);
  EXPECT_EQ(copy.file, nullptr);
  EXPECT_EQ(longer.bytes_read(), 8u);
}

}  // namespace
}  // namespace lpplot
