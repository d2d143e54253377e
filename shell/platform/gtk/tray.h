#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gobject_ptr.h"
#include "platform.h"
#include "result.h"

namespace zarnu::platform::gtk {

// The tray entry as a StatusNotifierItem (object /StatusNotifierItem) with its menu exported
// over com.canonical.dbusmenu (object /MenuBar). It registers with the
// StatusNotifierWatcher whenever one is (or later becomes) present; without one the entry
// simply has no host, which is not an error.
class Tray {
 public:
  using MenuHandler = std::function<void(std::string_view id)>;
  using ClickHandler = std::function<void(MouseButton, ButtonState)>;

  static Result<std::unique_ptr<Tray>> create(GDBusConnection* connection, const TrayDefinition& definition,
                                              MenuHandler on_menu, ClickHandler on_click);
  // Use create(); the constructor exports nothing yet.
  Tray(GDBusConnection* connection, const TrayDefinition& definition, MenuHandler on_menu, ClickHandler on_click);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // NeedsAttention with a badged icon while something unread waits; Active otherwise.
  void set_attention(bool attention);

  // Whether a StatusNotifierHost shows items on the bus (a watcher with a host registered).
  static bool has_host(GDBusConnection* connection);

 private:
  static void on_item_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_item_property(GDBusConnection*, const char*, const char*, const char*, const char* property,
                                    GError** error, gpointer self);
  static void on_menu_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_menu_property(GDBusConnection*, const char*, const char*, const char*, const char* property,
                                    GError** error, gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const char*, const char*, gpointer self);

  GVariant* item_layout(int id, bool with_children, GVariant* names) const;
  GVariant* item_properties(int id, GVariant* names) const;
  void clicked(int id);
  // Handlers run after the D-Bus reply is queued, so "quit" cannot swallow its own reply.
  void defer(std::function<void()> action);

  GObjectPtr<GDBusConnection> connection_;
  std::string bus_name_;
  std::string id_;
  std::vector<TrayMenuItem> items_;
  std::vector<unsigned char> icon_argb_;
  std::vector<unsigned char> attention_argb_;  // the icon with an unread badge
  int icon_width_ = 0;
  int icon_height_ = 0;
  MenuHandler on_menu_;
  ClickHandler on_click_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  guint item_registration_ = 0;
  guint menu_registration_ = 0;
  guint name_owner_ = 0;
  guint watcher_ = 0;
  bool attention_ = false;
};

}  // namespace zarnu::platform::gtk
