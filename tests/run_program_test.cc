#include "front_end/run_program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/buffer_platform.h"
#include "support/scratch_folder.h"

namespace lpplot {
namespace {

using RunProgramTest = ScratchFolderTest;

// Standard output and standard error in one stream, as on a terminal: the
// fatal report comes first, and the console's pending line gets its line
// end only when the destinations are closed after it.
TEST_F(RunProgramTest, FatalReportPrecedesTheClosingOfTheConsole) {
  std::string first_line;
  for (int i = 0; i < 101; ++i) first_line += "1 ";
  // 101 values: the ALERT record, 100 columns; the second row ends early.
  write_file(folder_ / "data.dat", first_line + "\n1 2\n");
  const std::vector<std::string> words = {"lpplot", "data.dat", "-n"};
  BufferPlatform platform;
  platform.share_output_and_error();
  EXPECT_EQ(run_program(words, platform, folder_), 1);
  EXPECT_EQ(platform.output().written(),
            "ALERT: More data elements than allowed!"
            "\r\nrun-time error F6501: READ(data.dat)\r\n- end of file encountered\r\n"
            "\r\n");
}

// "--help" and "--version" as the first word print on standard output and
// end with status 0, whatever follows; nothing is read and no file is made.
// Any other spelling, or either word later on the line, is what it always was.
TEST_F(RunProgramTest, HelpAndVersion) {
  struct Case {
    std::vector<std::string> words;
    const char* starts;  // the first line of standard output
    int status;
  };
  const std::string version_line = std::string("lpplot ") + LPPLOT_TEST_VERSION + "\n";
  const Case cases[] = {
      {{"--help"},
       "Usage: lpplot [DATAFILE|-] [-x COL] [-y COL ...] [-c COL] [-o OUTFILE] [-s] [-n]\n",
       0},
      {{"--help", "-o", "out.txt", "-x", "a"}, "Usage: lpplot ", 0},
      {{"-h"}, "Usage: lpplot ", 0},
      {{"-H", "data.dat", "-x", "a"}, "Usage: lpplot ", 0},
      {{"--version"}, version_line.c_str(), 0},
      {{"--version", "data.dat", "-o", "out.txt"}, version_line.c_str(), 0},
      // Captured as ever, then refused as an option.
      {{"--HELP"}, "ERROR ! ILLEGAL OPTION\n", 1},
      {{"-help"}, "ERROR ! ILLEGAL OPTION\n", 1},
      {{"data.dat", "--version"}, "ERROR ! ILLEGAL OPTION\n", 1},
  };
  write_file(folder_ / "data.dat", "1 2\n");
  for (const Case& c : cases) {
    std::vector<std::string> words{"lpplot"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const std::string label = c.words.front() + (c.words.size() > 1 ? " ..." : "");
    BufferPlatform platform("1 2\n");
    EXPECT_EQ(run_program(words, platform, folder_), c.status) << label;
    const std::string out = platform.output().written();
    EXPECT_TRUE(out.starts_with(c.starts)) << label << ": " << out;
    EXPECT_EQ(platform.error().written(), "") << label;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.txt")) << label;
    if (c.status == 0) {
      EXPECT_EQ(platform.input().bytes_read(), 0u) << label << ": standard input was read";
      EXPECT_FALSE(std::filesystem::exists(folder_ / "plot_tmp.zz1")) << label;
      EXPECT_EQ(out.find('\r'), std::string::npos) << label << ": lines end in LF";
      EXPECT_EQ(out.back(), '\n') << label;
    }
    std::filesystem::remove(folder_ / "plot_tmp.zz1");
  }
}

// The help ends by naming the manual this platform's user has: the manual
// page, or on Windows the text that stands beside lpplot.exe in its zip.
TEST_F(RunProgramTest, HelpNamesTheManualOfThePlatform) {
#ifdef _WIN32
  const std::string last_line = "Every detail is in the manual: lpplot.txt\n";
#else
  const std::string last_line = "Every detail is in the manual: man lpplot\n";
#endif
  const std::vector<std::string> words = {"lpplot", "--help"};
  BufferPlatform platform;
  EXPECT_EQ(run_program(words, platform, folder_), 0);
  EXPECT_TRUE(platform.output().written().ends_with(last_line)) << platform.output().written();
}

TEST_F(RunProgramTest, HelpThatCannotBeWrittenIsAWriteFailure) {
  for (const char* word : {"--help", "--version"}) {
    const std::vector<std::string> words = {"lpplot", word};
    BufferPlatform platform;
    platform.output().refuse_writes(0, EIO);
    EXPECT_EQ(run_program(words, platform, folder_), 1) << word;
    const std::string err = platform.error().written();
    EXPECT_TRUE(err.starts_with("\r\nrun-time error F6600: WRITE(CON)\r\n")) << err;
  }
}

// With standard input on a terminal and no data file named, a bad option
// ends the run before anything is typed: no copy is made. A terminal on
// standard error too is told how to end the data; pipes and files are copied
// first and told nothing.
TEST_F(RunProgramTest, DataTypedAtATerminal) {
  const std::string hint_prefix = "lpplot: reading the data from the terminal; end them with ";
  struct Case {
    struct {
      bool input;
      bool error;
    } terminals;
    std::vector<std::string> options;
    int status;
    bool hint;
    bool option_hint;
    bool copy_left;
    bool input_read;
  };
  const Case cases[] = {
      {{true, true}, {"-n", "-x", "a"}, 1, false, true, false, false},
      {{true, false}, {"-n", "-x", "a"}, 1, false, false, false, false},
      {{false, true}, {"-n", "-x", "a"}, 1, false, true, true, true},
      {{false, false}, {"-n", "-x", "a"}, 1, false, false, true, true},
      {{true, true}, {"-n"}, 0, true, false, false, true},
      {{true, false}, {"-n"}, 0, false, false, false, true},
      {{false, true}, {"-n"}, 0, false, false, false, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words{"lpplot"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    const std::string label = std::string("input ") + (c.terminals.input ? "tty" : "pipe") +
                              ", error " + (c.terminals.error ? "tty" : "pipe") + ", " +
                              std::to_string(c.options.size()) + " words";
    BufferPlatform platform("1 2\n");
    platform.input().set_terminal(c.terminals.input);
    platform.error().set_terminal(c.terminals.error);
    EXPECT_EQ(run_program(words, platform, folder_), c.status) << label;
    const std::string out = platform.output().written();
    const std::string err = platform.error().written();
    if (c.status == 0) {
      EXPECT_EQ(out, "       1.000000        2.000000\r\n") << label;
    } else {
      EXPECT_EQ(out, "ERROR ! in x-option ...\n\n") << label;
    }
    if (c.hint) {
      EXPECT_TRUE(err.starts_with(hint_prefix)) << label << ": " << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << label << ": one line";
      EXPECT_EQ(err.find('\r'), std::string::npos) << label;
    } else if (c.option_hint) {
      // A terminal on standard error is told which word was wrong.
      EXPECT_EQ(err, "lpplot: \"a\" is not an option here; lpplot --help lists them\n") << label;
    } else {
      EXPECT_EQ(err, "") << label;
    }
    EXPECT_EQ(std::filesystem::exists(folder_ / "plot_tmp.zz1"), c.copy_left) << label;
    EXPECT_EQ(platform.input().bytes_read() != 0, c.input_read) << label;
    std::filesystem::remove(folder_ / "plot_tmp.zz1");
  }
}

// The guard on the output asks the open files what they are. When the
// output cannot tell, or is the file standard input was in a captured run,
// the run stops before the output loses anything.
TEST_F(RunProgramTest, OutputGuardOfACompleteRun) {
  write_file(folder_ / "data.dat", "1 2\n");
  write_file(folder_ / "out.txt", "keep me");
  struct Case {
    std::string_view name;
    std::vector<std::string> words;
    bool output_unknown;
    bool input_is_output;
    std::string_view report;
  };
  const Case cases[] = {
      {"output cannot tell what it is",
       {"lpplot", "data.dat", "-o", "out.txt"},
       true,
       false,
       "\r\nrun-time error F6420: OPEN(out.txt)\r\n- Input/output error\r\n"},
      {"standard input is the output",
       {"lpplot", "-n", "-o", "out.txt"},
       false,
       true,
       "\r\nrun-time error F6422: OPEN(out.txt)\r\n- output file is the data file\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BufferPlatform platform("1 2\n");
    if (c.output_unknown) platform.refuse_identity_of(folder_ / "out.txt", EIO);
    if (c.input_is_output) {
      Opened out = platform.open(folder_ / "out.txt", OpenMode::kRead);
      ASSERT_NE(out.file, nullptr);
      platform.input().set_identity(out.file->identity());
    }
    EXPECT_EQ(run_program(c.words, platform, folder_), 1);
    EXPECT_EQ(platform.error().written(), c.report);
    EXPECT_EQ(read_file(folder_ / "out.txt"), "keep me");
  }
}

}  // namespace
}  // namespace lpplot
