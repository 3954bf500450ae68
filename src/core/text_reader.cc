#include "core/text_reader.h"

#include <cerrno>
#include <cstring>

namespace lpplot {

namespace {

constexpr unsigned char kEndOfFileMark = 0x1A;

constexpr bool needs_care_agrees_with_byte_classes() {
  for (unsigned c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    if (TextReader::needs_care(byte) != ((kByteClasses[byte] & kNeedsCare) != 0)) return false;
  }
  return true;
}
static_assert(needs_care_agrees_with_byte_classes());

}  // namespace

TextReader::TextReader(std::string_view text)
    : next_(text.data()), end_(text.data() + text.size()), source_done_(true) {}

TextReader::TextReader(File& file) : file_(&file), buffer_(new char[kBufferSize + kStopBytes]) {}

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
  // Stops the scans of the window, and lets them load a word at any place
  // in it (window_is_stopped).
  std::memset(buffer_.get() + got, 0, kStopBytes);
  return true;
}

int TextReader::peek_slow() {
  if (pending_count_ != 0) return pending_char_;
  if (next_ == end_ && !refill()) return error_number_ != 0 ? kFailed : kEnd;
  const char c = *next_;
  if (in_class(c, kCarriageReturn)) return pass_carriage_return();
  if (in_class(c, kEndMark)) return count_end_marks();
  return static_cast<unsigned char>(c);
}

int TextReader::pass_carriage_return() {
  // The CR ends the line's content: everything up to the LF is passed over
  // unseen (a last line needs no LF), and the line end is shown once.
  ++next_;
  if (!pass_line_feed()) return kFailed;
  pending_char_ = '\n';
  pending_count_ = 1;
  return '\n';
}

int TextReader::count_end_marks() {
  // Such bytes are ignored only when nothing else follows them; until that
  // is known the run is counted, and if something does follow, it reads as
  // that many ordinary characters.
  uint64_t run = 0;
  for (;;) {
    while (next_ != end_ && in_class(*next_, kEndMark)) {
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

bool TextReader::skip_line_slow() {
  if (pending_count_ != 0) {
    const bool line_end = pending_char_ == '\n';
    pending_count_ = 0;
    if (line_end) return true;
  }
  // Nothing in the rest of the line matters but where it ends, and a CR
  // before the LF only shortens what would be passed over anyway.
  return pass_line_feed();
}

bool TextReader::pass_line_feed() {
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

int64_t TextReader::read_line(char* out, std::size_t limit, LineRest rest) {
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
    if (stored == limit) {
      if (rest == LineRest::kLeaveUnread) return static_cast<int64_t>(stored);
      return skip_line() ? static_cast<int64_t>(stored) : kFailed;
    }
    out[stored++] = static_cast<char>(c);
    advance();
  }
}

}  // namespace lpplot
