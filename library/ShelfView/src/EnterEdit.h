// The edits of the playlist window's header (name, creator, memo): Enter in one of them
// asks the window to save the header (kMsgHeaderEnter), a press of the left button in one
// tells the window that the header is being worked on (kMsgHeaderClicked).
#pragma once

#include "platform/classlib/controls.h"
#include "platform/ui/messages.h"

namespace shelfview {

inline constexpr UINT kMsgHeaderEnter = WM_USER + 210;
inline constexpr UINT kMsgHeaderClicked = WM_USER + 211;

class CEnterEdit : public CEdit {
 public:
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

}  // namespace shelfview
