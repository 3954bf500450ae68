// What the command line asks of the table reading (table_reader.h).
#ifndef LPPLOT_CORE_TABLE_OPTIONS_H_
#define LPPLOT_CORE_TABLE_OPTIONS_H_

namespace lpplot {

// How a record is split into fields.
enum class Separator {
  kSpace,      // runs of blanks and tabs; a quote is an ordinary character
  kAuto,       // tab, ';' or ',' as the first record shows, with quoted fields
  kComma,      // ',' with quoted fields
  kSemicolon,  // ';' with quoted fields; "2,5" is 2.5
  kTab,        // tab with quoted fields; "2,5" is 2.5
};

// Whether the first row holds the names of the columns.
enum class HeaderChoice {
  kDetect,   // when a used field of it is neither a number nor empty
  kPresent,  // always
  kAbsent,   // never
};

struct TableOptions {
  Separator separator = Separator::kSpace;
  HeaderChoice header = HeaderChoice::kDetect;
  bool skip_invalid = false;  // leave failing rows out instead of ending the run
};

}  // namespace lpplot

#endif  // LPPLOT_CORE_TABLE_OPTIONS_H_
