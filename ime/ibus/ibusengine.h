// SPDX-License-Identifier: LGPL-2.1-or-later
// The IBus engine "qisong" (青松): one GObject per input context, as
// ibus-daemon makes them through the factory, whose virtual functions
// forward to an IBusSession. The session translates IBus's key events into
// Composer keys and the composition into preedit, lookup table and commits;
// everything else lives in Composer and Dictionaries, shared with the fcitx5
// engine.
#pragma once

#include <ibus.h>

#include <string>

#include "ime/altrelease.h"
#include "ime/composer.h"
#include "ime/settingsfile.h"

// What every input context of the engine process shares: the dictionaries
// (loaded on their own threads), the settings as fcitx5's configuration tool
// keeps them, and the recently chosen candidates.
struct IBusShared {
  explicit IBusShared(std::string installDir = SlotSet::defaultInstallDir(),
                      std::string settingsPath = SettingsFile::defaultPath(),
                      std::string recentPath = RecentChoices::defaultPath())
      : dictionaries(std::move(installDir), Dictionaries::Loading::InBackground),
        settingsFile(std::move(settingsPath)),
        recent(std::move(recentPath)) {
    settingsFile.refresh(&settings);
  }
  Dictionaries dictionaries;
  SettingsFile settingsFile;
  ImeSettings settings;
  RecentChoices recent;
};

class IBusSession {
 public:
  IBusSession(IBusEngine* engine, IBusShared& shared)
      : engine_(engine),
        shared_(shared),
        dictionaries_(shared.dictionaries),
        composer_(shared.dictionaries, shared.settings, &shared.recent) {}

  // Whether the key was taken (kept from the client).
  bool keyEvent(guint keyval, guint keycode, guint state);
  // context: the program's input context, client: the name it gave itself
  // (nullptr when the daemon does not say).
  void focusIn(const char* context = nullptr, const char* client = nullptr);
  void focusOut();
  void reset();
  void enable();
  void disable();
  // The panel's arrows and clicks; index counts from the page's start.
  void turn(Composer::Key key);
  void clicked(guint index);

 private:
  void apply(const Composer::Outcome& outcome);
  // The composition shown again: preedit and lookup table.
  void show();
  // Drops the composition and empties the preedit and table.
  void drop();

  // How the program on the other side takes commits: Qt's plugin drops the
  // daemon's commit at a focus-out, since its window has no focus object
  // by then, so the text is held for the context's next focus-in; ibus-x11
  // may hand a key let through before the commit made with it, so such a
  // key is sent on after the commit instead.
  enum class Client { Other, Qt, Xim };
  Client client_ = Client::Other;
  std::string context_;  // the focused context's path, "" when not known
  std::string heldCommit_;
  std::string heldFor_;

  IBusEngine* engine_;
  IBusShared& shared_;
  Dictionaries& dictionaries_;
  Composer composer_;
  AltRelease altRelease_;
  std::string notice_;      // the note the panel shows beside the candidates
  bool modeShown_ = false;  // notice_ is the mode a switch showed
};

// The engine type the factory makes. shared is shared by every engine of the
// process and must outlive them.
GType qisongIBusEngineType();
// A new engine of that type that asks the daemon to name the program's
// input context at each focus-in.
IBusEngine* newQisongIBusEngine(GDBusConnection* connection, const char* name);
void setQisongIBusShared(IBusShared* shared);
