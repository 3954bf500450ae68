// Memory that runs out in the middle of a run. This binary replaces the
// global operator new with one that, while armed, refuses exactly the n-th
// allocation; each run below is repeated for every n from 1 until a run no
// longer reaches its n-th allocation. Every refusal must end the run like
// any other fatal failure: the F6700 report on standard error, status 1,
// and on standard output no more than a prefix of what the whole run writes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/buffer_platform.h"
#include "front_end/run_program.h"
#include "support/scratch_folder.h"

namespace {

bool armed = false;
std::size_t allocations = 0;  // since the last arming
std::size_t refused = 0;      // the allocation that fails, counted from 1

void* allocate(std::size_t size) {
  if (armed && ++allocations == refused) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void* allocate_or_null(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null(size);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace lpplot {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;  // the folder afterwards
  std::size_t allocations = 0;               // counted while armed
};

using MemoryExhaustionTest = ScratchFolderTest;

TEST_F(MemoryExhaustionTest, EveryRefusedAllocationEndsWithTheReport) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* input;                    // standard input
    const char* data;                     // data.dat, when not null
    std::vector<std::string> read_names;  // the names the report may give
  };
  const char* family = "1 1 1\n2 2 1\n1 3 2\n2 1 2\n";
  const Case cases[] = {
      {"screen plot",
       {"lpplot", "data.dat", "-y", "2", "3"},
       "",
       "1 2 3\n2 3 1\n3 1 2\n",
       {"data.dat"}},
      {"table into a file",
       {"lpplot", "data.dat", "-n", "-o", "out.txt"},
       "",
       "1 2\n2 3\n",
       {"data.dat"}},
      {"family on the file page",
       {"lpplot", "data.dat", "-c", "3", "-o", "out.txt"},
       "",
       family,
       {"data.dat"}},
      {"captured swapped plot",
       {"lpplot", "-s"},
       "1 2\n2 4\n3 1\n",
       nullptr,
       {"CON", "plot_tmp.zz1"}},
      {"blank output name asked for",
       {"lpplot", "data.dat", "-n", "-o", ""},
       "\nasked.txt\n",
       "1 2\n",
       {"data.dat"}},
      {"fatal data", {"lpplot", "data.dat"}, "", "1 2\n1.5x 3\n", {"data.dat"}},
  };

  const auto run = [&](const Case& c, std::size_t refuse) {
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove_all(entry.path());
    if (c.data != nullptr) write_file(folder_ / "data.dat", c.data);
    BufferPlatform platform(c.input);
    Outcome outcome;
    allocations = 0;
    refused = refuse;
    armed = true;
    outcome.status = run_program(c.words, platform, folder_);
    armed = false;
    outcome.allocations = allocations;
    outcome.out = platform.output().written();
    outcome.err = platform.error().written();
    for (const auto& entry : fs::directory_iterator(folder_)) {
      outcome.files[entry.path().filename().string()] = read_file(entry.path());
    }
    return outcome;
  };

  for (const Case& c : cases) {
    const Outcome whole = run(c, 0);
    ASSERT_GT(whole.allocations, 0U) << c.name;
    for (std::size_t n = 1; n <= whole.allocations; ++n) {
      const Outcome o = run(c, n);
      ASSERT_EQ(o.status, 1) << c.name << ", allocation " << n;
      bool reported = false;
      for (const std::string& read_name : c.read_names) {
        reported = reported || o.err == "\r\nrun-time error F6700: READ(" + read_name +
                                            ")\r\n- not enough memory\r\n";
      }
      // A run that fails anyway may meet the refusal after its own report
      // was written.
      reported = reported || (whole.status == 1 && o.err == whole.err);
      EXPECT_TRUE(reported) << c.name << ", allocation " << n << ": " << o.err;
      // The buffer platform's own keeping of a write may be refused too: the
      // record is then lost as in a refused write, and its line still ends
      // with the CR LF of the closing.
      std::string_view out = o.out;
      if (!whole.out.starts_with(out) && out.ends_with("\r\n")) out.remove_suffix(2);
      EXPECT_TRUE(whole.out.starts_with(out)) << c.name << ", allocation " << n << ": " << o.out;
      if (c.data != nullptr) {
        EXPECT_EQ(o.files.at("data.dat"), c.data) << c.name << ", " << n;
      }
    }
    // One more: the run no longer reaches the refusal and is whole again.
    const Outcome again = run(c, whole.allocations + 1);
    EXPECT_EQ(again.status, whole.status) << c.name;
    EXPECT_EQ(again.out, whole.out) << c.name;
    EXPECT_EQ(again.files, whole.files) << c.name;
  }
}

}  // namespace
}  // namespace lpplot
