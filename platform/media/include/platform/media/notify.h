// Notices the media layer sends to windows: MM_MCINOTIFY to an MCI device's callback
// window and WM_DEVICECHANGE when a disc arrives or leaves.
//
// By default MM_MCINOTIFY is posted to the window (PostMessage) and WM_DEVICECHANGE goes
// to every top-level window of every process, through the window layer. A test or tool
// may install a sink of its own in place of either.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/types.h"
#include "platform/ui.h"

namespace platform::media {

// A window handle as the media layer carries it: the window's 32-bit handle value
// (HandleToDword of the window layer's HWND).
using WindowHandle = uint32_t;

// The numbers are the window layer's own.
using ::DBT_DEVICEARRIVAL;
using ::DBT_DEVICEREMOVECOMPLETE;
using ::DBT_DEVTYP_VOLUME;
using ::DBTF_MEDIA;
using ::MCI_NOTIFY_ABORTED;
using ::MCI_NOTIFY_FAILURE;
using ::MCI_NOTIFY_SUCCESSFUL;
using ::MCI_NOTIFY_SUPERSEDED;
using ::MM_MCINOTIFY;
using ::WM_DEVICECHANGE;

// What a WM_DEVICECHANGE for a volume carries (its broadcast volume record).
struct DeviceChange {
  WPARAM event = 0;  // DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE
  DWORD devicetype = DBT_DEVTYP_VOLUME;
  DWORD unitmask = 0;       // bit 0 = A:, bit 3 = D:, ...
  WORD flags = DBTF_MEDIA;  // the medium changed, not the drive
};

using NotifySink =
    std::function<void(WindowHandle window, UINT message, WPARAM wparam, LPARAM lparam)>;
using DeviceChangeSink = std::function<void(const DeviceChange& change)>;

// Installs the sinks (an empty function restores the window layer's delivery). Thread-safe; notices
// may be sent from the media layer's own threads.
void set_notify_sink(NotifySink sink);
void set_device_change_sink(DeviceChangeSink sink);

// Sends a notice. Never called with media locks held.
void post_notify(WindowHandle window, UINT message, WPARAM wparam, LPARAM lparam);
void post_device_change(const DeviceChange& change);

}  // namespace platform::media
