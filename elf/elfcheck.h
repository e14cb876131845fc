// SPDX-License-Identifier: LGPL-2.1-or-later
// The checks LoadLibraryA makes of a library's bytes before the system's
// loader sees them: whether the dynamic loader can map the file and set it
// up without reading or writing outside the file and its own image.
//
// What is checked, in the loader's own terms (program headers and the
// dynamic section, not sections, which the loader never reads):
// - the ELF header: magic, this machine's class, byte order, machine and
//   version, a shared object (ET_DYN), program headers inside the file;
// - the loadable segments: inside the file, in order and apart in the file
//   and in memory, aligned as they claim, no more than 1 GiB of image, and
//   only writable ones longer in memory than in the file;
// - the other headers the loader reads (dynamic, notes, TLS, RELRO,
//   PT_PHDR): inside a loadable segment at the same place in the file as in
//   memory, exactly one dynamic section, notes measured as the loader
//   measures them;
// - the dynamic section: its tables (strings, symbols, both hash tables,
//   version needs and definitions, relocations of every kind) whole inside
//   the file-backed image, sizes that go together, tags that need each
//   other present, names that are strings of the string table;
// - the hash table the loader looks symbols up in: every chain ends and
//   every name in it hashes to its bucket; every symbol defined where its
//   kind belongs (functions in code), every version index defined;
// - every relocation: its place in writable memory of the image (anywhere
//   in it when the file asks for text relocations), its symbol inside the
//   table; on x86-64 only the kinds a shared object holds, a base-relative
//   value inside the image;
// - DT_INIT, DT_FINI and the init and fini arrays: in executable memory of
//   the image, each array entry set by a relocation to code (x86-64).
//
// What it cannot check: anything that leaves a well-formed file doing
// something else. Code bytes are not judged (a flipped instruction runs as
// it is), nor is a relocation or symbol moved to another place of the same
// kind, nor is a different but valid value in a table the loader trusts.
// A library that passes can still crash or hang whoever loads it, so a
// process that must not die loads none (the input method reads the flag's
// shared page itself; the editor tries a library in a child process first).
#pragma once

#include <string>

// Whether bytes, the whole file, pass the checks above.
bool isLoadableElf(const std::string& bytes);

// Whether bytes pass the checks and define a visible function (global or
// weak, default or protected visibility, in executable memory) of that name
// in the dynamic symbol table, as the loader would find it.
bool elfDefinesFunction(const std::string& bytes, const char* name);
