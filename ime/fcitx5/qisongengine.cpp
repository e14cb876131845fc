// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/fcitx5/qisongengine.h"

#include <fcitx-config/iniparser.h>
#include <fcitx-utils/log.h>
#include <fcitx/candidatelist.h>
#include <fcitx/inputcontext.h>
#include <fcitx/inputpanel.h>
#include <fcitx/text.h>
#include <fcitx/userinterface.h>
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "ime/guarded.h"
#include "ime/imelog.h"
#include "ime/keysyms.h"
#include "ime/settingsfile.h"

namespace {

// The engine's own log category: "fcitx5 --verbose=qisong=5" and the like
// set its level apart from the daemon's.
FCITX_DEFINE_LOG_CATEGORY(qisongLog, "qisong");
#define QISONG_LOG(level) FCITX_LOGC(qisongLog, level)

void logToFcitx(std::string_view line) { QISONG_LOG(Warn) << line; }

// The configuration file, in fcitx5's conf folder.
const char kConfigFile[] = "conf/qisong.conf";

unsigned modifiersOf(const fcitx::Key& key) {
  using fcitx::KeyState;
  const fcitx::KeyStates states = key.states();
  unsigned held = 0;
  if (states.test(KeyState::Shift)) held |= Composer::kShift;
  if (states.test(KeyState::Ctrl)) held |= Composer::kControl;
  if (states.test(KeyState::Alt)) held |= Composer::kAlt;
  if (states.test(KeyState::Super) || states.test(KeyState::Super2) ||
      states.test(KeyState::Hyper) || states.test(KeyState::Meta))
    held |= Composer::kSuper;
  return held;
}

// fcitx5's key symbols are the X keyboard's, which the core reads.
static_assert(FcitxKey_Return == 0xff0d && FcitxKey_KP_Page_Down == 0xff9b &&
              FcitxKey_KP_0 == 0xffb0 && FcitxKey_space == 0x20 && FcitxKey_Shift_R == 0xffe2);

ComposerKey translate(const fcitx::Key& key) {
  return composerKeyOf(static_cast<uint32_t>(key.sym()), modifiersOf(key));
}

class QisongCandidate : public fcitx::CandidateWord {
 public:
  QisongCandidate(QisongEngine* engine, size_t index, const std::string& utf8)
      : CandidateWord(fcitx::Text(utf8)), engine_(engine), index_(index) {}
  void select(fcitx::InputContext* ic) const override { engine_->choose(ic, index_); }

 private:
  QisongEngine* engine_;
  size_t index_;
};

// The current page of a composition. Turning the page from the panel (a
// click on its arrows) changes this list in place, as the panel expects.
class QisongCandidateList : public fcitx::CandidateList,
                            public fcitx::PageableCandidateList,
                            public fcitx::CursorMovableCandidateList {
 public:
  QisongCandidateList(QisongEngine* engine, fcitx::InputContext* ic) : engine_(engine), ic_(ic) {
    setPageable(this);
    setCursorMovable(this);
    for (size_t i = 0; i < Composer::kPageSize; ++i) labels_.emplace_back(Composer::label(i));
    fill();
  }

  const fcitx::Text& label(int idx) const override { return labels_.at(static_cast<size_t>(idx)); }
  const fcitx::CandidateWord& candidate(int idx) const override {
    return *words_.at(static_cast<size_t>(idx));
  }
  int size() const override { return static_cast<int>(words_.size()); }
  int cursorIndex() const override { return cursor_; }
  fcitx::CandidateLayoutHint layoutHint() const override {
    return fcitx::CandidateLayoutHint::NotSet;
  }

  bool hasPrev() const override { return prev_; }
  bool hasNext() const override { return next_; }
  void prev() override { step(Composer::Key::PrevPage); }
  void next() override { step(Composer::Key::NextPage); }
  bool usedNextBefore() const override { return true; }
  void prevCandidate() override { step(Composer::Key::Prev); }
  void nextCandidate() override { step(Composer::Key::Next); }

 private:
  Composer* composer() { return &engine_->state(ic_)->composer; }

  void step(Composer::Key key) {
    if (!guarded([&] {
          if (Composer* c = composer()) c->key(key);
          fill();
        }))
      words_.clear();
  }

  void fill() {
    words_.clear();
    Composer* c = composer();
    if (!c) return;
    const size_t start = c->pageStart();
    for (size_t i = 0; i < c->pageLength(); ++i)
      words_.push_back(
          std::make_unique<QisongCandidate>(engine_, start + i, c->candidates()[start + i].utf8));
    cursor_ = words_.empty() ? -1 : static_cast<int>(c->cursor() - start);
    prev_ = c->hasPrevPage();
    next_ = c->hasNextPage();
  }

  QisongEngine* engine_;
  fcitx::InputContext* ic_;
  std::vector<fcitx::Text> labels_;
  std::vector<std::unique_ptr<QisongCandidate>> words_;
  int cursor_ = -1;
  bool prev_ = false, next_ = false;
};

}  // namespace

QisongEngine::QisongEngine(fcitx::Instance* instance)
    : instance_(instance),
      dictionaries_(SlotSet::defaultInstallDir(), Dictionaries::Loading::InBackground),
      factory_([this](fcitx::InputContext&) {
        return new QisongState(dictionaries_, settings_, &recent_);
      }) {
  setImeLogSink(logToFcitx);
  reloadConfig();
  instance_->inputContextManager().registerProperty("qisongState", &factory_);
}

void QisongEngine::reloadConfig() {
  // fcitx5's own reader opens the file it finds and reads to the end: a
  // FIFO there stalls the whole daemon, a link to a device fills its memory.
  // The file fcitx5 would take (the user's, else a system folder's) goes
  // through the check both engines make, and fcitx5's parser reads what
  // passed it.
  std::string path;
  fcitx::StandardPath::global().scanDirectories(
      fcitx::StandardPath::Type::PkgConfig, [&](const std::string& folder, bool) {
        struct stat st;
        const std::string candidate = folder + "/" + kConfigFile;
        if (lstat(candidate.c_str(), &st) != 0) return true;
        path = candidate;
        return false;
      });
  fcitx::RawConfig raw;
  std::string text;
  FileStamp stamp;
  if (!path.empty() && SettingsFile::read(path, &text, &stamp) && !text.empty()) {
    if (FILE* in = fmemopen(text.data(), text.size(), "r")) {
      fcitx::readFromIni(raw, in);
      std::fclose(in);
    }
  }
  config_.load(raw);
  applyConfig();
}

void QisongEngine::setConfig(const fcitx::RawConfig& raw) {
  config_.load(raw, true);
  fcitx::safeSaveAsIni(config_, kConfigFile);
  applyConfig();
}

void QisongEngine::applyConfig() {
  settings_.pageSize = static_cast<size_t>(*config_.pageSize);
  settings_.chooser = *config_.chooser;
  settings_.fullWidth = *config_.fullWidth;
  settings_.onLeave = *config_.onLeave;
  settings_.latinKey = *config_.latinKey;
  settings_.order = *config_.order;
}

QisongEngine::~QisongEngine() { setImeLogSink(nullptr); }

// fcitx5 activates the input method at every focus-in, so this is where
// changed dictionaries are noticed without the flag.
void QisongEngine::activate(const fcitx::InputMethodEntry&, fcitx::InputContextEvent& event) {
  fcitx::InputContext* ic = event.inputContext();
  QisongState* state = this->state(ic);
  guarded([&] {
    // What the last focus-out left for a client that could not take it then.
    if (!state->heldCommit.empty() && ic->hasFocus()) ic->commitString(state->heldCommit);
    state->heldCommit.clear();
    dictionaries_.focusIn();
  });
}

void QisongEngine::keyEvent(const fcitx::InputMethodEntry&, fcitx::KeyEvent& keyEvent) {
  fcitx::InputContext* ic = keyEvent.inputContext();
  QisongState* state = this->state(ic);
  const fcitx::Key& key = keyEvent.key();
  // A password field's keys are the layout's, whether fcitx5 lets the
  // engine see them or not.
  const bool secret = ic->capabilityFlags().testAny(fcitx::CapabilityFlag::PasswordOrSensitive);
  if (secret != state->composer.secretField()) {
    state->composer.setSecretField(secret);
    drop(ic);
  }
  const int side = shiftSideOf(static_cast<uint32_t>(key.sym()));
  if (keyEvent.isRelease()) {
    if (state->altRelease.keepsFromClient(static_cast<uint32_t>(key.sym()),
                                          static_cast<uint32_t>(key.code()))) {
      keyEvent.filterAndAccept();
      return;
    }
    if (side &&
        !guarded([&] { apply(ic, state->composer.key(Composer::Key::ShiftRelease, side)); }))
      drop(ic);
    return;
  }
  state->altRelease.forget();
  if (key.isModifier()) {
    state->composer.key(side ? Composer::Key::ShiftPress : Composer::Key::Modifier, side);
    return;
  }
  const bool done = guarded([&] {
    dictionaries_.beforeKey();
    const ComposerKey t = translate(key);
    const Composer::Outcome outcome = state->composer.key(t.key, t.value, t.modifiers);
    if (outcome.taken) {
      keyEvent.filterAndAccept();
      if (key.states().test(fcitx::KeyState::Alt))
        state->altRelease.taken(static_cast<uint32_t>(key.sym()),
                                static_cast<uint32_t>(key.code()));
    }
    // A key not taken goes on to the program after the commit.
    if (outcome.taken || outcome.commit || outcome.modeChanged) apply(ic, outcome);
  });
  if (!done) drop(ic);
}

void QisongEngine::reset(const fcitx::InputMethodEntry&, fcitx::InputContextEvent& event) {
  drop(event.inputContext());
}

// A switch commits the composition as the settings say. At a focus-out
// fcitx5 has committed the preedit already, unless the client said it
// commits it itself; the preedit carries the typed text only when that is
// what is to be committed, so the highlighted candidate is committed here.
// A client that commits its own preedit (Qt's) often cannot take a commit
// once its window lost the focus, and keeps showing the preedit: it gets
// the text when the focus comes back.
void QisongEngine::deactivate(const fcitx::InputMethodEntry&, fcitx::InputContextEvent& event) {
  fcitx::InputContext* ic = event.inputContext();
  QisongState* state = this->state(ic);
  guarded([&] {
    const fcitx::CapabilityFlags caps = ic->capabilityFlags();
    const bool focusOut = event.type() == fcitx::EventType::InputContextFocusOut;
    const bool clientCommits = focusOut && caps.test(fcitx::CapabilityFlag::ClientUnfocusCommit);
    const bool preeditCommitted = focusOut && !clientCommits &&
                                  caps.test(fcitx::CapabilityFlag::Preedit) &&
                                  settings_.onLeave == ImeSettings::OnLeave::Typed;
    if (preeditCommitted) return;
    const Composer::Outcome outcome = state->composer.leave();
    if (!outcome.commit || outcome.text.empty()) return;
    if (clientCommits)
      state->heldCommit = outcome.text;
    else
      ic->commitString(outcome.text);
  });
  drop(ic);
}

std::string QisongEngine::subMode(const fcitx::InputMethodEntry&, fcitx::InputContext& ic) {
  return state(&ic)->composer.modeLabel();
}

void QisongEngine::choose(fcitx::InputContext* ic, size_t index) {
  if (!guarded([&] { apply(ic, state(ic)->composer.choose(index)); })) drop(ic);
}

void QisongEngine::drop(fcitx::InputContext* ic) {
  state(ic)->altRelease.forget();
  state(ic)->composer.reset();
  guarded([&] { show(ic); });
}

void QisongEngine::apply(fcitx::InputContext* ic, const Composer::Outcome& outcome) {
  // The panel is emptied before a commit goes out, so the client never sees
  // the preedit and the committed text together.
  show(ic);
  if (outcome.commit && !outcome.text.empty()) ic->commitString(outcome.text);
  if (outcome.modeChanged) instance_->showInputMethodInformation(ic);
}

void QisongEngine::show(fcitx::InputContext* ic) {
  fcitx::InputPanel& panel = ic->inputPanel();
  panel.reset();
  Composer& composer = state(ic)->composer;
  if (composer.composing()) {
    // Marked not to be committed at a focus-out unless the typed text is
    // what a focus-out commits.
    fcitx::TextFormatFlags format = fcitx::TextFormatFlag::Underline;
    if (settings_.onLeave != ImeSettings::OnLeave::Typed)
      format |= fcitx::TextFormatFlag::DontCommit;
    fcitx::Text preedit(composer.preedit(), format);
    preedit.setCursor(static_cast<int>(composer.preeditCursor()));
    if (ic->capabilityFlags().test(fcitx::CapabilityFlag::Preedit))
      panel.setClientPreedit(preedit);
    else
      panel.setPreedit(preedit);
    const std::string notice = composer.notice();
    if (!notice.empty()) panel.setAuxUp(fcitx::Text(notice));
    if (!composer.candidates().empty())
      panel.setCandidateList(std::make_unique<QisongCandidateList>(this, ic));
  }
  ic->updatePreedit();
  ic->updateUserInterface(fcitx::UserInterfaceComponent::InputPanel);
}

fcitx::AddonInstance* QisongEngineFactory::create(fcitx::AddonManager* manager) {
  // The labels and messages in the user's language, as fcitx5's own addons
  // register theirs.
  fcitx::registerDomain(kTextDomain, textDomainFolder().c_str());
  // Only memory can run out here; the addon then fails to load, the daemon
  // goes on.
  try {
    return new QisongEngine(manager->instance());
  } catch (...) {
    QISONG_LOG(Error) << "the engine could not start: out of memory";
    return nullptr;
  }
}

FCITX_ADDON_FACTORY(QisongEngineFactory);
