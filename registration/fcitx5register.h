// SPDX-License-Identifier: LGPL-2.1-or-later
// Registration of an input-method module with the user's fcitx5, the Linux
// side of ImmInstallIMEA. No root and no environment variable is needed:
//
// - fcitx5 reads addon and input-method descriptions from
//   $XDG_DATA_HOME/fcitx5/addon/ and .../inputmethod/ (XDG_DATA_HOME
//   defaults to ~/.local/share); both are written there, with the module
//   named by absolute path. fcitx5 appends ".so" to that path, so a link
//   "<module>.so" is made beside the module.
// - When fcitx5 runs (its name has an owner on the session bus), it is told
//   to read the descriptions again and the input method is added to its
//   current group, the group's other input methods kept. Otherwise the
//   input method is added to the current group of ~/.config/fcitx5/profile
//   ($XDG_CONFIG_HOME), which is made, keyboard layout first, when there is
//   none. The profile is never touched while fcitx5 runs: it rewrites the
//   file when it ends. A profile that is no regular file of at most 1 MiB,
//   or is reached through a link that is not the user's own, is left as it
//   is: the descriptions alone then register the module, and the user adds
//   it to a group in fcitx5's settings.
//
// Whatever the module's file name, the input method is "qisong": one
// registration, never a second one beside it.
//
// The engine installed for the whole machine (a package's) is listed by
// fcitx5's own descriptions in its system folders. A user's descriptions
// would come before them and keep naming the module they named, so an
// upgrade or a removal of the package would never reach that user:
// registering that engine writes none, and removes those of ours that an
// earlier registration left.
//
// fcitx5's files are read and written as plain INI text
// (fcitx5ini/fcitx5ini.h) and fcitx5 is told over the session bus
// through GIO's D-Bus, so that the registration needs none of fcitx5's
// libraries.
#pragma once

#include <string>

// The input method's unique name in fcitx5.
constexpr const char kFcitx5InputMethodName[] = "qisong";

// What became of a registration.
struct Fcitx5Registration {
  bool written = false;  // descriptions and link in place: registered
  bool told = false;     // a running fcitx5 took it at once
  bool profile = false;  // the profile holds it for fcitx5's next start
};

// Registers the module at modulePath (an absolute host path) under
// layoutText (Big5 bytes; the input method's display name). Never throws;
// written is false when a description file or the link could not be made,
// or when there is no home folder for them.
Fcitx5Registration registerWithFcitx5(const std::string& modulePath, const char* layoutText);

// Registers the engine installed for the whole machine, which fcitx5's own
// descriptions list: removes the user's descriptions of ours (an addon
// description naming a library by absolute path, an input-method
// description of "qisong" with our icon), then adds the input method to a
// group as above. written is false when one of ours could not be removed,
// or when there is no home folder.
Fcitx5Registration registerPackagedWithFcitx5();

// Where this build installs its fcitx5 engine for the whole machine
// (fcitx5's addon folder of the install prefix, "qisong.so"), fixed when
// the build was configured; $QISONG_PACKAGED_FCITX5_MODULE stands for it
// when set (tests).
std::string packagedFcitx5Module();
// Whether the file at path is that engine: the same file (links followed)
// or a copy of it byte for byte. False when it is not installed.
bool isPackagedFcitx5Module(const std::string& path);

// Whether the file at modulePath is an fcitx5 addon module for this
// machine: a library that defines the entry point fcitx5 calls to create
// the addon. The file is read, never loaded.
bool isFcitx5Module(const std::string& modulePath);

// Whether the link fcitx5 would load beside the module ("<module>.so"), if
// there is one, is the user's own or root's: another user's link there
// could name his own code.
bool fcitx5LinkIsSafe(const std::string& modulePath);

// The addon and input-method descriptions for the module, as written.
std::string fcitx5AddonDescription(const std::string& modulePath, const std::string& displayName);
std::string fcitx5InputMethodDescription(const std::string& displayName);
