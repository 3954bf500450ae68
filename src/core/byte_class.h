// What each byte of a data file's text is to the scanners that read it: the
// one table of the separators, blanks, signs, digits, exponent letters and
// the bytes whose meaning depends on what follows them, and the marks of
// the comment lines at the top.
#ifndef LPPLOT_CORE_BYTE_CLASS_H_
#define LPPLOT_CORE_BYTE_CLASS_H_

#include <array>
#include <cstdint>

namespace lpplot {

// A byte's classes, as bits: a byte may be in none of them (a letter, say)
// and is in more than one only where the table says so.
enum ByteClass : uint16_t {
  kBlank = 1 << 0,            // blank and tab
  kLineEnd = 1 << 1,          // LF; a line end separates values like a blank
  kComma = 1 << 2,            // ends a value, or stands for a null value
  kSlash = 1 << 3,            // ends the read
  kStar = 1 << 4,             // between a repeat count and its value
  kSign = 1 << 5,             // + and -
  kDigit = 1 << 6,            // 0 to 9
  kPoint = 1 << 7,            // the decimal point
  kExponentLetter = 1 << 8,   // E, e, D and d
  kTextOrPair = 1 << 9,       // a quote or a parenthesis: text or a pair, never a number
  kCarriageReturn = 1 << 10,  // ends a line's content
  kEndMark = 1 << 11,         // 0x1A and NUL: ignored where nothing follows them
  kCommentMark = 1 << 12,     // " ! # and *: a line of the header that starts with one
};

// The bytes that end a value.
constexpr uint16_t kSeparator = kBlank | kLineEnd | kComma | kSlash;
// The bytes a number may start with.
constexpr uint16_t kStartsNumber = kSign | kDigit | kPoint;
// The bytes whose meaning depends on what follows them, so that only the
// text reader can tell what they stand for.
constexpr uint16_t kNeedsCare = kCarriageReturn | kEndMark;

inline constexpr std::array<uint16_t, 256> kByteClasses = [] {
  std::array<uint16_t, 256> t{};
  t[' '] = t['\t'] = kBlank;
  t['\n'] = kLineEnd;
  t[','] = kComma;
  t['/'] = kSlash;
  t['*'] = kStar | kCommentMark;
  t['"'] = t['!'] = t['#'] = kCommentMark;
  t['+'] = t['-'] = kSign;
  for (unsigned c = '0'; c <= '9'; ++c) t[c] = kDigit;
  t['.'] = kPoint;
  t['E'] = t['e'] = t['D'] = t['d'] = kExponentLetter;
  t['\''] = t['('] = kTextOrPair;
  t['\r'] = kCarriageReturn;
  t[0x1A] = t[0] = kEndMark;
  return t;
}();

// True when byte `c` is in any of `classes`.
constexpr bool in_class(char c, uint16_t classes) {
  return (kByteClasses[static_cast<unsigned char>(c)] & classes) != 0;
}

// The same for a character the text reader shows, which may be kEnd or
// kFailed (negative): those are in no class.
constexpr bool shown_in_class(int c, uint16_t classes) {
  return c >= 0 && (kByteClasses[static_cast<unsigned>(c) & 0xFFu] & classes) != 0;
}

}  // namespace lpplot

#endif  // LPPLOT_CORE_BYTE_CLASS_H_
