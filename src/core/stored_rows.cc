/*
 * Keeps rows of floats in a buffer that spills to a temporary file when full, then replays them in
 * order. Adding comes first, then finish(), then passes that each begin with start_pass(). The
 * same buffer serves writing and reading, so once a file exists every row must be in it before a
 * pass begins. If nothing spilled, passes read straight from the buffer.
 */
#include "core/stored_rows.h"

#include <algorithm>
#include <cassert>
#include <string_view>

#include "base/io_failure.h"

namespace lpplot {

StoredRows::StoredRows(Platform& platform, int32_t width, std::size_t buffered_rows)
    : platform_(platform),
      width_(static_cast<std::size_t>(width)),
      capacity_(std::max<std::size_t>(buffered_rows, 1) * static_cast<std::size_t>(width)) {
  assert(width >= 1);
}

StoredRows::~StoredRows() = default;

// An empty buffer with filled_ at 0 has no room for a row, so the inline add() falls through to
// add_after_spill(), which returns at once.
void StoredRows::give_up() {
  stored_ = false;
  file_.reset();  // and with it, all it held
  buffer_ = {};
  filled_ = 0;
}

void StoredRows::add_after_spill(std::span<const float> row) {
  assert(writing_ && row.size() == width_);
  if (!stored_) return;
  // The buffer is made with the first row, so a run that stores nothing
  // takes nothing.
  if (buffer_.empty()) {
    buffer_.resize(capacity_);
  } else if (!spill()) {
    return;
  }
  std::copy_n(row.begin(), width_, buffer_.begin());
  filled_ = width_;
  ++rows_;
}

void StoredRows::add_rows(std::span<const float> rows) {
  assert(writing_ && rows.size() % width_ == 0);
  while (!rows.empty() && stored_) {
    // True both for a full buffer and for one not made yet.
    if (filled_ == buffer_.size()) {
      if (buffer_.empty()) {
        buffer_.resize(capacity_);
      } else if (!spill()) {
        return;
      }
    }
    // The buffer holds whole rows, so what fits is whole rows too.
    const std::size_t taken = std::min(rows.size(), buffer_.size() - filled_);
    std::copy_n(rows.begin(), taken, buffer_.begin() + static_cast<std::ptrdiff_t>(filled_));
    filled_ += taken;
    rows_ += static_cast<int64_t>(taken / width_);
    rows = rows.subspan(taken);
  }
}

bool StoredRows::spill() {
  const uint64_t count = filled_ * sizeof(float);
  // Each spill passes this test, so file_bytes_ stays within the limit and the subtraction does
  // not wrap: with a limit of 100 and 48 written, 52 bytes fit and 56 do not.
  if (count > platform_.settings().copy_limit - file_bytes_) {
    give_up();
    return false;
  }
  if (file_ == nullptr) {
    Opened opened = platform_.open_temporary();
    if (opened.file == nullptr) {
      give_up();
      return false;
    }
    file_ = std::move(opened.file);
  }
  const std::string_view bytes(reinterpret_cast<const char*>(buffer_.data()), count);
  if (file_->write_all(bytes).error != 0) {
    give_up();
    return false;
  }
  file_bytes_ += count;
  filled_ = 0;
  return true;
}

void StoredRows::finish() {
  assert(writing_);
  writing_ = false;
  // The last rows join the others in the file, so that every pass reads
  // them all from there.
  if (stored_ && file_ != nullptr && filled_ != 0) spill();
}

Status StoredRows::start_pass() {
  assert(stored_);
  failure_ = Status::Ok();
  assert(!writing_);
  next_ = 0;
  if (file_ == nullptr) return Status::Ok();  // all of them are in the buffer
  if (file_->seek_to_start() != 0) {
    failure_ = Status::Fatal(io_failure(kReadRefused, kOpRewind, platform_.temporary_folder()));
    return failure_;
  }
  // With next_ equal to filled_, the first read of the pass goes to refill().
  filled_ = 0;
  rows_left_ = rows_;
  return Status::Ok();
}

bool StoredRows::refill() {
  // With 2500 rows and room for 1024, the refills take 1024, 1024 and 452 rows.
  const std::size_t wanted = static_cast<std::size_t>(std::min<int64_t>(
                                 rows_left_, static_cast<int64_t>(capacity_ / width_))) *
                             width_ * sizeof(float);
  char* const into = reinterpret_cast<char*>(buffer_.data());
  std::size_t got = 0;
  while (got < wanted) {
    const Transfer read = file_->read(std::span<char>(into + got, wanted - got));
    // A read may return less than asked, but a count of zero here means the file ended before the
    // rows it should hold.
    if (read.error != 0 || read.count == 0) return false;
    got += read.count;
  }
  filled_ = wanted / sizeof(float);
  rows_left_ -= static_cast<int64_t>(filled_ / width_);
  next_ = 0;
  return true;
}

RowsRead StoredRows::next_rows(std::span<float> values, [[maybe_unused]] std::size_t width) {
  assert(width == width_);
  RowsRead read;
  // Rounded down to whole rows: 10 values at width 3 give 9.
  const std::size_t wanted = values.size() / width_ * width_;
  std::size_t done = 0;
  while (done != wanted) {
    if (next_ == filled_) {
      // Only the row that triggers a refill comes this way; those behind it are copied in bulk.
      read.last = next_after_refill(values.subspan(done, width_));
      if (read.last != RowRead::kRow) break;
      done += width_;
      continue;
    }
    const std::size_t taken = std::min(wanted - done, filled_ - next_);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(next_), taken,
                values.begin() + static_cast<std::ptrdiff_t>(done));
    next_ += taken;
    done += taken;
  }
  read.rows = done / width_;
  return read;
}

RowRead StoredRows::next_after_refill(std::span<float> values) {
  assert(values.size() == width_);
  if (file_ == nullptr || rows_left_ == 0) return RowRead::kEnd;
  if (!refill()) {
    failure_ = Status::Fatal(io_failure(kReadRefused, kOpRead, platform_.temporary_folder()));
    return RowRead::kFailed;
  }
  // The refill brought at least one row, so this call does not come back here.
  return next_row(values);
}

}  // namespace lpplot
