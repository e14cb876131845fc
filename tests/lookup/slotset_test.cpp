// SPDX-License-Identifier: LGPL-2.1-or-later
#include "lookup/slotset.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "big5/big5.h"
#include "tests/lookup/zdbytes.h"
#include "tests/support/failingalloc.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The dictionaries hold Big5, two bytes for each of these characters, while the expected lists are
// UTF-8, so comparing them covers the conversion too.
const char kHome[] = "\xae\x61";                       // 家
const char kTaiwan[] = "\xa5\x78\xc6\x57";             // 台灣
const char kTaigi[] = "\xa5\x78\xbb\x79";              // 台語
const char kTaiwanese[] = "\xa5\x78\xc6\x57\xa4\x48";  // 台灣人

std::string slot(TempDir& dir, int n) { return SlotSet::slotPath(dir.qisong(), n); }

// "slot:key=output" for each candidate, to compare lists at a glance.
std::vector<std::string> listed(const std::vector<Candidate>& candidates) {
  std::vector<std::string> out;
  // A plus sign in place of the colon marks a completion: typing taioan gives 1:tai5-oan5=台灣 for a
  // full match but 1+tai5-oan5-lang5=台灣人 for a longer key.
  for (const Candidate& c : candidates)
    out.push_back(std::to_string(c.slot) + (c.completion ? "+" : ":") + c.key + "=" + c.utf8);
  return out;
}

// The defaults ask for the whole list: SIZE_MAX is a limit no list reaches, and completions are
// included.
std::vector<std::string> lookup(SlotSet& slots, const std::string& typed, size_t limit = SIZE_MAX,
                                bool completions = true) {
  std::vector<Candidate> out;
  slots.lookup(typed, limit, completions, out);
  return listed(out);
}

// The problems of files that exist.
std::vector<SlotProblem> realProblems(const SlotSet& slots) {
  // A slot without a file counts as a problem too, so a folder with one good file still reports
  // all the other slots. Dropping the missing ones leaves the files that were there and were
  // refused.
  std::vector<SlotProblem> out;
  for (const SlotProblem& p : slots.problems())
    if (!p.missing) out.push_back(p);
  return out;
}

// Replaces a file the way the builder does: a new file renamed over it.
void replace(const std::string& path, const std::string& bytes) {
  // The rename swaps the file in one step and puts a different inode at the path, so a reader
  // finds the old bytes or the new ones, not a mixture. A failed ASSERT_EQ returns from this
  // helper only; the calling test goes on.
  writeFile(path + ".new", bytes);
  ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

}  // namespace

TEST(SlotSet, SlotNames) {
  // The last digit of the slot number ends the name and each block of ten has its own letters:
  // slot 10 is qs0, slot 11 starts the next block as py1, and slot 30 is ib0.
  EXPECT_EQ(SlotSet::slotPath("/d", 1), "/d/lkt-qs1.zd");
  EXPECT_EQ(SlotSet::slotPath("/d", 10), "/d/lkt-qs0.zd");
  EXPECT_EQ(SlotSet::slotPath("/d", 11), "/d/lkt-py1.zd");
  EXPECT_EQ(SlotSet::slotPath("/d", 30), "/d/lkt-ib0.zd");
  // defaultInstallDir() takes no argument yet answers with a path below this folder, so the
  // TempDir has to be alive before the call.
  TempDir dir;
  EXPECT_EQ(SlotSet::defaultInstallDir(), dir.path() + "/drives/c/qisong");
}

TEST(SlotSet, CandidatesInSlotOrderThenFileOrderEachOutputOnce) {
  TempDir dir;
  // Slot 12 is written before slot 1, so the order expected below has to come from the slot
  // numbers and not from the order in which the files were made.
  writeFile(slot(dir, 12), zdOf({{"tai5-oan5", kTaiwan}, {"tai5-gi2", kTaigi}}));
  writeFile(slot(dir, 1),
            zdOf({{"tai5-oan5", kTaiwan}, {"tai5-oan5-lang5", kTaiwanese}, {"tai-oan", kHome}}));
  writeFile(slot(dir, 21), zdOf({{"taioan", "X"}, {"taioanlang", "Y"}}));
  SlotSet slots(dir.qisong());
  // Slot 12's 台灣 was offered by slot 1; the matches of every slot come
  // before the completions of any.
  EXPECT_EQ(lookup(slots, "taioan"),
            (std::vector<std::string>{"1:tai5-oan5=台灣", "1:tai-oan=家", "21:taioan=X",
                                      "1+tai5-oan5-lang5=台灣人", "21+taioanlang=Y"}));
  // The code order of slot 21 counts digits.
  EXPECT_EQ(lookup(slots, "tai5"),
            (std::vector<std::string>{"1+tai5-oan5=台灣", "1+tai5-oan5-lang5=台灣人",
                                      "1+tai-oan=家", "12+tai5-gi2=台語"}));
  // The limit cuts the finished order, so the two candidates kept are the first two of the list
  // above.
  EXPECT_EQ(lookup(slots, "tai5", 2),
            (std::vector<std::string>{"1+tai5-oan5=台灣", "1+tai5-oan5-lang5=台灣人"}));
  // In slots 1 and 12 tai5 is only the beginning of longer keys, so nothing is left once
  // completions are turned off.
  EXPECT_EQ(lookup(slots, "tai5", 9, false), std::vector<std::string>{});
  // A limit of 0 gives an empty list even though the same input has a full match, as the next line
  // shows.
  EXPECT_EQ(lookup(slots, "taigi", 0), std::vector<std::string>{});
  EXPECT_EQ(lookup(slots, "taigi"), std::vector<std::string>{"12:tai5-gi2=台語"});
}

TEST(SlotSet, UndecodableOutputsAndRepeatsAreExplained) {
  TempDir dir;
  // A lead byte before a byte that is no trail byte, a repeat, a pair with no
  // character, the second pair of a character that has two, a control byte.
  writeFile(slot(dir, 1), zdOf({{"a", "\xa4\x20"},
                                {"a", kHome},
                                {"a", kHome},
                                {"a", "\xa4\x40\xa3\xc0"},
                                {"a", "\xa2\xcc"},
                                {"a", std::string("x\ty")}}));
  SlotSet slots(dir.qisong());
  std::vector<Candidate> out;
  std::vector<Dropped> dropped;
  slots.lookup("a", SIZE_MAX, true, out, &dropped);
  EXPECT_EQ(listed(out), std::vector<std::string>{"1:a=家"});
  // Of the six entries only the second is offered. The other five are reported in file order, so
  // the reasons below belong to entries 0, 2, 3, 4 and 5.
  ASSERT_EQ(dropped.size(), 5u);
  EXPECT_EQ(dropped[0].reason, "output byte 0 (A4) does not decode as Big5");
  EXPECT_EQ(dropped[1].reason, "output already offered");
  EXPECT_EQ(dropped[2].reason, "output byte 2 (A3) does not decode as Big5");
  EXPECT_EQ(dropped[3].reason, "output byte 0 (A2) does not decode as Big5");
  EXPECT_EQ(dropped[4].reason, "output byte 1 (09) does not decode as Big5");
  EXPECT_EQ(out[0].big5, kHome);
}

TEST(SlotSet, RefreshRereadsOnlyWhatChanged) {
  TempDir dir;
  writeFile(slot(dir, 1), zdOf({{"a", "A"}}));
  writeFile(slot(dir, 2), zdOf({{"a", "B"}}));
  SlotSet slots(dir.qisong());
  EXPECT_EQ(lookup(slots, "a"), (std::vector<std::string>{"1:a=A", "2:a=B"}));
  EXPECT_FALSE(slots.refresh());
  // Only the address is kept, to be compared later without reading through it. If refresh() loaded
  // slot 2 again into new storage, its first key would move.
  const char* before = slots.dictionary(2).key(0).data();

  // Replaced as the builder replaces it: read anew; slot 2 is not reread.
  replace(slot(dir, 1), zdOf({{"a", "C"}}));
  EXPECT_TRUE(slots.refresh());
  EXPECT_EQ(lookup(slots, "a"), (std::vector<std::string>{"1:a=C", "2:a=B"}));
  EXPECT_EQ(slots.dictionary(2).key(0).data(), before);
  EXPECT_FALSE(slots.refresh());

  // Malformed: drops out with a reason, the others stay; so does a file gone.
  replace(slot(dir, 1), zdOf({{"a", "C"}}).substr(0, 35));
  std::filesystem::remove(slot(dir, 2));
  writeFile(slot(dir, 3), zdOf({{"a", "D"}}));
  EXPECT_TRUE(slots.refresh());
  EXPECT_EQ(lookup(slots, "a"), std::vector<std::string>{"3:a=D"});
  // Problems come in slot order and include the slots with no file, so slots 1 and 2 are the first
  // two. The size is asserted because the lines below index into the list.
  ASSERT_GE(slots.problems().size(), 2u);
  EXPECT_EQ(slots.problems()[0].slot, 1);
  EXPECT_NE(slots.problems()[0].reason.find("ends before its entry area"), std::string::npos)
      << slots.problems()[0].reason;
  EXPECT_FALSE(slots.problems()[0].missing);
  EXPECT_EQ(slots.problems()[1].slot, 2);
  EXPECT_TRUE(slots.problems()[1].missing);
  // Slot 1 is still malformed and slot 2 still gone, but neither has changed since the last call.
  // A standing problem does not count as a change, or each refresh would report one.
  EXPECT_FALSE(slots.refresh());

  // Mended: back again.
  replace(slot(dir, 1), zdOf({{"a", "E"}}));
  EXPECT_TRUE(slots.refresh());
  EXPECT_EQ(lookup(slots, "a"), (std::vector<std::string>{"1:a=E", "3:a=D"}));
}

TEST(SlotSet, AFileTruncatedInPlaceUnderTheReader) {
  TempDir dir;
  writeFile(slot(dir, 1), zdOf({{"ka", "A"}, {"kb", "B"}}));
  SlotSet slots(dir.qisong());
  // Written in place, as another writer might: what was read stays usable
  // (it is a copy, not a mapping), and the next refresh refuses the file.
  ASSERT_EQ(truncate(slot(dir, 1).c_str(), 36), 0);
  // No refresh() has run yet, so lookup() still answers from the copy in memory.
  EXPECT_EQ(lookup(slots, "k"), (std::vector<std::string>{"1+ka=A", "1+kb=B"}));
  EXPECT_TRUE(slots.refresh());
  EXPECT_EQ(lookup(slots, "k"), std::vector<std::string>{});
  const std::vector<SlotProblem> problems = realProblems(slots);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].reason.find("ends before its entry area"), std::string::npos)
      << problems[0].reason;
}

TEST(SlotSet, WhatIsNoDictionaryIsRefusedWithoutBlocking) {
  TempDir dir;
  std::filesystem::create_directory(slot(dir, 1));
  // Opening a FIFO for reading normally waits for a writer, and none comes here, so an ordinary
  // open would hang the test.
  ASSERT_EQ(mkfifo(slot(dir, 2).c_str(), 0600), 0);
  // /dev/zero has no end, so a loader that followed the link and read to the end of the file would
  // not return.
  std::filesystem::create_symlink("/dev/zero", slot(dir, 3));
  writeFile(slot(dir, 4), zdOf({{"a", "A"}}));
  SlotSet slots(dir.qisong());
  EXPECT_EQ(lookup(slots, "a"), std::vector<std::string>{"4:a=A"});
  const std::vector<SlotProblem> problems = realProblems(slots);
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].reason.find("directory"), std::string::npos);
  EXPECT_NE(problems[1].reason.find("not a regular file"), std::string::npos);
  EXPECT_NE(problems[2].reason.find("not a regular file"), std::string::npos);
  // Files whose size says nothing of their content.
  Dictionary dictionary;
  std::string reason;
  // Files in /proc present themselves as regular files of size 0 but yield text when read, so a
  // check of the file type alone does not catch them. The load is refused because the bytes read
  // do not agree with the size.
  EXPECT_FALSE(dictionary.load("/proc/self/status", '1', &reason));
  EXPECT_NE(reason.find("changed while it was read"), std::string::npos) << reason;
}

// Memory running out while slots are read on several threads: whichever
// thread it hits, every thread stops and the caller gets the failure; the
// next survey reads them all.
TEST(SlotSet, ASurveyThatRunsOutOfMemoryFailsAsAWhole) {
  TempDir dir;
  Entries many;
  for (int i = 0; i < 4000; ++i) many.push_back({"k" + std::to_string(i), "A"});
  const std::string bytes = zdOf(many);
  for (int n = 1; n <= 8; ++n) writeFile(slot(dir, n), bytes);
  const std::vector<SlotSeen> none(kLookupSlots);
  static const struct {
    const char* name;
    FailingAllocations::On on;
  } cases[] = {
      {"on the helper threads", FailingAllocations::On::OtherThreads},
      {"on the calling thread", FailingAllocations::On::ThisThread},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Which thread reads which slot is the system's to decide: on a busy
      // machine one thread may read all eight before the others start, and
      // then nothing fails. A failure on the side that did read fails it
      // all, whichever try that is.
      const FailingAllocations failing(bytes.size() / 2, c.on);
      bool threw = false;
      for (int attempt = 0; attempt < 20 && !threw; ++attempt) {
        try {
          SlotSet::survey(dir.qisong(), none, 4);
        } catch (const std::bad_alloc&) {
          threw = true;
        }
      }
      EXPECT_TRUE(threw);
    }
    const std::vector<SlotUpdate> updates = SlotSet::survey(dir.qisong(), none, 4);
    size_t read = 0;
    for (const SlotUpdate& u : updates) read += u.read && u.problem.empty() ? 1 : 0;
    EXPECT_EQ(read, 8u);
  }
}

TEST(SlotSet, UnreadableInstallDirectory) {
  TempDir dir;
  std::string qisong = dir.qisong();
  writeFile(slot(dir, 1), zdOf({{"a", "A"}}));
  if (geteuid() == 0) {
    // Permissions do not stop root; a loop of links stops everyone.
    std::filesystem::remove_all(qisong);
    std::filesystem::create_symlink(qisong, qisong);
  } else {
    ASSERT_EQ(chmod(qisong.c_str(), 0), 0);
  }
  SlotSet slots(qisong);
  EXPECT_EQ(lookup(slots, "a"), std::vector<std::string>{});
  // The failure lies in the folder, so it is reported once for each of the 30 slots.
  ASSERT_EQ(slots.problems().size(), 30u);
  // Access denied and a loop of links are both different from a file that is not there, so the
  // slot must not be marked missing.
  EXPECT_FALSE(slots.problems()[0].missing);
  EXPECT_FALSE(slots.problems()[0].reason.empty());
}

TEST(SlotSet, MissingInstallDirectory) {
  TempDir dir;
  SlotSet slots(dir.file("nowhere"));
  EXPECT_EQ(lookup(slots, "a"), std::vector<std::string>{});
  ASSERT_EQ(slots.problems().size(), 30u);
  // Index 29 is slot 30, the last one.
  EXPECT_TRUE(slots.problems()[29].missing);
  EXPECT_FALSE(slots.refresh());
}

// The candidate list against a scan of every slot in turn: matches of every
// slot before completions of any, each output once, undecodable ones left
// out, and a limit that keeps the head of the list.
// The pack's system dictionary stands for slot 10 while the install
// directory has no file of that slot, and only then.
TEST(SlotSet, ThePacksDictionaryStandsForAMissingSlotTen) {
  TempDir dir;
  const std::string pack = dir.path() + "/share/lkt-qs0.zd";
  std::filesystem::create_directories(dir.path() + "/share");
  writeFile(pack, zdOf({{"tai5-oan5", kTaiwan}, {"tai5-gi2", kTaigi}}));
  ScopedEnv place("QISONG_PACK_DICTIONARY", pack);
  EXPECT_EQ(SlotSet::packDictionary(), pack);
  std::filesystem::remove_all(dir.qisong());  // a user who never started the editor
  SlotSet slots(dir.qisong());
  EXPECT_EQ(lookup(slots, "taioan"), (std::vector<std::string>{"10:tai5-oan5=台灣"}));
  for (const SlotProblem& p : slots.problems()) EXPECT_NE(p.slot, 10) << p.reason;

  // The user's own slot 10 comes in its place, whatever it holds, and goes
  // back to the pack when it is removed.
  std::filesystem::create_directories(dir.qisong());
  writeFile(slot(dir, 1), zdOf({{"tai5-gi2", kTaigi}}));
  writeFile(slot(dir, 10), zdOf({{"tai5-oan5-lang5", kTaiwanese}}));
  EXPECT_TRUE(slots.refresh());
  EXPECT_EQ(lookup(slots, "taigi"), (std::vector<std::string>{"1:tai5-gi2=台語"}));
  EXPECT_EQ(lookup(slots, "taioan"), (std::vector<std::string>{"10+tai5-oan5-lang5=台灣人"}));
  std::filesystem::remove(slot(dir, 10));
  EXPECT_TRUE(slots.refresh());
  EXPECT_EQ(lookup(slots, "taioan"), (std::vector<std::string>{"10:tai5-oan5=台灣"}));

  // A slot 10 of the user's that cannot be read is the user's problem, not
  // the pack's place.
  writeFile(slot(dir, 10), "not a dictionary");
  EXPECT_TRUE(slots.refresh());
  EXPECT_EQ(lookup(slots, "taioan"), (std::vector<std::string>{}));
  ASSERT_EQ(realProblems(slots).size(), 1u);
  EXPECT_EQ(realProblems(slots)[0].path, slot(dir, 10));
  std::filesystem::remove(slot(dir, 10));

  // A pack that is no dictionary is named as slot 10's problem; without
  // one (or with the variable empty) slot 10 is missing as before.
  writeFile(pack, "damaged");
  EXPECT_TRUE(slots.refresh());
  EXPECT_EQ(lookup(slots, "taioan"), (std::vector<std::string>{}));
  ASSERT_EQ(realProblems(slots).size(), 1u);
  EXPECT_EQ(realProblems(slots)[0].path, pack);
  for (const char* none : {"", "missing"}) {
    SCOPED_TRACE(none);
    place.set(*none ? (dir.path() + "/" + none).c_str() : none);
    SlotSet without(dir.qisong());
    EXPECT_TRUE(realProblems(without).empty());
    const auto ten = std::find_if(without.problems().begin(), without.problems().end(),
                                  [](const SlotProblem& p) { return p.slot == 10; });
    ASSERT_NE(ten, without.problems().end());
    EXPECT_TRUE(ten->missing);
    EXPECT_EQ(ten->path, slot(dir, 10));
  }
}

// The candidate list against a scan of every slot in turn: matches of every
// slot before completions of any, each output once, undecodable ones left
// out, and a limit that keeps the head of the list.
TEST(SlotSet, CandidatesAreWhatAScanOfTheSlotsGives) {
  // The fixed seed gives the same sequence of numbers at each run, so a failure can be repeated.
  std::mt19937 random(1223);
  const std::vector<std::string> syllables = {"ta", "tai", "chh", "ch", "c",
                                              "h",  "a",   "-",   "1",  "5"};
  // Only A3 C0 does not decode. The other four give 4 single and 16 double outputs, so at most 20
  // different ones can be offered and repeats across slots are common.
  const std::vector<std::string> outputs = {"\xa4\x40", "\xa4\x41", "\xa4\x42", "\xa3\xc0",
                                            "\xae\x61"};
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  for (int round = 0; round < 8; ++round) {
    TempDir dir;
    // Slot 1 is always written and then 0 to 3 slots are skipped at a time, so the scan also meets
    // slots without a file.
    for (int n = 1; n <= kLookupSlots; n += 1 + static_cast<int>(random() % 4)) {
      Entries entries;
      for (int i = 0, count = static_cast<int>(random() % 40); i < count; ++i) {
        std::string key;
        for (int s = 0, length = 1 + static_cast<int>(random() % 4); s < length; ++s)
          key += pick(syllables);
        entries.push_back({key, pick(outputs) + (random() % 2 ? pick(outputs) : "")});
      }
      writeFile(slot(dir, n), zdOf(entries));
    }
    SlotSet slots(dir.qisong());
    for (int t = 0; t < 40; ++t) {
      std::string typed;
      // The length is 0 to 2 syllables, so the empty input is tried as well as a lone hyphen or
      // digit.
      for (int s = 0, length = static_cast<int>(random() % 3); s < length; ++s)
        typed += pick(syllables);
      SCOPED_TRACE("typed \"" + typed + "\"");
      std::vector<std::string> expected;
      std::vector<std::string> offered;
      // Completion is the outer loop, which puts the full matches of all slots first. The offered
      // list lives outside both passes, so an output given as a match is not repeated as a
      // completion.
      for (bool completion : {false, true}) {
        for (int n = 1; n <= kLookupSlots; ++n) {
          const Dictionary& d = slots.dictionary(n);
          for (uint32_t i = 0; i < d.size(); ++i) {
            const std::string key(d.key(i)), output(d.output(i));
            const bool exact = keyMatches(d.order(), typed.c_str(), key.c_str());
            // The first pass keeps exact matches only. The second skips them, since they have had
            // their turn, and keeps keys that merely begin with the input.
            if (completion ? exact || !keyBeginsWith(d.order(), typed.c_str(), key.c_str())
                           : !exact)
              continue;
            if (output.find("\xa3\xc0") != std::string::npos) continue;
            if (std::find(offered.begin(), offered.end(), output) != offered.end()) continue;
            offered.push_back(output);
            std::string utf8;
            big5ToUtf8(output.data(), output.size(), utf8);
            expected.push_back(std::to_string(n) + (completion ? "+" : ":") + key + "=" + utf8);
          }
        }
      }
      ASSERT_EQ(lookup(slots, typed), expected);
      for (size_t limit : {1, 2, 5}) {
        // Taking the smaller of limit and size keeps the end iterator inside the list when it is
        // shorter than the limit.
        const std::vector<std::string> head(expected.begin(),
                                            expected.begin() + std::min(limit, expected.size()));
        ASSERT_EQ(lookup(slots, typed, limit), head) << "limit " << limit;
      }
    }
  }
}
