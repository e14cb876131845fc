// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/i18n.h"

#include <dirent.h>
#include <dlfcn.h>
#include <libintl.h>
#include <limits.h>
#include <stdlib.h>

#include <mutex>
#include <vector>

#include "platform/safepath.h"

namespace {

// Whether folder holds a catalogue of ours in some language that nobody but
// the user or root could have put there: what it says is shown in the
// user's own input method.
bool holdsCatalogue(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string catalogue =
        folder + "/" + entry->d_name + "/LC_MESSAGES/" + kTextDomain + ".mo";
    if ((found = isSafeFromOtherUsers(catalogue))) break;
  }
  closedir(dir);
  return found;
}

// The folder of the file this code is in: the program, or the fcitx5 module.
std::string codeFolder() {
  Dl_info info;
  const char* file = "/proc/self/exe";
  if (dladdr(reinterpret_cast<void*>(&codeFolder), &info) && info.dli_fname &&
      info.dli_fname[0] == '/')
    file = info.dli_fname;
  char buffer[PATH_MAX];
  if (!realpath(file, buffer)) return {};
  const std::string path = buffer;
  return path.substr(0, path.rfind('/'));
}

}  // namespace

std::string textDomainFolder() {
  const char* folder = std::getenv("QISONG_LOCALEDIR");
  if (folder && *folder == '/') return folder;
  // An install tree moved to another prefix (cmake --install --prefix)
  // keeps its catalogues where they are from its programs and its module;
  // a build tree has them in its own locale/.
  std::vector<std::string> candidates;
  if (const std::string code = codeFolder(); !code.empty()) {
    candidates.push_back(code + "/" QISONG_LOCALEDIR_FROM_LIBEXEC);
    candidates.push_back(code + "/" QISONG_LOCALEDIR_FROM_ADDONDIR);
  }
  candidates.push_back(QISONG_LOCALEDIR);
  candidates.push_back(QISONG_BUILD_LOCALEDIR);
  for (const std::string& candidate : candidates)
    if (holdsCatalogue(candidate)) return candidate;
  return QISONG_LOCALEDIR;
}

void bindTextDomain() {
  static std::once_flag once;
  std::call_once(once, [] {
    bindtextdomain(kTextDomain, textDomainFolder().c_str());
    bind_textdomain_codeset(kTextDomain, "UTF-8");
  });
}

const char* translated(const char* text) {
  bindTextDomain();
  return dgettext(kTextDomain, text);
}
