// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/i18n.h"

#include <libintl.h>

#include <cstdlib>
#include <mutex>

const char* textDomainFolder() {
  const char* folder = std::getenv("QISONG_LOCALEDIR");
  return folder && *folder == '/' ? folder : QISONG_LOCALEDIR;
}

void bindTextDomain() {
  static std::once_flag once;
  std::call_once(once, [] {
    bindtextdomain(kTextDomain, textDomainFolder());
    bind_textdomain_codeset(kTextDomain, "UTF-8");
  });
}

const char* translated(const char* text) {
  bindTextDomain();
  return dgettext(kTextDomain, text);
}
