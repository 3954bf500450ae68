/*
 * Checks two choices and one layout: whether hints are wanted, from a setting and a terminal flag,
 * and how collected hints are ordered and cut when shown. Hints are gathered through add and
 * add_all, then read as one text, which is compared whole, so the prefix, the order and the line
 * ends all count.
 */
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
    HintChoice expected;
  };
  constexpr HintChoice kGiven = HintChoice::kGiven;
  constexpr HintChoice kNone = HintChoice::kNone;
  // The setting is matched by exact case: without a terminal "always" gives hints and "Always"
  // does not. An empty setting on a terminal gives the same as an unset one.
  const Case cases[] = {
      {std::nullopt, true, kGiven}, {std::nullopt, false, kNone}, {"always", false, kGiven},
      {"always", true, kGiven},     {"never", true, kNone},       {"never", false, kNone},
      {"Always", false, kNone},     {"", true, kGiven},           {"yes", false, kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hints_wanted(c.setting, c.terminal), c.expected)
        << c.setting.value_or("(unset)") << (c.terminal ? ", terminal" : ", no terminal");
  }
}

TEST(Hints, LinesComeInTheOrderOfTheirKindsEachEndingInLf) {
  Hints hints(HintChoice::kGiven);
  hints.add(HintKind::kDeviceName, "six");
  hints.add(HintKind::kUnreadableValue, "one");
  hints.add(HintKind::kOptionError, "five a");
  hints.add(HintKind::kOptionError, "five b");
  hints.add(HintKind::kUnreadableValue, "one more");
  EXPECT_EQ(hints.text(),
            "lpplot: one\nlpplot: one more\nlpplot: five a\nlpplot: five b\nlpplot: six\n");

  // Merging sorts by kind again instead of appending: "one last" lands after "one more" and ahead
  // of both "five" lines.
  Hints later(HintChoice::kGiven);
  later.add(HintKind::kUnreadableValue, "one last");
  hints.add_all(later);
  EXPECT_EQ(hints.text(),
            "lpplot: one\nlpplot: one more\nlpplot: one last\nlpplot: five a\nlpplot: five b\n"
            "lpplot: six\n");

  Hints off;
  off.add(HintKind::kRowLimit, "kept nowhere");
  off.add_all(later);
  EXPECT_EQ(off.text(), "");
}

TEST(QuotedExcerpt, FortyBytesWithControlsShown) {
  EXPECT_EQ(quoted_excerpt("abc"), "abc");
  EXPECT_EQ(quoted_excerpt(std::string(41, 'x') + "y"), std::string(40, 'x'));
  // The length 8 is passed because the text holds a NUL, at which a plain C string would end.
  EXPECT_EQ(quoted_excerpt(std::string("a\tb\x7f\r\n\0z", 8)), "a?b????z");
  EXPECT_EQ(shown_word(std::string(50, 'w') + "\x01"), std::string(50, 'w') + "?");
}

}  // namespace
}  // namespace lpplot
