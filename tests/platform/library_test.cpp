// SPDX-License-Identifier: LGPL-2.1-or-later
#include "platform/library.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/elfimage.h"
#include "tests/support/otheruser.h"
#include "tests/support/process.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

// Fixture for the tests that load real shared libraries through the Windows calls, or read them as
// plain files. The order of the members matters: runtime_ is built from dir_, so dir_ has to be
// declared first, and it is destroyed last. Tests that expect a clean refusal call the loader in
// this process. Those that feed it damaged files write a changed copy into dir_ and let a client
// process load it, then judge by the line the client prints.
class Library : public testing::Test {
 protected:
  TempDir dir_;
  RuntimeDir runtime_{dir_};
};

}  // namespace

TEST_F(Library, BindsByOrdinalAndExactNameOnly) {
  HMODULE library = LoadLibraryA(QS32ZD_PATH);
  ASSERT_NE(library, nullptr);
  // MAKEINTRESOURCEA puts a small number where the name pointer goes, so GetProcAddress has to
  // tell an ordinal from a name by its value before it reads any string.
  FARPROC isChanged = GetProcAddress(library, MAKEINTRESOURCEA(1));
  FARPROC setChanged = GetProcAddress(library, MAKEINTRESOURCEA(2));
  ASSERT_NE(isChanged, nullptr);
  ASSERT_NE(setChanged, nullptr);
  EXPECT_EQ(GetProcAddress(library, "_isZDchanged@0"), isChanged);
  EXPECT_EQ(GetProcAddress(library, "_setZDchanged@4"), setChanged);
  // The library answers to 1 and 2, so 0 and 3 are the values just outside, and 0xffff is the
  // largest ordinal 16 bits can hold. An index taken as ordinal minus one would wrap around for 0.
  for (unsigned ordinal : {0u, 3u, 0xffffu})
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCEA(ordinal)), nullptr);
  // DllMain is a function the library defines, as a later test shows, yet it is not found here:
  // being defined is not enough to be exported. The others are near misses of the decorated name,
  // such as @4 where @0 is right.
  for (const char* name : {"isZDchanged", "_isZDchanged", "_isZDchanged@4", "DllMain", ""})
    EXPECT_EQ(GetProcAddress(library, name), nullptr) << name;

  auto set = reinterpret_cast<int32_t (*)(int32_t)>(setChanged);
  auto get = reinterpret_cast<int32_t (*)()>(isChanged);
  EXPECT_EQ(get(), 0);
  EXPECT_EQ(set(123), 123);
  EXPECT_EQ(get(), 123);
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST_F(Library, WindowsShapedPathIsMapped) {
  const std::string system = dir_.path() + "/drives/c/WINDOWS/SYSTEM32";
  std::filesystem::create_directories(system);
  std::filesystem::copy_file(QS32ZD_PATH, system + "/qs32zd.dll");
  HMODULE library = LoadLibraryA("C:\\WINDOWS\\SYSTEM32\\qs32zd.dll");
  ASSERT_NE(library, nullptr);
  EXPECT_NE(GetProcAddress(library, MAKEINTRESOURCEA(2)), nullptr);
  FreeLibrary(library);
  EXPECT_EQ(LoadLibraryA("C:\\WINDOWS\\SYSTEM32\\missing.dll"), nullptr);
}

TEST_F(Library, WhatIsNoLibraryFailsCleanly) {
  writeFile(dir_.file("text.dll"), "this is not a shared library\n");
  writeFile(dir_.file("empty.dll"), "");
  // The start of a 64-bit little-endian ELF file, then 100 bytes of 0xff. At 107 bytes it is
  // longer than the 64-byte header, so neither the magic nor the length gives it away, only the
  // fields after them. The literal is split after \x7f because the E of ELF would otherwise be
  // read as a further hex digit.
  writeFile(dir_.file("elf.dll"), std::string("\x7f"
                                              "ELF\x02\x01\x01",
                                              7) +
                                      std::string(100, '\xff'));
  for (const std::string& name :
       {dir_.file("text.dll"), dir_.file("empty.dll"), dir_.file("elf.dll"), dir_.path(),
        dir_.file("missing.dll"), std::string("")})
    EXPECT_EQ(LoadLibraryA(name.c_str()), nullptr) << name;
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
}

// What a library defines, read from its file: its visible functions only.
TEST_F(Library, DefinedFunctionsAreFoundWithoutLoading) {
  // The name must belong to a function that the file itself defines. A data symbol, a prefix of a
  // real name, the empty name and a function only used from elsewhere all give false.
  static const struct {
    const char* name;
    bool defined;
  } cases[] = {{"isZDchanged", true},
               {"DllMain", true},
               {"qisong_export_directory", false},  // data, not a function
               {"isZDchange", false},
               {"", false},
               {"calloc", false}};  // another library's
  for (const auto& c : cases)
    EXPECT_EQ(libraryDefinesFunction(QS32ZD_PATH, c.name), c.defined) << c.name;
  EXPECT_FALSE(libraryDefinesFunction(QS32ZD_PATH, nullptr));
  // The name stands in this file as plain text, so a mere search through the bytes would wrongly
  // find it.
  writeFile(dir_.file("text.dll"), "isZDchanged\n");
  for (const std::string& path : {dir_.file("text.dll"), dir_.path(), dir_.file("missing.dll")})
    EXPECT_FALSE(libraryDefinesFunction(path, "isZDchanged")) << path;
}

namespace {

std::string liar(int lie) {
  return std::string(LIARS_DIR) + "/liar" + std::to_string(lie) + ".dll";
}

// What a client process says when it loads path: a crash shows as its
// signal instead of killing the test.
std::string clientSays(const std::string& path) {
  const RunResult r = runProgram(FLAGCLIENT_PATH, {path});
  // A status of 128 or more stands for death by a signal, as in the shell: 139 gives "signal 11".
  // Output and errors are joined, so anything unexpected on either makes the exact comparisons
  // fail.
  return r.status >= 128 ? "signal " + std::to_string(r.status - 128) : r.out + r.err;
}

}  // namespace

// Damaged copies of the real library, each of which the dynamic loader
// would map or set up out of bounds: each fails as a missing library does,
// in a client that lives on.
TEST_F(Library, DamagedLibrariesFailAsMissingOnes) {
  // Each entry changes one thing in a fresh in-memory copy. Some changes are small sums: the class
  // byte 2 (64-bit) ^ 3 gives 1 (32-bit), and subtracting the machine from the sum of both
  // constants yields the other one.
  static const struct {
    const char* name;
    std::function<void(Elf&)> damage;
  } cases[] = {
      {"cut in the first page", [](Elf& e) { e.bytes.resize(2000); }},
      {"cut inside the code",
       [](Elf& e) { e.bytes.resize(e.segment(PT_LOAD, 1)->p_offset + 100); }},
      {"cut before the end of the data",
       [](Elf& e) {
         // The fourth loadable segment, counted from 0. The cut takes just its last byte, the
         // smallest loss that a bounds check must notice.
         const ElfW(Phdr)* data = e.segment(PT_LOAD, 3);
         e.bytes.resize(data->p_offset + data->p_filesz - 1);
       }},
      {"64-bit class flipped", [](Elf& e) { e.header()->e_ident[EI_CLASS] ^= 3; }},
      {"other machine",
       [](Elf& e) { e.header()->e_machine = EM_AARCH64 + EM_X86_64 - e.header()->e_machine; }},
      {"program headers past the end", [](Elf& e) { e.header()->e_phoff = e.bytes.size() - 8; }},
      {"program header count huge", [](Elf& e) { e.header()->e_phnum = 0xfff0; }},
      {"segment beyond the file",
       [](Elf& e) { e.segment(PT_LOAD, 1)->p_offset += e.bytes.size(); }},
      {"segment longer than the file", [](Elf& e) { e.segment(PT_LOAD, 3)->p_filesz += 1 << 20; }},
      {"code shorter in the file than in memory",
       [](Elf& e) { e.segment(PT_LOAD, 1)->p_filesz -= 0x100; }},
      {"dynamic section outside the segments",
       [](Elf& e) { e.segment(PT_DYNAMIC)->p_vaddr += 1 << 24; }},
      {"no end to the dynamic section",
       [](Elf& e) {
         for (auto* d =
                  reinterpret_cast<ElfW(Dyn)*>(e.bytes.data() + e.segment(PT_DYNAMIC)->p_offset);
              d->d_tag != DT_NULL; ++d)
           if (d->d_tag == DT_INIT_ARRAYSZ) d->d_tag = DT_FINI_ARRAYSZ + 0x1000;
         // The entries and their DT_NULL stay in the bytes; the program header now says that the
         // file holds none of them.
         e.segment(PT_DYNAMIC)->p_filesz = 0;
       }},
      {"init array size missing", [](Elf& e) { e.dynamic(DT_INIT_ARRAYSZ)->d_tag = 0x7ffffff0; }},
      {"string table beyond the image",
       [](Elf& e) { e.dynamic(DT_STRTAB)->d_un.d_ptr += 1 << 24; }},
      {"needed library name beyond the strings",
       [](Elf& e) { e.dynamic(DT_NEEDED)->d_un.d_val = 1 << 24; }},
      {"hash table with no buckets",
       [](Elf& e) {
         // In both kinds of hash table the first four bytes are the number of buckets. A lookup
         // takes the hash modulo that number, so 0 would mean a division by zero.
         ElfW(Dyn)* hash = e.dynamic(DT_GNU_HASH) ? e.dynamic(DT_GNU_HASH) : e.dynamic(DT_HASH);
         std::memset(e.at(hash->d_un.d_ptr), 0, 4);
       }},
      {"symbols beyond the image", [](Elf& e) { e.dynamic(DT_SYMTAB)->d_un.d_ptr += 1 << 24; }},
      {"a symbol renamed",
       [](Elf& e) {
         // The dynamic section holds virtual addresses, not file offsets; at() finds the bytes
         // behind them through the loadable segments.
         auto* symbols = reinterpret_cast<ElfW(Sym)*>(e.at(e.dynamic(DT_SYMTAB)->d_un.d_ptr));
         const char* strings = e.at(e.dynamic(DT_STRTAB)->d_un.d_ptr);
         // The walk has no end check: it relies on the intact library having this symbol.
         for (auto* s = symbols;; ++s)
           if (std::strcmp(strings + s->st_name, "isZDchanged") == 0) {
             s->st_name += 2;  // "ZDchanged", which no hash chain holds
             break;
           }
       }},
      {"relocation outside the image",
       [](Elf& e) {
         // Moves the target of the first relocation 16 MiB on, where the loader would write
         // outside the image.
         reinterpret_cast<ElfW(Rela)*>(e.at(e.dynamic(DT_RELA)->d_un.d_ptr))->r_offset += 1 << 24;
       }},
      {"relocation into the code",
       [](Elf& e) {
         // This address is inside the image, so a bounds check alone would accept it; the target
         // must also lie in a writable segment.
         reinterpret_cast<ElfW(Rela)*>(e.at(e.dynamic(DT_RELA)->d_un.d_ptr))->r_offset =
             e.segment(PT_LOAD, 1)->p_vaddr;
       }},
      {"version link into a loop",
       [](Elf& e) {
         // vn_next is the distance in bytes from this record to the next one. Followed unchecked,
         // it would lead almost 2 GiB past this record.
         reinterpret_cast<ElfW(Verneed)*>(e.at(e.dynamic(DT_VERNEED)->d_un.d_ptr))->vn_next =
             0x7fff0000;
       }},
      {"symbol version out of range",
       [](Elf& e) {
         // The version table runs parallel to the symbol table, with 16 bits for each symbol.
         // Entry 0 belongs to the reserved empty symbol, so entry 1 is the first real one; it now
         // asks for version 2047.
         reinterpret_cast<uint16_t*>(e.at(e.dynamic(DT_VERSYM)->d_un.d_ptr))[1] = 0x7ff;
       }},
      {"init function outside the code",
       [](Elf& e) { e.dynamic(DT_INIT)->d_un.d_ptr = e.segment(PT_LOAD, 3)->p_vaddr; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read anew for each case, so that damages do not add up.
    Elf elf(QS32ZD_PATH);
    // Several cases use the fourth loadable segment without a check and would go through a null
    // pointer if the library were built with fewer.
    ASSERT_NE(elf.segment(PT_LOAD, 3), nullptr);
    c.damage(elf);
    writeFile(dir_.file("damaged.dll"), elf.bytes);
    // A crash would read "signal 11" or the like here, so this one comparison covers both the
    // refusal and the client's survival.
    EXPECT_EQ(clientSays(dir_.file("damaged.dll")), "no library\n");
    EXPECT_FALSE(libraryDefinesFunction(dir_.file("damaged.dll"), "isZDchanged"));
  }
  // The counterpart: an undamaged copy written the same way does load, so the failures above come
  // from the damage and not from the copying.
  Elf intact(QS32ZD_PATH);
  writeFile(dir_.file("intact.dll"), intact.bytes);
  EXPECT_EQ(clientSays(dir_.file("intact.dll")), "loaded 0\n");
}

// Every byte of the ELF header and of the headers of the loadable segments
// and the dynamic section damaged in turn: the library loads, or fails, or
// exports nothing; the client never dies.
TEST_F(Library, NoDamageToTheHeadersCrashesTheLoader) {
  Elf intact(QS32ZD_PATH);
  // Offsets in the file of the bytes to damage, gathered first from the intact copy so that no
  // damage can mislead the walk over the headers.
  std::vector<size_t> bytes;
  for (size_t i = 0; i < sizeof(ElfW(Ehdr)); ++i) bytes.push_back(i);
  for (unsigned n = 0; n < intact.header()->e_phnum; ++n) {
    const size_t at = intact.header()->e_phoff + n * sizeof(ElfW(Phdr));
    const auto* p = reinterpret_cast<const ElfW(Phdr)*>(intact.bytes.data() + at);
    if (p->p_type != PT_LOAD && p->p_type != PT_DYNAMIC) continue;
    // A 64-bit program header has 56 bytes, 8 of them the physical address, which leaves 48 to
    // damage for each one kept.
    for (size_t i = 0; i < sizeof(ElfW(Phdr)); ++i)
      if (i < offsetof(ElfW(Phdr), p_paddr) ||
          i >= offsetof(ElfW(Phdr), p_paddr) + sizeof p->p_paddr)
        bytes.push_back(at + i);  // the physical address is not read
  }
  for (size_t i : bytes) {
    std::string damaged = intact.bytes;
    // Flipping all eight bits changes the byte whatever it held: 0x02 becomes 0xfd, 0x00 becomes
    // 0xff.
    damaged[i] = static_cast<char>(damaged[i] ^ 0xff);
    writeFile(dir_.file("damaged.dll"), damaged);
    // The client is started once for every damaged byte, so one crash is reported with its offset
    // and the loop goes on.
    const std::string said = clientSays(dir_.file("damaged.dll"));
    EXPECT_TRUE(said == "no library\n" || said == "no exports\n" || said == "loaded 0\n")
        << "byte " << i << ": " << said;
    // Read without loading, the same file never faults either; a copy the
    // loader refuses defines nothing.
    if (!libraryDefinesFunction(dir_.file("damaged.dll"), "isZDchanged")) {
      // Only this direction is checked: if the reader finds no function, the client must not have
      // bound it. The reader may still find one in a file that the loader refuses.
      EXPECT_NE(said, "loaded 0\n") << "byte " << i;
    }
  }
}

// Libraries whose export directories lie about their size or point outside
// the image: they load, but export nothing, and asking never faults.
TEST_F(Library, LyingExportDirectoriesExportNothing) {
  for (int lie = 1; lie <= 4; ++lie) {
    SCOPED_TRACE(lie);
    HMODULE library = LoadLibraryA(liar(lie).c_str());
    // Needed for the checks below to mean anything: GetProcAddress also gives null for a null
    // module, so a failed load would look like an empty export directory.
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCEA(2)), nullptr);
    EXPECT_EQ(GetProcAddress(library, "_isZDchanged@0"), nullptr);
    EXPECT_EQ(GetProcAddress(library, "liarGet"), nullptr);
    EXPECT_TRUE(FreeLibrary(library));
  }
}

// A bare name is looked for beside the program, in the system directory,
// in the current directory, then along PATH; a file there that does not load
// does not end the search.
TEST_F(Library, BareNameSearchOrder) {
  const std::string beside = dir_.file("program"),
                    system = dir_.path() + "/drives/c/WINDOWS/SYSTEM32",
                    current = dir_.file("current"), path = dir_.file("path");
  for (const std::string& d : {beside, system, current, path})
    std::filesystem::create_directories(d);
  // The client is copied so that the directory beside the program is one the test can fill and
  // empty.
  std::filesystem::copy_file(FLAGCLIENT_PATH, beside + "/flagclient");
  std::filesystem::permissions(beside + "/flagclient", std::filesystem::perms::owner_all);
  ScopedEnv systemDir("QISONG_SYSTEM_DIR", nullptr);
  // Copied into a string before PATH is changed, as the pointer from getenv may not outlive the
  // change, and a null pointer must not reach the string constructor.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ScopedEnv searchPath("PATH", path + ":" + oldPath);
  // Both libraries load, but the client says "loaded 0" for the first and "no exports" for the
  // second. That difference shows which file the search picked.
  const std::string good = QS32ZD_PATH, exportsNothing = liar(1);
  // Cut inside the code: a cut past the last segment would only lose the
  // sections, which the loader never reads.
  Elf truncated(QS32ZD_PATH);
  truncated.bytes.resize(truncated.segment(PT_LOAD, 1)->p_offset + 100);
  writeFile(dir_.file("truncated.dll"), truncated.bytes);
  writeFile(dir_.file("text.dll"), "no library\n");
  const std::string cut = dir_.file("truncated.dll"), text = dir_.file("text.dll");

  // The first case has the good library beside the program and the one without exports in the
  // other three places: any other starting point would say "no exports". The last case turns this
  // round, so that going on after a successful load would say "loaded 0".
  static const struct {
    const char* name;
    int beside, system, current, path;  // index into the files below, -1 for none
    const char* said;
  } cases[] = {
      {"beside the program first", 0, 1, 1, 1, "loaded 0"},
      {"a damaged one beside the program is passed over", 2, 0, 1, 1, "loaded 0"},
      {"the system directory before the current directory", -1, 0, 1, 1, "loaded 0"},
      {"the current directory before PATH", -1, -1, 0, 1, "loaded 0"},
      {"PATH last, past files that do not load", 3, 2, 3, 0, "loaded 0"},
      {"nothing loadable anywhere", 2, 3, 2, -1, "no library"},
      {"one that loads ends the search", 1, 0, 0, 0, "no exports"},
  };
  // The order is what the numbers in the table refer to: 0 good, 1 without exports, 2 cut, 3 text.
  // The row 3, 2, 3, 0 thus puts text, the cut copy and text again before the good library on
  // PATH.
  const std::string files[] = {good, exportsNothing, cut, text};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int where[] = {c.beside, c.system, c.current, c.path};
    const std::string dirs[] = {beside, system, current, path};
    for (int i = 0; i < 4; ++i) {
      // Clears what the case before left: a place marked -1 must be empty, and copy_file fails on
      // an existing target.
      std::filesystem::remove(dirs[i] + "/qs32zd.dll");
      if (where[i] >= 0) std::filesystem::copy_file(files[where[i]], dirs[i] + "/qs32zd.dll");
    }
    // A new process for each case, so no library loaded for an earlier one can answer for this
    // one.
    Child child(beside + "/flagclient", {"qs32zd.dll"}, current);
    EXPECT_EQ(child.receive(), c.said);
  }
}

// A library that another user could have put where the search looks (a
// shared drive's install directory is the editor's current directory), or
// could change, is never loaded: its code would run as this user.
TEST(LibraryHostile, WhatAnotherUserCouldPlantOrChangeIsNotLoaded) {
  OtherUser attacker;
  if (!attacker.available()) GTEST_SKIP() << "needs root to make a throwaway user";
  TempDir dir;
  // The other user must be able to pass through this directory to reach the shared folder in it.
  chmod(dir.path().c_str(), 0755);
  const std::string shared = dir.file("shared"), own = dir.file("own");
  std::filesystem::create_directories(shared);
  std::filesystem::create_directories(own);
  // Everyone may create files here, but the sticky bit lets only a file's owner, the folder's
  // owner or root remove or rename it. Set with chmod, since the umask would take bits from a mode
  // given at creation.
  chmod(shared.c_str(), 01777);
  chmod(own.c_str(), 0755);
  // Read as the present user, so that the other one needs no access to the built library.
  const std::string library = readFile(QS32ZD_PATH);
  // Written while running as the other user, so the file belongs to him. Its mode, 0755, lets
  // nobody else write it, which leaves the owner as the reason to refuse it.
  ASSERT_TRUE(attacker.run([&] {
    writeFile(shared + "/his.dll", library);
    return chmod((shared + "/his.dll").c_str(), 0755) == 0;
  }));
  writeFile(shared + "/mine.dll", library);
  writeFile(own + "/writable.dll", library);
  chmod((own + "/writable.dll").c_str(), 0666);
  writeFile(own + "/mine.dll", library);
  // The link and its folder are mine, only the file behind it is his: judging the link instead of
  // its target would let it through.
  ASSERT_EQ(symlink((shared + "/his.dll").c_str(), (own + "/link.dll").c_str()), 0);

  // All these paths lead to the same library bytes, so the outcome can depend only on owner, mode
  // and place. The two that load show that the refusals are not general.
  const struct {
    const char* name;
    std::string path;
    bool loads;
  } cases[] = {
      {"his, in a folder everyone may write", shared + "/his.dll", false},
      {"mine, in the same sticky folder", shared + "/mine.dll", true},
      {"mine, but others may write it", own + "/writable.dll", false},
      {"mine, in my own folder", own + "/mine.dll", true},
      {"my link to his", own + "/link.dll", false},
  };
  for (const auto& c : cases) {
    HMODULE module = LoadLibraryA(c.path.c_str());
    EXPECT_EQ(module != nullptr, c.loads) << c.name;
    if (module) FreeLibrary(module);
  }
  // Found by its bare name in the current directory, the shared one.
  const std::string before = std::filesystem::current_path();
  ScopedEnv path("PATH", "");
  // The current directory belongs to the whole process, so it is put back below before dir is
  // removed. The check between is an EXPECT, which goes on after a failure, so the way back is
  // still taken.
  std::filesystem::current_path(shared);
  EXPECT_EQ(LoadLibraryA("his.dll"), nullptr);
  std::filesystem::current_path(before);
}
