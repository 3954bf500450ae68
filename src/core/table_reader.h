// Reading a data file as a table, the way people write them: records of
// fields split by blanks or by a separator (with quoted fields), a header
// row of column names, comment and blank records, text in the columns the
// run does not use. It is asked for on the command line; the classic
// reading (data_file_reader.h) stays the default.
#ifndef LPPLOT_CORE_TABLE_READER_H_
#define LPPLOT_CORE_TABLE_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform.h"
#include "base/status.h"
#include "base/status_or.h"
#include "core/data_file_reader.h"
#include "core/row_source.h"
#include "core/table_options.h"

namespace lpplot {

// The field that made a row fail, as the reports show it.
struct FieldFault {
  int64_t line = 0;    // where the field starts; for a missing one, where its row ends
  int32_t column = 0;  // from 1
  std::string text;    // its first 40 bytes, control bytes as '?'; "" when missing
  int condition = 0;   // kInvalidReal, or kRealOverflow beyond a 4-byte real
};

// "line N, column M: \"TEXT\"".
std::string describe_fault(const FieldFault& fault);

// What a field's text is as a value of a used column.
struct FieldValue {
  enum Kind { kNumber, kEmpty, kNotNumber } kind = kEmpty;
  float value = 0.0f;
  int condition = 0;  // for kNotNumber: kInvalidReal or kRealOverflow
};

// Judges the trimmed text of a field: a number when the one number grammar
// reads it whole, with a digit before its exponent, in at most 100
// characters and within the range of a 4-byte real. With `decimal_comma`,
// a text holding one ',' and no '.' is read with the comma as its point.
FieldValue judge_field(std::string_view text, bool decimal_comma);

// What one pass has seen so far: the rows after the header, those left out,
// and the first that failed.
struct PassSummary {
  int64_t rows = 0;
  int64_t skipped = 0;
  std::optional<FieldFault> first_fault;
};

// Reads the rows of a table: for each row, the values of `used_columns`
// (numbers from 1, in the order given, repeats kept). The first pass
// decides the separator (with kAuto) and whether there is a header; later
// passes give the same rows. A failing row (a used field missing or not a
// number) is left out with options.skip_invalid, else it ends the pass with
// the fatal read report of data_file.
class TableReader : public RowSource {
 public:
  // data_file.file must be open (open_data_file); the reader shares it.
  // `names_used` means a column was named on the command line, which makes
  // the first row the header unless options.header is kAbsent.
  TableReader(const DataFile& data_file, const TableOptions& options,
              std::vector<int32_t> used_columns, bool names_used = false);
  ~TableReader() override;

  Status start_pass() override;
  RowRead next_row(std::span<float> values) override;
  RowsRead next_rows(std::span<float> values, std::size_t width) override;
  const Status& failure() const override { return failure_; }

  // From now on every record is read by the general scan alone, none by
  // the faster ways of the common records: the reference that tests hold
  // those ways to.
  void use_general_scan_only() { general_scan_only_ = true; }

  // The pass so far; after kEnd, the whole pass.
  const PassSummary& summary() const { return summary_; }
  // Known after the first row of the first pass has been asked for.
  bool has_header() const { return has_header_.value_or(false); }
  // The separator in use; kAuto is resolved by start_pass.
  Separator separator() const { return separator_; }

  // The field texts of the first record that is neither a comment nor
  // blank, all of them, in order; empty when there is none. Starts a pass
  // of its own (start_pass is needed again afterwards).
  StatusOr<std::vector<std::string>> first_record_fields();

  // The line a scan is on (from 1), and the line its last record ended on.
  struct Lines {
    int64_t line = 1;
    int64_t record_end = 0;
  };

 private:
  struct Source;
  struct UsedFields;
  Status fail_row(const FieldFault& fault);

  DataFile data_file_;
  TableOptions options_;
  std::vector<int32_t> used_columns_;
  bool names_used_;
  Separator separator_;
  std::optional<bool> has_header_;
  bool at_first_row_ = true;
  bool general_scan_only_ = false;
  std::unique_ptr<Source> source_;
  std::unique_ptr<UsedFields> fields_;
  Lines lines_;
  PassSummary summary_;
  Status failure_;
};

}  // namespace lpplot

#endif  // LPPLOT_CORE_TABLE_READER_H_
