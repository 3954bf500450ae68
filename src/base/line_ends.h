// How the lines a run writes end: CR LF, as the records of a page or table
// always have, or a lone LF, for people and tools that read text the Unix
// way.
#ifndef LPPLOT_BASE_LINE_ENDS_H_
#define LPPLOT_BASE_LINE_ENDS_H_

#include <string>
#include <string_view>

namespace lpplot {

enum class LineEnds {
  kCrLf,  // every line a run writes ends in CR LF (the default)
  kLf,    // every CR LF it would write is a lone LF instead
};

// `bytes` as they are written with `ends`: with kLf every CR LF in them is
// a lone LF, and every other byte (a lone CR included) stays; with kCrLf
// they are unchanged.
std::string with_line_ends(std::string_view bytes, LineEnds ends);

}  // namespace lpplot

#endif  // LPPLOT_BASE_LINE_ENDS_H_
