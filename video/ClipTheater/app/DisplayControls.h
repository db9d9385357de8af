// The small controls of the player's display: the dark display panel with its mute mark,
// the LCD texts on it, and the transport buttons that tell the window when they are
// pressed and when the mouse is let go outside them (code 16 and 17 in WM_COMMAND).
#pragma once

#include "platform/classlib/wnd.h"

namespace cliptheater {

// WM_COMMAND codes of a transport button.
inline constexpr WORD kButtonPressed = 16;
inline constexpr WORD kButtonReleasedOutside = 17;

}  // namespace cliptheater

class CLcdPanel : public CWnd {
 public:
  COLORREF m_crPanel = RGB(40, 40, 30);
  COLORREF m_crLight = RGB(255, 255, 244);
  COLORREF m_crInner = RGB(40, 40, 30);
  COLORREF m_crShadow = RGB(70, 70, 50);
  BOOL m_bMute = FALSE;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnPaint();
};

class CLcdText : public CWnd {
 public:
  COLORREF m_crText = RGB(0, 255, 0);
  COLORREF m_crBack = RGB(40, 40, 30);

  // Sets the text only when it differs, and repaints only then.
  void SetTextIfChanged(const char* text);
  void Show(int state);
  int GetShowState() const { return m_nShow; }
  int m_nPaints = 0;  // paintings so far

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnPaint();

 private:
  int m_nShow = 5;
};

class CNotifyPushButton : public CWnd {
 protected:
  DECLARE_MESSAGE_MAP()
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnRButtonUp(UINT flags, CPoint point);
};
