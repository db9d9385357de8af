// CCmdTarget, CCmdUI and CWnd: objects over windows. A CWnd made by Create/CreateEx, or
// attached to an existing window by SubclassWindow/SubclassDlgItem, gets that window's
// messages through its message map (platform/classlib/msgmap.h); what the map leaves
// goes to the window's previous procedure (DefWindowProc for windows the object made).
//
// Objects are found from handles per thread: FromHandlePermanent answers only objects
// that own a window; FromHandle answers a temporary object for any other window, valid
// until the thread is next idle (the application's OnIdle frees them). FromHandleAs<T> and
// GetDlgItemAs<T> answer a control as its own class (a CComboBox, a CEdit): the object
// that owns the window when it is one, else a temporary object of that class.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "platform/classlib/msgmap.h"
#include "platform/classlib/object.h"
#include "platform/classlib/windowdc.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/controls/message_box.h"
#include "platform/cstring.h"
#include "platform/gdi/classes.h"
#include "platform/ui.h"

class CCmdUI;
class CMenu;
class CScrollBar;
class CWnd;

// WM_CTLCOLOR* as the handler's nCtlColor.
constexpr UINT CTLCOLOR_MSGBOX = 0, CTLCOLOR_EDIT = 1, CTLCOLOR_LISTBOX = 2, CTLCOLOR_BTN = 3,
               CTLCOLOR_DLG = 4, CTLCOLOR_SCROLLBAR = 5, CTLCOLOR_STATIC = 6;
// Sent to a window and its descendants when the thread is idle: update the command
// user interface (wParam TRUE: disable commands that no handler takes).
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
// Sent to a modal dialog's window when its loop is idle.
constexpr UINT WM_KICKIDLE = 0x036A;

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  // Looks the command (or update, nCode CN_UPDATE_COMMAND_UI with pExtra the CCmdUI*, or
  // a control notification) up in this object's map chain; TRUE when a handler took it.
  virtual BOOL OnCmdMsg(UINT nID, UINT nCode, void* pExtra, void* pHandlerInfo);
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // The first entry of the map chain for (message, code, id); nullptr when none.
  const AFX_MSGMAP_ENTRY* FindEntry(UINT message, UINT code, UINT id) const;
  // Calls the entry found for the call; FALSE when none or when the handler declined.
  BOOL Dispatch(UINT message, UINT code, AFX_MSGCALL& call);
  friend class CWnd;
};

// What an update handler sets for one command: enabled, checked, radio mark, text. For a
// control of a dialog (m_pOther) it acts on the control; for a menu item, on the item.
class CCmdUI {
 public:
  UINT m_nID = 0;
  UINT m_nIndex = 0;
  UINT m_nIndexMax = 0;
  HMENU m_hMenu = nullptr;   // the popup holding the item (menus)
  CWnd* m_pOther = nullptr;  // the control (dialog bars, dialogs)
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;

  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(const char* lpszText);
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  // Offers itself to `target`'s handlers; with none and `bDisableIfNoHndler`, disables.
  BOOL DoUpdate(CCmdTarget* target, BOOL bDisableIfNoHndler);
};

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)
 public:
  HWND m_hWnd = nullptr;

  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  ~CWnd() override;

  operator HWND() const { return m_hWnd; }  // NOLINT(google-explicit-constructor)
  HWND GetSafeHwnd() const { return m_hWnd; }

  // ---- Objects and handles ----
  static CWnd* FromHandle(HWND hwnd);
  static CWnd* FromHandlePermanent(HWND hwnd);
  template <class T>
  static T* FromHandleAs(HWND hwnd) {
    static_assert(std::is_base_of_v<CWnd, T>);
    if (!hwnd) return nullptr;
    if (T* own = dynamic_cast<T*>(FromHandlePermanent(hwnd))) return own;
    return static_cast<T*>(TemporaryAs(
        hwnd, typeid(T), []() -> std::unique_ptr<CWnd> { return std::make_unique<T>(); }));
  }
  static void DeleteTempMap();
  BOOL Attach(HWND hwnd);
  HWND Detach();
  // The window's messages come to this object from now on.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  // ---- Creation ----
  // Class name nullptr: the class library's own window class.
  virtual BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                      const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
  BOOL CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName,
                DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent,
                HMENU nIDorHMenu, void* lpParam = nullptr);
  BOOL CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName,
                DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                void* lpParam = nullptr);
  virtual BOOL DestroyWindow();

  // ---- Messages ----
  LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const {
    return ::SendMessage(m_hWnd, msg, w, l);
  }
  BOOL PostMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const {
    return ::PostMessage(m_hWnd, msg, w, l);
  }
  LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM w = 0, LPARAM l = 0) const {
    return ::SendDlgItemMessage(m_hWnd, id, msg, w, l);
  }
  // Sends `msg` to every child (and their children when bDeep).
  void SendMessageToDescendants(UINT msg, WPARAM w = 0, LPARAM l = 0, BOOL bDeep = TRUE);
  // Offers a message of the thread's loop to this window before it is dispatched.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Offers the message to the objects of its window and its parents, up to hWndStop or the
  // top-level window; TRUE once one of them took it.
  static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
  // The window procedure of the object: the map, then DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The message being handled, passed to the default handling.
  LRESULT Default();
  // Runs the update handlers of the controls of this window (dialogs, bars).
  void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

  // ---- State and relations ----
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  CWnd* GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
  CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
  template <class T>
  T* GetDlgItemAs(int nID) const {
    return FromHandleAs<T>(::GetDlgItem(m_hWnd, nID));
  }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  CWnd* GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
  BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE)); }
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  void SetWindowText(const char* text) { ::SetWindowText(m_hWnd, text); }
  void GetWindowText(CString& text) const;
  int GetWindowText(char* buf, int max) const { return ::GetWindowText(m_hWnd, buf, max); }
  int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
  void SetDlgItemText(int id, const char* text) { ::SetDlgItemText(m_hWnd, id, text); }
  int GetDlgItemText(int id, CString& text) const;
  void SetDlgItemInt(int id, UINT value, BOOL bSigned = TRUE) {
    ::SetDlgItemInt(m_hWnd, id, value, bSigned);
  }
  UINT GetDlgItemInt(int id, BOOL* ok = nullptr, BOOL bSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, id, ok, bSigned);
  }
  void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
  UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
  void CheckRadioButton(int first, int last, int check) {
    ::CheckRadioButton(m_hWnd, first, last, check);
  }
  void GetWindowRect(RECT* r) const { ::GetWindowRect(m_hWnd, r); }
  void GetClientRect(RECT* r) const { ::GetClientRect(m_hWnd, r); }
  void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, w, h, repaint);
  }
  void MoveWindow(const RECT& r, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, repaint);
  }
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
  }
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) {
    return ::SetTimer(m_hWnd, id, elapse, proc);
  }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  // The window's menu bar and system menu (platform/classlib/menu.h).
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* pMenu);
  CMenu* GetSystemMenu(BOOL bRevert) const;
  void DrawMenuBar();

  // ---- Command routing ----
  // A WM_COMMAND: the sending control's own handling first, then the map, then routing.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // A notification the parent reflects back to this control; TRUE when handled here.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

 protected:
  DECLARE_MESSAGE_MAP()
  virtual void DoDataExchange(class CDataExchange* pDX) {}
  // After the window is gone (WM_NCDESTROY): objects made with new delete themselves here.
  virtual void PostNcDestroy() {}
  // Before Create makes the window: the class, styles and rectangle may be changed.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs) { return TRUE; }
  // Looks the message up in the map chain; TRUE with *pResult when a handler took it.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

  // The default handlers the map entries name; each passes the message on.
  int OnCreate(CREATESTRUCT*) { return static_cast<int>(Default()); }
  void OnDestroy() { Default(); }
  void OnClose() { Default(); }
  void OnPaint() { Default(); }
  BOOL OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
  void OnTimer(UINT_PTR) { Default(); }
  void OnSize(UINT, int, int) { Default(); }
  void OnSizing(UINT, RECT*) { Default(); }
  void OnMove(int, int) { Default(); }
  void OnShowWindow(BOOL, UINT) { Default(); }
  void OnActivate(UINT, CWnd*, BOOL) { Default(); }
  void OnSetFocus(CWnd*) { Default(); }
  void OnKillFocus(CWnd*) { Default(); }
  void OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
  void OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
  void OnMouseMove(UINT, CPoint) { Default(); }
  void OnLButtonDown(UINT, CPoint) { Default(); }
  void OnLButtonUp(UINT, CPoint) { Default(); }
  void OnLButtonDblClk(UINT, CPoint) { Default(); }
  void OnRButtonDown(UINT, CPoint) { Default(); }
  void OnRButtonUp(UINT, CPoint) { Default(); }
  void OnKeyDown(UINT, UINT, UINT) { Default(); }
  void OnKeyUp(UINT, UINT, UINT) { Default(); }
  void OnChar(UINT, UINT, UINT) { Default(); }
  void OnContextMenu(CWnd*, CPoint) { Default(); }
  void OnWindowPosChanging(WINDOWPOS*) { Default(); }
  void OnWindowPosChanged(WINDOWPOS*) { Default(); }
  void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
  void OnSysCommand(UINT, LPARAM) { Default(); }
  BOOL OnDeviceChange(UINT, uintptr_t) { return static_cast<BOOL>(Default()); }
  UINT OnPowerBroadcast(UINT, LPARAM) { return static_cast<UINT>(Default()); }
  BOOL OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
  void OnDrawItem(int, DRAWITEMSTRUCT*) { Default(); }
  LRESULT OnNcHitTest(CPoint) { return Default(); }
  BOOL OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
  BOOL OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
  HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
  void OnInitMenu(CMenu*) { Default(); }
  void OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }

  WNDPROC m_pfnSuper = nullptr;  // the procedure a subclassed window had
  // Lets go of the window: its procedure back as it was, the object out of the map.
  void Unhook();

 private:
  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  // The temporary object of class `type` for the window, made by `make` when it has none.
  static CWnd* TemporaryAs(HWND hwnd, const std::type_info& type, std::unique_ptr<CWnd> (*make)());
  bool temporary_ = false;
};

// The window procedure of every window a CWnd owns.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The number of the message registered under `name`, for a message map's entry:
// ON_REGISTERED_MESSAGE(AfxRegisteredMessage(kName), &CMyWnd::OnIt). The name is
// registered when the map is first read, once the program runs in its home, and the
// number is kept for the life of the process (0 when it cannot be registered).
const UINT& AfxRegisteredMessage(const char* name);

// Shows the wait cursor while it lives (nested ones count).
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore();
};

namespace platform::classlib {
// How many wait cursors are shown now (0: the normal cursor).
int wait_cursor_count();
}  // namespace platform::classlib

namespace platform::classlib::detail {
// Makes every message loop offer its messages to PreTranslateMessage (once per process).
void ensure_pretranslate_step();
}  // namespace platform::classlib::detail
