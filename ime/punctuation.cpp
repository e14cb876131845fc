// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/punctuation.h"

namespace {

struct Form {
  char ascii;
  const char* wide;
};

// As Taiwanese keyboards give them: brackets become corner quotes, the
// backslash the enumeration comma, the caret the ellipsis.
constexpr Form kForms[] = {
    {',', "，"},  {'.', "。"}, {';', "；"}, {':', "："}, {'?', "？"}, {'!', "！"}, {'(', "（"},
    {')', "）"},  {'[', "「"}, {']', "」"}, {'{', "『"}, {'}', "』"}, {'<', "《"}, {'>', "》"},
    {'\\', "、"}, {'^', "…"},  {'~', "～"}, {'"', "“"},  {'\'', "’"}, {'@', "＠"}, {'#', "＃"},
    {'$', "＄"},  {'%', "％"}, {'&', "＆"}, {'*', "＊"}, {'+', "＋"}, {'=', "＝"}, {'|', "｜"},
    {'/', "／"},  {'_', "＿"}, {'`', "‵"},
};

}  // namespace

const char* fullWidthPunctuation(char c) {
  for (const Form& form : kForms)
    if (form.ascii == c) return form.wide;
  return nullptr;
}
