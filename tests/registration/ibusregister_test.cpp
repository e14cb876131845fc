// SPDX-License-Identifier: LGPL-2.1-or-later
// The IBus registration as a user meets it: the component description, the
// environment.d file and the engine lists in a home of the test's own. Each
// registration runs in a child process, as qsinst does, with GSettings on
// its key-file backend ($XDG_CONFIG_HOME/glib-2.0/settings/keyfile) so the
// lists can be read back; GLib keeps its folders and backend for a
// process's life.
#include "registration/ibusregister.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/wholefile.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"

namespace {

const char kGenerator[] =
    "/usr/lib/systemd/user-environment-generators/30-systemd-environment-d-generator";

// A machine and a user in one temporary folder: components stands for IBus's system-wide
// descriptions, data and config for the user's XDG folders. The last two must agree with the
// environment, since registerWithIBus is handed only the engine and the places.
struct Home {
  TempDir dir;
  std::string components = dir.path() + "/share/ibus/component";
  std::string data = dir.path() + "/data";
  std::string config = dir.path() + "/config";
  std::string component() const { return data + "/ibus/component/qisong.xml"; }
  std::string environmentFile() const { return config + "/environment.d/90-qisong-ibus.conf"; }
  std::string keyfile() const { return config + "/glib-2.0/settings/keyfile"; }
  IBusPlaces places() const { return {components}; }

  Home() {
    // Without this folder the registration attempts nothing. The engine described in it,
    // xkb:us::eng, is also the entry the fresh user's test expects before qisong in the preload
    // list.
    std::filesystem::create_directories(components);
    writeFile(components + "/simple.xml", "<engine><name>xkb:us::eng</name></engine>");
  }
};

std::string engine() {
  char buffer[PATH_MAX];
  // realpath follows links, so the tests compare with the engine's real location. A missing engine
  // gives an empty string, for which no registration is attempted.
  return realpath(IBUS_ENGINE_PATH, buffer) ? buffer : "";
}

// Registers in a child process; the result's flags come back in its status.
IBusRegistration registerAsChild(const std::string& enginePath, const IBusPlaces& places) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    const IBusRegistration r = registerWithIBus(enginePath, places);
    // Each flag takes one bit of the exit status: attempted 1, written 2, environment 4, listed 8,
    // wholeMachine 16. A full registration for one user ends with 1 + 2 + 4 + 8 = 15, and all five
    // fit in the eight bits a status carries. _exit skips the exit handlers inherited from the
    // test process.
    _exit(r.attempted | r.written << 1 | r.environment << 2 | r.listed << 3 | r.wholeMachine << 4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that crashed reads as 0, so all its flags come back false.
  const int bits = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  IBusRegistration r;
  r.attempted = bits & 1;
  r.written = bits & 2;
  r.environment = bits & 4;
  r.listed = bits & 8;
  r.wholeMachine = bits & 16;
  return r;
}

FileStamp stampOf(const std::string& path) {
  FileStamp stamp;
  fileStampOf(path, &stamp);
  return stamp;
}

}  // namespace

TEST(IBusRegister, AFreshUserGetsComponentEnvironmentAndLists) {
  Home home;
  const IBusRegistration r = registerAsChild(engine(), home.places());
  EXPECT_TRUE(r.attempted && r.written && r.environment && r.listed);
  EXPECT_FALSE(r.wholeMachine);
  const std::string xml = readFile(home.component());
  EXPECT_NE(xml.find("<exec>" + engine() + " --ibus</exec>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<name>qisong</name>"), std::string::npos);
  EXPECT_NE(xml.find("<symbol>青</symbol>"), std::string::npos);
  EXPECT_NE(xml.find("<icon>" + home.data + "/icons/hicolor/scalable/apps/ibus-qisong.svg</icon>"),
            std::string::npos);
  EXPECT_TRUE(fileExists(home.data + "/icons/hicolor/scalable/apps/ibus-qisong.svg"));

  // What the session's systemd makes of the environment.d file.
  if (access(kGenerator, X_OK) == 0) {
    const std::string folder = home.data + "/ibus/component";
    for (const char* earlier : {"", "/opt/ibus/component"}) {
      SCOPED_TRACE(earlier);
      std::vector<std::string> args = {"-i", "HOME=" + home.dir.path(),
                                       "XDG_CONFIG_HOME=" + home.config, kGenerator};
      // env takes its options first, then the variables, then the program, so the assignment goes
      // right after -i. That option starts from an empty environment, which keeps the tester's own
      // settings out.
      if (*earlier) args.insert(args.begin() + 1, std::string("IBUS_COMPONENT_PATH=") + earlier);
      const RunResult run = runProgram("/usr/bin/env", args);
      // IBus searches the variable's folders in place of its built-in one, so with nothing set
      // before, the system folder must be listed too. An earlier value such as /opt/ibus/component
      // is kept in its stead, and the user's folder follows after a colon.
      const std::string expected =
          "IBUS_COMPONENT_PATH=" + (*earlier ? std::string(earlier) : home.components) + ":" +
          folder + "\n";
      EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
    }
  }
  const std::string keyfile = readFile(home.keyfile());
  EXPECT_NE(keyfile.find("preload-engines=['xkb:us::eng', 'qisong']"), std::string::npos)
      << keyfile;
  EXPECT_NE(keyfile.find("sources=[('xkb', 'us'), ('ibus', 'qisong')]"), std::string::npos)
      << keyfile;
}

TEST(IBusRegister, ListsAlreadySetKeepEveryEntry) {
  Home home;
  std::filesystem::create_directories(home.config + "/glib-2.0/settings");
  // Both lists are already set, to a German layout and chewing. These entries must keep their
  // order, with qisong added last and no US layout slipped in.
  writeFile(home.keyfile(),
            "[desktop/ibus/general]\npreload-engines=['xkb:de::ger', 'chewing']\n\n"
            "[org/gnome/desktop/input-sources]\nsources=[('xkb', 'de'), ('ibus', 'chewing')]\n");
  EXPECT_TRUE(registerAsChild(engine(), home.places()).listed);
  const std::string keyfile = readFile(home.keyfile());
  EXPECT_NE(keyfile.find("preload-engines=['xkb:de::ger', 'chewing', 'qisong']"), std::string::npos)
      << keyfile;
  EXPECT_NE(keyfile.find("sources=[('xkb', 'de'), ('ibus', 'chewing'), ('ibus', 'qisong')]"),
            std::string::npos)
      << keyfile;
}

TEST(IBusRegister, ASecondRegistrationChangesNothing) {
  Home home;
  ASSERT_TRUE(registerAsChild(engine(), home.places()).written);
  const std::string paths[] = {home.component(), home.environmentFile(), home.keyfile()};
  std::vector<FileStamp> before;
  std::vector<std::string> texts;
  for (const std::string& path : paths) {
    // Stamp and text are both kept, since a rewrite with the same bytes would show only in the
    // stamp.
    before.push_back(stampOf(path));
    texts.push_back(readFile(path));
  }
  sleep(1);  // a rewrite would show in the modification time
  const IBusRegistration again = registerAsChild(engine(), home.places());
  // The flags tell what is in place, not what was changed: they are true again although no file
  // may be touched.
  EXPECT_TRUE(again.written && again.environment && again.listed);
  for (size_t i = 0; i < std::size(paths); ++i) {
    SCOPED_TRACE(paths[i]);
    EXPECT_EQ(stampOf(paths[i]), before[i]);
    EXPECT_EQ(readFile(paths[i]), texts[i]);
  }
}

TEST(IBusRegister, HostileFilesInItsPlacesAreLeftAlone) {
  static const struct {
    const char* name;
    bool component;  // the component's place, else environment.d's
  } places[] = {{"component", true}, {"environment.d", false}};
  static const struct {
    const char* name;
    void (*plant)(const std::string& path, const std::string& victim);
  } plants[] = {
      {"a link to another file",
       [](const std::string& path, const std::string& victim) {
         ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
       }},
      {"a FIFO", [](const std::string& path,
                    const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"a huge file",
       [](const std::string& path, const std::string&) {
         writeFile(path, "x");
         // 1LL << 33 is 8 GiB, but truncate leaves a hole, so where sparse files are supported the
         // file takes almost no disk space.
         ASSERT_EQ(truncate(path.c_str(), 1LL << 33), 0);
       }},
      {"a directory", [](const std::string& path,
                         const std::string&) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }},
  };
  for (const auto& place : places) {
    for (const auto& plant : plants) {
      SCOPED_TRACE(std::string(place.name) + ": " + plant.name);
      Home home;
      const std::string victim = home.dir.path() + "/victim";
      writeFile(victim, "the user's own");
      const std::string path = place.component ? home.component() : home.environmentFile();
      // Only the parent folders are made; the last name must stay free for symlink, mkfifo and
      // mkdir to succeed.
      std::filesystem::create_directories(path.substr(0, path.rfind('/')));
      plant.plant(path, victim);
      struct stat before;
      ASSERT_EQ(lstat(path.c_str(), &before), 0);

      const IBusRegistration r = registerAsChild(engine(), home.places());
      // A blocked component place fails the registration, while a blocked environment.d file costs
      // only its own flag.
      EXPECT_EQ(r.written, !place.component);
      if (!place.component) {
        EXPECT_FALSE(r.environment);
      }
      struct stat after;
      ASSERT_EQ(lstat(path.c_str(), &after), 0);
      // The mode includes the file type, so a link turned into a plain file shows here; the inode
      // shows a replacement by rename, and the size an addition.
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_size, before.st_size);
      EXPECT_EQ(readFile(victim), "the user's own");
    }
  }
}

// The settings window beside the engine is the engine's setup, which the
// desktop's input settings start; beside an engine without one, or with a
// file there that is no program, the component names none.
TEST(IBusRegister, TheSettingsWindowBesideTheEngineIsItsSetup) {
#ifdef IBUS_SETUP_PATH
  EXPECT_NE(ibusComponentDescription(engine(), "/i").find("<setup>" IBUS_SETUP_PATH "</setup>"),
            std::string::npos)
      << ibusComponentDescription(engine(), "/i");
#endif
  Home home;
  const std::string folder = home.dir.path() + "/lone";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  EXPECT_NE(ibusComponentDescription(folder + "/ibus-engine-qisong", "/i").find("<setup></setup>"),
            std::string::npos);
  writeFile(folder + "/ibus-setup-qisong", "not a program");
  chmod((folder + "/ibus-setup-qisong").c_str(), 0600);
  EXPECT_NE(ibusComponentDescription(folder + "/ibus-engine-qisong", "/i").find("<setup></setup>"),
            std::string::npos);
  chmod((folder + "/ibus-setup-qisong").c_str(), 0700);
  EXPECT_NE(ibusComponentDescription(folder + "/ibus-engine-qisong", "/i")
                .find("<setup>" + folder + "/ibus-setup-qisong</setup>"),
            std::string::npos);
}

TEST(IBusRegister, PathsAreWrittenSoTheyReadBackAsThemselves) {
  Home home;
  // A command line IBus splits as a shell does, in XML.
  const std::string odd = home.dir.path() + "/a b'&c/ibus-engine-qisong";
  // There are two layers of quoting. For the shell, the path is put in single quotes and its own
  // quote becomes '\'' (close, escaped quote, open). For XML, each ' then becomes &apos; and &
  // becomes &amp;, so b'&c ends as b&apos;\&apos;&apos;&amp;c.
  EXPECT_NE(ibusComponentDescription(odd, "/i").find("<exec>&apos;" + home.dir.path() +
                                                     "/a b&apos;\\&apos;&apos;&amp;c/"
                                                     "ibus-engine-qisong&apos; --ibus</exec>"),
            std::string::npos);

  // A data folder that environment.d would expand or split is not written
  // there; the component still is.
  const std::string strange = home.dir.path() + "/da$ta:x";
  // Set before the fork, so the child inherits it. In environment.d $ta would be expanded as a
  // variable, and the colon would cut the path in two.
  setenv("XDG_DATA_HOME", strange.c_str(), 1);
  const IBusRegistration r = registerAsChild(engine(), home.places());
  setenv("XDG_DATA_HOME", home.data.c_str(), 1);
  EXPECT_TRUE(r.written);
  EXPECT_FALSE(r.environment);
  EXPECT_TRUE(fileExists(strange + "/ibus/component/qisong.xml"));
  EXPECT_FALSE(fileExists(home.environmentFile()));
}

// The machine's component (a package's) starts this very engine: the user
// gets no component of their own, which would stand in its way and, after
// the package's removal, name a program that is gone; what an earlier
// registration wrote goes, what the user wrote stays.
TEST(IBusRegister, AnEngineTheMachineListsLeavesTheUserNoComponent) {
  Home home;
  ASSERT_TRUE(registerAsChild(engine(), home.places()).written);  // before the package came
  const std::string machine = readFile(home.component());
  writeFile(home.components + "/qisong.xml", machine);
  IBusRegistration r = registerAsChild(engine(), home.places());
  EXPECT_TRUE(r.attempted && r.written && r.wholeMachine && r.listed);
  EXPECT_FALSE(fileExists(home.component()));
  EXPECT_FALSE(fileExists(home.environmentFile()));
  EXPECT_EQ(readFile(home.components + "/qisong.xml"), machine);
  EXPECT_NE(readFile(home.keyfile()).find("'qisong'"), std::string::npos);

  // Files that are not what a registration wrote are the user's.
  const std::string own = "<component><name>my.own.Qisong</name></component>";
  const std::string environment = "IBUS_COMPONENT_PATH=/somewhere\n";
  std::filesystem::create_directories(home.data + "/ibus/component");
  std::filesystem::create_directories(home.config + "/environment.d");
  writeFile(home.component(), own);
  writeFile(home.environmentFile(), environment);
  r = registerAsChild(engine(), home.places());
  EXPECT_TRUE(r.written && r.wholeMachine);
  EXPECT_EQ(readFile(home.component()), own);
  EXPECT_EQ(readFile(home.environmentFile()), environment);
}

// A machine's component that starts another program (the package's while
// the user registers a build of their own) leaves the user's choice as it
// was: a component of the user's.
TEST(IBusRegister, AnEngineOfTheUsersOwnIsRegisteredBesideTheMachines) {
  Home home;
  static const char* const execs[] = {"/usr/libexec/ibus-engine-qisong --ibus", "", "--ibus"};
  for (const char* exec : execs) {
    SCOPED_TRACE(exec);
    writeFile(home.components + "/qisong.xml",
              std::string("<component><name>org.freedesktop.IBus.Qisong</name><exec>") + exec +
                  "</exec></component>");
    const IBusRegistration r = registerAsChild(engine(), home.places());
    EXPECT_TRUE(r.written && r.environment);
    EXPECT_FALSE(r.wholeMachine);
    EXPECT_NE(readFile(home.component()).find("<exec>" + engine() + " --ibus</exec>"),
              std::string::npos);
  }
}

TEST(IBusRegister, WithoutIBusOrEngineNothingIsWritten) {
  Home home;
  std::filesystem::remove_all(home.components);
  EXPECT_FALSE(registerAsChild(engine(), home.places()).attempted);
  Home other;
  EXPECT_FALSE(registerAsChild("", other.places()).attempted);
  EXPECT_FALSE(fileExists(home.component()));
  EXPECT_FALSE(fileExists(other.component()));
}

TEST(IBusRegister, TheEngineIsFoundBesideTheToolsAndOnlyWhenNoOtherUserCouldChangeIt) {
  EXPECT_EQ(findIBusEngine(), engine());
  TempDir dir;
  const std::string folder = dir.path() + "/libexec";
  mkdir(folder.c_str(), 0755);
  const std::string program = folder + "/ibus-engine-qisong";
  writeFile(program, "#!/bin/sh\n");
  // Each later row differs from the first in one mode. A group-writable program or a plain 0777
  // folder would let another user change or swap the engine; in the sticky folder others may add
  // files but not rename or delete this one, so that row passes.
  static const struct {
    const char* name;
    mode_t file, folder;
    bool trusted;
  } cases[] = {
      {"the user's own", 0755, 0755, true},
      {"not executable", 0644, 0755, false},
      {"group-writable", 0775, 0755, false},
      {"in a folder anyone may write", 0755, 0777, false},
      {"in a sticky folder anyone may write", 0755, 01777, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chmod(program.c_str(), c.file), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folder), 0);
    EXPECT_EQ(trustedIBusEngine(program), c.trusted);
  }
  chmod(folder.c_str(), 0755);
}

// An engine installed for the machine: root registers it in IBus's own
// folder, for every user; anyone else, who may not write there, for himself.
TEST(IBusRegister, AnInstalledEngineIsTheWholeMachinesForRootAndTheUsersOwnOtherwise) {
  Home home;
  const bool root = geteuid() == 0;
  const IBusRegistration r = registerAsChild("/usr/libexec/ibus-engine-qisong", home.places());
  EXPECT_TRUE(r.written);
  EXPECT_EQ(r.wholeMachine, root);
  const std::string machine = home.components + "/qisong.xml";
  EXPECT_EQ(fileExists(machine), root);
  EXPECT_EQ(fileExists(home.component()), !root);
  const std::string xml = readFile(root ? machine : home.component());
  EXPECT_NE(xml.find("<exec>/usr/libexec/ibus-engine-qisong --ibus</exec>"), std::string::npos);
  EXPECT_EQ(fileExists(home.environmentFile()), !root);
}
