// SPDX-License-Identifier: LGPL-2.1-or-later
// The registration under attack from another local user of a system
// directory that others may write: nothing another user planted or can
// change is registered, his lock stalls nothing, and a system directory
// that is no drive path or a missing home writes nothing anywhere else.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "registration/imm.h"
#include "tests/support/otheruser.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

const char kPine[] = "\xab\x43\xaa\x51";  // 青松 in Big5

std::string standin() { return readFile(ADDON_STANDINS_DIR "/addonstandin1.ime"); }

// Looks at the link itself, not its target, so a dangling symlink counts as present; following it
// would report a link to a missing file as absent.
bool exists(const std::string& path) {
  return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// The victim's drive, its system directory and the planting user.
struct Scene {
  TempDir dir;
  // Both paths are built from dir, and module from system, so the order of these members matters.
  std::string system = dir.path() + "/drives/c/WINDOWS/SYSTEM32";
  std::string module = system + "/qs32.ime";
  OtherUser& other;
  pid_t lockHolder = -1;

  // Builds the starting point that each case then changes in one respect: a module of the test
  // user's own, below folders with mode 0755. The modes are set explicitly, so they don't depend
  // on the umask.
  explicit Scene(OtherUser& o) : other(o) {
    std::filesystem::create_directories(system);
    // Others may pass through to the shared folder, as on a real machine.
    for (std::string d = system; d.size() > dir.path().size(); d = d.substr(0, d.rfind('/')))
      chmod(d.c_str(), 0755);
    // The loop strips one component per round (SYSTEM32, WINDOWS, c, drives) and ends when the
    // path is down to dir.path(), so the temporary folder itself needs its own call.
    chmod(dir.path().c_str(), 0755);
    writeFile(module, standin());
  }
  ~Scene() {
    // The check matters because kill gives 0 and -1 a special meaning: its own process group, and
    // every process it may signal.
    if (lockHolder > 0) {
      kill(lockHolder, SIGKILL);
      waitpid(lockHolder, nullptr, 0);
    }
  }
  bool plant(const std::function<bool()>& fn) { return other.run(fn); }
};

// Holds the lock file's lock in a child of the user's own.
pid_t holdOwnLock(const std::string& lock) {
  // The pipe orders the two processes: the parent's read blocks until the child reports, so the
  // lock is taken before the caller starts its timed registration.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    // A read-only descriptor is enough for an exclusive flock. It stays open on purpose: the lock
    // lasts as long as the open file, so the child pauses until Scene's destructor kills it.
    const int fd = open(lock.c_str(), O_RDONLY | O_CREAT, 0644);
    const char done = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    if (write(ready[1], &done, 1) != 1) _exit(1);
    for (;;) pause();
  }
  char done = 'n';
  if (read(ready[0], &done, 1) != 1 || done != 'y') child > 0 && kill(child, SIGKILL);
  close(ready[0]);
  close(ready[1]);
  return child;
}

}  // namespace

// Runs each case in a fresh Scene: setUp changes one thing, ImmInstallIMEA is called and timed,
// and then either the handle and the description must exist or the handle is 0 and no trace is
// left.
TEST(HostileRegistration, NothingAnotherUserPlantedOrCanChangeIsRegistered) {
  OtherUser other;
  static const struct {
    const char* name;
    bool needsOther;
    std::function<bool(Scene&)> setUp;  // false: the case could not be set up
    bool registered;
    // Mostly a generous bound against hanging. The lock cases are tighter: 1 s shows that another
    // user's lock isn't waited for, 6 s leaves room around the 3 s wait.
    double atMostSeconds;
  } cases[] = {
      {"the user's own module in a root-owned sticky shared folder", false,
       [](Scene& s) { return chmod(s.system.c_str(), 01777) == 0; }, true, 10},
      {"a module another user planted in the sticky shared folder", true,
       [](Scene& s) {
         chmod(s.system.c_str(), 01777);
         // The sticky bit lets only the owner of a file or of the folder, or root, remove an
         // entry, so the test clears the name itself before the other user creates it.
         std::filesystem::remove(s.module);
         // The same bytes as the module that is accepted in the first case, so the content gives
         // no reason for a refusal; who created the file does.
         const std::string bytes = standin();
         return s.plant([&] {
           writeFile(s.module, bytes);
           return exists(s.module);
         });
       },
       false, 10},
      {"the module reached through another user's link", true,
       [](Scene& s) {
         const std::string real = s.dir.file("qs32.ime");
         writeFile(real, standin());
         std::filesystem::remove(s.module);
         // lchown changes the link's own owner, where chown would follow it. The target remains
         // the test user's good module, so only the link is foreign.
         return symlink(real.c_str(), s.module.c_str()) == 0 &&
                lchown(s.module.c_str(), s.other.uid(), s.other.gid()) == 0;
       },
       false, 10},
      {"another user's link beside it, which fcitx5 would load", true,
       [](Scene& s) {
         chmod(s.system.c_str(), 01777);
         // symlink doesn't check its target, so the path need not exist. The module itself is
         // untouched; only the name qs32.ime.so beside it is taken.
         return s.plant(
             [&] { return symlink("/tmp/his-code.so", (s.module + ".so").c_str()) == 0; });
       },
       false, 10},
      {"a module others may write", false,
       [](Scene& s) { return chmod(s.module.c_str(), 0666) == 0; }, false, 10},
      {"a module its group may write", false,
       [](Scene& s) { return chmod(s.module.c_str(), 0664) == 0; }, false, 10},
      {"a system directory everyone may write (0777)", false,
       [](Scene& s) { return chmod(s.system.c_str(), 0777) == 0; }, false, 10},
      {"a folder above it that everyone may write", false,
       [](Scene& s) { return chmod((s.dir.path() + "/drives/c").c_str(), 0777) == 0; }, false, 10},
      {"another user's lock fails at once", true,
       [](Scene& s) {
         chmod(s.system.c_str(), 01777);
         const std::string lock = s.system + "/IMEREG.TXT.lock";
         // The lock must still be held during the timed call, hence hold here and not run; the
         // loop calls release after the timing.
         return s.other.hold([lock] {
           const int fd = open(lock.c_str(), O_RDONLY | O_CREAT, 0644);
           return fd >= 0 && flock(fd, LOCK_EX) == 0;
         });
       },
       false, 1},
      {"the user's own lock is waited for at most 3 s", false,
       [](Scene& s) {
         s.lockHolder = holdOwnLock(s.system + "/IMEREG.TXT.lock");
         return s.lockHolder > 0;
       },
       false, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsOther && !other.available()) {
      std::printf("skipped without a second user: %s\n", c.name);
      continue;
    }
    Scene scene(other);
    ScopedEnv systemDir("QISONG_SYSTEM_DIR", nullptr);
    ASSERT_TRUE(c.setUp(scene));
    const auto start = std::chrono::steady_clock::now();
    const HKL handle = ImmInstallIMEA("qs32.ime", kPine);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LE(took.count(), c.atMostSeconds);
    // Comes before the branch below, whose continue would otherwise skip it for registered cases.
    other.release();
    if (c.registered) {
      EXPECT_EQ(handle, 0xE0010404u);
      EXPECT_TRUE(exists(scene.dir.path() + "/data/fcitx5/addon/qisong.conf"));
      continue;
    }
    EXPECT_EQ(handle, 0u);
    // IMEREG.TXT.lock is not in this list because the two lock cases create that file themselves.
    for (const char* trace : {"/drives/c/WINDOWS/SYSTEM32/IMEREG.TXT", "/data", "/config"})
      EXPECT_FALSE(exists(scene.dir.path() + trace)) << trace;
  }
}

// A host path as the system directory: nothing is written beside the
// folder (as "SYSTEM32\qs32.ime"), nor in it.
TEST(HostileRegistration, AHostPathAsTheSystemDirectoryWritesNothing) {
  TempDir dir;
  const std::string system = dir.file("SYSTEM32");
  std::filesystem::create_directories(system);
  writeFile(system + "/qs32.ime", standin());
  ScopedEnv systemDir("QISONG_SYSTEM_DIR", system);
  EXPECT_EQ(ImmInstallIMEA("qs32.ime", kPine), 0u);
  EXPECT_EQ(ImmInstallIMEA((system + "\\qs32.ime").c_str(), kPine), 0u);
  // On a POSIX file system a backslash is an ordinary character, so a path joined the Windows way
  // would show up here as one oddly named entry beside SYSTEM32.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
  // The one file is the module written above, so neither a registry nor a lock file was added.
  EXPECT_EQ(filesIn(system), 1);
  EXPECT_FALSE(exists(dir.file("data")));
}

// HOME unset: the home the password database gives, never the root.
TEST(HostileRegistration, WithoutHomeThePasswordDatabasesHome) {
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  const std::string home = dir.file("home");
  OtherUser user(home);
  if (!user.available()) GTEST_SKIP() << "needs root to make a user with a home of the test's";
  const std::string system = dir.path() + "/drives/c/WINDOWS/SYSTEM32";
  std::filesystem::create_directories(system);
  std::filesystem::create_directories(home);
  writeFile(system + "/qs32.ime", standin());
  // The user must be able to write in his home and system directory, and the module must be his
  // own, as a foreign one is refused.
  for (const std::string& path : {home, system, system + "/qs32.ime"})
    ASSERT_EQ(chown(path.c_str(), user.uid(), user.gid()), 0);
  ScopedEnv systemDir("QISONG_SYSTEM_DIR", nullptr);
  // The XDG variables go too: they take precedence over the home folder, so with them set the
  // fallback would not be exercised.
  ScopedEnv noHome("HOME", nullptr), noData("XDG_DATA_HOME", nullptr),
      noConfig("XDG_CONFIG_HOME", nullptr);
  EXPECT_TRUE(user.run([] { return ImmInstallIMEA("qs32.ime", kPine) == 0xE0010404u; }));
  EXPECT_TRUE(exists(home + "/.local/share/fcitx5/addon/qisong.conf"));
  EXPECT_TRUE(exists(home + "/.config/fcitx5/profile"));

  // A user the database does not know, in a system directory of his own:
  // no registration, and nothing written (not even the registry line).
  const std::string drives = dir.file("drives2");
  const std::string system2 = drives + "/c/WINDOWS/SYSTEM32";
  std::filesystem::create_directories(system2);
  writeFile(system2 + "/qs32.ime", standin());
  // Each level from drives2 down goes to the unknown user, so ownership gives no reason for the
  // refusal; the missing home does.
  for (const std::string& path :
       {drives, drives + "/c", drives + "/c/WINDOWS", system2, system2 + "/qs32.ime"})
    ASSERT_EQ(chown(path.c_str(), 54321, 54321), 0);
  ScopedEnv otherDrives("QISONG_DRIVES", drives);
  const pid_t child = fork();
  if (child == 0) {
    // Groups are dropped before setuid, since afterwards the process lacks the privilege to change
    // them. Status 2 means the switch failed, 1 that a handle was returned, 0 the expected
    // refusal. The fork keeps the test itself privileged.
    if (setgroups(0, nullptr) != 0 || setgid(54321) != 0 || setuid(54321) != 0) _exit(2);
    _exit(ImmInstallIMEA("qs32.ime", kPine) == 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(filesIn(system2), 1);
}
