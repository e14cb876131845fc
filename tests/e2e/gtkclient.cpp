// SPDX-License-Identifier: LGPL-2.1-or-later
// A GTK 3 program for the end-to-end tests: one text field whose text is
// written, UTF-8, to the file named on the command line after every change.
// The field is a text view, or an entry the program marks as a password
// (shown as text, as "show password" does) or a PIN.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

namespace {

const char* outputPath = nullptr;

void saveView(GtkTextBuffer* buffer, gpointer) {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  g_file_set_contents(outputPath, text, -1, nullptr);
  g_free(text);
}

void saveEntry(GtkEditable* entry, gpointer) {
  g_file_set_contents(outputPath, gtk_entry_get_text(GTK_ENTRY(entry)), -1, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const char* kind = argc == 3 ? argv[2] : "text";
  const bool text = std::strcmp(kind, "text") == 0;
  const bool pin = std::strcmp(kind, "pin") == 0;
  if ((argc != 2 && argc != 3) || !(text || pin || std::strcmp(kind, "password") == 0)) {
    std::fprintf(stderr, "usage: gtkclient OUTPUT [text|password|pin]\n");
    return 2;
  }
  outputPath = argv[1];
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), text ? "gtkclient" : "gtkclient secret");
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 200);
  GtkWidget* field;
  if (text) {
    field = gtk_text_view_new();
    g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(field)), "changed",
                     G_CALLBACK(saveView), nullptr);
  } else {
    field = gtk_entry_new();
    gtk_entry_set_input_purpose(GTK_ENTRY(field),
                                pin ? GTK_INPUT_PURPOSE_PIN : GTK_INPUT_PURPOSE_PASSWORD);
    gtk_entry_set_visibility(GTK_ENTRY(field), TRUE);
    g_signal_connect(field, "changed", G_CALLBACK(saveEntry), nullptr);
  }
  gtk_container_add(GTK_CONTAINER(window), field);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(field);
  gtk_main();
  return 0;
}
