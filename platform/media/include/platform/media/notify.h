// Notices the media layer sends to windows: MM_MCINOTIFY to an MCI device's callback
// window and WM_DEVICECHANGE when a disc arrives or leaves.
//
// The media layer does not own windows. It hands each notice to a sink that the window
// layer installs (its PostMessage for MM_MCINOTIFY, its broadcast to top-level windows
// for WM_DEVICECHANGE). With no sink installed the notice is dropped.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/types.h"

namespace platform::media {

// A window handle as the media layer carries it (the low 32 bits of the owner's handle;
// MCI callbacks keep only its low 16 bits, as the callers pass them).
using WindowHandle = uint32_t;

constexpr UINT MM_MCINOTIFY = 0x3B9;
constexpr UINT WM_DEVICECHANGE = 0x219;

// wParam of MM_MCINOTIFY; lParam is the MCI device id.
constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 1;
constexpr WPARAM MCI_NOTIFY_SUPERSEDED = 2;
constexpr WPARAM MCI_NOTIFY_ABORTED = 4;
constexpr WPARAM MCI_NOTIFY_FAILURE = 8;

// wParam of WM_DEVICECHANGE.
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr DWORD DBT_DEVTYP_VOLUME = 2;
constexpr WORD DBTF_MEDIA = 1;

// What a WM_DEVICECHANGE for a volume carries (its broadcast volume record).
struct DeviceChange {
  WPARAM event = 0;      // DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE
  DWORD devicetype = DBT_DEVTYP_VOLUME;
  DWORD unitmask = 0;    // bit 0 = A:, bit 3 = D:, ...
  WORD flags = DBTF_MEDIA;  // the medium changed, not the drive
};

using NotifySink = std::function<void(WindowHandle window, UINT message, WPARAM wparam, LPARAM lparam)>;
using DeviceChangeSink = std::function<void(const DeviceChange& change)>;

// Installs the sinks (an empty function removes one). Thread-safe; notices may be sent
// from the media layer's own threads.
void set_notify_sink(NotifySink sink);
void set_device_change_sink(DeviceChangeSink sink);

// Sends a notice to the installed sink, if any. Never called with media locks held.
void post_notify(WindowHandle window, UINT message, WPARAM wparam, LPARAM lparam);
void post_device_change(const DeviceChange& change);

}  // namespace platform::media
