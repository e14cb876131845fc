// SPDX-License-Identifier: LGPL-2.1-or-later
// The texts the user sees from the input method (its settings' labels and
// values, its messages) go through gettext in the project's own domain,
// English as written here, translated by the catalogues of po/.
#pragma once

// The gettext domain (the build's QISONG_TEXT_DOMAIN), as fcitx5 and IBus
// are told it and as the catalogues are named.
inline constexpr char kTextDomain[] = QISONG_TEXT_DOMAIN;

// Marks a text to be translated where it is shown; xgettext looks for it.
constexpr const char* i18nMark(const char* text) { return text; }

// Binds the domain to its catalogues, once, with UTF-8 output: those of
// $QISONG_LOCALEDIR when it is an absolute path (a build tree's), else the
// installed ones. Safe to call from any thread and more than once.
void bindTextDomain();
// The folder bindTextDomain binds.
const char* textDomainFolder();

// text in the user's language (UTF-8), text itself when there is no
// translation. Binds the domain first.
const char* translated(const char* text);
