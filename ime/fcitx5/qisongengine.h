// SPDX-License-Identifier: LGPL-2.1-or-later
// The fcitx5 engine "qisong" (青松): translates fcitx5's key events into
// Composer keys, its configuration into ImeSettings and the composition into
// preedit, candidate list and commits. Everything else lives in Composer and
// Dictionaries.
#pragma once

#include <fcitx-config/configuration.h>
#include <fcitx-config/enum.h>
#include <fcitx-utils/i18n.h>
#include <fcitx/addonfactory.h>
#include <fcitx/addonmanager.h>
#include <fcitx/inputcontextproperty.h>
#include <fcitx/inputmethodengine.h>
#include <fcitx/instance.h>

#include <chrono>
#include <memory>
#include <string>

#include "ime/altrelease.h"
#include "ime/composer.h"
#include "ime/fcitx5/qisong_public.h"
#include "ime/settingnames.h"

class QisongEngine;

// The settings as fcitx5's configuration tool shows them; saved in
// fcitx5's conf folder as qisong.conf.
using QisongChooser = ImeSettings::Chooser;
using QisongOnLeave = ImeSettings::OnLeave;
using QisongLatinKey = ImeSettings::LatinKey;
using QisongOrder = ImeSettings::Order;
FCITX_CONFIG_ENUM_NAME_WITH_I18N(QisongChooser, kChooserNames[0], kChooserNames[1]);
FCITX_CONFIG_ENUM_NAME_WITH_I18N(QisongOnLeave, kOnLeaveNames[0], kOnLeaveNames[1],
                                 kOnLeaveNames[2]);
FCITX_CONFIG_ENUM_NAME_WITH_I18N(QisongLatinKey, kLatinKeyNames[0], kLatinKeyNames[1],
                                 kLatinKeyNames[2], kLatinKeyNames[3]);
FCITX_CONFIG_ENUM_NAME_WITH_I18N(QisongOrder, kOrderNames[0], kOrderNames[1]);

// The labels are translated when the engine starts, in the daemon's
// language; the values' names whenever the tool asks.
FCITX_CONFIGURATION(
    QisongConfig,
    fcitx::Option<int, fcitx::IntConstrain> pageSize{
        this, kPageSizeSetting.name, _(kPageSizeSetting.label),
        static_cast<int>(ImeSettings::kMaxPageSize),
        fcitx::IntConstrain(1, static_cast<int>(ImeSettings::kMaxPageSize))};
    fcitx::OptionWithAnnotation<QisongChooser, QisongChooserI18NAnnotation> chooser{
        this, kChooserSetting.name, _(kChooserSetting.label), QisongChooser::Alt};
    fcitx::Option<bool> fullWidth{this, kFullWidthSetting.name, _(kFullWidthSetting.label), true};
    fcitx::OptionWithAnnotation<QisongOnLeave, QisongOnLeaveI18NAnnotation> onLeave{
        this, kOnLeaveSetting.name, _(kOnLeaveSetting.label), QisongOnLeave::Typed};
    fcitx::OptionWithAnnotation<QisongLatinKey, QisongLatinKeyI18NAnnotation> latinKey{
        this, kLatinKeySetting.name, _(kLatinKeySetting.label), QisongLatinKey::EitherShift};
    fcitx::OptionWithAnnotation<QisongOrder, QisongOrderI18NAnnotation> order{
        this, kOrderSetting.name, _(kOrderSetting.label), QisongOrder::Tables};);

class QisongState : public fcitx::InputContextProperty {
 public:
  QisongState(Dictionaries& dictionaries, const ImeSettings& settings, RecentChoices* recent)
      : composer(dictionaries, settings, recent) {}
  Composer composer;
  AltRelease altRelease;
  // Text a focus-out committed that the client is to get at its focus-in.
  std::string heldCommit;
};

class QisongEngine : public fcitx::InputMethodEngineV2 {
 public:
  explicit QisongEngine(fcitx::Instance* instance);
  ~QisongEngine() override;

  void activate(const fcitx::InputMethodEntry& entry, fcitx::InputContextEvent& event) override;
  void keyEvent(const fcitx::InputMethodEntry& entry, fcitx::KeyEvent& keyEvent) override;
  void reset(const fcitx::InputMethodEntry& entry, fcitx::InputContextEvent& event) override;
  void deactivate(const fcitx::InputMethodEntry& entry, fcitx::InputContextEvent& event) override;
  std::string subMode(const fcitx::InputMethodEntry& entry, fcitx::InputContext& ic) override;

  const fcitx::Configuration* getConfig() const override { return &config_; }
  void setConfig(const fcitx::RawConfig& raw) override;
  void reloadConfig() override;

  bool settle(int milliseconds) {
    return dictionaries_.settle(std::chrono::milliseconds(milliseconds));
  }

  // The composition of ic shown again: preedit and candidate list.
  void show(fcitx::InputContext* ic);
  // Candidate index (of all) committed, as a click on it does.
  void choose(fcitx::InputContext* ic, size_t index);
  QisongState* state(fcitx::InputContext* ic) { return ic->propertyFor(&factory_); }

  FCITX_ADDON_EXPORT_FUNCTION(QisongEngine, settle);

 private:
  void apply(fcitx::InputContext* ic, const Composer::Outcome& outcome);
  // Drops the composition of ic and empties its panel.
  void drop(fcitx::InputContext* ic);

  // The configuration made current for the core.
  void applyConfig();

  fcitx::Instance* instance_;
  QisongConfig config_;
  ImeSettings settings_;
  RecentChoices recent_;
  Dictionaries dictionaries_;
  fcitx::FactoryFor<QisongState> factory_;
};

class QisongEngineFactory : public fcitx::AddonFactory {
 public:
  fcitx::AddonInstance* create(fcitx::AddonManager* manager) override;
};
