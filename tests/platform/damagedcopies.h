// SPDX-License-Identifier: LGPL-2.1-or-later
// Damaged copies of a built library, made the same way at every run: cuts,
// and single flipped bytes in the ELF header, the program headers, the
// dynamic section, the relocations and the code.
#pragma once

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/platform/elfimage.h"

struct DamagedCopy {
  std::string name;
  std::string bytes;
};

inline std::vector<DamagedCopy> damagedCopies(const std::string& path) {
  Elf intact(path);
  std::vector<DamagedCopy> copies;
  // Cuts inside what the loader maps, and past it (only sections lost).
  uint64_t end = 0;
  for (int i = 0; const ElfW(Phdr)* p = intact.segment(PT_LOAD, i); ++i)
    end = std::max<uint64_t>(end, p->p_offset + p->p_filesz);
  for (uint64_t cut : {uint64_t{0}, uint64_t{1}, uint64_t{63}, uint64_t{64}, uint64_t{600}, end / 4,
                       end / 3, end / 2, end * 3 / 4, end - 1, end, intact.bytes.size() - 1})
    copies.push_back({"cut at " + std::to_string(cut), intact.bytes.substr(0, cut)});

  uint32_t state = 20240601;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  const auto flip = [&](const char* part, uint64_t offset, uint64_t length, int count) {
    for (int i = 0; i < count && length > 0; ++i) {
      const uint64_t at = offset + next() % length;
      const unsigned mask = i % 2 ? 0xffu : 1u << (next() % 8);
      std::string bytes = intact.bytes;
      bytes[at] = static_cast<char>(bytes[at] ^ mask);
      copies.push_back(
          {std::string(part) + ": byte " + std::to_string(at) + " ^ " + std::to_string(mask),
           bytes});
    }
  };
  const ElfW(Ehdr)* header = intact.header();
  flip("ELF header", 0, sizeof(ElfW(Ehdr)), 8);
  flip("program headers", header->e_phoff, uint64_t{header->e_phnum} * sizeof(ElfW(Phdr)), 10);
  const ElfW(Phdr)* dynamic = intact.segment(PT_DYNAMIC);
  flip("dynamic section", dynamic->p_offset, dynamic->p_filesz, 10);
  for (const auto& [table, size] :
       {std::pair{DT_RELA, DT_RELASZ}, std::pair{DT_JMPREL, DT_PLTRELSZ}})
    if (intact.dynamic(table) && intact.dynamic(size)) {
      const char* at = intact.at(intact.dynamic(table)->d_un.d_ptr);
      flip("relocations", at - intact.bytes.data(), intact.dynamic(size)->d_un.d_val, 8);
    }
  const ElfW(Phdr)* code = intact.segment(PT_LOAD, 1);
  flip("code", code->p_offset, code->p_filesz, 16);
  return copies;
}
