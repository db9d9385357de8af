// CCmdTarget's map lookup, CCmdUI, CWnd's handle maps, subclassing, message dispatch and
// reflection, the wait cursor.
#include "platform/classlib/wnd.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "platform/classlib/ddx.h"
#include "platform/classlib/menu.h"
#include "platform/ui/pictures.h"

// Ties window handles to CWnd objects and routes messages to handlers found in message maps.
// CreateEx and SubclassWindow put a window under AfxWndProc, which finds its object in a
// per-thread map and calls WindowProc. OnWndMsg then offers commands and notifications to the
// sending control's object before searching this window's own maps, from the derived class to its
// bases; what is not handled goes to DefWindowProc. Handle maps and the current message belong to
// one thread, while the wait cursor's count is shared by the process under a lock.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace {

// The permanent map holds plain pointers to objects owned elsewhere; the temporary map owns its
// objects. Being per thread, an object attached on one thread is not found from another.
struct ThreadState {
  std::unordered_map<HWND, CWnd*> permanent;
  // Per window, one temporary object of each class asked for (CWnd, CComboBox...).
  std::unordered_map<HWND, std::unordered_map<std::type_index, std::unique_ptr<CWnd>>> temporary;
  CWnd* creating = nullptr;  // the object whose window CreateEx is making
  MSG current{};             // the message AfxWndProc is handling, for Default()
};

ThreadState& state() {
  thread_local ThreadState s;
  return s;
}

// The wait cursor is the process's cursor while any wait lasts; the cursor shown before the
// first one comes back after the last.
std::mutex g_wait_lock;
int g_wait_cursors = 0;
HCURSOR g_before_wait = nullptr;

HCURSOR wait_cursor() { return ::LoadCursor(nullptr, IDC_WAIT); }

// Waits nest: two begins count to 2 and save the cursor once. A later begin must not save it,
// because the cursor it replaces is already the wait cursor.
void begin_wait() {
  std::lock_guard lock(g_wait_lock);
  HCURSOR before = ::SetCursor(wait_cursor());
  if (g_wait_cursors++ == 0) g_before_wait = before;
}

void end_wait() {
  std::lock_guard lock(g_wait_lock);
  // An end without a begin is ignored, so the count cannot go negative.
  if (g_wait_cursors == 0) return;
  if (--g_wait_cursors == 0) ::SetCursor(g_before_wait);
}

// True when a wait is on and the wait cursor was put back (what WM_SETCURSOR answers then).
bool restore_wait() {
  std::lock_guard lock(g_wait_lock);
  if (g_wait_cursors == 0) return false;
  ::SetCursor(wait_cursor());
  return true;
}

constexpr char kWndClass[] = "AfxWnd";

// The static initialiser runs once in the process, even if several threads create their first
// window together.
void register_class() {
  static const bool done = [] {
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = AfxWndProc;
    wc.lpszClassName = kWndClass;
    RegisterClass(&wc);
    return true;
  }();
  (void)done;
}

// Registered messages have numbers known at run time, so the entry points at the number and it is
// read at each comparison. Other entries match on message, code and an inclusive ID range: nID 100
// with nLastID 105 takes 100 through 105.
bool entry_matches(const AFX_MSGMAP_ENTRY& e, UINT message, UINT code, UINT id) {
  if (e.nMessage == AFX_WM_REGISTERED)
    return message >= 0xC000 && e.pnMessage && *e.pnMessage == message;
  return e.nMessage == message && e.nCode == code && id >= e.nID && id <= e.nLastID;
}

}  // namespace

// ---- CCmdTarget --------------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // An entry with a null pfn ends a table, and a null base function ends the chain. The search
  // loops rely on both.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Reports whether a handler exists without running it.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e)
      if (entry_matches(*e, message, code, id)) return e;
  }
  return nullptr;
}

BOOL CCmdTarget::Dispatch(UINT message, UINT code, AFX_MSGCALL& call) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      // A handler that returns FALSE does not end the search: later entries and the base classes'
      // maps still get their turn.
      if (entry_matches(*e, message, code, call.nID) && e->pfn(this, call)) return TRUE;
    }
  }
  return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, UINT nCode, void* pExtra, void* pHandlerInfo) {
  // A non-null pHandlerInfo turns the call into a question: nothing runs, and the answer says
  // whether a handler exists.
  if (pHandlerInfo) return FindEntry(WM_COMMAND, nCode, nID) != nullptr;
  AFX_MSGCALL call;
  call.message = WM_COMMAND;
  call.nID = nID;
  call.extra = pExtra;
  if (nCode == CN_UPDATE_COMMAND_UI) {
    auto* ui = static_cast<CCmdUI*>(pExtra);
    // Cleared before the handler runs. A handler that sets it again makes the update count as
    // unhandled, so routing can go on.
    ui->m_bContinueRouting = FALSE;
    return Dispatch(WM_COMMAND, nCode, call) && !ui->m_bContinueRouting;
  }
  return Dispatch(WM_COMMAND, nCode, call);
}

void CCmdTarget::BeginWaitCursor() { begin_wait(); }
void CCmdTarget::EndWaitCursor() { end_wait(); }
void CCmdTarget::RestoreWaitCursor() { restore_wait(); }

CWaitCursor::CWaitCursor() { begin_wait(); }
CWaitCursor::~CWaitCursor() { end_wait(); }
void CWaitCursor::Restore() { restore_wait(); }

int platform::classlib::wait_cursor_count() {
  std::lock_guard lock(g_wait_lock);
  return g_wait_cursors;
}

// ---- CCmdUI ------------------------------------------------------------------------

// Enable, SetCheck, SetRadio and SetText: menu.cpp (items of menus and controls).

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL bDisableIfNoHndler) {
  // A static control's ID of -1 has the low word 0xFFFF and is skipped here as well.
  if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF || m_nID >= 0xF000)
    return TRUE;  // separators, system commands
  m_bEnableChanged = FALSE;
  BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
  // With no update handler, the item is enabled exactly when the target has a handler for the
  // command itself. The address of info merely makes OnCmdMsg look without running the command.
  if (!handled && bDisableIfNoHndler && !m_bEnableChanged) {
    int info = 0;
    Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
  }
  return handled;
}

// ---- CWnd: objects and handles ----------------------------------------------------

CWnd::~CWnd() {
  // A temporary object never owned its window, so the window survives it.
  if (temporary_ || !m_hWnd) return;
  HWND h = m_hWnd;
  auto& perm = state().permanent;
  auto it = perm.find(h);
  if (it == perm.end() || it->second != this) return;
  // By now the derived parts of the object are gone. Unhooking first lets the messages sent by
  // DestroyWindow pass to the previous procedure or the default one.
  Unhook();
  if (::IsWindow(h)) ::DestroyWindow(h);
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& perm = state().permanent;
  auto it = perm.find(hwnd);
  return it == perm.end() ? nullptr : it->second;
}

// Prefers the attached object. A temporary one is valid until DeleteTempMap runs or the window is
// destroyed, so its pointer must not be stored.
CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (CWnd* w = FromHandlePermanent(hwnd)) return w;
  return TemporaryAs(hwnd, typeid(CWnd), []() { return std::make_unique<CWnd>(); });
}

// The key includes the class, so one window can have a plain CWnd and a control class side by
// side. make runs just on the first request for that pair.
CWnd* CWnd::TemporaryAs(HWND hwnd, const std::type_info& type, std::unique_ptr<CWnd> (*make)()) {
  auto& slot = state().temporary[hwnd][std::type_index(type)];
  if (!slot) {
    slot = make();
    slot->m_hWnd = hwnd;
    slot->temporary_ = true;
  }
  return slot.get();
}

// Invalidates temporary pointers handed out on this thread, so it belongs where no caller still
// holds one.
void CWnd::DeleteTempMap() {
  state().temporary.clear();
  CMenu::DeleteTempMap();
  platform::gdi::delete_temp_objects();
}

BOOL CWnd::Attach(HWND hwnd) {
  // Keeps the pairing one to one: neither an object with two windows nor a window with two
  // permanent objects.
  if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
  platform::classlib::detail::ensure_pretranslate_step();
  state().permanent[hwnd] = this;
  m_hWnd = hwnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    auto& perm = state().permanent;
    auto it = perm.find(h);
    // A temporary object for the same window must not remove the permanent object's entry, hence
    // the check on the pointer.
    if (it != perm.end() && it->second == this) perm.erase(it);
  }
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!::IsWindow(hwnd) || !Attach(hwnd)) return FALSE;
  auto old = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hwnd, GWLP_WNDPROC));
  // A window already using AfxWndProc keeps m_pfnSuper null. Storing AfxWndProc there would make
  // DefWindowProc call back into it without end. Attaching beforehand ensures that the first
  // message through the new procedure finds its object.
  if (old != AfxWndProc) {
    ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
    m_pfnSuper = old;
  }
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  return pParent ? SubclassWindow(::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID))) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  HWND h = m_hWnd;
  Unhook();
  return h;
}

void CWnd::Unhook() {
  // The old procedure is put back just when AfxWndProc is still the current one; otherwise a
  // procedure installed later by someone else would be cut out of the chain.
  if (m_pfnSuper && ::IsWindow(m_hWnd) &&
      reinterpret_cast<WNDPROC>(::GetWindowLongPtr(m_hWnd, GWLP_WNDPROC)) == &AfxWndProc)
    ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  Detach();
}

// ---- CWnd: creation --------------------------------------------------------------------

BOOL CWnd::CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName,
                    DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent,
                    HMENU nIDorHMenu, void* lpParam) {
  if (m_hWnd) return FALSE;
  register_class();
  CREATESTRUCT cs;
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName ? lpszClassName : kWndClass;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = x, cs.y = y, cs.cx = nWidth, cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.lpCreateParams = lpParam;
  // PreCreateWindow may change the fields of cs, which is why the call below reads from cs and not
  // from the parameters. Returning FALSE cancels the creation.
  if (!PreCreateWindow(cs)) return FALSE;
  auto& st = state();
  // Creation can nest, as when a handler creates child windows, so the outer object is put back
  // afterwards.
  CWnd* outer = st.creating;
  st.creating = this;
  HWND h = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style),
                            cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.lpCreateParams);
  st.creating = outer;
  if (!h) {
    if (m_hWnd) Detach();
    return FALSE;
  }
  // A window of another class (a control) is subclassed once made.
  if (!m_hWnd) SubclassWindow(h);
  return m_hWnd == h;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName,
                    DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, void* lpParam) {
  // A child window carries its control ID in the menu argument, hence the cast of nID.
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top,
                  pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID)), lpParam);
}

BOOL CWnd::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID,
                  pContext);
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

// ---- CWnd: messages ----------------------------------------------------------------------

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& st = state();
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (!wnd) {
    if (!st.creating) return ::DefWindowProc(hwnd, message, wParam, lParam);
    wnd = st.creating;  // the first message of a window CreateEx is making
    // Cleared at once, so a window created from inside the handlers is not mistaken for this one.
    st.creating = nullptr;
    wnd->Attach(hwnd);
  }
  // While a wait lasts, the mouse over any of our windows keeps the wait cursor.
  if (message == WM_SETCURSOR && restore_wait()) return TRUE;
  // Handlers can send further messages, which re-enter this function; saving and restoring keeps
  // Default working on the outer message after the inner one returns.
  MSG saved = st.current;
  st.current.hwnd = hwnd, st.current.message = message, st.current.wParam = wParam,
  st.current.lParam = lParam;
  LRESULT r = wnd->WindowProc(message, wParam, lParam);
  st.current = saved;
  if (message == WM_NCDESTROY) {
    // The window is gone: the object lets go of it (unless a handler already did) and
    // may delete itself.
    auto it = st.permanent.find(hwnd);
    // Looked up again because a handler may have detached or deleted the object; wnd is used again
    // just when the map still names it. Detaching before PostNcDestroy lets the object delete
    // itself there without trying to destroy the window again.
    if (it != st.permanent.end() && it->second == wnd) {
      wnd->m_pfnSuper = nullptr;
      wnd->Detach();
      wnd->PostNcDestroy();
    }
    st.temporary.erase(hwnd);
  }
  return r;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  if (!OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
  return r;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed control falls back to its original procedure, which holds its built-in behaviour.
  if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Repeats the message as it arrived, from the saved copy, so a handler needs no raw parameters to
// call it.
LRESULT CWnd::Default() {
  const MSG& m = state().current;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 0;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    return nm && OnNotify(wParam, lParam, pResult);
  }
  if (message == WM_DRAWITEM) {
    // An owner-drawn control whose class draws itself takes its own drawing first.
    auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // For a menu item, hwndItem holds a menu handle and cannot be looked up as a window.
    if (di && di->CtlType != ODT_MENU)
      if (CWnd* child = FromHandlePermanent(di->hwndItem);
          child && child != this && child->OnChildNotify(message, wParam, lParam, pResult))
        return TRUE;
  }
  AFX_MSGCALL call;
  call.message = message;
  call.wParam = wParam;
  call.lParam = lParam;
  // The WM_CTLCOLOR family shares one map key, so a single handler serves dialogs, edits, lists
  // and the rest. call.message keeps the original number, from which the kind can still be told.
  UINT key =
      message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC ? WM_CTLCOLORMSGBOX : message;
  if (!Dispatch(key, 0, call)) return FALSE;
  *pResult = call.result;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  auto hctl = reinterpret_cast<HWND>(lParam);
  UINT code = hctl ? HIWORD(wParam) : CN_COMMAND;  // menus and accelerators are plain commands
  if (hctl) {
    LRESULT r = 0;
    // The control's own object gets its notification first; if it handles it, the parent's map is
    // not searched.
    if (CWnd* child = FromHandlePermanent(hctl);
        child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &r))
      return TRUE;
  }
  return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (CWnd* child = FromHandlePermanent(nm->hwndFrom);
      child && child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult))
    return TRUE;
  AFX_MSGCALL call;
  call.message = WM_NOTIFY;
  call.wParam = wParam;
  call.lParam = lParam;
  // For notifications the sender's control ID takes the place of the command ID, so map entries
  // can select one control or a range.
  call.nID = static_cast<UINT>(nm->idFrom);
  call.extra = nm;
  if (!Dispatch(WM_NOTIFY, nm->code, call)) return FALSE;
  *pResult = call.result;
  return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Adding AFX_WM_REFLECT_BASE keeps what a control hears about itself apart from what its own
// children send it. Messages other than commands and notifications are declined here; a class that
// draws itself takes WM_DRAWITEM by overriding OnChildNotify.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  AFX_MSGCALL call;
  call.message = message;
  call.wParam = wParam;
  call.lParam = lParam;
  if (message == WM_COMMAND)
    return Dispatch(AFX_WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), call);
  if (message == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    call.extra = nm;
    if (!Dispatch(AFX_WM_REFLECT_BASE + WM_NOTIFY, nm->code, call)) return FALSE;
    if (pResult) *pResult = call.result;
    return TRUE;
  }
  return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Climbs from the message's window to its parents, asking those with a permanent object. The walk
// includes hWndStop, or the first window that is not a child, and ends there.
BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
    if (CWnd* w = FromHandlePermanent(h); w && w->PreTranslateMessage(pMsg)) return TRUE;
    if (h == hWndStop || !(::GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return FALSE;
}

void CWnd::SendMessageToDescendants(UINT msg, WPARAM w, LPARAM l, BOOL bDeep) {
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    ::SendMessage(c, msg, w, l);
    // A child without an attached object gets a temporary one, just to carry the recursion down.
    if (bDeep && ::GetWindow(c, GW_CHILD)) FromHandle(c)->SendMessageToDescendants(msg, w, l, TRUE);
  }
}

// Treats child controls like menu items: DoUpdate uses the control's ID as the command, and the
// CCmdUI methods act on m_pOther.
void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    CCmdUI ui;
    ui.m_nID = static_cast<UINT>(::GetDlgCtrlID(c));
    ui.m_pOther = FromHandle(c);
    ui.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}

// ---- CWnd: state ----------------------------------------------------------------------

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD style = GetStyle();
  // Adding wins over removing: a bit present in both masks ends up set.
  DWORD changed = (style & ~dwRemove) | dwAdd;
  if (changed == style) return FALSE;
  ::SetWindowLongPtr(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
  // Nonzero nFlags, such as SWP_FRAMECHANGED, go to SetWindowPos, because Windows caches frame
  // data and shows some style changes after that call.
  if (nFlags)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

void CWnd::GetWindowText(CString& text) const {
  int n = ::GetWindowTextLength(m_hWnd);
  std::string buf(static_cast<size_t>(n) + 1, '\0');
  ::GetWindowText(m_hWnd, buf.data(), n + 1);
  // GetWindowTextLength may report more than the text really has, so the buffer is cut at the
  // actual terminator.
  buf.resize(strlen(buf.c_str()));
  text = buf;
}

int CWnd::GetDlgItemText(int id, CString& text) const {
  HWND h = ::GetDlgItem(m_hWnd, id);
  if (!h) {
    text.Empty();
    return 0;
  }
  FromHandle(h)->GetWindowText(text);
  return text.GetLength();
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
  std::string title = caption ? caption : platform::ui::app_title();
  return ::MessageBox(m_hWnd, text, title.c_str(), type);
}

// Validation reports failure by throwing CUserException, which becomes FALSE here; other
// exceptions pass through to the caller.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

const UINT& AfxRegisteredMessage(const char* name) {
  static std::mutex mu;
  static std::map<std::string, UINT> numbers;  // its values stay where they are
  std::lock_guard g(mu);
  // A name is registered on its first request and found in the map afterwards. A null name shares
  // the empty key; when it is the one that creates that entry, the number stays 0.
  auto [it, fresh] = numbers.try_emplace(name ? name : "", 0u);
  if (fresh && name) it->second = ::RegisterWindowMessage(name);
  return it->second;
}
