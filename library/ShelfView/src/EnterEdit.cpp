#include "EnterEdit.h"

#include "ShelfViewApp.h"
#include "platform/ui/input.h"

namespace shelfview {

BEGIN_MESSAGE_MAP(CEnterEdit, CEdit)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BOOL CEnterEdit::PreTranslateMessage(MSG* pMsg) {
  // The library's windows see the bar's messages only through FilterDLLMsg (the bar's own
  // pre-translation offers them too).
  if (Module().filterDepth > 0 && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) &&
      pMsg->wParam == VK_RETURN)
    ::SendMessage(::GetParent(m_hWnd), kMsgHeaderEnter, 0, 0);
  return CEdit::PreTranslateMessage(pMsg);
}

void CEnterEdit::OnLButtonDown(UINT, CPoint) {
  ::SendMessage(::GetParent(m_hWnd), kMsgHeaderClicked, 0, 0);
  Default();
}

}  // namespace shelfview
