#include "front_end/run_program.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "scratch_folder.h"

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
  std::istringstream in;
  std::ostringstream both;
  EXPECT_EQ(run_program(words, in, both, both, folder_), 1);
  EXPECT_EQ(both.str(),
            "ALERT: More data elements than allowed!"
            "\r\nrun-time error F6501: READ(data.dat)\r\n- end of file encountered\r\n"
            "\r\n");
}

}  // namespace
}  // namespace lpplot
