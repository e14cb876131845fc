// SPDX-License-Identifier: LGPL-2.1-or-later
// ibus-setup-qisong: the settings window of the IBus engine, started by the
// desktop's input settings (the engine's "Preferences") as the component
// description names it.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

#include "ime/i18n.h"
#include "ime/ibus/gliblog.h"
#include "ime/ibus/setupwindow.h"
#include "ime/imelog.h"
#include "ime/settingsfile.h"
#include "platform/version.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0)
      return printVersion("ibus-setup-qisong", stdout) ? 0 : 1;
    std::fprintf(stderr, "usage: %s [--version]\n", argv[0]);
    return 2;
  }
  // gtk_init takes the user's locale; then the texts in its language.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "%s: no display to show the settings on\n", argv[0]);
    return 3;
  }
  bindTextDomain();
  setImeLogSink(logToGLib);
  GtkWidget* window = newSetupWindow(SettingsFile::defaultPath());
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
