/*
 * Hands notifications and device changes to process-wide sinks when these are set, otherwise to
 * the window's message queue or the ui layer.
 */
#include "platform/media/notify.h"

#include <mutex>

namespace platform::media {
namespace {

std::mutex g_notify_mu;
NotifySink g_notify;
DeviceChangeSink g_change;

}  // namespace

void set_notify_sink(NotifySink sink) {
  std::lock_guard g(g_notify_mu);
  g_notify = std::move(sink);
}

void set_device_change_sink(DeviceChangeSink sink) {
  std::lock_guard g(g_notify_mu);
  g_change = std::move(sink);
}

void post_notify(WindowHandle window, UINT message, WPARAM wparam, LPARAM lparam) {
  NotifySink sink;
  {
    std::lock_guard g(g_notify_mu);
    // Copied under the lock but called after its release, so a sink may install another one
    // without deadlocking on g_notify_mu.
    sink = g_notify;
  }
  if (sink) {
    sink(window, message, wparam, lparam);
  } else if (window) {
    // With no sink, a notification for window 0 is dropped.
    PostMessage(DwordToHandle(window), message, wparam, lparam);
  }
}

void post_device_change(const DeviceChange& change) {
  DeviceChangeSink sink;
  {
    std::lock_guard g(g_notify_mu);
    sink = g_change;
  }
  if (sink) {
    sink(change);
    return;
  }
  DEV_BROADCAST_VOLUME v;
  v.dbcv_devicetype = change.devicetype;
  v.dbcv_unitmask = change.unitmask;
  v.dbcv_flags = change.flags;
  platform::ui::inject_device_change(change.event, &v, sizeof v);
}

}  // namespace platform::media
