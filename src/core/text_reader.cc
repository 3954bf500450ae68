#include "core/text_reader.h"

#include <cerrno>
#include <cstring>

namespace lpplot {

namespace {

constexpr unsigned char kEndOfFileMark = 0x1A;

bool is_end_mark(char c) { return c == static_cast<char>(kEndOfFileMark) || c == '\0'; }

}  // namespace

TextReader::TextReader(std::string_view text)
    : next_(text.data()), end_(text.data() + text.size()), source_done_(true) {}

TextReader::TextReader(File& file) : file_(&file), buffer_(new char[kBufferSize + 1]) {}

bool TextReader::refill() {
  if (file_ == nullptr || source_done_) return false;
  const Transfer read = file_->read(std::span<char>(buffer_.get(), kBufferSize));
  const std::size_t got = read.count;
  if (got == 0) {
    source_done_ = true;
    error_number_ = read.error;
    return false;
  }
  next_ = buffer_.get();
  end_ = next_ + got;
  buffer_[got] = '\0';  // stops the scans of the window (window_is_stopped)
  return true;
}

int TextReader::peek_slow() {
  if (pending_count_ != 0) return pending_char_;
  if (next_ == end_ && !refill()) return error_number_ != 0 ? kFailed : kEnd;
  const char c = *next_;
  if (c == '\r') {
    // The CR ends the line's content: everything up to the LF is passed
    // over unseen, and the line end is shown once.
    ++next_;
    for (;;) {
      if (next_ != end_) {
        const void* lf = std::memchr(next_, '\n', static_cast<std::size_t>(end_ - next_));
        if (lf != nullptr) {
          next_ = static_cast<const char*>(lf) + 1;
          break;
        }
        next_ = end_;
      }
      if (!refill()) {
        if (error_number_ != 0) return kFailed;
        break;  // a last line needs no LF
      }
    }
    pending_char_ = '\n';
    pending_count_ = 1;
    return '\n';
  }
  if (is_end_mark(c)) {
    // Such bytes are ignored only when nothing else follows them; until
    // that is known the run is counted, and if something does follow, it
    // reads as that many ordinary characters.
    uint64_t run = 0;
    for (;;) {
      while (next_ != end_ && is_end_mark(*next_)) {
        ++next_;
        ++run;
      }
      if (next_ != end_) break;
      if (!refill()) return error_number_ != 0 ? kFailed : kEnd;
    }
    pending_char_ = kEndOfFileMark;
    pending_count_ = run;
    return kEndOfFileMark;
  }
  return static_cast<unsigned char>(c);
}

bool TextReader::skip_line_slow() {
  if (pending_count_ != 0) {
    const bool line_end = pending_char_ == '\n';
    pending_count_ = 0;
    if (line_end) return true;
  }
  // Nothing in the rest of the line matters but where it ends, and a CR
  // before the LF only shortens what would be passed over anyway.
  for (;;) {
    if (next_ != end_) {
      const void* lf = std::memchr(next_, '\n', static_cast<std::size_t>(end_ - next_));
      if (lf != nullptr) {
        next_ = static_cast<const char*>(lf) + 1;
        return true;
      }
      next_ = end_;
    }
    if (!refill()) return error_number_ == 0;
  }
}

int64_t TextReader::read_line(char* out, std::size_t limit) {
  int c = peek();
  if (c < 0) return c;
  std::size_t stored = 0;
  for (;;) {
    c = peek();
    if (c == '\n') {
      advance();
      return static_cast<int64_t>(stored);
    }
    if (c == kEnd) return static_cast<int64_t>(stored);
    if (c == kFailed) return kFailed;
    if (stored == limit) return skip_line() ? static_cast<int64_t>(stored) : kFailed;
    out[stored++] = static_cast<char>(c);
    advance();
  }
}

}  // namespace lpplot
