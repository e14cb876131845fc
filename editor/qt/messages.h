// SPDX-License-Identifier: LGPL-2.1-or-later
// The one seam through which the editor tells the user of an error, as the
// application's exception message box does; tests listen here instead.
#pragma once

#include <QString>
#include <functional>

class QWidget;

// Shows text in the application's error box (or hands it to the hook).
void showException(QWidget* parent, const QString& text);

// With a hook installed no box is shown; null restores the box.
void setExceptionHook(std::function<void(const QString&)> hook);
