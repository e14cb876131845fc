// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/ibus/ibusengine.h"

#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "ime/guarded.h"
#include "ime/keysyms.h"

namespace {

IBusShared* shared = nullptr;

// The modifiers as the core names them; the key itself is read as on
// fcitx5 (ime/keysyms.h), and what it does is the core's.
ComposerKey translate(guint keyval, guint state) {
  unsigned held = 0;
  if (state & IBUS_SHIFT_MASK) held |= Composer::kShift;
  if (state & IBUS_CONTROL_MASK) held |= Composer::kControl;
  if (state & IBUS_MOD1_MASK) held |= Composer::kAlt;
  if (state & (IBUS_SUPER_MASK | IBUS_HYPER_MASK | IBUS_META_MASK | IBUS_MOD4_MASK))
    held |= Composer::kSuper;
  return composerKeyOf(keyval, held);
}

}  // namespace

bool IBusSession::keyEvent(guint keyval, guint keycode, guint state) {
  // A password or PIN field's keys are the layout's.
  guint purpose = IBUS_INPUT_PURPOSE_FREE_FORM, hints = 0;
  ibus_engine_get_content_type(engine_, &purpose, &hints);
  const bool secret = purpose == IBUS_INPUT_PURPOSE_PASSWORD || purpose == IBUS_INPUT_PURPOSE_PIN;
  if (secret != composer_.secretField()) {
    composer_.setSecretField(secret);
    drop();
  }
  const int side = shiftSideOf(keyval);
  if (state & IBUS_RELEASE_MASK) {
    if (altRelease_.keepsFromClient(keyval, keycode)) return true;
    if (side && !guarded([&] { apply(composer_.key(Composer::Key::ShiftRelease, side)); })) drop();
    return false;
  }
  altRelease_.forget();
  // The mode a switch showed goes at the next key.
  if (modeShown_) {
    modeShown_ = false;
    notice_.clear();
    ibus_engine_hide_auxiliary_text(engine_);
  }
  if (isModifierKey(keyval)) {
    composer_.key(side ? Composer::Key::ShiftPress : Composer::Key::Modifier, side);
    return false;
  }
  bool taken = false;
  const bool done = guarded([&] {
    dictionaries_.beforeKey();
    const ComposerKey t = translate(keyval, state);
    const Composer::Outcome outcome = composer_.key(t.key, t.value, t.modifiers);
    if (outcome.taken) {
      taken = true;
      if (state & IBUS_MOD1_MASK) altRelease_.taken(keyval, keycode);
    }
    // A key not taken goes on to the program after the commit.
    if (outcome.taken || outcome.commit || outcome.modeChanged) apply(outcome);
    if (!outcome.taken && outcome.commit && client_ == Client::Xim) {
      ibus_engine_forward_key_event(engine_, keyval, keycode, state);
      taken = true;
    }
  });
  if (!done) drop();
  return taken;
}

// ibus-daemon calls this at every focus-in of the engine's input context, so
// this is where changed dictionaries are noticed without the flag, and
// settings changed in fcitx5's configuration tool. A composition open across
// a settings change is dropped: its page was cut to the old page size.
void IBusSession::focusIn(const char* context, const char* client) {
  altRelease_.forget();
  // Only a daemon asked for has-focus-id names the context and its client,
  // and only once it has read that (not at its engine's very first
  // focus-in). IBus moves one engine from context to context as the focus
  // goes, so what is held waits for its own context.
  const bool named = context && client;
  if (named)
    client_ = std::strcmp(client, "QIBusInputContext") == 0 ? Client::Qt
              : std::strcmp(client, "xim") == 0             ? Client::Xim
                                                            : Client::Other;
  if (!guarded([&] {
        context_ = named ? context : "";
        if (shared_.settingsFile.refresh(&shared_.settings)) composer_.reset();
        dictionaries_.focusIn();
        show();
        if (!heldCommit_.empty() && named && heldFor_ == context_) {
          ibus_engine_commit_text(engine_, ibus_text_new_from_string(heldCommit_.c_str()));
          heldCommit_.clear();
        }
      }))
    drop();
}

// IBus commits the preedit (the typed text) itself as the focus leaves; a
// Qt program gets it when its context has the focus again instead.
void IBusSession::focusOut() {
  if (client_ == Client::Qt && !context_.empty() && composer_.composing() &&
      shared_.settings.onLeave != ImeSettings::OnLeave::Nothing)
    guarded([&] {
      heldCommit_ = composer_.typed();
      heldFor_ = context_;
    });
  drop();
}

void IBusSession::reset() { drop(); }
void IBusSession::enable() { altRelease_.forget(); }
void IBusSession::disable() { drop(); }

void IBusSession::turn(Composer::Key key) {
  if (!guarded([&] {
        composer_.key(key);
        show();
      }))
    drop();
}

void IBusSession::clicked(guint index) {
  if (!guarded([&] {
        if (index < composer_.pageLength()) apply(composer_.choose(composer_.pageStart() + index));
      }))
    drop();
}

void IBusSession::apply(const Composer::Outcome& outcome) {
  // The preedit and table are emptied before a commit goes out, so the
  // client never sees the preedit and the committed text together.
  show();
  if (outcome.commit && !outcome.text.empty())
    ibus_engine_commit_text(engine_, ibus_text_new_from_string(outcome.text.c_str()));
  // A mode switched is said beside the caret until the next key, as fcitx5
  // shows the engine's information.
  if (outcome.modeChanged) {
    const std::string mode = composer_.modeLabel();
    notice_ = mode.empty() ? std::string("青松") : "青松 " + mode;
    ibus_engine_update_auxiliary_text(engine_, ibus_text_new_from_string(notice_.c_str()), TRUE);
    modeShown_ = true;
  }
}

void IBusSession::drop() {
  altRelease_.forget();
  composer_.reset();
  guarded([&] { show(); });
}

void IBusSession::show() {
  // The core's note (a full key, in the user's language) beside the
  // candidates, as fcitx5 shows it.
  // Sent only when it changes: most keys have none.
  std::string notice = composer_.composing() ? composer_.notice() : std::string();
  if (notice != notice_) {
    if (notice.empty())
      ibus_engine_hide_auxiliary_text(engine_);
    else
      ibus_engine_update_auxiliary_text(engine_, ibus_text_new_from_string(notice.c_str()), TRUE);
    notice_ = std::move(notice);
  }
  if (!composer_.composing()) {
    ibus_engine_hide_lookup_table(engine_);
    ibus_engine_update_preedit_text_with_mode(engine_, ibus_text_new_from_static_string(""), 0,
                                              FALSE, IBUS_ENGINE_PREEDIT_CLEAR);
    return;
  }
  // The typed key is printable ASCII, so its bytes are characters. It goes
  // out in commit mode when the typed text is what leaving commits: at a
  // focus-out, a switch to another engine or a reset, IBus commits it to the
  // program itself. The engine cannot: by the time it hears of the focus-out
  // it is no longer attached to the program. So a setting to commit the
  // highlighted candidate commits the typed text here too; one to commit
  // nothing has IBus clear the preedit.
  const std::string& typed = composer_.typed();
  const auto length = static_cast<guint>(typed.size());
  IBusText* preedit = ibus_text_new_from_string(typed.c_str());
  ibus_text_append_attribute(preedit, IBUS_ATTR_TYPE_UNDERLINE, IBUS_ATTR_UNDERLINE_SINGLE, 0,
                             length);
  // The cursor at the start keeps the candidate window where the
  // composition began.
  ibus_engine_update_preedit_text_with_mode(
      engine_, preedit, static_cast<guint>(composer_.preeditCursor()), TRUE,
      shared_.settings.onLeave == ImeSettings::OnLeave::Nothing ? IBUS_ENGINE_PREEDIT_CLEAR
                                                                : IBUS_ENGINE_PREEDIT_COMMIT);
  if (composer_.candidates().empty()) {
    ibus_engine_hide_lookup_table(engine_);
    return;
  }
  // The table holds the current page only: the core pages, so a candidate's
  // place in the table is its number on the page.
  IBusLookupTable* table = ibus_lookup_table_new(composer_.pageSize(), 0, TRUE, FALSE);
  const size_t start = composer_.pageStart();
  for (size_t i = 0; i < composer_.pageLength(); ++i) {
    ibus_lookup_table_append_candidate(
        table, ibus_text_new_from_string(composer_.candidates()[start + i].utf8.c_str()));
    ibus_lookup_table_set_label(table, static_cast<guint>(i),
                                ibus_text_new_from_static_string(Composer::label(i)));
  }
  ibus_lookup_table_set_cursor_pos(table, static_cast<guint>(composer_.cursor() - start));
  ibus_engine_update_lookup_table(engine_, table, TRUE);
}

// The GObject part: a few lines that forward to the session.

struct QisongIBusEngine {
  IBusEngine parent;
  IBusSession* session;
};

struct QisongIBusEngineClass {
  IBusEngineClass parent;
};

G_DEFINE_TYPE(QisongIBusEngine, qisong_ibus_engine, IBUS_TYPE_ENGINE)

namespace {

IBusSession* sessionOf(IBusEngine* engine) {
  return reinterpret_cast<QisongIBusEngine*>(engine)->session;
}

template <typename Call>
void forward(IBusEngine* engine, Call&& call) {
  if (IBusSession* session = sessionOf(engine)) call(*session);
}

void engineDestroy(IBusObject* object) {
  auto* self = reinterpret_cast<QisongIBusEngine*>(object);
  delete self->session;
  self->session = nullptr;
  IBUS_OBJECT_CLASS(qisong_ibus_engine_parent_class)->destroy(object);
}

gboolean processKeyEvent(IBusEngine* engine, guint keyval, guint keycode, guint state) {
  IBusSession* session = sessionOf(engine);
  return session && session->keyEvent(keyval, keycode, state);
}

}  // namespace

static void qisong_ibus_engine_init(QisongIBusEngine* self) {
  self->session = nullptr;
  // Only memory can run out here; the engine then passes every key on.
  guarded([&] {
    if (shared) self->session = new IBusSession(&self->parent, *shared);
  });
}

static void qisong_ibus_engine_class_init(QisongIBusEngineClass* klass) {
  IBUS_OBJECT_CLASS(klass)->destroy = engineDestroy;
  IBusEngineClass* engine = IBUS_ENGINE_CLASS(klass);
  engine->process_key_event = processKeyEvent;
  engine->focus_in = [](IBusEngine* e) { forward(e, [](IBusSession& s) { s.focusIn(); }); };
  engine->focus_out = [](IBusEngine* e) { forward(e, [](IBusSession& s) { s.focusOut(); }); };
  // With has-focus-id the daemon names the program's input context.
  engine->focus_in_id = [](IBusEngine* e, const gchar* context, const gchar* client) {
    forward(e, [context, client](IBusSession& s) { s.focusIn(context, client); });
  };
  engine->focus_out_id = [](IBusEngine* e, const gchar*) {
    forward(e, [](IBusSession& s) { s.focusOut(); });
  };
  engine->reset = [](IBusEngine* e) { forward(e, [](IBusSession& s) { s.reset(); }); };
  engine->enable = [](IBusEngine* e) { forward(e, [](IBusSession& s) { s.enable(); }); };
  engine->disable = [](IBusEngine* e) { forward(e, [](IBusSession& s) { s.disable(); }); };
  engine->page_up = [](IBusEngine* e) {
    forward(e, [](IBusSession& s) { s.turn(Composer::Key::PrevPage); });
  };
  engine->page_down = [](IBusEngine* e) {
    forward(e, [](IBusSession& s) { s.turn(Composer::Key::NextPage); });
  };
  engine->cursor_up = [](IBusEngine* e) {
    forward(e, [](IBusSession& s) { s.turn(Composer::Key::Prev); });
  };
  engine->cursor_down = [](IBusEngine* e) {
    forward(e, [](IBusSession& s) { s.turn(Composer::Key::Next); });
  };
  engine->candidate_clicked = [](IBusEngine* e, guint index, guint, guint) {
    forward(e, [index](IBusSession& s) { s.clicked(index); });
  };
}

GType qisongIBusEngineType() { return qisong_ibus_engine_get_type(); }

IBusEngine* newQisongIBusEngine(GDBusConnection* connection, const char* name) {
  static unsigned serial = 0;
  const std::string path = "/org/freedesktop/IBus/Engine/Qisong/" + std::to_string(++serial);
  return IBUS_ENGINE(g_object_new(qisongIBusEngineType(), "engine-name", name, "object-path",
                                  path.c_str(), "connection", connection, "has-focus-id", TRUE,
                                  nullptr));
}

void setQisongIBusShared(IBusShared* context) { shared = context; }
