// The player window's geometry: its sizes and modes (full and simple, standard and aspect
// sizes, zoomed to the screen), where its controls and the picture go, how its edges take
// the mouse, and always on top.
#include "ClipTheaterDlg.h"
#include "Geometry.h"
#include "platform/ui/pictures.h"
#include "video/DgvCtrl.h"
#include "video/MovieLayout.h"
#include "video/VcdCtrl.h"

using namespace cliptheater;

namespace {

int WindowHeightLessClient(HWND hwnd) {
  RECT w, c;
  GetWindowRect(hwnd, &w);
  GetClientRect(hwnd, &c);
  return (w.bottom - w.top) - (c.bottom - c.top);
}

int WindowWidthLessClient(HWND hwnd) {
  RECT w, c;
  GetWindowRect(hwnd, &w);
  GetClientRect(hwnd, &c);
  return (w.right - w.left) - (c.right - c.left);
}

}  // namespace

void CClipTheaterDlg::OnSize(UINT, int, int) {
  if (m_bLayoutReady && !::IsIconic(m_hWnd)) {
    SaveWindowRect();
    if (GetKeyState(VK_SHIFT) >= 0) m_rcAspect = m_rcSaved;
    LayoutControls();
    PlaceVideo();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  Default();
}

void CClipTheaterDlg::OnSizing(UINT, RECT* rect) {
  LimitSizing(rect, WindowHeightLessClient(m_hWnd), m_bFullMode, GetKeyState(VK_SHIFT) < 0,
              m_rcAspect);
}

// The frame sizes only from the grip in the corner; the top edge moves the window.
LRESULT CClipTheaterDlg::OnNcHitTest(CPoint point) {
  const LRESULT hit = Default();
  RECT w;
  ::GetWindowRect(m_hWnd, &w);
  if (OnSizeGrip(point, w, m_bZoom)) return HTBOTTOMRIGHT;
  switch (hit) {
    case HTLEFT:
    case HTRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT: return HTCLIENT;
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT: return HTCAPTION;
    default: return hit;
  }
}

// A double click on the picture zooms it to the screen and back.
void CClipTheaterDlg::OnLButtonDblClk(UINT, CPoint p) {
  KillTimer(kKeypadTimer);
  RECT area;
  ::GetClientRect(m_hWnd, &area);
  if (m_bFullMode) area.bottom -= kPanelHeight;
  if (!m_bZoom) {
    area.left += 24;
    area.right -= 24;
    area.top += 8;
    area.bottom -= 53;
  }
  if (p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom) ToggleZoom();
}

void CClipTheaterDlg::OnCmdStandardSize() {
  if (m_bZoom) ToggleZoom();
  StandardSize();
}

void CClipTheaterDlg::OnCmdRestore() {
  if (m_bZoom) ToggleZoom();
}

void CClipTheaterDlg::OnCmdAspect43() { AspectSize(false); }

void CClipTheaterDlg::OnCmdAspect169() { AspectSize(true); }

void CClipTheaterDlg::Item(int id, int x, int y, int w, int h) {
  if (HWND c = ::GetDlgItem(m_hWnd, id)) ::MoveWindow(c, x, y, w, h, FALSE);
}

void CClipTheaterDlg::LayoutControls() {
  if (m_bZoom) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  const int b = client.bottom;
  struct Place {
    int id, x, w;
  };
  static constexpr Place kRow[] = {
      {kStop, 6, 30},       {kPlay, 36, 30},        {kPause, 66, 30},        {kPrevious, 100, 28},
      {kNext, 128, 28},     {kRewind, 160, 28},     {kForward, 188, 28},     {kReturn, 220, 28},
      {kMute, 260, 26},     {kVolumeDown, 286, 20}, {kVolumePanel, 306, 28}, {kVolumeUp, 334, 20},
      {kToSimple, 366, 20}, {kToFull, 366, 20}};
  for (const Place& p : kRow) Item(p.id, p.x, b - 34, p.w, 20);
  if (m_bFullMode) {
    Item(kSlider, 6, b - 68, 150, 24);
    Item(kMenuCombo, 168, b - 64, 48, 20);
    Item(kMenuLabel, 168, b - 78, 78, 11);
    Item(kSceneCombo, 248, b - 64, 48, 20);
    Item(kSceneLabel, 248, b - 78, 48, 11);
    Item(kAudioCombo, 322, b - 64, 64, 20);
    Item(kAudioLabel, 322, b - 78, 58, 11);
    Item(kDisplayPanel, 6, b - 114, 150, 40);
    // The panel's labels, and the time display's label below, are as wide as their texts
    // need in this system's dialog font (the layout's widths cut "TRACK", "TIME" and
    // "Time Display", whose fonts here are a little wider than the ones it was measured for).
    Item(kTrackLabel, 9, b - 111, 40, 10);
    Item(kTrackNumber, 14, b - 99, 27, 20);
    Item(kTimeLabel, 84, b - 111, 30, 10);
    Item(kTime, 84, b - 99, 68, 20);
    Item(kLevelMonitor, 84, b - 111, 68, 32);
    Item(kTimeMenu, 168, b - 104, 20, 20);
    // One pixel wider, into the gap after its button ("Time Display" takes 60 pixels; wrapped,
    // its second line fell under the label's edge).
    Item(kTimeDisplayLabel, 188, b - 104, 60, 20);
    Item(kSettings, 248, b - 104, 20, 20);
    Item(kSettingLabel, 269, b - 104, 53, 20);
    Item(kHelp, 322, b - 104, 64, 20);
  }
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CClipTheaterDlg::PlaceVideo() {
  CVcdCtrl* engine = m_pController->GetEngine();
  if (!engine) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  const PictureArea a = PictureIn(client, m_bZoom, m_bFullMode);
  if (CDgvCtrl* player = engine->GetDgvCtrl()) {
    player->SetVideoPos(a.x, a.y);
    player->DgvPut(a.width, a.height);
    HDC dc = ::GetDC(m_hWnd);
    player->DgvUpdate(dc, a.width, a.height);
    ::ReleaseDC(m_hWnd, dc);
  } else {
    const RECT r{24, 8, a.width + 24, a.height + 8};
    ::InvalidateRect(m_hWnd, &r, TRUE);
  }
}

void CClipTheaterDlg::SaveWindowRect() {
  ::GetWindowRect(m_hWnd, &m_rcSaved);
  if (m_bFullMode) m_rcSaved.bottom -= kPanelHeight;
}

void CClipTheaterDlg::MoveToSaved() {
  const int extra = m_bFullMode ? kPanelHeight : 0;
  ::MoveWindow(m_hWnd, m_rcSaved.left, m_rcSaved.top, m_rcSaved.right - m_rcSaved.left,
               m_rcSaved.bottom - m_rcSaved.top + extra, TRUE);
}

void CClipTheaterDlg::ToggleFullMode() {
  const RECT saved = m_rcSaved;
  m_bExtendedHidden = m_bFullMode;
  m_bFullMode = !m_bFullMode;
  m_bLayoutReady = FALSE;
  m_rcSaved = saved;
  MoveToSaved();
  LayoutControls();
  m_bLayoutReady = TRUE;
  ShowNormalControls(TRUE);
  m_rcSaved = saved;
  MoveToSaved();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Zoomed, the picture fills the screen: no caption, no controls.
void CClipTheaterDlg::ToggleZoom() {
  if (!m_bZoom) {
    ::GetWindowRect(m_hWnd, &m_rcBeforeZoom);
    m_bZoom = TRUE;
    ShowNormalControls(FALSE);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
      if (::GetDlgCtrlID(child) < kPlay || ::GetDlgCtrlID(child) > kToFull) continue;
      ::MoveWindow(child, 0, 0, 0, 0, FALSE);
      ::ShowWindow(child, SW_HIDE);
    }
    const LONG style = GetWindowLong(m_hWnd, GWL_STYLE);
    SetWindowLong(m_hWnd, GWL_STYLE, style & ~static_cast<LONG>(WS_CAPTION | WS_MAXIMIZEBOX));
    ::ShowWindow(m_hWnd, SW_MAXIMIZE);
    // the window layer marks the window maximized; the screen is its size
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, ::GetSystemMetrics(SM_CXSCREEN),
                   ::GetSystemMetrics(SM_CYSCREEN), SWP_NOZORDER | SWP_FRAMECHANGED);
    moviepane::BringToFront(m_hWnd);
  } else {
    m_bZoom = FALSE;
    const LONG style = GetWindowLong(m_hWnd, GWL_STYLE);
    SetWindowLong(m_hWnd, GWL_STYLE, style | static_cast<LONG>(WS_CAPTION | WS_MAXIMIZEBOX));
    ::ShowWindow(m_hWnd, SW_RESTORE);
    const RECT& r = m_rcBeforeZoom;
    ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_FRAMECHANGED);
    LayoutControls();
    ShowNormalControls(TRUE);
  }
  if (m_bTopMost)
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  PlaceVideo();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CClipTheaterDlg::StandardSize() {
  RECT w;
  ::GetWindowRect(m_hWnd, &w);
  const int n = WindowHeightLessClient(m_hWnd);
  m_rcSaved = {w.left, w.top, w.left + kStandardWidth, w.top + kStandardHeight + n - 4};
  m_rcAspect = m_rcSaved;
  const BOOL ready = m_bLayoutReady;
  m_bLayoutReady = FALSE;
  MoveToSaved();
  m_bLayoutReady = ready;
  LayoutControls();
}

void CClipTheaterDlg::AspectSize(bool wide) {
  RECT w;
  ::GetWindowRect(m_hWnd, &w);
  m_rcSaved = AspectRectangle(w, WindowWidthLessClient(m_hWnd), WindowHeightLessClient(m_hWnd),
                              m_bFullMode, wide, ::GetSystemMetrics(SM_CXVIRTUALSCREEN));
  const BOOL ready = m_bLayoutReady;
  m_bLayoutReady = FALSE;
  MoveToSaved();
  m_bLayoutReady = ready;
  m_rcAspect = m_rcSaved;
  LayoutControls();
  PlaceVideo();
}

void CClipTheaterDlg::SetTopMost(BOOL on) {
  m_bTopMost = on;
  m_pKeypad->SetAlwaysOnTop(on);
  ::SetWindowPos(m_hWnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (!on) ::SetForegroundWindow(m_hWnd);
  PlaceVideo();
}
