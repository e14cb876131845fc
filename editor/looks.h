// Fonts and the icon the windows share.
#pragma once

#include <QFont>
#include <QIcon>
#include <QRect>

class QDialog;
class QFrame;
class QWidget;

// Maps the fonts the windows ask for by name to installed typefaces:
// "細明體" to AR PL UMing TW, "MS Sans Serif" to a sans face.
void installFontSubstitutes();

// A font asked for by name and pixel height.
QFont fontNamed(const char* family, int pixels);

// The program's icon.
QIcon programIcon();

// What the three dialogs share: name, caption, the program's icon, the font
// "細明體" at a pixel height, a fixed client size, modal showing.
void setDialogLooks(QDialog* dialog, const char* name, const QString& caption, int fontPixels, QSize size);

// A lowered frame, the dialogs' bevel.
QFrame* bevelFrame(QWidget* parent, const char* name, QRect where);
