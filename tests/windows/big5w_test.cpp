// SPDX-License-Identifier: LGPL-2.1-or-later
// The Windows editor's Big5 through code page 950: every pair gives the
// character that big5/ (ICU, on Linux) gives, every byte sequence comes
// back unchanged, and caret offsets count as the system counts them.
//
//   big5w_test PAIRS     PAIRS: the output of the Linux big5pairs
#include "editor/win32/big5w.h"

#include <cstdio>
#include <map>
#include <string>

#include "tests/windows/support.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::map<unsigned, unsigned> reference;
  if (FILE* in = std::fopen(windowsPath(argv[1]).c_str(), "r")) {
    unsigned pair = 0, point = 0;
    while (std::fscanf(in, "%x %x", &pair, &point) == 2) reference[pair] = point;
    std::fclose(in);
  }
  CHECK("the reference table", reference.size() > 13000);

  std::string all;
  int differ = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const unsigned pair = lead << 8 | trail;
      const auto found = reference.find(pair);
      const unsigned expected = found == reference.end() ? 0 : found->second;
      const unsigned got = static_cast<unsigned>(
          big5Pair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)));
      if (got != expected && ++differ <= 20)
        std::fprintf(stderr, "pair %04X: code page 950 %04X, big5/ %04X\n", pair, got, expected);
      all += static_cast<char>(lead);
      all += static_cast<char>(trail);
      all += ' ';
    }
  }
  CHECK("every pair as big5/ has it (" + std::to_string(differ) + " differ)", differ == 0);

  // Every byte, every pair and the control bytes come back as they were.
  for (int c = 0; c < 256; ++c)
    if (c != '\r' && c != '\n') all += static_cast<char>(c);
  all += "\r\nend";
  std::string unencodable;
  CHECK("round trip", big5OfWide(wideOfBig5(all), &unencodable) == all);
  CHECK("round trip: nothing unencodable", unencodable.empty());

  // Characters Big5 cannot hold become "?", each reported once.
  CHECK("unencodable", big5OfWide(L"ka \x5bb6\x00e9\x00e9", &unencodable) == "ka \xae\x61??");
  CHECK("unencodable: reported once", unencodable == "\xc3\xa9");

  // "a", 家, CR LF, "b", an undecodable byte, "c": units 0 1 2 4 5 7 8.
  const std::wstring text = wideOfBig5(
      "a\xae\x61\r\nb\x80"
      "c");
  const struct {
    size_t units;
    int offset;
  } positions[] = {{0, 0}, {1, 1}, {2, 3}, {4, 5}, {5, 6}, {7, 7}, {8, 8}};
  for (const auto& p : positions) {
    CHECK("offset of " + std::to_string(p.units), offsetOfUnits(text, p.units) == p.offset);
    CHECK("units of " + std::to_string(p.offset), unitsOfOffset(text, p.offset) == p.units);
  }
  CHECK("inside a character", unitsOfOffset(text, 2) == 1);
  CHECK("inside CR LF", unitsOfOffset(text, 4) == 2);
  CHECK("beyond the end", unitsOfOffset(text, 99) == text.size());
  return checkResult("big5w_test");
}
