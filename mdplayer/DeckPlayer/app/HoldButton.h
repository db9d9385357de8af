// A push button that tells its window when the mouse button goes down on it and when it
// comes up, before the button's own handling (so a click still arrives on release).
#pragma once

#include <functional>

#include "platform/classlib/msgmap.h"
#include "platform/classlib/wnd.h"

namespace deckplayer {

class CHoldButton : public CWnd {
 public:
  void SetActions(std::function<void()> down, std::function<void()> up) {
    m_down = std::move(down);
    m_up = std::move(up);
  }

 protected:
  void OnLButtonDown(UINT, CPoint) {
    if (m_down) m_down();
    Default();
  }
  void OnLButtonUp(UINT, CPoint) {
    if (m_up) m_up();
    Default();
  }
  DECLARE_MESSAGE_MAP()

 private:
  std::function<void()> m_down, m_up;
};

}  // namespace deckplayer
