#include "platform/library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "tests/support/process.h"
#include "tests/support/tempdir.h"

namespace {

class Library : public testing::Test {
 protected:
  TempDir dir_;
  RuntimeDir runtime_{dir_};
};

}  // namespace

TEST_F(Library, BindsByOrdinalAndExactNameOnly) {
  HMODULE library = LoadLibraryA(QS32ZD_PATH);
  ASSERT_NE(library, nullptr);
  FARPROC isChanged = GetProcAddress(library, MAKEINTRESOURCEA(1));
  FARPROC setChanged = GetProcAddress(library, MAKEINTRESOURCEA(2));
  ASSERT_NE(isChanged, nullptr);
  ASSERT_NE(setChanged, nullptr);
  EXPECT_EQ(GetProcAddress(library, "_isZDchanged@0"), isChanged);
  EXPECT_EQ(GetProcAddress(library, "_setZDchanged@4"), setChanged);
  for (unsigned ordinal : {0u, 3u, 0xffffu}) EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCEA(ordinal)), nullptr);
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
  writeFile(dir_.file("elf.dll"), std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(100, '\xff'));
  for (const std::string& name : {dir_.file("text.dll"), dir_.file("empty.dll"), dir_.file("elf.dll"),
                                  dir_.path(), dir_.file("missing.dll"), std::string("")})
    EXPECT_EQ(LoadLibraryA(name.c_str()), nullptr) << name;
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
}

TEST_F(Library, BareNameIsFoundBesideTheProgram) {
  // The client and the library side by side; the client runs elsewhere,
  // with neither the current directory, the system directory nor PATH
  // holding the library.
  const std::string beside = dir_.file("program");
  std::filesystem::create_directory(beside);
  std::filesystem::copy_file(FLAGCLIENT_PATH, beside + "/flagclient");
  std::filesystem::permissions(beside + "/flagclient", std::filesystem::perms::owner_all);
  std::filesystem::copy_file(QS32ZD_PATH, beside + "/qs32zd.dll");
  const std::string elsewhere = dir_.file("elsewhere");
  std::filesystem::create_directory(elsewhere);
  Child found(beside + "/flagclient", {"qs32zd.dll"}, elsewhere);
  EXPECT_EQ(found.receive(), "loaded 0");

  // Without it beside the program: the current directory is searched next.
  std::filesystem::remove(beside + "/qs32zd.dll");
  Child missing(beside + "/flagclient", {"qs32zd.dll"}, elsewhere);
  EXPECT_EQ(missing.receive(), "no library");
  std::filesystem::copy_file(QS32ZD_PATH, elsewhere + "/qs32zd.dll");
  Child current(beside + "/flagclient", {"qs32zd.dll"}, elsewhere);
  EXPECT_EQ(current.receive(), "loaded 0");
}
