// Reads values from arbitrary text until the text or the reads give out,
// once from a string and once from a file, and requires both to agree read
// for read. The first byte chooses how many values each read asks for; the
// second can put thousands of blank lines in front, so that the text meets
// the end of the file reader's buffer at any place.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/buffer_platform.h"
#include "core/text_reader.h"
#include "core/value_reader.h"

namespace {

struct Trace {
  std::vector<lpplot::ReadResult> results;
  std::vector<uint32_t> values;  // every target after every read, bit for bit
};

Trace read_all(lpplot::TextReader& reader, int32_t n) {
  Trace trace;
  constexpr float kUnset = -12345.0f;
  for (int reads = 0; reads < 100000; ++reads) {
    std::vector<float> target(static_cast<std::size_t>(n), kUnset);
    const lpplot::ReadResult r = lpplot::read_values(reader, n, target);
    if (r.taken < 0 || r.taken > n) __builtin_trap();
    trace.results.push_back(r);
    for (const float v : target) {
      uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      trace.values.push_back(bits);
    }
    if (r.outcome != lpplot::ReadOutcome::kDone) break;
  }
  return trace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  int32_t n = data[0] % 112;
  std::string text;
  if (data[1] & 0x80) {
    // 16 KiB less up to 127 bytes of blank lines.
    text.assign(16384 - (data[1] & 0x7F), '\n');
    if (n == 0) n = 1;  // a read of no values passes over one line only
  }
  text.append(reinterpret_cast<const char*>(data) + 2, size - 2);

  lpplot::TextReader from_string{std::string_view(text)};
  const Trace expected = read_all(from_string, n);

  lpplot::BufferFile file(text);
  lpplot::TextReader from_file(file);
  const Trace got = read_all(from_file, n);

  if (got.values != expected.values || got.results.size() != expected.results.size())
    __builtin_trap();
  for (std::size_t i = 0; i < got.results.size(); ++i) {
    const lpplot::ReadResult& a = got.results[i];
    const lpplot::ReadResult& b = expected.results[i];
    if (a.outcome != b.outcome || a.condition != b.condition || a.taken != b.taken)
      __builtin_trap();
  }
  return 0;
}
