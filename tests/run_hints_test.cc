#include "core/run_hints.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lpplot {
namespace {

TEST(HintsWanted, TheVariableRulesOverTheTerminal) {
  struct Case {
    std::optional<std::string> setting;
    bool terminal;
    bool expected;
  };
  const Case cases[] = {
      {std::nullopt, true, true}, {std::nullopt, false, false},
      {"always", false, true},    {"always", true, true},
      {"never", true, false},     {"never", false, false},
      {"Always", false, false},   {"", true, true},
      {"yes", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hints_wanted(c.setting, c.terminal), c.expected)
        << c.setting.value_or("(unset)") << (c.terminal ? ", terminal" : ", no terminal");
  }
}

TEST(Hints, LinesComeInTheOrderOfTheirKindsEachEndingInLf) {
  Hints hints(true);
  hints.add(HintKind::kDeviceName, "six");
  hints.add(HintKind::kUnreadableValue, "one");
  hints.add(HintKind::kOptionError, "five a");
  hints.add(HintKind::kOptionError, "five b");
  hints.add(HintKind::kUnreadableValue, "one more");
  EXPECT_EQ(hints.text(),
            "lpplot: one\nlpplot: one more\nlpplot: five a\nlpplot: five b\nlpplot: six\n");

  Hints off;
  off.add(HintKind::kRowLimit, "kept nowhere");
  EXPECT_EQ(off.text(), "");
}

TEST(QuotedExcerpt, FortyBytesWithControlsShown) {
  EXPECT_EQ(quoted_excerpt("abc"), "abc");
  EXPECT_EQ(quoted_excerpt(std::string(41, 'x') + "y"), std::string(40, 'x'));
  EXPECT_EQ(quoted_excerpt(std::string("a\tb\x7f\r\n\0z", 8)), "a?b????z");
  EXPECT_EQ(shown_word(std::string(50, 'w') + "\x01"), std::string(50, 'w') + "?");
}

}  // namespace
}  // namespace lpplot
