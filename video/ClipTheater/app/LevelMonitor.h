// CLevelMonitor: the player's volume control over the time display. It steps the system
// volume up and down through the mixer device object and shows the level for 3 seconds
// as 16 rising bars, then tells its window (WM_USER+117) to show the time again; it also
// reads and switches muting.
#pragma once

#include "platform/classlib/wnd.h"
#include "platform/com/dispatch.h"

namespace cliptheater {
// Posted to the window 3 seconds after the last volume step.
inline constexpr UINT kMsgLevelDone = WM_USER + 117;
}  // namespace cliptheater

class CLevelMonitor : public CWnd {
 public:
  ~CLevelMonitor() override;
  // 0 when the mixer device object cannot be made or its bounds cannot be read.
  int Initialize(HWND notify, int width, int height, int steps, int pen_width);
  int VolumeUp() { return Step(+1); }
  int VolumeDown() { return Step(-1); }
  BOOL ReadMute(BOOL* muted);
  void SetMute(BOOL on);
  LONG GetLevel() const { return m_nLevel; }
  LONG GetMinimum() const { return m_nMin; }
  LONG GetMaximum() const { return m_nMax; }
  // How many bars the level lights.
  int LitBars() const;

  COLORREF m_crLit = RGB(0, 255, 0);
  COLORREF m_crUnlit = RGB(0, 128, 0);
  COLORREF m_crBack = RGB(0, 0, 0);

 protected:
  DECLARE_MESSAGE_MAP()
  void OnPaint();
  void OnTimer(UINT_PTR id);

 private:
  int Step(int direction);
  void Draw(HDC dc);

  COleDispatchDriver m_mixer;
  HWND m_hNotify = nullptr;
  int m_nWidth = 68, m_nHeight = 32, m_nPen = 2, m_nSteps = 16;
  static constexpr int kBars = 16;
  LONG m_nMin = 0, m_nMax = 65535, m_nStep = 65535 / 16, m_nLevel = 0;
};
