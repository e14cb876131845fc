// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "builder/swlkt8.h"

namespace {

// The context has to be the vector pointer that was handed to listen(), since the cast is
// unchecked. Just the reason is kept, so later comparisons cover the kind and order of the notes.
void remember(const ZdNote& note, void* context) {
  static_cast<std::vector<ZdReason>*>(context)->push_back(note.reason);
}

// In the table below a line gives either a key and an output, or a reason, and not both.
struct Outcome {
  std::string key, output;  // empty key: no entry
  std::optional<ZdReason> reason;
};

Outcome classify(const std::string& line) {
  swlkt8_ builder;
  std::vector<ZdReason> reasons;
  builder.listen(remember, &reasons);
  builder.addline(line.c_str());
  Outcome outcome;
  // at(0) is read only when exactly one entry exists. A line that stored two would leave the key
  // empty and fail the check on the count below.
  if (builder.count() == 1) {
    outcome.key = builder.at(0).key();
    outcome.output = builder.at(0).output();
  }
  // EXPECT is needed here because the fatal ASSERT macros cannot be used in a function that
  // returns a value.
  EXPECT_LE(builder.count(), 1);
  EXPECT_LE(reasons.size(), 1u);
  if (!reasons.empty()) outcome.reason = reasons[0];
  return outcome;
}

std::string repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

}  // namespace

TEST(LineStep, Classification) {
  using R = ZdReason;
  // The length rows pin three limits: 32 bytes for a key, 64 for an output and 94 for both
  // together. So 32 + 62 = 94 and 30 + 64 = 94 are stored, while 32 + 63 = 95 and 31 + 64 = 95
  // give kEntryTooLong although each column fits by itself.
  static const struct {
    const char* name;
    std::string line;
    std::string key, output;
    // Left empty by {} in a row, which means that the listener must not be called at all for that
    // line.
    std::optional<ZdReason> reason;
  } cases[] = {
      {"data line", "tai5-oan5 \xa5\x78\xc6\x57", "tai5-oan5", "\xa5\x78\xc6\x57", {}},
      {"leading blanks and tabs", " \t key out", "key", "out", {}},
      {"empty", "", "", "", R::kBlank},
      {"blanks and tabs only", " \t \t", "", "", R::kBlank},
      {"one column", "key", "", "", R::kOneColumn},
      {"first column begins with //", "//key out", "", "", R::kCommentFirstSlashes},
      {"// alone", "// out", "", "", R::kCommentFirstSlashes},
      {"first column ends with //", "key// out", "", "", R::kCommentEndSlashes},
      {"first column is /", "/ out", "", "", R::kCommentSlash},
      {"second column begins with //", "key //out", "", "", R::kCommentSecondSlashes},
      {"single slash then more is data", "/k out", "/k", "out", {}},
      {"ends in a single slash is data", "k/ out", "k/", "out", {}},
      {"output ending in // is kept", "key out//", "key", "out//", {}},
      {"third column dropped", "key out // more words", "key", "out", {}},
      {"third column with //", "key out //", "key", "out", {}},
      {"CR inside separates", "key\rout", "key", "out", {}},
      {"LF inside separates", "key\nout", "key", "out", {}},
      {"#include alone is one column", "#include", "", "", R::kOneColumn},
      {"#include glued to its target", "#include<x.txt>", "", "", R::kOneColumn},
      {"capitals are no include", "#INCLUDE out", "#INCLUDE", "out", {}},
      {"# key is data in the edited text", "#key out", "#key", "out", {}},
      {"// inside the output", "key a//b", "key", "a//b", {}},
      {"full-width space is no blank", "k \xa1\x40", "k", "\xa1\x40", {}},
      {"key 32, output 62",
       repeat('k', 32) + " " + repeat('o', 62),
       repeat('k', 32),
       repeat('o', 62),
       {}},
      {"key 32, output 63", repeat('k', 32) + " " + repeat('o', 63), "", "", R::kEntryTooLong},
      {"key 30, output 64",
       repeat('k', 30) + " " + repeat('o', 64),
       repeat('k', 30),
       repeat('o', 64),
       {}},
      {"key 31, output 64", repeat('k', 31) + " " + repeat('o', 64), "", "", R::kEntryTooLong},
      {"key 33", repeat('k', 33) + " o", "", "", R::kKeyTooLong},
      {"output 65", "k " + repeat('o', 65), "", "", R::kOutputTooLong},
      {"comment wins over the limits", "//" + repeat('k', 40) + " o", "", "",
       R::kCommentFirstSlashes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome got = classify(c.line);
    EXPECT_EQ(got.key, c.key);
    EXPECT_EQ(got.output, c.output);
    EXPECT_EQ(got.reason, c.reason);
  }
}

TEST(LineStep, CallersTextIsNotChanged) {
  swlkt8_ builder;
  const std::string line = "key out third\r\n";
  // The text has a third column and a line end, so splitting it in place would leave a visible
  // change in the copy.
  std::string copy = line;
  builder.addline(copy.c_str());
  EXPECT_EQ(copy, line);
  EXPECT_EQ(builder.count(), 1);
}

// The include test comes before the comment rules: "key// out" is a comment, but "#includefoo//
// id=abcd" still sets the id. Neither line becomes an entry, and the backslash in the file name is
// kept as written.
TEST(LineStep, IncludeWithThirdColumnIsStillAnInclude) {
  swlkt8_ builder;
  builder.addline("#include <o=C:\\out.zd> // where it goes");
  EXPECT_STREQ(builder.outputoption().text(), "C:\\out.zd");
  builder.addline("#includefoo// id=abcd");
  EXPECT_STREQ(builder.idoption().text(), "abcd");
  EXPECT_EQ(builder.count(), 0);
}

// Many lines at once give what the same lines one at a time give: the same
// entries with the same numbers, the same notes in the same order, the same
// capacity; entries stored afterwards go on numbering. On one thread and on
// several.
TEST(LineStep, ABatchIsTheLinesOneAtATime) {
  static const char* const kLines[] = {
      "ka2 A",
      "",
      "  ",
      "one",
      "// c x",
      "ab// x",
      "/ x",
      "k //x",
      "k\tout third column",
      "ka \xa6\x72",
      "ch-a \xa5\x78",
      "\r\n",
      "a\nb c",
  };
  std::vector<std::string> texts;
  // Takes number 0 before the mixed lines start, as "last 2" later takes the number after them.
  texts.push_back("first 1");
  for (int i = 0; i < 40000; ++i) {
    // Cycles through the 13 samples. The tests below replace some of them with lines over a limit,
    // and where several divisors match, the last one wins.
    std::string line = kLines[i % (sizeof kLines / sizeof *kLines)];
    if (i % 97 == 0) line = repeat('k', 33) + " x";
    if (i % 89 == 0) line = "k " + repeat('o', 65);
    if (i % 83 == 0) line = repeat('k', 32) + " " + repeat('o', 63);
    // Glues the index to the line, which can change its class: at i = 14 the sample is empty and
    // becomes "14", a line of one column.
    if (i % 7 == 0) line += std::to_string(i);
    texts.push_back(line);
  }
  std::vector<ZdReason> oneByOne;
  swlkt8_ expected;
  expected.listen(remember, &oneByOne);
  for (const std::string& text : texts) expected.addline(text.c_str());
  expected.addline("last 2");

  for (int workers : {1, 4}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    // addlines() takes writable char pointers, so each worker count gets its own copies. The
    // vector must not grow after this, or the pointers in lines would dangle.
    std::vector<std::string> copies = texts;
    std::vector<char*> lines;
    for (std::string& copy : copies) lines.push_back(copy.data());
    std::vector<ZdReason> together;
    swlkt8_ builder;
    builder.setworkers(workers);
    builder.listen(remember, &together);
    ASSERT_TRUE(builder.addlines(lines.data(), static_cast<int>(lines.size())));
    builder.addline("last 2");
    EXPECT_EQ(together, oneByOne);
    // Fatal, because the loop below indexes both builders with the same i.
    ASSERT_EQ(builder.count(), expected.count());
    EXPECT_EQ(builder.capacity(), expected.capacity());
    for (int i = 0; i < builder.count(); ++i) {
      ASSERT_EQ(builder.at(i).number, expected.at(i).number) << i;
      ASSERT_STREQ(builder.at(i).key(), expected.at(i).key()) << i;
      ASSERT_STREQ(builder.at(i).output(), expected.at(i).output()) << i;
    }
  }
}

TEST(LineStep, ABatchWithAnIncludeLineIsLeftAlone) {
  for (int workers : {1, 4}) {
    std::vector<std::string> copies(20000, "k v");
    // The include sits behind 12345 ordinary lines and after a blank and a tab, so the refusal
    // cannot come from a look at the first line alone.
    copies[12345] = " \t#include <o=x.zd>";
    const std::vector<std::string> before = copies;
    std::vector<char*> lines;
    for (std::string& copy : copies) lines.push_back(copy.data());
    swlkt8_ builder;
    builder.setworkers(workers);
    EXPECT_FALSE(builder.addlines(lines.data(), static_cast<int>(lines.size())));
    EXPECT_EQ(builder.count(), 0);
    EXPECT_EQ(copies, before);
  }
}
