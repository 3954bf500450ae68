// Hints: lines for a person at a terminal that say where a run's trouble
// lies and why, gathered while the run goes and written to standard error
// after everything else it writes. They never change what the run writes
// otherwise, nor its status.
#ifndef LPPLOT_CORE_RUN_HINTS_H_
#define LPPLOT_CORE_RUN_HINTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lpplot {

// The kinds of hint, in the order their lines are written.
enum class HintKind {
  kUnreadableValue,        // a value the reading cannot take, where it stands
  kColumnBeyondFirstLine,  // a used column the first data line has no value for
  kNoFamily,               // a key column whose rows form no family
  kRowLimit,               // the row-limit stop, with the rows the file has
  kOptionError,            // the word an option error is about
  kDeviceName,             // an output name that names a device, not a file
  kXValuesMerged,          // X values that only a 4-byte real cannot tell apart
};

// Whether a run gives hints.
enum class HintChoice {
  kNone,   // none are kept, and nothing is read again to find them
  kGiven,  // they are gathered and written at the end of the run
};

// The choice of a run. `setting` is the environment variable LPPLOT_HINTS
// (nullopt when unset): "always" gives them, "never" does not, and any
// other value counts as unset, which gives them exactly when standard error
// is a terminal.
HintChoice hints_wanted(const std::optional<std::string>& setting, bool error_is_terminal);

// The hints of one run. A run that gives none still carries an instance,
// whose add() keeps nothing.
class Hints {
 public:
  explicit Hints(HintChoice choice = HintChoice::kNone) : enabled_(choice == HintChoice::kGiven) {}

  bool enabled() const { return enabled_; }

  // Keeps the line `line` (without its line end) of kind `kind`; nothing
  // when hints are off.
  void add(HintKind kind, std::string line);

  // Keeps every line of `other` after those kept so far; nothing when hints
  // are off.
  void add_all(const Hints& other);

  // Every line kept, ordered by kind and, within a kind, as added, each
  // "lpplot: " and its text followed by LF; empty when there are none.
  std::string text() const;

 private:
  struct Line {
    HintKind kind;
    std::string text;
  };
  bool enabled_;
  std::vector<Line> lines_;
};

// The pieces (texts and characters) one after another, as one line.
template <typename... Pieces>
std::string joined(const Pieces&... pieces) {
  std::string text;
  (text += ... += pieces);
  return text;
}

// A piece of outside text as a hint quotes it: its first 40 bytes, each
// byte below 0x20 and 0x7F shown as '?'.
std::string quoted_excerpt(std::string_view text);

// A whole word or name as a hint shows it: every byte below 0x20 and 0x7F
// shown as '?'.
std::string shown_word(std::string_view text);

}  // namespace lpplot

#endif  // LPPLOT_CORE_RUN_HINTS_H_
