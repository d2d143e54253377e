#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gobject_ptr.h"
#include "platform.h"
#include "result.h"

namespace zarnu::platform::gtk {

// What every web window shares: where its page comes from and how the page reaches native code.
struct WebWindowSetup {
  GtkApplication* application = nullptr;
  WebKitWebContext* web_context = nullptr;
  std::string origin;         // the only origin whose page may use the bridge, e.g. "zarnu://app"
  std::string bridge_script;  // run at document start in the top frame of that origin
  std::string bridge_token;   // carried by every bridge message; frames without the script cannot know it
  GdkPixbuf* icon = nullptr;
  bool developer_tools = false;
  PageCallHandler on_page_call;
  std::function<void(const std::string& label)> on_destroyed;
};

// The page side of one web view: replies and drag events go through here. It outlives the
// view (workers may still hold it) and drops whatever arrives after the view is gone.
class PageChannel {
 public:
  explicit PageChannel(WebKitWebView* view) : view_(view) {}
  void send(const Json& message);
  void detach() { view_ = nullptr; }

 private:
  WebKitWebView* view_;
};

// A top-level GTK window holding one WebKit web view.
class WebWindow : public Window {
 public:
  static Result<std::unique_ptr<WebWindow>> create(const WindowDefinition& definition, const WebWindowSetup& setup);
  WebWindow(const WindowDefinition& definition, const WebWindowSetup& setup);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const override { return label_; }
  Result<Unit> show() override;
  Result<Unit> hide() override;
  Result<Unit> restore() override;
  Result<Unit> center() override;
  Result<Unit> focus() override;
  Result<bool> is_visible() override;
  Result<Unit> request_attention(Attention level) override;
  Result<Unit> set_title(const std::string& title) override;
  Result<bool> is_active() override;
  Result<Unit> send_to_page(const Json& message) override;
  void set_events(WindowEvents events) override { events_ = std::move(events); }
  Result<WindowGeometry> geometry() override;
  Result<Unit> set_geometry(const WindowGeometry& geometry) override;
  Result<Unit> set_zoom(double level) override;

  bool destroyed() const { return window_ == nullptr; }
  // The toplevel, while it exists.
  GtkWindow* gtk_window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }

 private:
  // A native file drag over the web view, from its first motion to its drop or leave.
  struct FileDrag {
    GdkDragContext* context = nullptr;  // identifies the drag; never dereferenced
    enum class State { fetching, files, declined } state = State::fetching;
    std::vector<std::string> paths;
    bool drop_pending = false;
    guint drop_time = 0;
    guint leave_source = 0;
  };

  Result<Unit> build(const WindowDefinition& definition);
  void send_drag(const char* type, const std::vector<std::string>& paths);
  void end_drag();

  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint, gint, guint time, gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint, gint, guint time, gpointer self);
  static void on_drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint info,
                                    guint time, gpointer self);
  static gboolean on_leave_settled(gpointer self);

  std::string label_;
  WebWindowSetup setup_;
  GtkWidget* window_ = nullptr;    // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;  // owned by window_
  GObjectPtr<WebKitUserContentManager> content_manager_;
  std::shared_ptr<PageChannel> channel_;
  WindowEvents events_;
  FileDrag drag_;
};

}  // namespace zarnu::platform::gtk
