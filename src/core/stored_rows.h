// The used values of the rows a first pass has read, kept for the passes
// after it, so that a long table is read and converted once: the values go
// to a bounded buffer and, once that is full, to a temporary file of the
// platform, which has no name and goes with the run however it ends.
#ifndef LPPLOT_CORE_STORED_ROWS_H_
#define LPPLOT_CORE_STORED_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/platform.h"
#include "base/status.h"
#include "core/row_source.h"

namespace lpplot {

// Rows of `width` values each, added once and then passed over as often as
// a run needs, in the order they were added. Storing can fail (no temporary
// file could be made, or it could not be written, or it would grow past the
// platform's copy_limit, which bounds the disk a run takes): the rows added
// so far are then dropped, stored() turns false for good, and the caller
// reads them again the way it first did.
class StoredRows : public RowSource {
 public:
  // `buffered_rows` bounds the rows held in memory at once (at least 1).
  // REQUIRES: width >= 1.
  StoredRows(Platform& platform, int32_t width, std::size_t buffered_rows = kBufferedRows);
  ~StoredRows() override;

  // Appends one row of `width` values. Does nothing once storing failed.
  // (Called for every row: the common case is inline.)
  void add(std::span<const float> row) {
    if (filled_ + width_ <= buffer_.size()) {
      float* const into = buffer_.data() + filled_;
      for (std::size_t j = 0; j < width_; ++j) into[j] = row[j];
      filled_ += width_;
      ++rows_;
      return;
    }
    add_after_spill(row);
  }

  // Appends rows of `width` values each, one after the other.
  void add_rows(std::span<const float> rows);

  // Ends the adding: the rows are complete.
  void finish();

  // Whether every row added so far is kept.
  bool stored() const { return stored_; }
  int64_t rows() const { return rows_; }

  // The passes, after finish(). A pass reads the rows back from
  // the buffer or from the temporary file, and a read or rewind that the
  // temporary file refuses ends it with a report naming its folder.
  // REQUIRES: finish() was called and stored() holds.
  Status start_pass() override;
  RowRead next_row(std::span<float> values) override {
    if (next_ == filled_) return next_after_refill(values);
    const float* const from = buffer_.data() + next_;
    for (std::size_t j = 0; j < width_; ++j) values[j] = from[j];
    next_ += width_;
    return RowRead::kRow;
  }
  RowsRead next_rows(std::span<float> values, std::size_t width) override;
  const Status& failure() const override { return failure_; }

  // At most 48 KiB in memory: the widest row a run uses holds 12 values.
  static constexpr std::size_t kBufferedRows = 1024;

 private:
  // Writes the buffer to the temporary file (made on the first call) and
  // empties it; false when that failed, and then everything is dropped.
  bool spill();
  void give_up();
  void add_after_spill(std::span<const float> row);
  RowRead next_after_refill(std::span<float> values);
  // Refills the buffer from the temporary file for a pass.
  bool refill();

  Platform& platform_;
  std::size_t width_;
  std::size_t capacity_;  // values the buffer holds
  std::vector<float> buffer_;
  std::size_t filled_ = 0;  // values in the buffer
  std::size_t next_ = 0;    // the next value a pass gives
  std::unique_ptr<File> file_;
  uint64_t file_bytes_ = 0;
  bool writing_ = true;  // finish() not called yet
  bool stored_ = true;
  int64_t rows_ = 0;
  int64_t rows_left_ = 0;  // in the file, for the pass
  Status failure_;
};

}  // namespace lpplot

#endif  // LPPLOT_CORE_STORED_ROWS_H_
