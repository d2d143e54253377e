/*
 * Implements the desktop Platform on GTK, WebKitGTK and D-Bus. make_gtk_platform builds a
 * GtkPlatform and runs init, which opens the display, prepares WebKit storage and the zarnu
 * scheme, and creates the GtkApplication. run drives the main loop: it calls setup on the first
 * activation and tear_down after the loop ends. serve answers the page's asset requests; windows
 * live in windows_ by label, and the tray, notifier, shortcut and screenshot portal are made on
 * demand, mostly over the session bus. Work from other threads reaches the GTK thread only through
 * post_to_main.
 */
#include "gtk_platform.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <glib-unix.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>

#include "asset_table.h"
#include "gobject_ptr.h"
#include "notifications.h"
#include "screenshot_portal.h"
#include "tray.h"
#include "web_window.h"
#include "x11_shortcut.h"

namespace zarnu::assets {
Blob bridge_js();
}

namespace zarnu::platform::gtk {

namespace {

// The origin used when no dev URL is set. Its host "app" is the only host serve answers.
constexpr const char* embedded_origin = "zarnu://app";

// Four random_device draws written in hex without zero padding, so the length varies. One token is
// shared by every window's bridge.
std::string random_token() {
  std::random_device device;
  std::ostringstream out;
  out << std::hex;
  for (int i = 0; i < 4; ++i) out << device();
  return out.str();
}

// The body moves into a heap string whose ownership passes to the GBytes free function. It is
// released only after the GBytes exists, so a throw before that still frees it. The length comes
// from size, so no terminating NUL is relied on.
void finish_with_status(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
                        const std::string& content_type, const std::string& policy = {}) {
  auto owned = std::make_unique<std::string>(std::move(body));
  const gsize size = owned->size();
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      owned->data(), size, [](gpointer text) { std::unique_ptr<std::string>(static_cast<std::string*>(text)); },
      owned.get());
  owned.release();
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  // Also as a header, so scripts reading the response see what the view was told.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
  if (!policy.empty()) soup_message_headers_replace(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

class GtkPlatform : public Platform {
 public:
  explicit GtkPlatform(PlatformOptions options) : options_(std::move(options)) {}
  ~GtkPlatform() override = default;

  Result<Unit> init();

  // A destroyed window looks absent, so create_window can give its label to a new window.
  Window* find_window(std::string_view label) override {
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second->destroyed()) return nullptr;
    return it->second.get();
  }

  Result<Window*> create_window(const WindowDefinition& definition) override;
  Result<ShortcutStatus> register_shortcut(const std::string& accelerator,
                                           std::function<void(KeyState)> handler) override;
  Result<Unit> create_tray(const TrayDefinition& tray, std::function<void(std::string_view)> on_menu,
                           std::function<void(MouseButton, ButtonState)> on_click) override;
  Result<Unit> start_user_unit(const std::string& unit) override;

  void run_later(std::chrono::milliseconds delay, std::function<void()> task) override {
    // The delay becomes whole milliseconds. The task runs once and is freed by destroy_task when
    // GLib drops the source.
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_task_once,
                       release_task(std::move(task)), destroy_task);
  }

  void run_in_background(std::function<void()> task) override {
    // One thread per call: commands may block for long (a server that never answers a
    // health check), and a fixed pool would let those starve the others.
    auto shared = std::make_shared<std::function<void()>>(std::move(task));
    try {
      std::thread([shared] { (*shared)(); }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: running the command late is better than never answering.
      post_to_main([shared] { (*shared)(); });
    }
  }

  // The one place where work from other threads reaches the GTK thread.
  void post_to_main(std::function<void()> task) override {
    // nullptr selects the default main context. GLib runs the task at once when the caller already
    // owns that context, and otherwise queues it.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task_once, release_task(std::move(task)), destroy_task);
  }

  bool request_exit(int code) override {
    // Returns false before run has started the loop or after the loop has ended. The code is what
    // run returns when the loop's own status is 0.
    if (!running_) return false;
    exit_code_ = code;
    g_application_quit(G_APPLICATION(application_.get()));
    return true;
  }

  [[noreturn]] void exit_now(int code) override {
    std::fflush(nullptr);
    std::exit(code);
  }

  Result<int> run(std::function<Result<Unit>()> setup, std::function<void()> activated_again,
                  std::function<void()> ending) override;

  Result<Unit> show_notification(const DesktopNotification& notification,
                                 std::function<void(const std::string& id)> on_activated) override;

  std::vector<Rect> monitor_work_areas() override;
  bool tray_has_host() override;
  Result<Unit> set_tray_attention(bool attention) override;
  Result<std::vector<std::string>> set_spell_checking(const std::vector<std::string>& languages) override;
  void capture_screen(Window& parent, std::function<void(ScreenCapture)> done) override;

 private:
  // The application's own bus connection once it is registered, else the session bus.
  Result<GDBusConnection*> session_bus();

  static void on_activate(GApplication*, gpointer self);
  static gboolean on_quit_signal(gpointer self);
  // The parent handle portals want ("x11:1a00007", "wayland:…"); `ready` gets it, maybe later.
  void with_parent_handle(const std::string& label, std::function<void(std::string)> ready);
  void unexport_parent_handle(const std::string& label);
  GdkWindow* gdk_window_of(const std::string& label);
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  void serve(WebKitURISchemeRequest* request);
  void tear_down();

  PlatformOptions options_;
  GObjectPtr<GtkApplication> application_;
  GObjectPtr<WebKitWebContext> web_context_;
  GObjectPtr<GdkPixbuf> icon_;
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows_;
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<DesktopNotifier> notifier_;
  std::shared_ptr<ScreenshotPortal> screenshot_;
  GObjectPtr<GDBusConnection> session_bus_;
  std::unique_ptr<X11Shortcut> shortcut_;
  std::function<Result<Unit>()> setup_;
  std::function<void()> activated_again_;
  std::vector<guint> signal_sources_;
  std::optional<std::string> setup_error_;
  std::string bridge_token_ = random_token();
  bool activated_ = false;
  bool running_ = false;
  int exit_code_ = 0;
};

Result<Unit> GtkPlatform::init() {
  if (!gtk_init_check(nullptr, nullptr))
    return Result<Unit>::failure("cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)");

  const std::string& data_dir = options_.data_dir;
  const std::string cache_dir = data_dir + "/cache";
  // The cache directory, and any missing parents, are created with owner-only access. init stops
  // when this fails.
  if (g_mkdir_with_parents(cache_dir.c_str(), 0700) != 0)
    return Result<Unit>::failure("cannot create " + cache_dir + ": " + std::strerror(errno));

  GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  const std::string cookies = data_dir + "/cookies.sqlite";
  // Cookies persist in an SQLite file under data_dir, so sessions survive restarts.
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data_manager.get()),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  web_context_.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  // One page that lives for the whole session: no back-forward or page cache to keep.
  webkit_web_context_set_cache_model(web_context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // The handler gets this without a destroy notify, so the platform must outlive web_context_.
  // tear_down resets it last.
  webkit_web_context_register_uri_scheme(web_context_.get(), "zarnu", on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
  // Secure, so the page counts as a secure context; CORS-enabled, so it may call the
  // workspace server with credentials.
  webkit_security_manager_register_uri_scheme_as_secure(security, "zarnu");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "zarnu");

  // The window icon is optional. A PNG that fails to decode leaves icon_ null without an error.
  if (!options_.window_icon_png.empty()) {
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    if (gdk_pixbuf_loader_write(loader.get(), options_.window_icon_png.data(), options_.window_icon_png.size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader.get(), nullptr)) {
      // The loader owns the pixbuf, so icon_ takes its own reference before the loader is
      // unreferenced at the end of the scope.
      if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get())) icon_.reset(GDK_PIXBUF(g_object_ref(pixbuf)));
    }
  }

  // The application is created last, so a failed step above leaves no application behind.
  application_.reset(gtk_application_new(options_.app_id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  g_signal_connect(application_.get(), "activate", G_CALLBACK(on_activate), this);
  return Unit{};
}

void GtkPlatform::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<GtkPlatform*>(self)->serve(request);
}

void GtkPlatform::serve(WebKitURISchemeRequest* request) {
  const std::string text_plain = "text/plain; charset=utf-8";
  // Parsing keeps the path escaped. A URI that does not parse gives null here, which ends in 404.
  g_autoptr(GUri) uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  const char* host = uri ? g_uri_get_host(uri) : nullptr;
  // Decoding must not turn "%2F" into a separator: the table is looked up by exact path.
  g_autofree char* path = uri ? g_uri_unescape_string(g_uri_get_path(uri), "/") : nullptr;
  // g_uri_unescape_string returns null when an escape would yield "/", so such a path, or any host
  // but "app", gets a 404.
  const assets::EmbeddedFile* file =
      host && g_str_equal(host, "app") && path ? assets::find_file(options_.content.embedded, path) : nullptr;
  if (!file) return finish_with_status(request, 404, "Not Found", "not found\n", text_plain);
  auto bytes = assets::decompress(*file);
  // A file that fails to decompress answers 500 with the error text as the body.
  if (!bytes) return finish_with_status(request, 500, "Internal Server Error", bytes.error() + "\n", text_plain);
  const std::string type = assets::content_type_for(file->path);
  // Documents carry the page's policy; the scripts and styles they load are held to it.
  const bool document = type.rfind("text/html", 0) == 0;
  finish_with_status(request, 200, "OK", std::move(bytes.value()), type,
                     document && options_.content_policy ? options_.content_policy() : std::string());
}

Result<Window*> GtkPlatform::create_window(const WindowDefinition& definition) {
  if (find_window(definition.label))
    return Result<Window*>::failure("a window labelled `" + definition.label + "` already exists");
  const bool dev = options_.content.dev_url.has_value();
  // Each window gets a copy of the page settings with the channel and bridge token added.
  Json settings = options_.page_settings;
  settings["channel"] = "zarnu";
  settings["token"] = bridge_token_;
  // The bridge script is inserted as an expression assigned to install, then called once with the
  // settings inside its own function. The dump escapes non-ASCII and replaces invalid UTF-8
  // instead of throwing.
  std::string script = "(function () {\nconst install = " + std::string(assets::as_text(assets::bridge_js())) +
                       ";\ninstall(" + settings.dump(-1, ' ', true, Json::error_handler_t::replace) + ");\n})();\n";
  WebWindowSetup setup{
      .application = application_.get(),
      .web_context = web_context_.get(),
      .origin = dev ? *options_.content.dev_url : std::string(embedded_origin),
      .bridge_script = std::move(script),
      .bridge_token = bridge_token_,
      .icon = icon_.get(),
      .developer_tools = dev,
      .on_page_call = options_.on_page_call,
      // Closing the last window ends the loop (GtkApplication); nothing keeps it alive.
      .on_destroyed = [](const std::string&) {},
  };
  auto window = WebWindow::create(definition, setup);
  if (!window) return Result<Window*>::failure(window.error());
  // operator[] reuses the slot of a destroyed window with the same label, freeing the old one.
  auto& slot = windows_[definition.label];
  slot = std::move(window.value());
  return static_cast<Window*>(slot.get());
}

// Global shortcuts exist only on an X11 display. Elsewhere the result is unavailable, not a
// failure. A later grab replaces the earlier shortcut.
Result<ShortcutStatus> GtkPlatform::register_shortcut(const std::string& accelerator,
                                                      std::function<void(KeyState)> handler) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) return ShortcutStatus::unavailable;
  auto grabbed = X11Shortcut::grab(gdk_display_get_name(display), accelerator, std::move(handler));
  if (!grabbed) return Result<ShortcutStatus>::failure(grabbed.error());
  shortcut_ = std::move(grabbed.value());
  return ShortcutStatus::registered;
#else
  (void)accelerator;
  (void)handler;
  return ShortcutStatus::unavailable;
#endif
}

// Prefers the registered application's connection. Otherwise one session bus connection is opened
// on first use and cached.
Result<GDBusConnection*> GtkPlatform::session_bus() {
  GApplication* application = G_APPLICATION(application_.get());
  if (g_application_get_is_registered(application)) {
    if (GDBusConnection* own = g_application_get_dbus_connection(application)) return own;
  }
  if (!session_bus_) {
    g_autoptr(GError) error = nullptr;
    session_bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!session_bus_) return Result<GDBusConnection*>::failure(std::string("no D-Bus session bus: ") + error->message);
  }
  return session_bus_.get();
}

Result<Unit> GtkPlatform::create_tray(const TrayDefinition& definition, std::function<void(std::string_view)> on_menu,
                                      std::function<void(MouseButton, ButtonState)> on_click) {
  auto connection = session_bus();
  if (!connection) return Result<Unit>::failure("tray: " + connection.error());
  auto tray = Tray::create(connection.value(), definition, std::move(on_menu), std::move(on_click));
  if (!tray) return Result<Unit>::failure(tray.error());
  tray_ = std::move(tray.value());
  return Unit{};
}

// Unlike session_bus, this has no fallback: it needs the application registered on the bus.
Result<Unit> GtkPlatform::start_user_unit(const std::string& unit) {
  GApplication* application = G_APPLICATION(application_.get());
  GDBusConnection* bus =
      g_application_get_is_registered(application) ? g_application_get_dbus_connection(application) : nullptr;
  if (!bus) return Result<Unit>::failure("no D-Bus session bus");
  // The user's systemd instance answers on the session bus (dbus-user-session). The call
  // returns once the start is queued; a socket unit is listening a moment later.
  g_autoptr(GError) error = nullptr;
  // Asks systemd to queue the unit in "replace" mode. It waits at most 5000 ms and expects a
  // single object path back. NO_AUTO_START keeps the call from starting the bus name by
  // activation.
  g_autoptr(GVariant) job = g_dbus_connection_call_sync(
      bus, "org.freedesktop.systemd1", "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager", "StartUnit",
      g_variant_new("(ss)", unit.c_str(), "replace"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000,
      nullptr, &error);
  if (!job) return Result<Unit>::failure(std::string("cannot start ") + unit + ": " + error->message);
  return Unit{};
}

Result<Unit> GtkPlatform::show_notification(const DesktopNotification& notification,
                                            std::function<void(const std::string& id)> on_activated) {
  // The notifier is made once, on the first notification, with the bus of that moment.
  if (!notifier_) {
    auto connection = session_bus();
    if (!connection) return Result<Unit>::failure(connection.error());
    notifier_ = std::make_unique<DesktopNotifier>(connection.value(), options_.app_id);
  }
  notifier_->show(notification, std::move(on_activated));
  return Unit{};
}

// Only the first activation runs setup. Every later one calls activated_again_. A failed setup is
// stored and the loop is quit, so run returns that error.
void GtkPlatform::on_activate(GApplication* application, gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  if (self->activated_) {
    self->activated_again_();
    return;
  }
  self->activated_ = true;
  auto ready = self->setup_();
  if (!ready) {
    self->setup_error_ = ready.error();
    g_application_quit(application);
  }
}

gboolean GtkPlatform::on_quit_signal(gpointer data) {
  // A session that ends (or a kill) quits like "Quit": the window's place is written out.
  static_cast<GtkPlatform*>(data)->request_exit(0);
  // Continuing keeps each signal handler installed for repeated signals. run removes them after
  // the loop.
  return G_SOURCE_CONTINUE;
}

Result<int> GtkPlatform::run(std::function<Result<Unit>()> setup, std::function<void()> activated_again,
                             std::function<void()> ending) {
  setup_ = std::move(setup);
  activated_again_ = std::move(activated_again);
  GApplication* application = G_APPLICATION(application_.get());
  if (options_.start_hidden) {
    // Started at log-in while already running: the copy that runs stays as the user left it.
    g_autoptr(GError) error = nullptr;
    // With start_hidden, a copy that finds another instance already owning the app id returns 0
    // without running a loop, adding signal handlers or tearing down. When registration fails it
    // goes on to run normally.
    if (g_application_register(application, nullptr, &error) && g_application_get_is_remote(application)) return 0;
  }
  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    signal_sources_.push_back(g_unix_signal_add(signal, on_quit_signal, this));
  running_ = true;
  char program[] = "zarnu-desktop";
  // GApplication is given only a program name, so none of this process's arguments reach its
  // option handling.
  char* argv[] = {program, nullptr};
  int status = g_application_run(application, 1, argv);
  // Cleared first so request_exit refuses once the loop is over. ending runs before tear_down,
  // while windows still exist.
  running_ = false;
  for (guint source : signal_sources_) g_source_remove(source);
  signal_sources_.clear();
  if (ending) ending();
  tear_down();
  if (setup_error_) return Result<int>::failure(*setup_error_);
  // A setup error wins, then a non-zero loop status, then the code given to request_exit.
  return status != 0 ? status : exit_code_;
}

// The primary monitor comes first, then the rest in display order, with the primary skipped by
// pointer. Without a display the list is empty.
std::vector<Rect> GtkPlatform::monitor_work_areas() {
  std::vector<Rect> areas;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return areas;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  auto add = [&areas](GdkMonitor* monitor) {
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    areas.push_back({area.x, area.y, area.width, area.height});
  };
  if (primary) add(primary);
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (monitor && monitor != primary) add(monitor);
  }
  return areas;
}

bool GtkPlatform::tray_has_host() {
  auto connection = session_bus();
  return connection && Tray::has_host(connection.value());
}

Result<Unit> GtkPlatform::set_tray_attention(bool attention) {
  if (!tray_) return Result<Unit>::failure("there is no tray entry");
  tray_->set_attention(attention);
  return Unit{};
}

Result<std::vector<std::string>> GtkPlatform::set_spell_checking(const std::vector<std::string>& languages) {
  WebKitWebContext* context = web_context_.get();
  // An empty list would mean "the desktop's default language" to WebKit, not "none".
  if (languages.empty()) {
    webkit_web_context_set_spell_checking_enabled(context, FALSE);
    return std::vector<std::string>{};
  }
  std::vector<const char*> names;
  for (const auto& language : languages) names.push_back(language.c_str());
  // WebKit reads a NULL-terminated array. The pointers stay valid because languages outlives the
  // call.
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, names.data());
  // WebKit keeps only the languages it found a dictionary for.
  std::vector<std::string> in_use;
  if (const gchar* const* loaded = webkit_web_context_get_spell_checking_languages(context))
    for (auto* name = loaded; *name; ++name) in_use.emplace_back(*name);
  // Spell checking is on only when at least one dictionary was found. The caller gets back the
  // languages actually in use.
  webkit_web_context_set_spell_checking_enabled(context, !in_use.empty());
  return in_use;
}

// Null when the label is unknown or the window has no GDK window yet.
GdkWindow* GtkPlatform::gdk_window_of(const std::string& label) {
  auto it = windows_.find(label);
  GtkWindow* window = it != windows_.end() ? it->second->gtk_window() : nullptr;
  return window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
}

void GtkPlatform::with_parent_handle(const std::string& label, std::function<void(std::string)> ready) {
  GdkWindow* gdk_window = gdk_window_of(label);
  // An empty handle is passed when no window, or no supported backend, can give one. X11 answers
  // at once; Wayland may answer later from GDK.
  if (!gdk_window) return ready("");
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_WINDOW(gdk_window)) {
    // 32 bytes holds "x11:", the hex digits of a 64-bit XID and the NUL.
    char handle[32];
    g_snprintf(handle, sizeof handle, "x11:%lx", static_cast<unsigned long>(gdk_x11_window_get_xid(gdk_window)));
    return ready(handle);
  }
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_WINDOW(gdk_window)) {
    auto exported = [](GdkWindow*, const char* handle, gpointer data) {
      (*static_cast<std::function<void(std::string)>*>(data))(std::string("wayland:") + handle);
    };
    // GDK calls release to free this heap copy of ready.
    auto* pending = new std::function<void(std::string)>(ready);
    auto release = [](gpointer data) { delete static_cast<std::function<void(std::string)>*>(data); };
    // When the export could not be started, control falls through to an empty handle.
    if (gdk_wayland_window_export_handle(gdk_window, exported, pending, release)) return;
  }
#endif
  ready("");
}

void GtkPlatform::unexport_parent_handle(const std::string& label) {
#ifdef GDK_WINDOWING_WAYLAND
  GdkWindow* gdk_window = gdk_window_of(label);
  // Only a Wayland window was exported, so only it is unexported.
  if (gdk_window && GDK_IS_WAYLAND_WINDOW(gdk_window)) gdk_wayland_window_unexport_handle(gdk_window);
#else
  (void)label;
#endif
}

void GtkPlatform::capture_screen(Window& parent, std::function<void(ScreenCapture)> done) {
  auto connection = session_bus();
  // Without a session bus the capture reports unavailable. While screenshot_ is set, a second
  // capture fails at once.
  if (!connection) return done({ScreenCapture::Outcome::unavailable, {}, {}});
  if (screenshot_) return done({ScreenCapture::Outcome::failed, {}, "another screenshot is being taken"});
  // The bus gets its own reference, held by a shared pointer in the lambda, because the handle may
  // arrive after this call returns.
  GObjectPtr<GDBusConnection> bus(G_DBUS_CONNECTION(g_object_ref(connection.value())));
  with_parent_handle(parent.label(), [this, label = parent.label(),
                                      bus = std::shared_ptr<GDBusConnection>(bus.release(), GObjectUnref{}),
                                      done = std::move(done)](std::string handle) mutable {
    const bool exported = handle.starts_with("wayland:");
    // screenshot_ is both the busy mark and the owner. In the portal's callback it is moved into a
    // posted no-op task, which clears the mark at once while the portal itself is destroyed later
    // on the main loop.
    screenshot_ = std::make_shared<ScreenshotPortal>(
        bus.get(), std::move(handle), [this, label, exported, done = std::move(done)](ScreenCapture capture) {
          // The portal is let go once its own callback is over.
          post_to_main([finished = std::move(screenshot_)] {});
          if (exported) unexport_parent_handle(label);
          done(std::move(capture));
        });
    // Started only after assignment, so a callback that comes at once finds screenshot_ set.
    screenshot_->start();
  });
}

// Bus-based objects and windows go first. The bus is flushed so queued messages are sent. Up to
// 100 pending events are handled without blocking, and the web context is released last.
void GtkPlatform::tear_down() {
  screenshot_.reset();
  shortcut_.reset();
  notifier_.reset();
  tray_.reset();
  windows_.clear();
  GApplication* application = G_APPLICATION(application_.get());
  if (GDBusConnection* connection =
          g_application_get_is_registered(application) ? g_application_get_dbus_connection(application) : nullptr)
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
  // Let WebKit's processes hear that their pages are gone, so storage is written out.
  for (int i = 0; i < 100 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
  web_context_.reset();
}

}  // namespace

// init must succeed before the platform is used. On failure the half-built platform is dropped and
// only the error is returned.
Result<std::shared_ptr<Platform>> make_gtk_platform(PlatformOptions options) {
  auto platform = std::make_shared<GtkPlatform>(std::move(options));
  auto ready = platform->init();
  if (!ready) return Result<std::shared_ptr<Platform>>::failure(ready.error());
  return std::shared_ptr<Platform>(platform);
}

}  // namespace zarnu::platform::gtk
