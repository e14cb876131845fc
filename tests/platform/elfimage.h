// SPDX-License-Identifier: LGPL-2.1-or-later
// A copy of a built library's bytes with its ELF structures at hand, to
// damage one field at a time.
#pragma once

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <string>

#include "tests/support/tempdir.h"

struct Elf {
  explicit Elf(const std::string& path) : bytes(readFile(path)) {}
  std::string bytes;
  ElfW(Ehdr) * header() { return reinterpret_cast<ElfW(Ehdr)*>(bytes.data()); }
  ElfW(Phdr) * segment(unsigned type, int nth = 0) {
    auto* p = reinterpret_cast<ElfW(Phdr)*>(bytes.data() + header()->e_phoff);
    for (unsigned i = 0; i < header()->e_phnum; ++i)
      if (p[i].p_type == type && nth-- == 0) return &p[i];
    return nullptr;
  }
  ElfW(Dyn) * dynamic(int64_t tag) {
    auto* d = reinterpret_cast<ElfW(Dyn)*>(bytes.data() + segment(PT_DYNAMIC)->p_offset);
    for (; d->d_tag != DT_NULL; ++d)
      if (d->d_tag == tag) return d;
    return nullptr;
  }
  // The file bytes behind a virtual address.
  char* at(uint64_t address) {
    for (int i = 0; ElfW(Phdr)* p = segment(PT_LOAD, i); ++i)
      if (address >= p->p_vaddr && address < p->p_vaddr + p->p_filesz)
        return bytes.data() + p->p_offset + (address - p->p_vaddr);
    return nullptr;
  }
};
