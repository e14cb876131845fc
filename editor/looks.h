// Fonts and the icon the windows share.
#pragma once

#include <QFont>
#include <QIcon>

// Maps the fonts the windows ask for by name to installed typefaces:
// "細明體" to AR PL UMing TW, "MS Sans Serif" to a sans face.
void installFontSubstitutes();

// A font asked for by name and pixel height.
QFont fontNamed(const char* family, int pixels);

// The program's icon.
QIcon programIcon();
