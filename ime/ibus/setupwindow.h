// SPDX-License-Identifier: LGPL-2.1-or-later
// The IBus engine's settings window (GTK 3): the six settings of fcitx5's
// configuration tool, with the same labels in the user's language, saved
// at each change to the same file (settingsfile.h), which the engine reads
// again at the next focus-in. A save that fails is said in the window and
// logged once.
//
// Each control is named after its setting's name in the file
// (gtk_widget_get_name: "PageSize", "Chooser", ...), the line that says why
// a save failed is "Status", so that tests find them.
#pragma once

#include <gtk/gtk.h>

#include <string>

// A new window showing the settings at path (a host path); it saves there.
// Its Close button and Escape destroy it, which frees what it holds.
GtkWidget* newSetupWindow(const std::string& path);
