// SPDX-License-Identifier: LGPL-2.1-or-later
// Draws the forms' descriptions (editor/core/formdesc.h) with Qt's widgets:
// each control is named as described, so a window finds its own by name.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "editor/core/formdesc.h"

class QMenuBar;

struct FormHandlers {
  std::function<void(Command)> command;
  std::function<void(int)> slot;  // slot button n clicked
};

// The window's looks: name, caption, icon and font; the main and the manual
// window at their outer size, a dialog at a fixed client size with a fixed
// border, a close box and modal showing.
void setFormLooks(QWidget* window, const Form& form);

// Makes the form's controls in container: the docked ones (the main and the
// manual window) in a column filling it, the others at their places, on
// the band before them when there is one.
void drawControls(QWidget* container, const Form& form, const FormHandlers& handlers);

// Makes the form's menus in bar; a menu for the text area is also
// textArea's context menu.
void drawMenus(QMenuBar* bar, const Form& form, const FormHandlers& handlers, QWidget* textArea);

// The child of window that has the description's name.
template <class T>
T* drawn(const QWidget* window, const char* name) {
  return window->findChild<T*>(QString::fromLatin1(name));
}
