// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/settingsfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fcitx5ini/fcitx5ini.h"
#include "ime/imelog.h"
#include "ime/settingnames.h"

namespace {

// An integer as fcitx5 reads one: leading blanks, a sign, decimal digits,
// and whatever follows them ignored.
bool integer(const std::string& value, long* out) {
  errno = 0;
  char* end = nullptr;
  const long n = std::strtol(value.c_str(), &end, 10);
  if (end == value.c_str() || errno == ERANGE) return false;
  *out = n;
  return true;
}

template <typename Enum, size_t N>
void choice(const std::string& value, const char* const (&names)[N], Enum* out) {
  for (size_t i = 0; i < N; ++i)
    if (value == names[i]) *out = static_cast<Enum>(i);
}

void set(ImeSettings* s, std::string_view name, const std::string& value) {
  if (name == kPageSizeSetting.name) {
    long n = 0;
    if (integer(value, &n) && n >= 1 && n <= static_cast<long>(ImeSettings::kMaxPageSize))
      s->pageSize = static_cast<size_t>(n);
  } else if (name == kChooserSetting.name) {
    choice(value, kChooserNames, &s->chooser);
  } else if (name == kFullWidthSetting.name) {
    bool on = s->fullWidth;
    choice(value, kBooleanNames, &on);
    s->fullWidth = on;
  } else if (name == kOnLeaveSetting.name) {
    choice(value, kOnLeaveNames, &s->onLeave);
  } else if (name == kLatinKeySetting.name) {
    choice(value, kLatinKeyNames, &s->latinKey);
  } else if (name == kOrderSetting.name) {
    choice(value, kOrderNames, &s->order);
  }
}

}  // namespace

std::string SettingsFile::defaultPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config && *config == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    folder = std::string(home ? home : "") + "/.config";
  }
  return folder + "/fcitx5/conf/qisong.conf";
}

ImeSettings SettingsFile::parse(std::string_view text) {
  ImeSettings settings;
  // Names before the first group are the engine's; a later [Group] holds
  // names of its own, below the group's.
  const Fcitx5Ini ini(text);
  for (const std::string& name : ini.subItems(""))
    if (const std::string* value = ini.value(name)) set(&settings, name, *value);
  return settings;
}

bool SettingsFile::read(const std::string& path, std::string* text, FileStamp* stamp,
                        std::string* why) {
  text->clear();
  std::string reason;
  // Through no link but the user's own, as every file of the user's is read.
  struct stat st;
  std::vector<unsigned char> bytes;
  if (lstat(path.c_str(), &st) != 0)
    reason = std::strerror(errno);
  else if (S_ISLNK(st.st_mode) && st.st_uid != geteuid())
    reason = "a link of another user's";
  else
    reason = readWholeFile(path, kMaxBytes, &bytes, stamp);
  if (why) *why = reason;
  if (!reason.empty()) return false;
  text->assign(bytes.begin(), bytes.end());
  return true;
}

bool SettingsFile::refresh(ImeSettings* settings) {
  FileStamp stamp;
  const bool present = fileStampOf(path_, &stamp);
  if (seen_ && present == present_ && (!present || stamp == stamp_)) return false;
  seen_ = true;
  present_ = present;
  stamp_ = stamp;
  ImeSettings fresh;
  std::string text, why;
  FileStamp readStamp;
  if (present && read(path_, &text, &readStamp, &why)) {
    fresh = parse(text);
    // What was read is what is compared against next time.
    stamp_ = readStamp;
  } else if (present) {
    // Said once: the file is looked at again only when it changes.
    imeLog("settings " + path_ + " not read, the defaults hold: " + why);
  }
  const bool changed = !(fresh == *settings);
  *settings = fresh;
  return changed;
}
