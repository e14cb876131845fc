// SPDX-License-Identifier: LGPL-2.1-or-later
#include "textio/textlines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Checks how a byte stream is split into lines, whatever pieces it arrives in. Most cases feed the
// same bytes in several piece sizes and compare what the sink received with a table, or with a
// slow reference written out in the test. The rest cover the length limit and the mark for a line
// cut by a NUL. The sink gets an untyped context pointer, so each test passes its own collector
// through it and must keep that alive until finish.
void collect(char* line, void* context) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(line);
}

// The bytes come by value, so the splitter works on a copy that no other run sees. Ten bytes in
// pieces of 4 are fed as 4, 4 and 2. The splitter's own count must agree with the number of sink
// calls.
std::vector<std::string> linesOf(std::string bytes, size_t piece) {
  std::vector<std::string> lines;
  TextLines splitter(collect, &lines);
  for (size_t at = 0; at < bytes.size(); at += piece)
    splitter.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
  // Only finish tells that no more bytes follow, so a last line without a line end, such as "abc",
  // depends on it.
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
    // Small pieces put a border inside CR LF: "a\r\nb" in pieces of 2 arrives as "a\r" and "\nb".
    // The CR must be remembered across feeds, or the LF would add an empty line.
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{1000}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      EXPECT_EQ(linesOf(c.bytes, piece), c.lines);
    }
  }
}

// The limit on a line's length, at its boundary and in every cut of the
// stream; a line of NUL bytes is counted, not kept.
TEST(Textlines, LineLimit) {
  using V = std::vector<std::string>;
  static const struct {
    const char* name;
    std::string bytes;
    V lines;
    bool overlong;
  } cases[] = {
      {"at the limit", "12345\r\nab", {"12345", "ab"}, false},
      {"at the limit, no line end", "ab\n12345", {"ab", "12345"}, false},
      {"one byte over", "ab\n123456\nc", {"ab"}, true},
      {"over without a line end", "ab\r\n123456", {"ab"}, true},
      {"NUL bytes count", std::string("ab\n\0\0\0\0\0\0\nc", 11), {"ab"}, true},
      {"NUL bytes within the limit", std::string("x\0\0\0\0\nc", 8), {"x", "c"}, false},
  };
  for (const auto& c : cases) {
    for (size_t piece : {size_t{1}, size_t{2}, size_t{4}, size_t{1000}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      V lines;
      TextLines splitter(collect, &lines);
      // With a limit of 5, "12345" passes and "123456" does not; the line end is not counted.
      splitter.limit(5);
      std::string bytes = c.bytes;
      bool fed = true;
      // Feeding stops at the first refusal, but finish is still called and must not deliver the
      // overlong line.
      for (size_t at = 0; at < bytes.size() && fed; at += piece)
        fed = splitter.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
      splitter.finish();
      EXPECT_EQ(lines, c.lines);
      EXPECT_EQ(splitter.overlong(), c.overlong);
      // feed itself must report the overlong line, even when the sixth byte is the last of the
      // stream.
      EXPECT_EQ(fed, !c.overlong);
    }
  }
}

TEST(Textlines, TellsALineCutByNul) {
  std::vector<std::string> seen;
  struct Context {
    TextLines* splitter;
    std::vector<std::string>* seen;
  };
  // The sink needs the splitter, which does not exist until it has been given the context. The
  // pointer is therefore filled in after construction and before the first feed.
  Context context{nullptr, &seen};
  TextLines splitter(
      [](char* line, void* c) {
        auto* context = static_cast<Context*>(c);
        context->seen->push_back(std::string(line) + (context->splitter->cut() ? "|cut" : ""));
      },
      &context);
  context.splitter = &splitter;
  // The length is given because the text holds NULs, at which a plain C string would end.
  std::string bytes("a\0b\r\nc\r\n\0\nd\0e", 14);
  for (size_t at = 0; at < bytes.size(); at += 3)
    splitter.feed(bytes.data() + at, std::min<size_t>(3, bytes.size() - at));
  splitter.finish();
  EXPECT_EQ(seen, (std::vector<std::string>{"a|cut", "c", "|cut", "d|cut"}));
}

// Long random streams of the bytes the splitter looks for, against the rule
// written out byte by byte, in pieces of every size up to a few words.
TEST(Textlines, MatchesTheRuleOnRandomStreams) {
  static const char kBytes[] = {'a', 'b', '\r', '\n', '\0', ' '};
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const int length = static_cast<int>(random() % 200);
    // About half the draws choose between a and b alone, so runs of text form between the breaks
    // and NULs.
    for (int i = 0; i < length; ++i) bytes += kBytes[random() % (random() % 2 ? 2 : 6)];
    std::vector<std::string> expected;
    std::string line;
    // pending is set by any byte since the last break. It makes a final line of NULs alone count
    // as an empty line, while a stream ending in a break adds none.
    bool cut = false, pending = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\r' || c == '\n') {
        expected.push_back(line);
        line.clear();
        cut = pending = false;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        continue;
      }
      pending = true;
      if (c == '\0') cut = true;
      if (!cut) line += c;
    }
    if (pending) expected.push_back(line);
    for (size_t piece : {size_t{1}, size_t{5}, size_t{8}, size_t{9}, size_t{16}, size_t{17},
                         size_t{33}, size_t{1000}}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", pieces of " + std::to_string(piece));
      ASSERT_EQ(linesOf(bytes, piece), expected);
    }
  }
}

// A NUL anywhere in a line, in every position of an eight-byte word,
// tells the sink that the line was cut.
TEST(Textlines, TellsEveryNulWhereverItStands) {
  struct Seen {
    std::vector<bool> cuts;
    TextLines* lines;
  } seen;
  TextLines splitter(
      [](char*, void* context) {
        auto* s = static_cast<Seen*>(context);
        s->cuts.push_back(s->lines->cut());
      },
      &seen);
  seen.lines = &splitter;
  std::string bytes;
  std::vector<bool> expected;
  // Each round adds a line with its NUL at position at, then a line of at y's without one, which
  // must not inherit the mark. A round is 23 + at bytes long, so the lines also shift against word
  // borders.
  for (int at = 0; at < 20; ++at) {
    std::string line(20, 'x');
    line[static_cast<size_t>(at)] = '\0';
    bytes += line + "\r\n" + std::string(at, 'y') + "\n";
    expected.push_back(true);
    expected.push_back(false);
  }
  splitter.feed(bytes.data(), bytes.size());
  splitter.finish();
  EXPECT_EQ(seen.cuts, expected);
}
