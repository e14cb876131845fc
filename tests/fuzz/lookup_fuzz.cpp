// SPDX-License-Identifier: LGPL-2.1-or-later
// The .zd reader and its index on any bytes: the first byte picks the order
// and the length of a typed key taken from the end of the input.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lookup/slotset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const OrderCode order = "123"[data[0] % 3];
  const size_t typedLength = std::min<size_t>((data[0] / 3) % 12, size - 1);
  const std::string_view typed(reinterpret_cast<const char*>(data + size - typedLength),
                               typedLength);
  Dictionary dictionary;
  std::string reason;
  if (!dictionary.loadBytes(std::vector<unsigned char>(data + 1, data + size), order, &reason))
    return 0;
  // What the index gives must match the comparison, and stay in range.
  std::vector<EntryPlace> exact, completions;
  dictionary.exact(typed, exact);
  dictionary.completions(typed, 5, completions);
  const std::string key(typed);
  for (EntryPlace place : exact)
    if (dictionary.entryNumber(place) >= dictionary.size() ||
        dictionary.key(place) != dictionary.key(dictionary.entryNumber(place)) ||
        !keyMatches(order, key.c_str(), dictionary.key(place).data()))
      __builtin_trap();
  for (EntryPlace place : completions)
    if (dictionary.entryNumber(place) >= dictionary.size() ||
        !keyBeginsWith(order, key.c_str(), dictionary.key(place).data()))
      __builtin_trap();
  std::vector<Candidate> candidates;
  std::vector<Dropped> dropped;
  const Source source{&dictionary, 1};
  CandidateFinder finder;
  finder.find(&source, 1, typed, 9, true, candidates, &dropped);
  return 0;
}
