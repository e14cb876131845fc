// SPDX-License-Identifier: LGPL-2.1-or-later
// The writer against the reader: what one writes the other reads back.
#include "builder/zdformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builder/wlkt8.h"
#include "tests/support/tempdir.h"

namespace {

// Stores entries at the edges of what the table takes, writes them under each order code, parses
// the file and compares the view with the table entry by entry. Keys and outputs in the file carry
// a length and no closing NUL, so text() builds strings from pointer and length. Every proper
// prefix of the file must be refused.
std::string text(const unsigned char* bytes, size_t length) {
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

}  // namespace

TEST(ZdFormat, WhatTheWriterWritesReadsBack) {
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"tai5-oan5", "\xa5\x78\xc6\x57"},
      {std::string(32, 'k'), std::string(62, 'o')},  // 94 bytes together
      {"a", "x"},
      {"a", "x"},  // a repeat is kept
      {"\xa4\x40", std::string(64, 'o').substr(0, 60)},
  };
  for (char order : {'1', '2', '3'}) {
    SCOPED_TRACE(order);
    TempDir dir;
    wlkt8_ table;
    table.setorder(order);
    for (const auto& [key, output] : entries)
      ASSERT_NE(table.store(key.c_str(), output.c_str()), 0);
    table.sort();
    // With a null id the magic follows the order code, which is what the loop over the codes
    // checks.
    ASSERT_NE(table.write(dir.file("t.zd").c_str(), nullptr), 0);
    const std::string file = readFile(dir.file("t.zd"));

    ZdFileView view;
    const std::string problem =
        parseZd(reinterpret_cast<const unsigned char*>(file.data()), file.size(), &view);
    ASSERT_EQ(problem, "");
    EXPECT_EQ(text(view.magic, 4), std::string(order == '2'   ? "dpy"
                                               : order == '3' ? "lkt"
                                                              : "dqs") +
                                       '\0');
    ASSERT_EQ(view.count, table.count());
    EXPECT_EQ(view.areaSize + 32, static_cast<int>(file.size()));
    for (int i = 0; i < table.count(); ++i) {
      const char* key = table.at(i).text;
      // In the table the output starts after the key's NUL: for key "a" that is two bytes into the
      // block.
      const char* output = key + std::strlen(key) + 1;
      EXPECT_EQ(text(view.entries[i].key, view.entries[i].keyLength), key);
      EXPECT_EQ(text(view.entries[i].output, view.entries[i].outputLength), output);
    }
    // Every cut of the file is refused.
    for (size_t cut = 0; cut < file.size(); ++cut)
      EXPECT_NE(parseZd(reinterpret_cast<const unsigned char*>(file.data()), cut, &view), "")
          << cut;
  }
}
