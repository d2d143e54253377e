/* A stand-in for a file manager: one small window that offers a file as "text/uri-list" when
 * dragged. The chats native-drop scenario drives it with xdotool under Xvfb. Usage:
 *   chats-drag-source FILE_URI X Y
 * Prints "ready" once the window is on screen, then each drag step ("action copy" once the window
 * under the pointer accepts the file, "action none" when it refuses), and exits when the drag ends. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static const char *file_uri = NULL;

static void on_drag_data_get(GtkWidget *widget, GdkDragContext *context, GtkSelectionData *data, guint info,
                             guint time, gpointer user_data) {
  (void)widget;
  (void)context;
  (void)info;
  (void)time;
  (void)user_data;
  gchar *uris[] = {(gchar *)file_uri, NULL};
  gtk_selection_data_set_uris(data, uris);
  printf("data-get\n");
  fflush(stdout);
}

static void on_action_changed(GdkDragContext *context, GdkDragAction action, gpointer user_data) {
  (void)context;
  (void)user_data;
  printf("action %s\n", action == GDK_ACTION_COPY ? "copy" : action ? "other" : "none");
  fflush(stdout);
}

static void on_drag_begin(GtkWidget *widget, GdkDragContext *context, gpointer user_data) {
  (void)widget;
  (void)user_data;
  g_signal_connect(context, "action-changed", G_CALLBACK(on_action_changed), NULL);
  printf("drag-begin\n");
  fflush(stdout);
}

static void on_drag_end(GtkWidget *widget, GdkDragContext *context, gpointer user_data) {
  (void)widget;
  (void)context;
  (void)user_data;
  printf("drag-end\n");
  fflush(stdout);
  gtk_main_quit();
}

static gboolean on_map(GtkWidget *widget, GdkEvent *event, gpointer user_data) {
  (void)widget;
  (void)event;
  (void)user_data;
  printf("ready\n");
  fflush(stdout);
  return FALSE;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc != 4) {
    fprintf(stderr, "usage: %s FILE_URI X Y\n", argv[0]);
    return 2;
  }
  file_uri = argv[1];
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drop-source-fixture");
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
  gtk_window_move(GTK_WINDOW(window), atoi(argv[2]), atoi(argv[3]));
  GtkWidget *box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkTargetEntry target = {(gchar *)"text/uri-list", 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);
  g_signal_connect(box, "drag-begin", G_CALLBACK(on_drag_begin), NULL);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_drag_end), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(on_map), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
