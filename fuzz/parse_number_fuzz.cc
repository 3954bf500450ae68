// Converts arbitrary text with parse_number (and parse_number_stopped and
// read_number_prefix, which must agree with it bit for bit). A result must be a finite float
// within range; and for the plain decimal forms with at most 18 significant
// digits, which need no cut, it must equal the C library's correctly rounded
// double, rounded to a float.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/io_failure.h"
#include "core/number_grammar.h"
#include "core/value_reader.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The text in the C library's syntax ("1.5+3" -> "1.5e+3", "1d2" -> "1e2"),
// when it is a number with digits before the exponent and at most 18
// significant digits; nothing otherwise.
std::optional<std::string> c_form(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
  int mantissa_digits = 0, significant = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (digit(c)) {
      ++mantissa_digits;
      if (significant > 0 || c != '0') ++significant;
      out += c;
    } else if (c == '.' && !point) {
      point = true;
      out += c;
    } else {
      break;
    }
  }
  if (mantissa_digits == 0 || significant > 18) return std::nullopt;
  if (i < text.size()) {
    const char c = text[i];
    out += 'e';
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D') ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      out += text[i++];
    else if (c == '+' || c == '-')
      return std::nullopt;
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
      if (!digit(text[i])) return std::nullopt;
      out += text[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 100) return 0;  // longer values never reach the conversion
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const lpplot::NumberResult r = lpplot::parse_number(text);
  // The same text in a buffer that stops scans after it reads alike.
  std::string stopped(text);
  stopped.append(16, '\0');
  const lpplot::NumberResult s =
      lpplot::parse_number_stopped(stopped.data(), stopped.data() + text.size());
  if (s.condition != r.condition || std::memcmp(&s.value, &r.value, sizeof s.value) != 0) {
    __builtin_trap();
  }
  // The number read while its end is found ends at the text's end exactly
  // when the text is a number (of at most 100 characters), with its result.
  if (!text.empty()) {
    const lpplot::NumberPrefix prefix = lpplot::read_number_prefix(stopped.data(), 100);
    const bool whole = prefix.end == stopped.data() + text.size();
    if (whole != (r.condition != lpplot::kInvalidReal && text.size() <= 100)) __builtin_trap();
    if (whole && (prefix.number.condition != r.condition ||
                  std::memcmp(&prefix.number.value, &r.value, sizeof r.value) != 0)) {
      __builtin_trap();
    }
  }
  if (r.condition == 0 && !(std::fabs(r.value) <= std::numeric_limits<float>::max()))
    __builtin_trap();
  if (r.condition != 0 && r.condition != lpplot::kInvalidReal &&
      r.condition != lpplot::kRealOverflow) {
    __builtin_trap();
  }

  const std::optional<std::string> plain = c_form(text);
  if (!plain) return 0;
  const double reference = std::strtod(plain->c_str(), nullptr);
  if (std::fabs(reference) > 3.4028234663852886e+38) {
    if (r.condition != lpplot::kRealOverflow) __builtin_trap();
    return 0;
  }
  const float expected = static_cast<float>(reference);
  if (r.condition != 0 || std::memcmp(&expected, &r.value, sizeof expected) != 0) __builtin_trap();
  return 0;
}
