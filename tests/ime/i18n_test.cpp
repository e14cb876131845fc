// SPDX-License-Identifier: LGPL-2.1-or-later
// The input method's texts in English, as written, and in traditional
// Chinese from the build's catalogue: every label and value of the
// settings, and the engine's messages.
#include "ime/i18n.h"

#include <gtest/gtest.h>
#include <libintl.h>
#include <locale.h>

#include <string>

#include "ime/composer.h"
#include "ime/settingnames.h"
#include "tests/lookup/zdbytes.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

namespace {

// The user's language for the test's lifetime: LANGUAGE, under a locale
// that is not "C" (where gettext ignores LANGUAGE).
class Language {
 public:
  explicit Language(const char* language) : env_("LANGUAGE", language) {
    // The build's catalogues in the place of the installed ones.
    bindTextDomain();
    bindtextdomain(kTextDomain, QISONG_TEST_LOCALEDIR);
    bind_textdomain_codeset(kTextDomain, "UTF-8");
    setlocale(LC_ALL, "C.UTF-8");
  }
  ~Language() { setlocale(LC_ALL, "C"); }

 private:
  ScopedEnv env_;
};

std::vector<const char*> everyText() {
  std::vector<const char*> all;
  for (const SettingText& s : {kPageSizeSetting, kChooserSetting, kFullWidthSetting,
                               kOnLeaveSetting, kLatinKeySetting, kOrderSetting})
    all.push_back(s.label);
  for (const char* name : kChooserNames) all.push_back(name);
  for (const char* name : kOnLeaveNames) all.push_back(name);
  for (const char* name : kLatinKeyNames) all.push_back(name);
  for (const char* name : kOrderNames) all.push_back(name);
  return all;
}

TEST(Translations, EnglishIsTheTextAsWritten) {
  for (const char* language : {"en", "en_US", "de"}) {
    SCOPED_TRACE(language);
    Language user(language);
    for (const char* text : everyText()) EXPECT_STREQ(translated(text), text);
  }
}

TEST(Translations, TraditionalChineseHasEveryText) {
  for (const char* language : {"zh_TW", "zh_TW.UTF-8", "zh_TW:en"}) {
    SCOPED_TRACE(language);
    Language user(language);
    for (const char* text : everyText()) {
      SCOPED_TRACE(text);
      const std::string chinese = translated(text);
      EXPECT_NE(chinese, text);
      // Every one has a character of the CJK blocks (three UTF-8 bytes from 0xE4).
      EXPECT_NE(chinese.find_first_of("\xe4\xe5\xe6\xe7\xe8\xe9"), std::string::npos) << chinese;
    }
    EXPECT_STREQ(translated(kOrderSetting.label), "候選次序");
    EXPECT_STREQ(translated(kOnLeaveNames[1]), "反白的候選字");
  }
}

// The composer's notice carries its numbers in either language.
TEST(Translations, TheNoticeOfAFullKey) {
  TempDir dir;
  Dictionaries dictionaries(dir.qisong());
  Composer composer(dictionaries);
  for (int i = 0; i < 35; ++i) composer.key(Composer::Key::Byte, 'a');
  ASSERT_EQ(composer.refused(), 3u);
  {
    Language user("en");
    EXPECT_EQ(composer.notice(), "A key holds at most 32 bytes; 3 more were not taken");
  }
  {
    Language user("zh_TW");
    EXPECT_EQ(composer.notice(), "按鍵至多 32 位元組，多打的 3 個未收");
  }
}

// The tests name the build's catalogues; without them, the build tree's are
// found from the program (a relative folder, which would depend on where
// the daemon started, is no name).
TEST(Translations, TheCataloguesAreFound) {
  {
    ScopedEnv env("QISONG_LOCALEDIR", "/somewhere/locale");
    EXPECT_EQ(textDomainFolder(), "/somewhere/locale");
  }
  for (const char* value : {"locale", "", static_cast<const char*>(nullptr)}) {
    ScopedEnv env("QISONG_LOCALEDIR", value);
    EXPECT_EQ(textDomainFolder(), QISONG_TEST_LOCALEDIR);
  }
}

}  // namespace
