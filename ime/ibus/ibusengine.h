// SPDX-License-Identifier: LGPL-2.1-or-later
// The IBus engine "qisong" (青松): one GObject per input context, as
// ibus-daemon makes them through the factory, whose virtual functions
// forward to an IBusSession. The session translates IBus's key events into
// Composer keys and the composition into preedit, lookup table and commits;
// everything else lives in Composer and Dictionaries, shared with the fcitx5
// engine.
#pragma once

#include <ibus.h>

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
  void focusIn();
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
  bool takeAltRelease(guint keyval, guint keycode);
  void forgetAltTaken() {
    altKeyval_ = 0;
    altKeycode_ = 0;
    altPending_ = false;
  }

  IBusEngine* engine_;
  IBusShared& shared_;
  Dictionaries& dictionaries_;
  Composer composer_;
  // A key taken while Alt was down (Alt+2 choosing a candidate): the client
  // saw the Alt press but not the key, and Alt pressed and released alone
  // means "open the menu bar" to it. So the releases of that key and of Alt
  // that follow are kept from it too; any other key forgets them.
  guint altKeyval_ = 0;
  guint altKeycode_ = 0;
  bool altPending_ = false;
  std::string notice_;  // the note the panel shows beside the candidates
};

// The engine type the factory makes. shared is shared by every engine of the
// process and must outlive them.
GType qisongIBusEngineType();
void setQisongIBusShared(IBusShared* shared);
