// SPDX-License-Identifier: LGPL-2.1-or-later
// The Windows editor's faces: captions of ASCII alone get a face that
// draws ASCII clearly (under Wine, DejaVu Sans from the host, which
// scripts/test-windows.sh installs), one font per height; every other
// caption keeps the Ming face that holds Big5's characters.
#include "editor/win32/looks.h"

#include <string>

#include "tests/windows/support.h"

namespace {

std::wstring faceOf(HFONT font) {
  LOGFONTW described{};
  if (!font || !GetObjectW(font, sizeof described, &described)) return L"<none>";
  return described.lfFaceName;
}

}  // namespace

int main() {
  const std::wstring ascii = faceOf(asciiFont(11));
  const std::wstring ming = faceOf(fontNamed(L"MS Sans Serif", 11));
  CHECK("ASCII captions in a face for ASCII, not " + std::string(ascii.begin(), ascii.end()),
        ascii == L"Tahoma" || ascii == L"Microsoft Sans Serif" || ascii == L"MS Sans Serif" ||
            ascii == L"Arial" || ascii == L"DejaVu Sans");
  CHECK("the other captions in the Ming face", ming != ascii && ming != L"<none>");
  CHECK("one ASCII font per height",
        asciiFont(11) == asciiFont(11) && asciiFont(12) != asciiFont(11));
  return checkResult("looks_test");
}
