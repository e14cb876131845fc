// SPDX-License-Identifier: LGPL-2.1-or-later
// Fonts and the icon the windows share.
#pragma once

#include <QFont>
#include <QIcon>
#include <QRect>

class QWidget;

// Maps the fonts the windows ask for by name to installed typefaces:
// "細明體" to AR PL UMing TW, "MS Sans Serif" to a sans face.
void installFontSubstitutes();

// What the program sets up before its windows: the font substitutes, the
// icon, the desktop entry's name. No application display name, since Qt
// would append it to every window's caption.
void setUpApplication();

// A font asked for by name and pixel height.
QFont fontNamed(const char* family, int pixels);

// The program's icon.
QIcon programIcon();

// Gives a window the size outer with its frame included: now the inside
// (no frame is known before the window is shown), and once the window
// system has framed it, the inside that makes up outer with the frame.
void keepOuterSize(QWidget* window, QSize outer);
