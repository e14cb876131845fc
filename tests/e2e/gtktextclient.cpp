// A GTK 3 text view for the end-to-end test of the input method: what GTK
// programs (mousepad, gedit) use, with GTK's own input-method module. Its
// whole text is written to the file named on the command line at every
// change, so the test reads back what a user's typing left.
//
//   gtktextclient OUTPUT-FILE TITLE
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

std::string output;

void saveText(GtkTextBuffer* buffer, gpointer) {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  const std::string temporary = output + ".new";
  if (std::FILE* file = std::fopen(temporary.c_str(), "wb")) {
    std::fputs(text, file);
    if (std::fclose(file) == 0) std::rename(temporary.c_str(), output.c_str());
  }
  g_free(text);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: gtktextclient OUTPUT-FILE TITLE\n");
    return 2;
  }
  output = argv[1];
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), argv[2]);
  gtk_window_set_default_size(GTK_WINDOW(window), 600, 300);
  GtkWidget* view = gtk_text_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), "changed", G_CALLBACK(saveText),
                   nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(view);
  gtk_main();
  return 0;
}
