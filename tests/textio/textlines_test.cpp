#include "textio/textlines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void collect(char* line, void* context) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(line);
}

std::vector<std::string> linesOf(std::string bytes, size_t piece) {
  std::vector<std::string> lines;
  textlines splitter(collect, &lines);
  for (size_t at = 0; at < bytes.size(); at += piece)
    splitter.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
  splitter.finish();
  EXPECT_EQ(splitter.lines(), static_cast<long>(lines.size()));
  return lines;
}

}  // namespace

TEST(Textlines, EveryLineEndAndEveryCut) {
  using V = std::vector<std::string>;
  static const struct {
    const char* name;
    std::string bytes;
    V lines;
  } cases[] = {
      {"empty", "", {}},
      {"one line without end", "abc", {"abc"}},
      {"final break adds no line", "abc\r\n", {"abc"}},
      {"CR LF, CR, LF", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"lone break", "\r\n", {""}},
      {"empty lines kept", "\n\nx\n\n", {"", "", "x", ""}},
      {"NUL ends a line's text", std::string("ab\0c\nd", 6), {"ab", "d"}},
  };
  for (const auto& c : cases) {
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{1000}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      EXPECT_EQ(linesOf(c.bytes, piece), c.lines);
    }
  }
}
