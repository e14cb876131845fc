// The fcitx5 engine "qisong" (青松): translates fcitx5's key events into
// Composer keys and the composition into preedit, candidate list and
// commits. Everything else lives in Composer and Dictionaries.
#pragma once

#include <fcitx/addonfactory.h>
#include <fcitx/addonmanager.h>
#include <fcitx/inputcontextproperty.h>
#include <fcitx/inputmethodengine.h>
#include <fcitx/instance.h>

#include <memory>

#include "ime/composer.h"

class QisongEngine;

class QisongState : public fcitx::InputContextProperty {
 public:
  explicit QisongState(Dictionaries& dictionaries) : composer(dictionaries) {}
  Composer composer;
  // A key taken while Alt was down (Alt+2 choosing a candidate, say): the
  // client saw the Alt press but not the key, and to it Alt pressed and
  // released alone means "open the menu bar". So the releases of that key
  // and of Alt that follow are kept from it too. Any other key, a focus
  // change or a reset forgets them.
  fcitx::Key altTaken;
  bool altPending = false;
  void forgetAltTaken() {
    altTaken = fcitx::Key();
    altPending = false;
  }
};

class QisongEngine : public fcitx::InputMethodEngineV2 {
 public:
  explicit QisongEngine(fcitx::Instance* instance);
  ~QisongEngine() override;

  void activate(const fcitx::InputMethodEntry& entry, fcitx::InputContextEvent& event) override;
  void keyEvent(const fcitx::InputMethodEntry& entry, fcitx::KeyEvent& keyEvent) override;
  void reset(const fcitx::InputMethodEntry& entry, fcitx::InputContextEvent& event) override;

  // The composition of ic shown again: preedit and candidate list.
  void show(fcitx::InputContext* ic);
  // Candidate index (of all) committed, as a click on it does.
  void choose(fcitx::InputContext* ic, size_t index);
  QisongState* state(fcitx::InputContext* ic) { return ic->propertyFor(&factory_); }

 private:
  void apply(fcitx::InputContext* ic, const Composer::Outcome& outcome);
  // Whether a key's release is one to keep from the client (see QisongState).
  static bool takeAltRelease(QisongState* state, const fcitx::Key& key);
  // Drops the composition of ic and empties its panel.
  void drop(fcitx::InputContext* ic);

  fcitx::Instance* instance_;
  Dictionaries dictionaries_;
  fcitx::FactoryFor<QisongState> factory_;
};

class QisongEngineFactory : public fcitx::AddonFactory {
 public:
  fcitx::AddonInstance* create(fcitx::AddonManager* manager) override;
};
