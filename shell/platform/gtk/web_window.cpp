/*
 * Builds a GTK top-level window around a WebKit view that loads pages from one configured origin,
 * and carries JSON messages between that page and native code. build() installs the bridge script
 * for the origin's host, listens on the "zarnu" script-message channel and forwards window signals
 * to the events_ callbacks. on_script_message checks the token and the page's current origin
 * before passing a PageCall to setup_.on_page_call, with a reply that goes back through the shared
 * PageChannel. After the destroy signal, window_ and view_ are null, so the methods that test them
 * fail with "the window is gone". When file drops are enabled, drag_ tracks one external drag at a
 * time: it fetches its uri-list, reports enter, over, leave and drop to the page, delays a leave
 * by one idle turn, and holds an early drop until the data arrives.
 */
#include "web_window.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <string_view>

#include "page_message.h"
#include "uri_list.h"

namespace zarnu::platform::gtk {

namespace {

// Must match the "::zarnu" detail of the signal connected in build(); otherwise registered
// messages would never reach on_script_message.
constexpr const char* bridge_channel = "zarnu";

std::string origin_of(const char* uri) {
  if (!uri) return {};
  g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed || !g_uri_get_scheme(parsed) || !g_uri_get_host(parsed)) return {};
  std::string origin = std::string(g_uri_get_scheme(parsed)) + "://" + g_uri_get_host(parsed);
  if (int port = g_uri_get_port(parsed); port != -1) origin += ":" + std::to_string(port);
  return origin;
}

// Timestamp for focus requests: the current event's time or, on X11 when there is no current event
// (GDK_CURRENT_TIME), a real server time read through the window.
guint32 current_time(GtkWidget* widget) {
  guint32 time = gtk_get_current_event_time();
#ifdef GDK_WINDOWING_X11
  GdkWindow* window = gtk_widget_get_window(widget);
  if (time == GDK_CURRENT_TIME && window && GDK_IS_X11_WINDOW(window)) time = gdk_x11_get_server_time(window);
#else
  (void)widget;
#endif
  return time;
}

}  // namespace

void PageChannel::send(const Json& message) {
  if (!view_) return;
  // ASCII-only JSON is a valid script literal; invalid UTF-8 (a file name in another
  // encoding) is replaced rather than failing the whole message.
  std::string script = "window.__zarnuReceive && window.__zarnuReceive(" +
                       message.dump(-1, ' ', true, Json::error_handler_t::replace) + ");";
  // Fire-and-forget: with no cancellable and no callback, script errors are not reported; the &&
  // guard skips the call when the page has not defined a receiver.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// Creation has two steps. The constructor only stores the label and setup, and build() does the
// work that can fail. If build() fails, the unique_ptr destroys the partly built window, and the
// destructor tests each member before releasing it.
Result<std::unique_ptr<WebWindow>> WebWindow::create(const WindowDefinition& definition, const WebWindowSetup& setup) {
  auto window = std::make_unique<WebWindow>(definition, setup);
  auto built = window->build(definition);
  if (!built) return Result<std::unique_ptr<WebWindow>>::failure(built.error());
  return window;
}

WebWindow::WebWindow(const WindowDefinition& definition, const WebWindowSetup& setup)
    : label_(definition.label), setup_(setup) {}

WebWindow::~WebWindow() {
  // The channel is shared with reply and tell_page closures that may outlive this window, so it is
  // detached before anything else is torn down.
  if (channel_) channel_->detach();
  // The idle leave callback holds a raw this, so it must not fire after destruction.
  if (drag_.leave_source) g_source_remove(drag_.leave_source);
  if (window_) {
    // Disconnecting first means on_destroy does not run here, so setup_.on_destroyed is not called
    // when the WebWindow itself is deleted.
    g_signal_handlers_disconnect_by_data(window_, this);
    if (view_) g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(std::exchange(window_, nullptr));
  }
  // The content manager is held apart from the widget tree, so its message handler is disconnected
  // separately to keep it from calling into a freed this.
  if (content_manager_) g_signal_handlers_disconnect_by_data(content_manager_.get(), this);
}

Result<Unit> WebWindow::build(const WindowDefinition& definition) {
  content_manager_.reset(webkit_user_content_manager_new());
  // Script patterns match hosts without ports; the bridge itself checks the full origin.
  g_autoptr(GUri) origin = g_uri_parse(setup_.origin.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!origin || !g_uri_get_host(origin)) return Result<Unit>::failure("invalid content origin " + setup_.origin);
  std::string pattern = std::string(g_uri_get_scheme(origin)) + "://" + g_uri_get_host(origin) + "/*";
  const char* allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(setup_.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content_manager_.get(), script);
  webkit_user_script_unref(script);
  // Connected before registration so the handler is in place before the first message can be
  // delivered.
  g_signal_connect(content_manager_.get(), "script-message-received::zarnu", G_CALLBACK(on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler(content_manager_.get(), bridge_channel))
    return Result<Unit>::failure("cannot open the page bridge");

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup_.web_context, "user-content-manager",
                                       content_manager_.get(), nullptr));
  // The channel wraps the same view, and replies to page calls go through it.
  channel_ = std::make_shared<PageChannel>(view_);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, setup_.developer_tools);
  // A chat client gains little from GPU compositing, while its layer buffers double the web
  // process's memory (and software GL stands in for it on machines without a usable driver).
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_application(GTK_WINDOW(window_), setup_.application);
  gtk_window_set_title(GTK_WINDOW(window_), definition.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), definition.width, definition.height);
  // Zeroed so that only the minimum size, the one flag passed, takes effect.
  GdkGeometry hints{};
  hints.min_width = definition.min_width;
  hints.min_height = definition.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (setup_.icon) gtk_window_set_icon(GTK_WINDOW(window_), setup_.icon);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  // Before the window's own handler passes keys on to the page.
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);

  // Without file_drop no drag handlers are connected, and the web view handles every drag itself.
  if (definition.file_drop) {
    g_signal_connect(view_, "drag-motion", G_CALLBACK(on_drag_motion), this);
    g_signal_connect(view_, "drag-leave", G_CALLBACK(on_drag_leave), this);
    g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drag_drop), this);
    g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
  }

  std::string url = setup_.origin + "/" + definition.content;
  webkit_web_view_load_uri(view_, url.c_str());
  return Unit{};
}

// GTK has already destroyed the window and its child view. Nulling the pointers makes later calls
// fail cleanly and stops the destructor from destroying the window a second time. The owner is
// told by label.
void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  self->channel_->detach();
  self->window_ = nullptr;
  self->view_ = nullptr;
  self->setup_.on_destroyed(self->label_);
}

Result<Unit> WebWindow::show() {
  if (!window_) return Result<Unit>::failure("the window is gone");
  gtk_widget_show(window_);
  return Unit{};
}

Result<Unit> WebWindow::hide() {
  if (!window_) return Result<Unit>::failure("the window is gone");
  gtk_widget_hide(window_);
  return Unit{};
}

Result<Unit> WebWindow::restore() {
  if (!window_) return Result<Unit>::failure("the window is gone");
  // Only un-minimizes; a hidden window stays hidden until show().
  gtk_window_deiconify(GTK_WINDOW(window_));
  return Unit{};
}

// Tries the monitor holding the window, then the primary, then the first. An unrealized window has
// no GdkWindow and goes straight to the primary. Centring uses the work area: with x=0, y=32,
// 1920x1048 and an 800x600 window, it moves to (560, 256).
Result<Unit> WebWindow::center() {
  if (!window_) return Result<Unit>::failure("the window is gone");
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return Result<Unit>::failure("no monitor to centre on");
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  gtk_window_move(GTK_WINDOW(window_), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  return Unit{};
}

Result<Unit> WebWindow::focus() {
  if (!window_) return Result<Unit>::failure("the window is gone");
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  // A hidden or unrealized window has nothing for GDK to focus.
  if (!gtk_widget_get_visible(window_) || !gdk_window) return Result<Unit>::failure("the window is not shown");
  // Focus only: presenting would also lift a minimized window, which only start-up may do.
  gdk_window_focus(gdk_window, current_time(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  return Unit{};
}

Result<bool> WebWindow::is_visible() {
  if (!window_) return Result<bool>::failure("the window is gone");
  return static_cast<bool>(gtk_widget_get_visible(window_));
}

Result<Unit> WebWindow::request_attention(Attention level) {
  if (!window_) return Result<Unit>::failure("the window is gone");
  // An active window needs no hint. on_focus_in clears the hint once the user arrives.
  if (gtk_window_is_active(GTK_WINDOW(window_))) return Unit{};
  // X11 has one urgency hint; the informational level clears it once the user comes over.
  gtk_window_set_urgency_hint(GTK_WINDOW(window_), TRUE);
  (void)level;
  return Unit{};
}

gboolean WebWindow::on_focus_in(GtkWidget* widget, GdkEvent*, gpointer data) {
  // Returning FALSE lets GTK's own focus handling continue.
  gtk_window_set_urgency_hint(GTK_WINDOW(widget), FALSE);
  auto* self = static_cast<WebWindow*>(data);
  if (self->events_.focused) self->events_.focused();
  return FALSE;
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  // TRUE stops GTK's default delete handling, which would destroy the window. Without a handler,
  // or when it returns false, the window closes.
  return self->events_.close_requested && self->events_.close_requested() ? TRUE : FALSE;
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  if (self->events_.geometry_changed) self->events_.geometry_changed();
  return FALSE;
}

gboolean WebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  // Only maximize changes count; minimize and other state changes are ignored here.
  if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) && self->events_.geometry_changed)
    self->events_.geometry_changed();
  return FALSE;
}

gboolean WebWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  // The default mask drops lock bits such as Caps Lock and Num Lock. Ctrl+Shift passes the test
  // below, while Ctrl+Alt does not.
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  // Ctrl alone, or with Shift where the layout needs it for "+".
  if (!self->events_.key || (modifiers & ~GDK_SHIFT_MASK) != GDK_CONTROL_MASK) return FALSE;
  switch (event->keyval) {
    case GDK_KEY_equal:
    case GDK_KEY_plus:
    case GDK_KEY_KP_Add:
      self->events_.key(WindowKey::zoom_in);
      // TRUE consumes the key, so the page never sees a handled zoom shortcut.
      return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
      self->events_.key(WindowKey::zoom_out);
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
    case GDK_KEY_KP_Insert:
      self->events_.key(WindowKey::zoom_reset);
      return TRUE;
    default:
      return FALSE;
  }
}

Result<WindowGeometry> WebWindow::geometry() {
  if (!window_) return Result<WindowGeometry>::failure("the window is gone");
  WindowGeometry geometry;
  gtk_window_get_position(GTK_WINDOW(window_), &geometry.bounds.x, &geometry.bounds.y);
  gtk_window_get_size(GTK_WINDOW(window_), &geometry.bounds.width, &geometry.bounds.height);
  // Position and size are the window's own reported values, kept even while maximized, so
  // set_geometry can restore both.
  geometry.maximized = gtk_window_is_maximized(GTK_WINDOW(window_));
  return geometry;
}

Result<Unit> WebWindow::set_geometry(const WindowGeometry& geometry) {
  if (!window_) return Result<Unit>::failure("the window is gone");
  const Rect& bounds = geometry.bounds;
  gtk_window_move(GTK_WINDOW(window_), bounds.x, bounds.y);
  gtk_window_resize(GTK_WINDOW(window_), bounds.width, bounds.height);
  if (geometry.maximized)
    gtk_window_maximize(GTK_WINDOW(window_));
  else
    gtk_window_unmaximize(GTK_WINDOW(window_));
  return Unit{};
}

Result<Unit> WebWindow::set_zoom(double level) {
  if (!view_) return Result<Unit>::failure("the window is gone");
  webkit_web_view_set_zoom_level(view_, level);
  return Unit{};
}

Result<Unit> WebWindow::set_title(const std::string& title) {
  if (!window_) return Result<Unit>::failure("the window is gone");
  // GTK expects UTF-8 titles, so bad text is refused rather than passed on.
  if (!g_utf8_validate(title.data(), static_cast<gssize>(title.size()), nullptr))
    return Result<Unit>::failure("the title is not valid UTF-8");
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  return Unit{};
}

Result<bool> WebWindow::is_active() {
  if (!window_) return Result<bool>::failure("the window is gone");
  return static_cast<bool>(gtk_window_is_active(GTK_WINDOW(window_)));
}

Result<Unit> WebWindow::send_to_page(const Json& message) {
  if (!window_) return Result<Unit>::failure("the window is gone");
  // Guarded by window_, though the message goes through the channel bound to the view.
  channel_->send(message);
  return Unit{};
}

void WebWindow::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  // After on_destroy the view is gone, and there is no page to answer.
  if (!self->view_) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  g_autofree char* text = jsc_value_to_string(value);
  // Messages that fail this read, for example with the wrong bridge token, are dropped without a
  // reply.
  auto incoming = read_page_message(text, self->setup_.bridge_token);
  if (!incoming) return;

  // Captures the shared channel and the call id by value, so the handler may call the reply later,
  // even after this call returns. The page receives {"kind":"reply","id":…,"ok":…} with either
  // "value" or "error".
  PageReply reply = [channel = self->channel_, call_id = incoming->id](Result<Json> outcome) {
    Json answer = {{"kind", "reply"}, {"id", call_id}, {"ok", outcome.ok()}};
    if (outcome)
      answer["value"] = std::move(outcome.value());
    else
      answer["error"] = outcome.error();
    channel->send(answer);
  };
  // Uses the page's current URI, so a page that navigated away from the origin gets an error reply
  // instead of a call.
  if (origin_of(webkit_web_view_get_uri(self->view_)) != self->setup_.origin) {
    reply(Result<Json>::failure("calls are only accepted from " + self->setup_.origin));
    return;
  }
  // The message was readable enough to carry an id, but its call was not valid, so the error goes
  // back under that id.
  if (!incoming->call) {
    reply(Result<Json>::failure(incoming->call.error()));
    return;
  }
  PageCall call = std::move(incoming->call.value());
  // Lets the call's handler push extra messages to the page outside the single reply.
  call.tell_page = [channel = self->channel_](const Json& told) { channel->send(told); };
  self->setup_.on_page_call(*self, std::move(call), reply);
}

// Native file drags. A drag that starts inside this program (text or a link dragged within
// the page) and a drag that carries no local files are left to the web view untouched.

void WebWindow::send_drag(const char* type, const std::vector<std::string>& paths) {
  // A "leave" carries an empty path list.
  channel_->send({{"kind", "drag"}, {"type", type}, {"paths", paths}});
}

void WebWindow::end_drag() {
  if (drag_.leave_source) g_source_remove(drag_.leave_source);
  // Resets every field, including context, so the next motion starts a new drag.
  drag_ = FileDrag{};
}

// On the first motion of a new context, the drag is checked for a text/uri-list target and its
// data is requested asynchronously. Copy is claimed while the data is fetched. Later motions only
// refresh the status, and once the files are known each one sends "over". Declined drags and drags
// that start inside this process return FALSE, so the web view handles them.
gboolean WebWindow::on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  auto& drag = self->drag_;
  if (gtk_drag_get_source_widget(context)) return FALSE;
  if (drag.context != context) {
    self->end_drag();
    drag.context = context;
    GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
    if (!g_list_find(gdk_drag_context_list_targets(context), uri_list)) {
      drag.state = FileDrag::State::declined;
      return FALSE;
    }
    drag.state = FileDrag::State::fetching;
    gtk_drag_get_data(widget, context, uri_list, time);
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
  }
  if (drag.leave_source) {
    // Back in before the leave settled: the drag never really left.
    g_source_remove(drag.leave_source);
    drag.leave_source = 0;
  }
  switch (drag.state) {
    case FileDrag::State::declined:
      return FALSE;
    case FileDrag::State::fetching:
      break;
    case FileDrag::State::files:
      self->send_drag("over", drag.paths);
      break;
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void WebWindow::on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                                      guint, guint, gpointer self_data) {
  auto* self = static_cast<WebWindow*>(self_data);
  auto& drag = self->drag_;
  // Ignores data for other drags, or data that arrives after the state has moved on.
  if (context != drag.context || drag.state != FileDrag::State::fetching) return;
  // Keeps the web view's own handler from also acting on this data.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const guchar* bytes = gtk_selection_data_get_data(data);
  const gint length = gtk_selection_data_get_length(data);
  // A failed transfer reports a negative length, which becomes an empty list.
  std::string uri_list = bytes && length > 0 ? std::string(reinterpret_cast<const char*>(bytes), length) : "";
  drag.paths = file_paths_from_uri_list(uri_list);
  if (drag.paths.empty()) {
    drag.state = FileDrag::State::declined;
    // A drop that came before the data ended up with no files, so it is finished as failed.
    if (drag.drop_pending) {
      gtk_drag_finish(context, FALSE, FALSE, drag.drop_time);
      self->end_drag();
    }
    return;
  }
  drag.state = FileDrag::State::files;
  // The page always gets "enter" before a "drop", even when the drop was already waiting.
  self->send_drag("enter", drag.paths);
  if (drag.drop_pending) {
    self->send_drag("drop", drag.paths);
    gtk_drag_finish(context, TRUE, FALSE, drag.drop_time);
    self->end_drag();
  }
}

void WebWindow::on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  auto& drag = self->drag_;
  if (context != drag.context) return;
  // Declined drags were never announced, so they reset at once with nothing sent.
  if (drag.state == FileDrag::State::declined) {
    self->end_drag();
    return;
  }
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // GTK also sends a leave right before a drop; wait one turn of the loop to tell them apart.
  if (!drag.leave_source) drag.leave_source = g_idle_add(on_leave_settled, self);
}

// Runs only when no motion or drop cancelled it within one idle turn. A drag still fetching is
// dropped silently, because the page never received "enter". A drop still waiting for data keeps
// its state so on_drag_data_received can finish it.
gboolean WebWindow::on_leave_settled(gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  self->drag_.leave_source = 0;
  if (self->drag_.state == FileDrag::State::files && !self->drag_.drop_pending) self->send_drag("leave", {});
  if (!self->drag_.drop_pending) self->end_drag();
  return G_SOURCE_REMOVE;
}

// When the files are known, the drop is sent and finished at once. While data is still being
// fetched, the time is stored and on_drag_data_received finishes it. TRUE claims the drop from the
// web view.
gboolean WebWindow::on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  auto& drag = self->drag_;
  if (gtk_drag_get_source_widget(context) || context != drag.context || drag.state == FileDrag::State::declined)
    return FALSE;
  // The leave GTK sends just before a drop is cancelled here, so the page never sees "leave".
  if (drag.leave_source) {
    g_source_remove(drag.leave_source);
    drag.leave_source = 0;
  }
  if (drag.state == FileDrag::State::files) {
    self->send_drag("drop", drag.paths);
    gtk_drag_finish(context, TRUE, FALSE, time);
    self->end_drag();
  } else {
    drag.drop_pending = true;
    drag.drop_time = time;
  }
  return TRUE;
}

}  // namespace zarnu::platform::gtk
