// SPDX-License-Identifier: LGPL-2.1-or-later
#include "elf/elfcheck.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/platform/elfimage.h"
#include "tests/support/testpaths.h"

namespace {

// Damages the built library one field at a time and holds isLoadableElf and elfDefinesFunction to
// the verdict expected for that damage. The Elf object holds the file's bytes and gives typed
// pointers into them, so a row of the table edits the image in place and the two checks then read
// the same bytes. The two finders below follow the dynamic section to the relocation or symbol
// that a row wants to spoil. They count on tables that are still intact, so they have to run
// before the damage is done.
ElfW(Rela) * firstRelocation(Elf& e, unsigned type) {
  auto* r = reinterpret_cast<ElfW(Rela)*>(e.at(e.dynamic(DT_RELA)->d_un.d_ptr));
  // DT_RELASZ counts bytes, not entries: with the 24 bytes of a 64-bit Rela, a size of 240 means
  // ten relocations.
  const size_t count = e.dynamic(DT_RELASZ)->d_un.d_val / sizeof(ElfW(Rela));
  for (size_t i = 0; i < count; ++i)
    if (ELF64_R_TYPE(r[i].r_info) == type) return &r[i];
  // The rows use the result without testing it, so a type named there has to occur in the library.
  return nullptr;
}

// The dynamic section gives no number of symbols, so the loop ends only at a match: ask only for
// names that the library has. The pointer leads into the image, and a write through it is the
// damage.
ElfW(Sym) * symbolNamed(Elf& e, const char* name) {
  auto* symbols = reinterpret_cast<ElfW(Sym)*>(e.at(e.dynamic(DT_SYMTAB)->d_un.d_ptr));
  const char* strings = e.at(e.dynamic(DT_STRTAB)->d_un.d_ptr);
  // Entry 0 of an ELF symbol table is the reserved null symbol, so the search begins at 1.
  for (auto* s = symbols + 1;; ++s)
    if (std::strcmp(strings + s->st_name, name) == 0) return s;
}

}  // namespace

// One field of the real library damaged per row, and whether the check
// passes it: each part the loader trusts is refused when it points outside
// the file or the image, and damage that leaves a well-formed file (code,
// sections, a value moved inside the image) passes, as the header says.
TEST(ElfCheck, WhatIsRefusedAndWhatCannotBeSeen) {
  // The expected verdict holds for both checks. A refused row should break one rule and leave the
  // rest of the file well formed, or it could be refused for another reason than the one it names.
  static const struct {
    const char* name;
    std::function<void(Elf&)> damage;
    bool passes;
  } cases[] = {
      {"intact", [](Elf&) {}, true},
      // The header.
      {"not ELF", [](Elf& e) { e.bytes[1] = 'e'; }, false},
      {"an executable, not a shared object", [](Elf& e) { e.header()->e_type = ET_EXEC; }, false},
      {"byte order flipped", [](Elf& e) { e.header()->e_ident[EI_DATA] ^= 3; }, false},
      {"program header size wrong", [](Elf& e) { e.header()->e_phentsize += 8; }, false},
      {"cut inside the program headers", [](Elf& e) { e.bytes.resize(100); }, false},
      // The segments.
      {"alignment no power of two", [](Elf& e) { e.segment(PT_LOAD, 1)->p_align = 0x1001; }, false},
      {"segments overlap in memory",
       [](Elf& e) { e.segment(PT_LOAD, 2)->p_vaddr = e.segment(PT_LOAD, 1)->p_vaddr; }, false},
      {"an image over 1 GiB", [](Elf& e) { e.segment(PT_LOAD, 3)->p_memsz = 1ull << 31; }, false},
      {"data longer in memory is fine", [](Elf& e) { e.segment(PT_LOAD, 3)->p_memsz += 0x100; },
       true},
      // The other headers.
      {"two dynamic sections", [](Elf& e) { e.segment(PT_GNU_STACK)->p_type = PT_DYNAMIC; }, false},
      {"note longer than its segment",
       [](Elf& e) {
         // Only the length inside the note changes; the program header still states the old size,
         // and the two no longer agree.
         reinterpret_cast<ElfW(Nhdr)*>(e.at(e.segment(PT_NOTE)->p_vaddr))->n_descsz = 4096;
       },
       false},
      {"dynamic section elsewhere in the file than in memory",
       [](Elf& e) { e.segment(PT_DYNAMIC)->p_offset += 8; }, false},
      // The dynamic section and its tables.
      {"symbol entry size wrong", [](Elf& e) { e.dynamic(DT_SYMENT)->d_un.d_val = 16; }, false},
      {"string table without a size", [](Elf& e) { e.dynamic(DT_STRSZ)->d_tag = DT_DEBUG; }, false},
      {"string table past the file-backed image",
       [](Elf& e) { e.dynamic(DT_STRSZ)->d_un.d_val = 1 << 20; }, false},
      {"hash chain with a name of another bucket",
       [](Elf& e) { symbolNamed(e, "setZDchanged")->st_name += 3; }, false},
      {"function symbol in data",
       [](Elf& e) { symbolNamed(e, "isZDchanged")->st_value = e.segment(PT_LOAD, 3)->p_vaddr; },
       false},
      {"version needs without symbol versions",
       [](Elf& e) { e.dynamic(DT_VERSYM)->d_tag = DT_DEBUG; }, false},
      // The relocations.
      {"relocation of an unknown kind",
       [](Elf& e) {
         ElfW(Rela)* r = firstRelocation(e, R_X86_64_RELATIVE);
         // r_info holds the symbol index in its upper half and the type in its lower. Offset and
         // addend stay as they were, so the type alone is at fault.
         r->r_info = ELF64_R_INFO(0, 0xff);
       },
       false},
      {"relocation naming a symbol past the table",
       [](Elf& e) {
         ElfW(Rela)* r = firstRelocation(e, R_X86_64_GLOB_DAT);
         r->r_info = ELF64_R_INFO(0xffffff, R_X86_64_GLOB_DAT);
       },
       false},
      {"base-relative value outside the image",
       [](Elf& e) { firstRelocation(e, R_X86_64_RELATIVE)->r_addend = 1 << 30; }, false},
      // The initialisation functions.
      {"init array that no relocation sets",
       [](Elf& e) {
         // The last 8 bytes of the file-backed data have room for one pointer, so the address
         // itself is in range and the refusal has to come from the relocations.
         e.dynamic(DT_INIT_ARRAY)->d_un.d_ptr =
             e.segment(PT_LOAD, 3)->p_vaddr + e.segment(PT_LOAD, 3)->p_filesz - 8;
       },
       false},
      {"fini function in data",
       [](Elf& e) { e.dynamic(DT_FINI)->d_un.d_ptr = e.segment(PT_LOAD, 3)->p_vaddr; }, false},
      // What no structural check can see.
      {"code bytes flipped",
       [](Elf& e) {
         const ElfW(Phdr)* code = e.segment(PT_LOAD, 1);
         // bytes is indexed by file offset, hence p_offset and not p_vaddr.
         for (uint64_t i = 0; i < code->p_filesz; i += 7) e.bytes[code->p_offset + i] ^= 0x5a;
       },
       true},
      {"section headers gone",
       [](Elf& e) {
         // Loading goes by the program headers; section headers serve linkers and debuggers, so a
         // wild offset there does no harm.
         e.header()->e_shoff = 0xffffffff;
         e.header()->e_shnum = 0;
       },
       true},
      {"base-relative value moved inside the image",
       [](Elf& e) { firstRelocation(e, R_X86_64_RELATIVE)->r_addend += 8; }, true},
      {"a function symbol moved inside the code",
       [](Elf& e) { symbolNamed(e, "isZDchanged")->st_value += 1; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Elf elf(QS32ZD_PATH);
    // The rows reach as far as this segment and use it unchecked, so its absence has to end the
    // test here.
    ASSERT_NE(elf.segment(PT_LOAD, 3), nullptr);
    c.damage(elf);
    EXPECT_EQ(isLoadableElf(elf.bytes), c.passes);
    // No passing row touches the symbol of setZDchanged, so one expected value serves both checks.
    EXPECT_EQ(elfDefinesFunction(elf.bytes, "setZDchanged"), c.passes);
  }
}

// Only visible functions of the library itself count, and only in a file
// that passes.
TEST(ElfCheck, DefinedFunctions) {
  const Elf elf(QS32ZD_PATH);
  // The empty name is a case of its own, because the null symbol of an ELF table carries it and is
  // no function.
  static const struct {
    const char* name;
    bool defined;
  } cases[] = {{"isZDchanged", true},       {"DllMain", true}, {"qisong_export_directory", false},
               {"mapSharedSection", false}, {"calloc", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(elfDefinesFunction(elf.bytes, c.name), c.defined) << c.name;
  EXPECT_FALSE(elfDefinesFunction(elf.bytes, nullptr));
  EXPECT_FALSE(elfDefinesFunction("", "isZDchanged"));
  EXPECT_FALSE(isLoadableElf(""));
}
