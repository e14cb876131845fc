// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/settingssave.h"

#include <cerrno>
#include <cstring>

#include "fcitx5ini/fcitx5ini.h"
#include "ime/settingnames.h"
#include "platform/replacefile.h"
#include "platform/userdata.h"

namespace {

// Appends two lines, for example "# Full-width punctuation by default" and
// "FullWidthPunctuation=True". The label stays in English whatever the user's language.
void line(std::string& text, const SettingText& setting, const char* value) {
  text += "# ";
  text += setting.label;
  text += '\n';
  text += setting.name;
  text += '=';
  // As fcitx5 writes a value, so that its configuration tool reads it back.
  text += fcitx5IniValue(value);
  text += '\n';
}

template <typename Enum, size_t N>
const char* nameOf(Enum value, const char* const (&names)[N]) {
  const auto i = static_cast<size_t>(value);
  // A value beyond the table gets the first name instead of a read past the array; for each enum
  // saved here that is also the default in ImeSettings.
  return i < N ? names[i] : names[0];
}

}  // namespace

// The names come from the tables SettingsFile::parse compares with, so a choice reads back as the
// same enum value: Chooser::Control is 1, saved as "Chooser=Control".
std::string settingsText(const ImeSettings& s) {
  std::string text;
  const std::string pageSize = std::to_string(s.pageSize);
  line(text, kPageSizeSetting, pageSize.c_str());
  line(text, kChooserSetting, nameOf(s.chooser, kChooserNames));
  line(text, kFullWidthSetting, kBooleanNames[s.fullWidth ? 1 : 0]);
  line(text, kOnLeaveSetting, nameOf(s.onLeave, kOnLeaveNames));
  line(text, kLatinKeySetting, nameOf(s.latinKey, kLatinKeyNames));
  line(text, kOrderSetting, nameOf(s.order, kOrderNames));
  return text;
}

std::string saveSettings(const std::string& path, const ImeSettings& settings) {
  const std::string text = settingsText(settings);
  // fcitx5 makes its folders readable by all; so do we.
  const size_t slash = path.rfind('/');
  // A bare file name or one directly under the root has no folder to make; "/a/b.conf" has "/a"
  // made.
  if (slash != std::string::npos && slash > 0 && !makeUserFolders(path.substr(0, slash), 0755))
    return std::string("cannot make its folder: ") + std::strerror(errno);
  ReplaceOptions options;
  options.acceptExisting = [](const ExistingFile& existing) { return existing.regular; };
  if (!replaceFile(
          path.c_str(), [&](int fd) { return writeAllBytes(fd, text.data(), text.size()); },
          options))
    return std::strerror(errno);
  return {};
}
