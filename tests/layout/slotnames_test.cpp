// SPDX-License-Identifier: LGPL-2.1-or-later
#include "layout/slotnames.h"

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "tests/support/scopedenv.h"

// Pins how a slot number becomes the names the program opens and the tags that go with them. A
// table of known answers covers the ends of the three groups of ten, qs, py and ib, and numbers
// outside them, a pairwise check shows that no two slots share a table name, and the last test
// carries the system drive's letter into the paths.
TEST(SlotNames, EverySlotAndSomeOutside) {
  static const struct {
    // The digit in the name is the slot modulo 10, so 10, 20 and 30 give 0. Negative slots wrap
    // upward: -3 gives 7 and -25 gives 5.
    int slot;
    const char* data;
    const char* zd;
    const char* id;
    char order;
  } cases[] = {
      {1, "C:\\qisong\\lkt-qs1.txt", "C:\\qisong\\lkt-qs1.zd", "dqs", '1'},
      {9, "C:\\qisong\\lkt-qs9.txt", "C:\\qisong\\lkt-qs9.zd", "dqs", '1'},
      {10, "C:\\qisong\\lkt-qs0.txt", "C:\\qisong\\lkt-qs0.zd", "dqs", '1'},
      {11, "C:\\qisong\\lkt-py1.txt", "C:\\qisong\\lkt-py1.zd", "dpy", '2'},
      {20, "C:\\qisong\\lkt-py0.txt", "C:\\qisong\\lkt-py0.zd", "dpy", '2'},
      {21, "C:\\qisong\\lkt-ib1.txt", "C:\\qisong\\lkt-ib1.zd", "dib", '3'},
      {30, "C:\\qisong\\lkt-ib0.txt", "C:\\qisong\\lkt-ib0.zd", "dib", '3'},
      // Outside 1..30: qs rules, the last decimal digit, never a crash.
      {0, "C:\\qisong\\lkt-qs0.txt", "C:\\qisong\\lkt-qs0.zd", "dqs", '1'},
      {31, "C:\\qisong\\lkt-qs1.txt", "C:\\qisong\\lkt-qs1.zd", "dqs", '1'},
      {47, "C:\\qisong\\lkt-qs7.txt", "C:\\qisong\\lkt-qs7.zd", "dqs", '1'},
      {-3, "C:\\qisong\\lkt-qs7.txt", "C:\\qisong\\lkt-qs7.zd", "dqs", '1'},
      {-25, "C:\\qisong\\lkt-qs5.txt", "C:\\qisong\\lkt-qs5.zd", "dqs", '1'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_STREQ(ifn4slot(c.slot, 'C').text(), c.data);
    EXPECT_STREQ(ofn4slot(c.slot, 'C').text(), c.zd);
    EXPECT_STREQ(id4slot(c.slot).text(), c.id);
    EXPECT_EQ(order4slot(c.slot), c.order);
  }
}

TEST(SlotNames, EveryButtonHasItsOwnFiles) {
  for (int a = 1; a <= kSlotCount; ++a)
    for (int b = a + 1; b <= kSlotCount; ++b)
      EXPECT_STRNE(ifn4slot(a, 'C').text(), ifn4slot(b, 'C').text()) << a << " " << b;
}

// The variable has to be set before systemDriveLetter() runs, since the letter comes from it. A
// letter passed in directly keeps its case, as 'd' does.
TEST(SlotNames, OnTheSystemDrive) {
  ScopedEnv system("QISONG_SYSTEM_DIR", "E:\\WINNT\\SYSTEM32");
  const char drive = systemDriveLetter();
  EXPECT_STREQ(ifn4slot(12, drive).text(), "E:\\qisong\\lkt-py2.txt");
  EXPECT_STREQ(ini4drive(drive).text(), "E:\\qisong\\lktv4.ini");
  EXPECT_STREQ(installDirectory(drive).text(), "E:\\qisong");
  EXPECT_STREQ(installFile('d', kContactFileName).text(), "d:\\qisong\\lktv410-contact.txt");
}
