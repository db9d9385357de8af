// CMenu, the menu members of CWnd, and the update pass over menu items.
#include "platform/classlib/menu.h"

#include <memory>
#include <string>
#include <unordered_map>

// Wraps Win32 menus in objects and lets command handlers grey, check or rename their items. A
// CMenu that is not temporary destroys its menu along with itself, while one made by FromHandle
// merely borrows the handle and lives in a per-thread map. AfxUpdateMenu describes a menu item in
// a CCmdUI and offers it to the target; the CCmdUI methods then change that item by position, or
// the control in m_pOther when no menu is set.
IMPLEMENT_DYNAMIC(CMenu, CObject)

namespace {

std::unordered_map<HMENU, std::unique_ptr<CMenu>>& temp_menus() {
  thread_local std::unordered_map<HMENU, std::unique_ptr<CMenu>> m;
  return m;
}

}  // namespace

CMenu::~CMenu() {
  if (!temporary_) DestroyMenu();
}

// Repeated calls for one handle on the same thread give the same object. The pointer goes stale
// once DeleteTempMap or DestroyMenu drops the entry, so it must not be kept.
CMenu* CMenu::FromHandle(HMENU hMenu) {
  if (!hMenu) return nullptr;
  auto& slot = temp_menus()[hMenu];
  if (!slot) {
    slot = std::make_unique<CMenu>();
    slot->m_hMenu = hMenu;
    slot->temporary_ = true;
  }
  return slot.get();
}

void CMenu::DeleteTempMap() { temp_menus().clear(); }

BOOL CMenu::Attach(HMENU hMenu) {
  if (!hMenu || m_hMenu) return FALSE;
  m_hMenu = hMenu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // The handle goes into a local because the erase below deletes this very object when it is the
  // temporary one for h. No member may be touched after that.
  HMENU h = Detach();
  temp_menus().erase(h);
  return ::DestroyMenu(h);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  // The first call has no buffer and just measures; the extra byte allocated for the terminator is
  // cut off again by the resize.
  int n = ::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags);
  std::string buf(static_cast<size_t>(n) + 1, '\0');
  n = ::GetMenuString(m_hMenu, nIDItem, buf.data(), n + 1, nFlags);
  buf.resize(static_cast<size_t>(n));
  rString = buf;
  return n;
}

void AfxUpdateMenu(CMenu* menu, CCmdTarget* target, BOOL disable_if_no_handler, BOOL deep) {
  if (!menu || !menu->m_hMenu) return;
  const int count = ::GetMenuItemCount(menu->m_hMenu);
  for (int i = 0; i < count; ++i) {
    UINT id = ::GetMenuItemID(menu->m_hMenu, i);
    // An ID of -1 marks an item that opens a submenu; it has no command to update, so the walk
    // descends into it or passes it by.
    if (id == static_cast<UINT>(-1)) {
      if (deep) AfxUpdateMenu(menu->GetSubMenu(i), target, disable_if_no_handler, TRUE);
      continue;
    }
    CCmdUI ui;
    ui.m_nID = id;
    ui.m_nIndex = static_cast<UINT>(i);
    ui.m_nIndexMax = static_cast<UINT>(count);
    ui.m_hMenu = menu->m_hMenu;
    ui.DoUpdate(target, disable_if_no_handler);
  }
}

// ---- CWnd's menus -------------------------------------------------------------------

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
  return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }

// ---- CCmdUI over a menu item ---------------------------------------------------------

void CCmdUI::Enable(BOOL bOn) {
  // Tells DoUpdate that a handler has decided the state, so its automatic disabling stays out of
  // the way.
  m_bEnableChanged = TRUE;
  if (m_hMenu) {
    ::EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
    return;
  }
  if (!m_pOther) return;
  HWND h = m_pOther->m_hWnd;
  // A control losing its enabled state while it has the focus hands the focus on first,
  // so the keyboard is not left on a dead control.
  if (!bOn && ::GetFocus() == h) ::SendMessage(::GetParent(h), WM_NEXTDLGCTL, 0, 0);
  ::EnableWindow(h, bOn);
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_hMenu) {
    ::CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    return;
  }
  if (m_pOther) ::SendMessage(m_pOther->m_hWnd, BM_SETCHECK, static_cast<WPARAM>(nCheck), 0);
}

void CCmdUI::SetRadio(BOOL bOn) {
  // The radio range covers just this item, so its neighbours keep their marks. Switching off has
  // no radio form and goes through SetCheck.
  if (m_hMenu && bOn) {
    ::CheckMenuRadioItem(m_hMenu, m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
    return;
  }
  SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(const char* lpszText) {
  if (m_hMenu) {
    // The item keeps its grey and check state under its new text.
    UINT state =
        ::GetMenuState(m_hMenu, m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    ::ModifyMenu(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID,
                 lpszText ? lpszText : "");
    return;
  }
  if (m_pOther) ::SetWindowText(m_pOther->m_hWnd, lpszText ? lpszText : "");
}
