// CiWLXMarker: the one picture-enhancement marker of the whole user session. Video
// windows of any process ask for it; at most one window holds it at a time, and only
// the holder draws marker lines. A window that asks while another holds it takes it
// over at once, and the previous holder is sent the registered message
// "KOVA_IWLX_MARKER_RELEASE_REQUEST" so that it repaints without its lines (it should
// answer with ReleaseMarkerMutex, which is then a no-op).
//
// The holder's window handle lives in a small shared-memory block; a holder whose
// window (or process) is gone counts as no holder.
#pragma once

#include "platform/kernel/handles.h"
#include "platform/ui/types.h"

// The name of the message a holder is sent when another window takes the marker.
inline constexpr char kMarkerReleaseRequestMessage[] = "KOVA_IWLX_MARKER_RELEASE_REQUEST";

class CiWLXMarker {
 public:
  explicit CiWLXMarker(HWND window);
  // Gives the marker up when this window holds it.
  virtual ~CiWLXMarker();
  CiWLXMarker(const CiWLXMarker&) = delete;
  CiWLXMarker& operator=(const CiWLXMarker&) = delete;

  // Asks for the marker: takes it (from a previous holder, which is told). TRUE when this
  // window holds it afterwards.
  BOOL GetMarkerMutex();
  // TRUE while this window holds the marker.
  BOOL IsHoldMutex() const;
  // Gives the marker up; nothing when another window holds it.
  void ReleaseMarkerMutex();

  HWND GetWindow() const { return m_hWnd; }
  // The number of "KOVA_IWLX_MARKER_RELEASE_REQUEST", registered by name.
  static UINT ReleaseRequestMessage();

 private:
  DWORD* Holder() const;

  HWND m_hWnd;
  HANDLE m_hMapping = nullptr;
  void* m_pView = nullptr;
};
