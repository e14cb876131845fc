// SPDX-License-Identifier: LGPL-2.1-or-later
// The texts the user sees from the input method (its settings' labels and
// values, its messages) go through gettext in the project's own domain,
// English as written here, translated by the catalogues of po/.
#pragma once

#include <string>

// The gettext domain (the build's QISONG_TEXT_DOMAIN), as fcitx5 and IBus
// are told it and as the catalogues are named.
inline constexpr char kTextDomain[] = QISONG_TEXT_DOMAIN;

// Marks a text to be translated where it is shown; xgettext looks for it.
constexpr const char* i18nMark(const char* text) { return text; }

// Binds the domain to its catalogues, once, with UTF-8 output. Safe to
// call from any thread and more than once.
void bindTextDomain();
// The folder of the catalogues: $QISONG_LOCALEDIR when it is an absolute
// path (the tests'); else the first that holds a catalogue no other user
// could have put there, of the install tree's share/locale as found from
// the running program or module (wherever the tree was installed), the one
// of the prefix the build was made for, and the build tree's locale/; else
// the prefix's.
std::string textDomainFolder();

// text in the user's language (UTF-8), text itself when there is no
// translation. Binds the domain first.
const char* translated(const char* text);
