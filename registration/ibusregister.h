// SPDX-License-Identifier: LGPL-2.1-or-later
// Registration of the 青松 engine with the user's IBus, beside fcitx5's: the
// Linux side of ImmInstallIMEA for GNOME and the other IBus desktops.
//
// IBus 1.5 has no per-user folder of components: ibus-daemon reads
// /usr/share/ibus/component, or the folders IBUS_COMPONENT_PATH lists when
// that is in its own environment (the list then replaces the default). A
// running daemon reads components only when it starts. So, without root:
//
// - the component description goes to $XDG_DATA_HOME/ibus/component/
//   qisong.xml (~/.local/share), naming the engine program by absolute path,
//   with the icon beside it under $XDG_DATA_HOME/icons;
// - $XDG_CONFIG_HOME/environment.d/90-qisong-ibus.conf (~/.config) adds that
//   folder to IBUS_COMPONENT_PATH, after the system folder or whatever an
//   earlier file set; the session's systemd reads it at the next login and
//   GNOME's IBus unit takes it from there;
// - "qisong" is added to the engine lists of the user's settings, every
//   entry there kept: org.freedesktop.ibus.general preload-engines (IBus's
//   own panel) and org.gnome.desktop.input-sources sources (GNOME), each
//   only where its schema is installed. An empty list gets the keyboard
//   layout first, which the desktop showed in its place.
//
// When IBus's own folder holds 青松's component naming this very engine
// program (a package installed it), the machine lists it already: no
// component is written for the user, and the user's component and
// environment.d file that an earlier registration wrote are removed (they
// would name the package's program after its removal), then the engine
// lists get "qisong" as above.
//
// Run as root for an engine installed under /usr, the registration is for
// the whole machine: the description goes to IBus's own folder and no
// user's files are touched.
//
// A file of ours that is a link, a FIFO or anything but a regular file, or
// larger than any description, is left alone and counts as not written; a
// file that already says what it should is not rewritten.
#pragma once

#include <string>

// Where IBus lives, for tests that must not touch the machine.
struct IBusPlaces {
  std::string systemComponents = "/usr/share/ibus/component";
};

// What became of a registration.
struct IBusRegistration {
  bool attempted = false;     // IBus is installed and the engine program was found
  bool written = false;       // the description is in place: registered
  bool wholeMachine = false;  // in IBus's own folder (or listed there already)
  bool environment = false;   // environment.d names the user's component folder
  bool listed = false;        // the engine lists hold qisong
  std::string component;      // the description's path
};

// Whether IBus is installed: its component folder exists.
bool ibusInstalled(const IBusPlaces& places = {});

// The engine program ibus-engine-qisong: beside the running program, in
// ../libexec from it (bin/ and libexec/ of one tree), or where this build
// installs it. "" when none is found, or when the one found is not a regular
// executable file that only root or this user could have put there or
// could change.
std::string findIBusEngine();
// The check findIBusEngine makes of a candidate, every link on its way
// included.
bool trustedIBusEngine(const std::string& path);

// Registers the engine program at enginePath (absolute) when IBus is
// installed. Never throws.
IBusRegistration registerWithIBus(const std::string& enginePath, const IBusPlaces& places = {});

// The component description naming the engine program and the icon.
std::string ibusComponentDescription(const std::string& enginePath, const std::string& iconPath);
