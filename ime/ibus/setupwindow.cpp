// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ime/ibus/setupwindow.h"

#include "ime/i18n.h"
#include "ime/imelog.h"
#include "ime/settingnames.h"
#include "ime/settingsfile.h"
#include "ime/settingssave.h"

namespace {

// Builds the settings window around one heap-allocated record that holds the path, the settings
// and the status label. The settings are read from the file into that record, each control takes
// its starting value from it, and each control's handler writes the new value back and saves the
// whole record. Handlers keep bare pointers to the record and into it, so it has to stay at one
// address for as long as they can run. Saving is held off until the window is fully built.
struct Setup {
  std::string path;
  ImeSettings settings;
  // Null until newSetupWindow makes the label; save reaches it only after filling is false.
  GtkWidget* status = nullptr;
  LogOnce failure;
  bool filling = true;  // the controls are being set from the file

  void save() {
    if (filling) return;
    // An empty string means the save worked; anything else is the reason it failed.
    const std::string why = saveSettings(path, settings);
    if (why.empty()) {
      failure.clear();
      gtk_label_set_text(GTK_LABEL(status), "");
      return;
    }
    failure.say("settings " + path + " not saved: " + why);
    std::string text = translated("Not saved: %1");
    // The reason goes in after translation, so a translation may place %1 anywhere in its
    // sentence.
    text.replace(text.find("%1"), 2, why);
    gtk_label_set_text(GTK_LABEL(status), text.c_str());
  }
};

void row(GtkGrid* grid, int at, const SettingText& setting, GtkWidget* control) {
  GtkWidget* label = gtk_label_new(translated(setting.label));
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  // Screen readers say the label with the control.
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), control);
  // The untranslated name, so it is the same in every language.
  gtk_widget_set_name(control, setting.name);
  gtk_widget_set_halign(control, GTK_ALIGN_START);
  gtk_grid_attach(grid, label, 0, at, 1, 1);
  gtk_grid_attach(grid, control, 1, at, 1, 1);
}

// A drop-down list of a choice's values, in the user's language, that sets
// *value and saves.
template <typename Enum, size_t N>
GtkWidget* choiceList(Setup* setup, Enum* value, const char* const (&names)[N]) {
  GtkWidget* list = gtk_combo_box_text_new();
  for (const char* name : names)
    gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(list), name, translated(name));
  // The enum's number is the entry's place in the list, here and in the handler: names must follow
  // the enum's order from 0, without gaps. Set before the handler is connected, so this does not
  // run it.
  gtk_combo_box_set_active(GTK_COMBO_BOX(list), static_cast<gint>(*value));
  struct Binding {
    Setup* setup;
    Enum* value;
  };
  // The handler captures nothing, as a C callback must, so it gets its pointers through a Binding,
  // which GObject deletes along with the closure.
  g_signal_connect_data(
      list, "changed", G_CALLBACK(+[](GtkComboBox* box, gpointer data) {
        auto* b = static_cast<Binding*>(data);
        const gint active = gtk_combo_box_get_active(box);
        // GTK gives -1 when no entry is active, which is no value of the enum.
        if (active < 0) return;
        *b->value = static_cast<Enum>(active);
        b->setup->save();
      }),
      new Binding{setup, value},
      [](gpointer data, GClosure*) { delete static_cast<Binding*>(data); }, GConnectFlags(0));
  return list;
}

}  // namespace

GtkWidget* newSetupWindow(const std::string& path) {
  auto* setup = new Setup;
  setup->path = path;
  // Read once: a later change to the file by another program does not reach the open window's
  // controls.
  SettingsFile(path).refresh(&setup->settings);
  ImeSettings& s = setup->settings;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), translated("青松 (Qisong) settings"));
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  // The window owns setup from here on; GObject runs the deleter when the window is finalized.
  g_object_set_data_full(G_OBJECT(window), "qisong-setup", setup,
                         [](gpointer data) { delete static_cast<Setup*>(data); });

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 16);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 16);

  // The range keeps the value at 1 or more, so the handler's cast to size_t never meets a negative
  // number.
  GtkWidget* pageSize =
      gtk_spin_button_new_with_range(1, static_cast<double>(ImeSettings::kMaxPageSize), 1);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(pageSize), static_cast<double>(s.pageSize));
  g_signal_connect(pageSize, "value-changed", G_CALLBACK(+[](GtkSpinButton* spin, gpointer data) {
                     auto* setup = static_cast<Setup*>(data);
                     setup->settings.pageSize =
                         static_cast<size_t>(gtk_spin_button_get_value_as_int(spin));
                     setup->save();
                   }),
                   setup);
  row(GTK_GRID(grid), 0, kPageSizeSetting, pageSize);
  row(GTK_GRID(grid), 1, kChooserSetting, choiceList(setup, &s.chooser, kChooserNames));

  GtkWidget* fullWidth = gtk_check_button_new();
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(fullWidth), s.fullWidth);
  g_signal_connect(fullWidth, "toggled", G_CALLBACK(+[](GtkToggleButton* button, gpointer data) {
                     auto* setup = static_cast<Setup*>(data);
                     setup->settings.fullWidth = gtk_toggle_button_get_active(button);
                     setup->save();
                   }),
                   setup);
  row(GTK_GRID(grid), 2, kFullWidthSetting, fullWidth);
  row(GTK_GRID(grid), 3, kOnLeaveSetting, choiceList(setup, &s.onLeave, kOnLeaveNames));
  row(GTK_GRID(grid), 4, kLatinKeySetting, choiceList(setup, &s.latinKey, kLatinKeyNames));
  row(GTK_GRID(grid), 5, kOrderSetting, choiceList(setup, &s.order, kOrderNames));

  setup->status = gtk_label_new("");
  gtk_widget_set_name(setup->status, "Status");
  gtk_label_set_xalign(GTK_LABEL(setup->status), 0);
  gtk_label_set_line_wrap(GTK_LABEL(setup->status), TRUE);
  gtk_grid_attach(GTK_GRID(grid), setup->status, 0, 6, 2, 1);

  GtkWidget* close = gtk_button_new_with_mnemonic(translated("_Close"));
  gtk_widget_set_name(close, "Close");
  gtk_widget_set_halign(close, GTK_ALIGN_END);
  // Swapped, so that gtk_widget_destroy is given the window and not the button.
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_widget_destroy), window);
  gtk_grid_attach(GTK_GRID(grid), close, 0, 7, 2, 1);

  // Escape closes it, as it does a dialog.
  g_signal_connect(window, "key-press-event",
                   G_CALLBACK(+[](GtkWidget* w, GdkEventKey* event, gpointer) -> gboolean {
                     // FALSE lets other keys go on to the controls.
                     if (event->keyval != GDK_KEY_Escape) return FALSE;
                     gtk_widget_destroy(w);
                     return TRUE;
                   }),
                   nullptr);
  gtk_container_add(GTK_CONTAINER(window), grid);
  // Only now, with the status label in place, may a change be saved.
  setup->filling = false;
  return window;
}
