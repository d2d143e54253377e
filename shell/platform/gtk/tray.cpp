/*
 * Publishes a tray entry on the session bus as a StatusNotifierItem with a flat dbusmenu menu,
 * serving both D-Bus objects from one Tray. create decodes the PNG into the ARGB pixmap the
 * protocol carries, builds a badged copy for the attention state, registers the item and menu
 * objects, owns a per-process bus name and registers that name with the watcher whenever the
 * watcher appears. Hosts read properties and call methods through the static handlers, which
 * answer at once; clicks on the entry or a menu item reach the handlers later, from an idle
 * callback that alive_ guards.
 */
#include "tray.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace zarnu::platform::gtk {

namespace {

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_path = "/MenuBar";

// Introspection data for both exported interfaces; create takes the StatusNotifierItem interface
// as the first entry and the menu interface as the second.
constexpr const char* interfaces_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
</node>)xml";

// The menu never changes, so every layout reply reports this same revision.
constexpr guint32 layout_revision = 1;

// If parsing fails the null result is kept too, so every call returns null and create fails each
// time.
GDBusNodeInfo* interfaces() {
  // Parsed once; it lives as long as the process.
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(interfaces_xml, nullptr);
  return info;
}

// A null or empty list of property names means all properties; otherwise only the named ones are
// included.
bool wanted(GVariant* names, const char* name) {
  if (!names || g_variant_n_children(names) == 0) return true;
  // The strings are borrowed from names, so freeing only the array is enough.
  g_autofree const char** list = g_variant_get_strv(names, nullptr);
  for (auto** n = list; *n; ++n)
    if (g_str_equal(*n, name)) return true;
  return false;
}

// An empty a(iiay) array, for the overlay pixmap and the tooltip icon, which are never shown.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// One pixmap of the given size; argb has to hold width*height*4 bytes in the order decode_icon
// produces.
GVariant* pixmaps(const std::vector<unsigned char>& argb, int width, int height) {
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  GVariant* pixmap = g_variant_new("(ii@ay)", width, height, bytes);
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &pixmap, 1);
}

// The icon with a round badge in its top right corner, the way a chat app says "unread"
// where the host shows the attention icon rather than animating the plain one.
std::vector<unsigned char> with_badge(std::vector<unsigned char> argb, int width, int height) {
  // The radius is 22% of the width, at least 2 px, with the disc inset by radius plus half a pixel
  // from the top and right edges; for width 16: radius 3.52, cx 11.98, cy 4.02.
  const double radius = std::max(2.0, width * 0.22);
  const double cx = width - radius - 0.5;
  const double cy = radius + 0.5;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Measured from the pixel's center: for pixel (15, 3) at width 16 the center is (15.5, 3.5),
      // the distance about 3.56, and cover 3.52 - 3.56 + 0.5, about 0.46, so that pixel moves 46%
      // of the way to the badge.
      const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      // Edge pixels blend by how much of them the disc covers: no jagged rim at 16 px.
      const double cover = std::clamp(radius - distance + 0.5, 0.0, 1.0);
      if (cover <= 0) continue;
      // Four bytes per pixel, rows of width pixels with no padding, as decode_icon lays them out.
      unsigned char* p = &argb[(static_cast<std::size_t>(y) * width + x) * 4];
      const unsigned char badge[] = {255, 0xE5, 0x48, 0x4D};
      // All four channels, alpha included, blend linearly toward the badge's values; the result is
      // truncated to a byte.
      for (int c = 0; c < 4; ++c) p[c] = static_cast<unsigned char>(p[c] + (badge[c] - p[c]) * cover);
    }
  }
  return argb;
}

// The pixmap wire format: ARGB32 in network byte order, row after row.
bool decode_icon(assets::Blob png, std::vector<unsigned char>& argb, int& width, int& height) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  bool loaded = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr);
  // Close runs even after a failed write, to end the loader; both steps have to succeed for the
  // image to count.
  loaded = gdk_pixbuf_loader_close(loader.get(), nullptr) && loaded;
  // The pixbuf belongs to the loader, which stays alive until this function returns, after its
  // pixels are copied out.
  GdkPixbuf* pixbuf = loaded ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  // Only 8-bit samples are read; anything else fails as if the PNG were unreadable.
  if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) return false;
  width = gdk_pixbuf_get_width(pixbuf);
  height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  argb.clear();
  argb.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Rows are stepped by rowstride, which may exceed width times channels, and pixels by the
      // channel count, 3 without alpha and 4 with it.
      const guchar* p = pixels + y * stride + x * channels;
      // RGBA becomes ARGB: a pixel (10, 20, 30, 200) is stored as 200, 10, 20, 30; a pixbuf
      // without alpha gives opaque pixels.
      argb.push_back(alpha ? p[3] : 255);
      argb.push_back(p[0]);
      argb.push_back(p[1]);
      argb.push_back(p[2]);
    }
  }
  return true;
}

}  // namespace

// The bus name carries the process id, for pid 4242 org.kde.StatusNotifierItem-4242-1, so each
// process publishes under its own name.
Tray::Tray(GDBusConnection* connection, const TrayDefinition& definition, MenuHandler on_menu, ClickHandler on_click)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))),
      bus_name_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1"),
      id_(definition.id),
      items_(definition.menu),
      on_menu_(std::move(on_menu)),
      on_click_(std::move(on_click)) {}

Result<std::unique_ptr<Tray>> Tray::create(GDBusConnection* connection, const TrayDefinition& definition,
                                           MenuHandler on_menu, ClickHandler on_click) {
  using R = Result<std::unique_ptr<Tray>>;
  // On each failure the unique_ptr destroys the Tray, and the destructor releases whichever
  // registrations were already made.
  if (!connection) return R::failure("tray: no D-Bus session bus");
  if (!interfaces()) return R::failure("tray: cannot describe the D-Bus interfaces");
  auto tray = std::make_unique<Tray>(connection, definition, std::move(on_menu), std::move(on_click));
  if (!decode_icon(definition.icon_png, tray->icon_argb_, tray->icon_width_, tray->icon_height_))
    return R::failure("tray: the tray image is not a readable PNG");
  // The attention pixmap is computed once, here; the properties only hand out these two buffers.
  tray->attention_argb_ = with_badge(tray->icon_argb_, tray->icon_width_, tray->icon_height_);

  // tray.get() is the user data of both registrations and of the name watch, so the Tray has to
  // outlive them; the destructor removes them all.
  static const GDBusInterfaceVTable item_vtable{on_item_call, on_item_property, nullptr, {}};
  static const GDBusInterfaceVTable menu_vtable{on_menu_call, on_menu_property, nullptr, {}};
  g_autoptr(GError) error = nullptr;
  tray->item_registration_ = g_dbus_connection_register_object(connection, item_path, interfaces()->interfaces[0],
                                                               &item_vtable, tray.get(), nullptr, &error);
  if (!tray->item_registration_) return R::failure(std::string("tray: ") + error->message);
  tray->menu_registration_ = g_dbus_connection_register_object(connection, menu_path, interfaces()->interfaces[1],
                                                               &menu_vtable, tray.get(), nullptr, &error);
  if (!tray->menu_registration_) return R::failure(std::string("tray: ") + error->message);
  // No callbacks: losing the name or never getting it goes unreported.
  tray->name_owner_ = g_bus_own_name_on_connection(connection, tray->bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                                   nullptr, nullptr, nullptr, nullptr);
  // on_watcher_appeared runs each time a watcher takes the name, including one that starts after
  // the tray, so the entry is registered with every new watcher.
  tray->watcher_ =
      g_bus_watch_name_on_connection(connection, "org.kde.StatusNotifierWatcher", G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     on_watcher_appeared, nullptr, tray.get(), nullptr);
  return tray;
}

Tray::~Tray() {
  *alive_ = false;
  // Each handle is released only if it was taken, since create can fail partway.
  if (watcher_) g_bus_unwatch_name(watcher_);
  if (name_owner_) g_bus_unown_name(name_owner_);
  if (menu_registration_) g_dbus_connection_unregister_object(connection_.get(), menu_registration_);
  if (item_registration_) g_dbus_connection_unregister_object(connection_.get(), item_registration_);
}

void Tray::set_attention(bool attention) {
  // NewStatus goes out only on a change; hosts then read Status, which on_item_property derives
  // from attention_.
  if (attention == attention_) return;
  attention_ = attention;
  g_dbus_connection_emit_signal(connection_.get(), nullptr, item_path, "org.kde.StatusNotifierItem", "NewStatus",
                                g_variant_new("(s)", attention ? "NeedsAttention" : "Active"), nullptr);
}

bool Tray::has_host(GDBusConnection* connection) {
  // Quick questions: this runs when the user closes the window and waits for the answer.
  constexpr int timeout_ms = 1000;
  // Asks the bus whether anything owns the watcher name; an error or no answer within the timeout
  // counts as no host.
  g_autoptr(GVariant) owned =
      g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, nullptr);
  gboolean has_watcher = FALSE;
  if (owned) g_variant_get(owned, "(b)", &has_watcher);
  if (!has_watcher) return false;
  g_autoptr(GVariant) hosted = g_dbus_connection_call_sync(
      connection, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms, nullptr, nullptr);
  // A watcher that cannot say is trusted: watchers exist to serve hosts.
  if (!hosted) return true;
  g_autoptr(GVariant) value = nullptr;
  g_variant_get(hosted, "(v)", &value);
  // Only an explicit false means no host; a value of any other type counts as yes.
  return !g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) || g_variant_get_boolean(value);
}

// Called with the Tray as user data from the watch set up in create, each time the watcher name
// gets an owner.
void Tray::on_watcher_appeared(GDBusConnection* connection, const char*, const char*, gpointer data) {
  auto* self = static_cast<Tray*>(data);
  // Registration failures leave the entry without a host; nothing else depends on it.
  g_dbus_connection_call(connection, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                         "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem",
                         g_variant_new("(s)", self->bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
}

// Runs action from a main-loop idle callback, after the current D-Bus handler has sent its reply;
// the lambda holds its own copy of alive_, so once the Tray is destroyed the flag reads false and
// action is skipped.
void Tray::defer(std::function<void()> action) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task_once, release_task([alive = alive_, action = std::move(action)] {
                    if (*alive) action();
                  }),
                  destroy_task);
}

void Tray::on_item_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
                        GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<Tray*>(data);
  // Every item method is answered at once with an empty reply, Scroll and
  // ProvideXdgActivationToken included, which then have no further effect.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  MouseButton button;
  // Activation maps to the left button, secondary activation to the middle and the context menu
  // request to the right; the handler only ever sees a release.
  if (g_str_equal(method, "Activate"))
    button = MouseButton::left;
  else if (g_str_equal(method, "SecondaryActivate"))
    button = MouseButton::middle;
  else if (g_str_equal(method, "ContextMenu"))
    button = MouseButton::right;
  else
    return;
  // self is captured as a raw pointer; defer's alive_ check keeps the call from running once the
  // Tray is gone.
  self->defer([self, button] { self->on_click_(button, ButtonState::up); });
}

GVariant* Tray::on_item_property(GDBusConnection*, const char*, const char*, const char*, const char* property,
                                 GError** error, gpointer data) {
  auto* self = static_cast<Tray*>(data);
  std::string_view name = property;
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(self->id_.c_str());
  // Mirrors attention_, the same value set_attention announces in NewStatus.
  if (name == "Status") return g_variant_new_string(self->attention_ ? "NeedsAttention" : "Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  // With every icon name empty, the pixmap properties below are the entry's only image.
  if (name == "Title" || name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" ||
      name == "AttentionMovieName" || name == "IconThemePath")
    return g_variant_new_string("");
  // Both pixmaps share the decoded size; the attention one is the badged copy built in create.
  if (name == "IconPixmap") return pixmaps(self->icon_argb_, self->icon_width_, self->icon_height_);
  if (name == "AttentionIconPixmap") return pixmaps(self->attention_argb_, self->icon_width_, self->icon_height_);
  if (name == "OverlayIconPixmap") return empty_pixmaps();
  if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), "", "");
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(menu_path);
  // Any other name fails with UnknownProperty.
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

// Menu ids on the wire: 0 is the root, item i of the definition is i + 1.
GVariant* Tray::item_properties(int id, GVariant* names) const {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  // The root carries only children-display, which marks it as holding a submenu.
  if (id == 0) {
    if (wanted(names, "children-display"))
      g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
  } else {
    // id has to be in 1..items_.size(); every caller checks it with known first.
    const auto& item = items_[static_cast<std::size_t>(id - 1)];
    if (wanted(names, "type")) g_variant_builder_add(&props, "{sv}", "type", g_variant_new_string("standard"));
    if (wanted(names, "label")) g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(item.text.c_str()));
    if (wanted(names, "enabled")) g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(TRUE));
    if (wanted(names, "visible")) g_variant_builder_add(&props, "{sv}", "visible", g_variant_new_boolean(TRUE));
  }
  return g_variant_builder_end(&props);
}

// Builds the dbusmenu (id, properties, children) triple; only the root has children, and only when
// with_children is set. With two items, GetLayout(0, -1, []) yields (0, {children-display}, [<(1,
// {type, label, enabled, visible}, [])>, <(2, ..., [])>]).
GVariant* Tray::item_layout(int id, bool with_children, GVariant* names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (id == 0 && with_children)
    for (std::size_t i = 0; i < items_.size(); ++i)
      g_variant_builder_add(&children, "v", item_layout(static_cast<int>(i + 1), false, names));
  return g_variant_new("(i@a{sv}@av)", id, item_properties(id, names), g_variant_builder_end(&children));
}

void Tray::clicked(int id) {
  // The item's string id is copied now, so the deferred call does not index items_ later.
  std::string item = items_[static_cast<std::size_t>(id - 1)].id;
  defer([this, item] { on_menu_(item); });
}

void Tray::on_menu_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<Tray*>(data);
  const int count = static_cast<int>(self->items_.size());
  // Ids 0 through count are valid: 0 for the root and 1..count for the items.
  auto known = [count](int id) { return id >= 0 && id <= count; };
  auto unknown_id = [invocation](int id) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "unknown menu item %d",
                                          id);
  };
  std::string_view name = method;
  if (name == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = 0;
    g_autoptr(GVariant) names = nullptr;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
    // Any nonzero depth, -1 for unlimited included, returns the root's items; the menu has only
    // one level.
    if (!known(parent)) return unknown_id(parent);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", layout_revision, self->item_layout(parent, depth != 0, names)));
  } else if (name == "GetGroupProperties") {
    g_autoptr(GVariant) ids = nullptr;
    g_autoptr(GVariant) names = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids, &names);
    GVariantBuilder result;
    g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
    gsize n = 0;
    // Unknown ids are left out of the result rather than failing the whole call.
    const auto* list = static_cast<const gint32*>(g_variant_get_fixed_array(ids, &n, sizeof(gint32)));
    for (gsize i = 0; i < n; ++i)
      if (known(list[i])) g_variant_builder_add(&result, "(i@a{sv})", list[i], self->item_properties(list[i], names));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&result)));
  } else if (name == "GetProperty") {
    gint32 id = 0;
    const char* property = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &property);
    if (!known(id)) return unknown_id(id);
    // All properties are built with a null name list, then the one asked for is picked out; a name
    // the item lacks, such as label on the root, fails with InvalidArgs.
    g_autoptr(GVariant) props = self->item_properties(id, nullptr);
    g_autoptr(GVariant) value = g_variant_lookup_value(props, property, nullptr);
    if (!value)
      return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                   "no property %s", property);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
  } else if (name == "Event") {
    gint32 id = 0;
    const char* event = nullptr;
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    if (!known(id)) return unknown_id(id);
    // The reply goes out before the click is handled; only a clicked event on an item counts, and
    // other events are accepted and ignored.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (id > 0 && g_str_equal(event, "clicked")) self->clicked(id);
  } else if (name == "EventGroup") {
    // The iterator is owned here and freed once the loop ends.
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    std::vector<int> clicked;
    gint32 id = 0;
    const char* event = nullptr;
    // Unknown ids go to idErrors while the rest of the group is still handled; clicks are
    // collected and acted on only after the reply is sent.
    while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
      if (!known(id))
        g_variant_builder_add(&errors, "i", id);
      else if (id > 0 && g_str_equal(event, "clicked"))
        clicked.push_back(id);
    }
    g_variant_iter_free(events);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_builder_end(&errors)));
    for (int c : clicked) self->clicked(c);
  } else if (name == "AboutToShow") {
    gint32 id = 0;
    g_variant_get(parameters, "(i)", &id);
    if (!known(id)) return unknown_id(id);
    // False: the layout never changes, so the host need not fetch it again.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (name == "AboutToShowGroup") {
    g_autoptr(GVariant) ids = nullptr;
    g_variant_get(parameters, "(@ai)", &ids);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gsize n = 0;
    const auto* list = static_cast<const gint32*>(g_variant_get_fixed_array(ids, &n, sizeof(gint32)));
    for (gsize i = 0; i < n; ++i)
      if (!known(list[i])) g_variant_builder_add(&errors, "i", list[i]);
    // No item ever needs an update; only the unknown ids are reported back.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_builder_end(&errors)));
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                          method);
  }
}

GVariant* Tray::on_menu_property(GDBusConnection*, const char*, const char*, const char*, const char* property,
                                 GError** error, gpointer) {
  std::string_view name = property;
  // Fixed menu-level answers, none taken from the Tray: version 3, left-to-right text, normal
  // status and no extra icon theme paths.
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

}  // namespace zarnu::platform::gtk
