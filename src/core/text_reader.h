// Reading a data file's text byte by byte, with its line rules applied: a
// line ends at LF; a CR ends a line's content, so whatever follows it up to
// the LF is never seen and CR LF and LF files read alike; a run of 0x1A or
// NUL bytes at the very end of the text is not part of it.
#ifndef LPPLOT_CORE_TEXT_READER_H_
#define LPPLOT_CORE_TEXT_READER_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/platform.h"
#include "core/byte_class.h"

namespace lpplot {

// What a read of part of a line does with the rest of it.
enum class LineRest {
  kPassOver,     // passes over it, so that the next read starts on the next line
  kLeaveUnread,  // leaves it: for the last read of a pass, which the next pass
                 // does not continue, so a long line need not be read to its end
};

class TextReader {
 public:
  // peek() results that are not bytes.
  static constexpr int kEnd = -1;     // the text is used up
  static constexpr int kFailed = -2;  // the system refused a read; see error_number()

  // Reads `text`, which must outlive the reader.
  explicit TextReader(std::string_view text);
  // Reads `file` from its current position on, through a buffer of its own;
  // the reader never closes the file. The file must outlive the reader.
  explicit TextReader(File& file);

  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  // A moved reader reads on where it stood: its place is in the text, or in
  // its buffer, which moves with it without moving in memory.
  TextReader(TextReader&&) = default;
  TextReader& operator=(TextReader&&) = default;

  // The next character of the text, without taking it: a byte (0..255),
  // where every line end, LF or CR LF, reads as '\n' and a 0x1A or NUL byte
  // that something still follows reads as 0x1A; or kEnd, or kFailed. Once
  // kEnd or kFailed, always the same.
  int peek() {
    if (pending_count_ == 0 && next_ != end_) {
      const unsigned char c = static_cast<unsigned char>(*next_);
      if (!needs_care(c)) return c;
    }
    return peek_slow();
  }

  // Takes the character peek() returned.
  // REQUIRES: peek() returned a byte, not kEnd or kFailed.
  void advance() {
    assert(pending_count_ != 0 || next_ != end_);
    if (pending_count_ != 0) {
      --pending_count_;
    } else {
      ++next_;
    }
  }

  // Takes everything up to and including the next line end (or up to the
  // end of the text). False when the system refused a read on the way.
  bool skip_line() {
    // Most reads end right in front of their line's LF.
    if (pending_count_ == 0 && next_ != end_ && *next_ == '\n') {
      ++next_;
      return true;
    }
    return skip_line_slow();
  }

  // Takes the next line, storing at most `limit` characters of its content
  // in `out` and passing over the rest (with kLeaveUnread, a line longer
  // than `limit` is left unread after them); returns the number stored, or
  // kEnd when no line is left, or kFailed. `out` must hold `limit`
  // characters (a sink: the caller's buffer, which may hold text before the
  // line).
  int64_t read_line(char* out, std::size_t limit, LineRest rest = LineRest::kPassOver);

  // The errno value of the refused read after kFailed; 0 before.
  int error_number() const { return error_number_; }

  // A way through the text without a call per character: the bytes that
  // are at hand, as they stand in the source. Only bytes for which
  // needs_care() is false may be taken from it, with take(); everything
  // else goes through peek(). May be empty though the text goes on.
  std::string_view window() const {
    if (pending_count_ != 0) return {};
    return std::string_view(next_, static_cast<std::size_t>(end_ - next_));
  }
  // Takes the first `count` bytes of window().
  void take(std::size_t count) { next_ += count; }
  // True when the kStopBytes bytes just past a non-empty window() may be
  // read and are NULs, so that a scan of it for a byte it cannot take needs
  // no bound, and a scan may load kStopBytes bytes at once anywhere in the
  // window: a reader of a file keeps them after its buffer's contents.
  bool window_is_stopped() const { return file_ != nullptr; }
  static constexpr std::size_t kStopBytes = 8;

  // CR, 0x1A and NUL: the bytes whose meaning depends on what follows them
  // (kNeedsCare). Tested with a mask rather than the byte table, since
  // peek() runs for nearly every byte; the two agree (text_reader.cc).
  static constexpr bool needs_care(unsigned char c) {
    return c <= 0x1A && ((uint32_t{1} << c) & ((1u << '\r') | (1u << 0x1A) | 1u)) != 0;
  }

 private:
  // Bytes read from a file at a time.
  static constexpr std::size_t kBufferSize = 16384;

  int peek_slow();
  // peek_slow's two jobs: a CR, which hides the rest of its line, and a
  // run of 0x1A and NUL bytes, which may be the end of the text.
  int pass_carriage_return();
  int count_end_marks();
  bool skip_line_slow();
  // Takes everything up to and including the next LF, or up to the end of
  // the source; false when the system refused a read on the way.
  bool pass_line_feed();
  // Makes more bytes of the source available at next_; false at the end of
  // the source or after a refused read.
  bool refill();

  File* file_ = nullptr;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  // A character shown pending_count_ times before the byte at next_: the
  // '\n' that stands for a line end after a CR, or the 0x1A of a counted run
  // of 0x1A and NUL bytes. A run is counted rather than kept, so however
  // long it is it costs no memory.
  int pending_char_ = 0;
  uint64_t pending_count_ = 0;
  bool source_done_ = false;
  int error_number_ = 0;
  // Only a reader of a file has one, with room for the NULs after its
  // contents. It is allocated rather than held, so making a reader does not
  // clear 16 KiB that the first read overwrites.
  std::unique_ptr<char[]> buffer_;
};

}  // namespace lpplot

#endif  // LPPLOT_CORE_TEXT_READER_H_
