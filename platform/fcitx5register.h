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
//   file when it ends.
//
// The module "qs32.ime" is the input method "qisong"; any other module's
// name is its file name up to the first dot, letters and digits only.
#pragma once

#include <string>

// What became of a registration.
struct Fcitx5Registration {
  bool written = false;  // descriptions and link in place: registered
  bool told = false;     // a running fcitx5 took it at once
  bool profile = false;  // the profile holds it for fcitx5's next start
  std::string name;      // the input method's unique name
};

// Registers the module at modulePath (an absolute host path) under
// layoutText (Big5 bytes; the input method's display name). Never throws;
// written is false when a description file or the link could not be made.
Fcitx5Registration registerWithFcitx5(const std::string& modulePath, const char* layoutText);

// Whether the file at modulePath is an fcitx5 addon module for this
// machine: a library that defines the entry point fcitx5 calls to create
// the addon. The file is read, never loaded.
bool isFcitx5Module(const std::string& modulePath);

// The unique name fcitx5 knows the module by.
std::string fcitx5NameForModule(const std::string& modulePath);

// The addon and input-method descriptions for the module, as written.
std::string fcitx5AddonDescription(const std::string& modulePath, const std::string& displayName);
std::string fcitx5InputMethodDescription(const std::string& modulePath,
                                         const std::string& displayName);
