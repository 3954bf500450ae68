// Standard streams whose behaviour a test chooses: an output that keeps each
// flushed write apart and can refuse writes, and an input that refuses every
// read, as a closed standard input does.
#ifndef LPPLOT_TESTS_FAKE_STREAMS_H_
#define LPPLOT_TESTS_FAKE_STREAMS_H_

#include <cstddef>
#include <ios>
#include <limits>
#include <streambuf>
#include <string>
#include <vector>

namespace lpplot {

// What is written up to a flush counts as one write, kept in `writes`; the
// write numbered `refused_from` (from 0) and every later one are refused.
class WriteLog : public std::streambuf {
 public:
  explicit WriteLog(std::size_t refused_from = std::numeric_limits<std::size_t>::max())
      : refused_from_(refused_from) {}

  std::vector<std::string> writes;
  std::string unflushed;

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    if (writes.size() >= refused_from_) return 0;
    unflushed.append(bytes, static_cast<std::size_t>(count));
    return count;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override {
    if (!unflushed.empty()) writes.push_back(std::move(unflushed));
    unflushed.clear();
    return 0;
  }

 private:
  std::size_t refused_from_;
};

// Every read fails; the stream that reads through it turns the failure into
// its bad state, as std::cin does for a closed standard input.
class RefusingInput : public std::streambuf {
 protected:
  int_type underflow() override { throw std::ios_base::failure("read refused"); }
};

}  // namespace lpplot

#endif  // LPPLOT_TESTS_FAKE_STREAMS_H_
