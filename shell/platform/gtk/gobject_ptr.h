#pragma once

#include <glib-object.h>

#include <functional>
#include <memory>

namespace zarnu::platform::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

// Owns one reference to a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Hands a task to a GLib callback that runs it once; GLib owns it until its destroy notify.
using Task = std::function<void()>;
inline gpointer release_task(Task task) { return std::make_unique<Task>(std::move(task)).release(); }
inline void destroy_task(gpointer data) { std::unique_ptr<Task> owned(static_cast<Task*>(data)); }
inline gboolean run_task_once(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

}  // namespace zarnu::platform::gtk
