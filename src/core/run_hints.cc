/*
 * Collects tagged lines during a run and renders them as one block, and decides from a setting and
 * a terminal flag whether to collect at all. Collecting is switched on or off once, at
 * construction, so callers can add without asking first.
 */
#include "core/run_hints.h"

#include <algorithm>
#include <utility>

namespace lpplot {

namespace {

// The longest excerpt of outside text a hint quotes.
constexpr std::size_t kExcerptBytes = 40;

}  // namespace

HintChoice hints_wanted(const std::optional<std::string>& setting, bool error_is_terminal) {
  // An unset optional equals no string, so it falls through to the terminal test, as does
  // "Always": the match is exact.
  if (setting == "always") return HintChoice::kGiven;
  if (setting == "never") return HintChoice::kNone;
  return error_is_terminal ? HintChoice::kGiven : HintChoice::kNone;
}

void Hints::add(HintKind kind, std::string line) {
  if (enabled_) lines_.push_back(Line{kind, std::move(line)});
}

void Hints::add_all(const Hints& other) {
  if (enabled_) lines_.insert(lines_.end(), other.lines_.begin(), other.lines_.end());
}

std::string Hints::text() const {
  std::vector<Line> ordered = lines_;
  // The sort must be stable to keep lines of equal kind in the order added.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Line& a, const Line& b) { return a.kind < b.kind; });
  std::string text;
  for (const Line& line : ordered) {
    text += "lpplot: ";
    text += line.text;
    text += '\n';
  }
  return text;
}

std::string shown_word(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    // Where char is signed, a byte such as 0xC3 would be negative and pass the test below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

std::string quoted_excerpt(std::string_view text) {
  return shown_word(text.substr(0, std::min(text.size(), kExcerptBytes)));
}

}  // namespace lpplot
