// Property sheets and pages: the sheet's template and layout, pages made when first
// shown, the OK / Apply / Cancel steps over the pages.
#include "platform/classlib/sheet.h"

#include <algorithm>

#include "platform/controls/common_controls.h"

// Runs a tabbed dialog whose pages are dialogs of their own. build_template makes the sheet's
// template from the pages' sizes, dialog_proc ties the window to the object, and OnInitDialog adds
// the tabs, fixes the layout and shows the start page. Page changes go through show_page, which
// asks the old page for leave, creates the new page's window on first use and records it in
// active_, where -1 means no page. The sheet does not own its pages: both sides hold plain
// pointers, which are cleared when either goes.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {

// The sheet's layout in dialog units.
constexpr int kMargin = 7;     // around the tab control and the button row
constexpr int kTabStrip = 14;  // one row of tabs
constexpr int kTabBorder = 3;  // between the tab control's frame and the page
constexpr int kButtonWidth = 50, kButtonHeight = 14, kButtonGap = 4;

// Gives an empty string when the ID cannot be loaded; longer texts are cut to fit the buffer.
std::string load_string(UINT id) {
  char buf[512];
  return LoadString(nullptr, id, buf, sizeof buf) ? std::string(buf) : std::string();
}

}  // namespace

// ---- CPropertyPage -------------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nullptr, nIDTemplate) {
  // The template's caption is the default title; a nonzero nIDCaption replaces it.
  if (const DialogTemplate* t = GetTemplate()) title_ = t->caption;
  if (nIDCaption) title_ = load_string(nIDCaption);
}

CPropertyPage::CPropertyPage(DialogTemplate tmpl) : CDialog(std::move(tmpl)) {
  // Read back through GetTemplate because tmpl has already been moved into the base class.
  title_ = GetTemplate()->caption;
}

// Takes the page off its sheet, which would otherwise keep a pointer to a deleted object.
CPropertyPage::~CPropertyPage() {
  if (sheet_) sheet_->forget_page(this);
}

// The flag is kept even without a sheet window; the Apply button follows it once the window
// exists.
void CPropertyPage::SetModified(BOOL bChanged) {
  modified_ = bChanged != FALSE;
  if (sheet_ && sheet_->m_hWnd) sheet_->page_changed();
}

void CPropertyPage::CancelToClose() {
  if (!sheet_ || !sheet_->m_hWnd) return;
  ::SetDlgItemText(sheet_->m_hWnd, IDOK, "Close");
  ::EnableWindow(::GetDlgItem(sheet_->m_hWnd, IDCANCEL), FALSE);
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }
// Moves the controls' values into the page's members. A failed validation returns FALSE, which
// keeps the user on this page and also stops OK and Apply.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
// Goes through the virtual OnOK, so a page that overrides just OnOK still has its changes applied.
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}
void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
// A page does not end anything: the sheet does.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

// ---- CPropertySheet ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(const char* pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : caption_(pszCaption ? pszCaption : ""), parent_(pParentWnd ? pParentWnd->m_hWnd : nullptr) {
  m_psh.nStartPage = iSelectPage;
}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(load_string(nIDCaption).c_str(), pParentWnd, iSelectPage) {}

// The window goes while this object is still a whole CPropertySheet. Unhook comes first so that
// the messages of destruction no longer reach it. Clearing sheet_ afterwards keeps pages that live
// longer from calling back into a dead sheet.
CPropertySheet::~CPropertySheet() {
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    HWND h = m_hWnd;
    Unhook();
    if (::IsWindow(h)) ::DestroyWindow(h);
  }
  for (CPropertyPage* p : pages_) p->sheet_ = nullptr;
}

// Called from the page's destructor, so it handles the pointer and the tab but calls none of the
// page's virtual methods and shows no replacement.
void CPropertySheet::forget_page(CPropertyPage* page) {
  const int i = GetPageIndex(page);
  if (i < 0) return;
  page->sheet_ = nullptr;
  pages_.erase(pages_.begin() + i);
  if (m_hWnd && ::IsWindow(m_hWnd))
    ::SendDlgItemMessage(m_hWnd, AFX_IDC_TAB_CONTROL, TCM_DELETEITEM, static_cast<WPARAM>(i), 0);
  // active_ is an index and must follow the shift: with page 2 active, erasing page 0 makes it 1.
  if (active_ == i)
    active_ = -1;
  else if (active_ > i)
    --active_;
}

// Ignores null and a page already in the list. The caller keeps ownership and must keep the page
// alive while it is used. On an open sheet the tab appears at once, and a sheet that was showing
// nothing shows its first page.
void CPropertySheet::AddPage(CPropertyPage* pPage) {
  if (!pPage || std::find(pages_.begin(), pages_.end(), pPage) != pages_.end()) return;
  pPage->sheet_ = this;
  pages_.push_back(pPage);
  if (!m_hWnd) return;
  insert_tab(GetPageCount() - 1);
  if (active_ < 0) show_page(0);
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) {
  int i = GetPageIndex(pPage);
  if (i >= 0) RemovePage(i);
}

void CPropertySheet::RemovePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return;
  CPropertyPage* page = pages_[static_cast<size_t>(nPage)];
  // Clearing active_ before show_page means the departing page is not asked through OnKillActive
  // and so cannot block its own removal.
  if (nPage == active_) {
    // The next page (or the one before) takes its place.
    active_ = -1;
    if (page->m_hWnd) ::ShowWindow(page->m_hWnd, SW_HIDE);
    // The indices here are still those before the erase. Removing page 1 of three shows page 2,
    // which the decrement below turns into index 1; removing the last page shows the one before
    // it.
    if (m_hWnd && GetPageCount() > 1) show_page(nPage + 1 < GetPageCount() ? nPage + 1 : nPage - 1);
  }
  // Destroys just the page's window; the object remains the caller's and may be added again.
  if (page->m_hWnd) page->DestroyWindow();
  if (m_hWnd)
    ::SendDlgItemMessage(m_hWnd, AFX_IDC_TAB_CONTROL, TCM_DELETEITEM, static_cast<WPARAM>(nPage),
                         0);
  page->sheet_ = nullptr;
  pages_.erase(pages_.begin() + nPage);
  if (active_ > nPage) --active_;
  // The removed page may have been the last modified one, in which case Apply has to be greyed.
  if (m_hWnd) page_changed();
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  return nPage >= 0 && nPage < GetPageCount() ? pages_[static_cast<size_t>(nPage)] : nullptr;
}

// Before the window exists there is no active page yet, so the start page stands in for it.
CPropertyPage* CPropertySheet::GetActivePage() const {
  return GetPage(m_hWnd ? active_ : static_cast<int>(m_psh.nStartPage));
}

int CPropertySheet::GetActiveIndex() const {
  return m_hWnd ? active_ : static_cast<int>(m_psh.nStartPage);
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const {
  auto it = std::find(pages_.begin(), pages_.end(), pPage);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

BOOL CPropertySheet::SetActivePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
  // Without a window the choice is merely noted, and OnInitDialog picks it up as the start page.
  if (!m_hWnd) {
    m_psh.nStartPage = static_cast<UINT>(nPage);
    return TRUE;
  }
  return show_page(nPage);
}

// A page that is not on this sheet has index -1, which the other overload rejects.
BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) {
  return SetActivePage(GetPageIndex(pPage));
}

void CPropertySheet::SetTitle(const char* lpszText, UINT) {
  caption_ = lpszText ? lpszText : "";
  if (m_hWnd) ::SetWindowText(m_hWnd, caption_.c_str());
}

// Width and height are maximised separately: pages of 200x100 and 150x120 give 200x120, in dialog
// units.
SIZE CPropertySheet::page_area() const {
  SIZE area{0, 0};
  for (CPropertyPage* p : pages_) {
    if (const DialogTemplate* pt = p->GetTemplate()) {
      area.cx = std::max(area.cx, pt->cx);
      area.cy = std::max(area.cy, pt->cy);
    }
  }
  return area;
}

// Works in dialog units. For a 200x100 page area the tab control is 206x120 and the button row
// starts at y 134; three buttons take 158 units and start at x 55; the sheet becomes 220x155.
// layout later corrects these figures in pixels.
DialogTemplate CPropertySheet::build_template(DWORD style, DWORD ex_style) const {
  DialogTemplate t;
  t.caption = caption_;
  t.style = style;
  t.ex_style = ex_style;
  const SIZE area = page_area();
  const int page_cx = area.cx, page_cy = area.cy;
  // Dialog units depend on the font, so the sheet borrows the first page's font to make its units
  // match that page's.
  if (!pages_.empty() && pages_[0]->GetTemplate()) {
    t.font = pages_[0]->GetTemplate()->font;
    t.point_size = pages_[0]->GetTemplate()->point_size;
  }
  const int tab_cx = page_cx + 2 * kTabBorder;
  const int tab_cy = kTabStrip + page_cy + 2 * kTabBorder;
  t.items.push_back({AFX_IDC_TAB_CONTROL, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0,
                     kMargin, kMargin, tab_cx, tab_cy});
  // The buttons, right-aligned under the tab control: OK, Cancel, Apply, Help.
  std::vector<std::pair<int, const char*>> buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
  if (!(m_psh.dwFlags & PSH_NOAPPLYNOW)) buttons.push_back({ID_APPLY_NOW, "&Apply"});
  if (m_psh.dwFlags & PSH_HASHELP) buttons.push_back({IDHELP, "Help"});
  const int row_y = kMargin + tab_cy + kMargin;
  const int n = static_cast<int>(buttons.size());
  const int row_cx = n * kButtonWidth + (n - 1) * kButtonGap;
  int x = kMargin + tab_cx - row_cx;
  for (const auto& [id, text] : buttons) {
    DWORD bstyle =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    // Nothing is modified at the start; page_changed enables the button when a page reports a
    // change.
    if (id == ID_APPLY_NOW) bstyle |= WS_DISABLED;
    t.items.push_back({id, "Button", text, bstyle, 0, x, row_y, kButtonWidth, kButtonHeight});
    x += kButtonWidth + kButtonGap;
  }
  t.cx = kMargin + tab_cx + kMargin;
  t.cy = row_y + kButtonHeight + kMargin;
  return t;
}

// Returns -1 if the sheet already has a window, otherwise the dialog's result, such as IDOK or
// IDCANCEL. The object is detached and active_ reset afterwards so that it can be run again.
INT_PTR CPropertySheet::DoModal() {
  if (m_hWnd) return -1;
  modeless_ = false;
  DialogTemplate t =
      build_template(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0);
  INT_PTR r = DialogBoxIndirectParam(&t, parent_, dialog_proc, reinterpret_cast<LPARAM>(this));
  if (m_hWnd) Unhook();
  active_ = -1;
  return r;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
  if (m_hWnd) return FALSE;
  modeless_ = true;
  if (pParentWnd) parent_ = pParentWnd->m_hWnd;
  // A style of -1 asks for the default popup frame. A sheet made as a child is not centred, here
  // or in layout.
  if (dwStyle == static_cast<DWORD>(-1))
    dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  if (!(dwStyle & WS_CHILD)) dwStyle |= DS_CENTER;
  DialogTemplate t = build_template(dwStyle, dwExStyle);
  return CreateDialogIndirectParam(&t, parent_, dialog_proc, reinterpret_cast<LPARAM>(this))
             ? TRUE
             : FALSE;
}

// Needed just for WM_INITDIALOG, whose lParam carries the sheet. Once SubclassWindow has
// succeeded, messages arrive through AfxWndProc and the message map, and this procedure is reached
// as the default behind them.
INT_PTR CPropertySheet::dialog_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_INITDIALOG) return FALSE;
  auto* self = reinterpret_cast<CPropertySheet*>(l);
  if (!self->SubclassWindow(h)) return TRUE;
  return self->OnInitDialog();
}

BOOL CPropertySheet::OnInitDialog() {
  for (int i = 0; i < GetPageCount(); ++i) insert_tab(i);
  // Has to follow the tabs, whose row decides the frame's height, and precede show_page, which
  // places a new page in page_rect_.
  layout();
  int start = static_cast<int>(m_psh.nStartPage);
  // A start page out of range falls back to the first page.
  if (start < 0 || start >= GetPageCount()) start = 0;
  if (GetPageCount() > 0) show_page(start);
  return TRUE;
}

// The title is copied into a local string because pszText wants a writable pointer; it has to live
// until the message returns.
void CPropertySheet::insert_tab(int index) {
  TCITEM item;
  item.mask = TCIF_TEXT;
  std::string title = pages_[static_cast<size_t>(index)]->GetTitle();
  item.pszText = title.data();
  ::SendDlgItemMessage(m_hWnd, AFX_IDC_TAB_CONTROL, TCM_INSERTITEM, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(&item));
}

void CPropertySheet::layout() {
  // The pages' area at the margin; the tab control around it with the height its row of
  // tabs needs; the buttons in a row under it, right-aligned; the sheet around them all.
  HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
  // Measured again in pixels, because the real height of the tabs is known from the control and
  // not from the template's estimate.
  const SIZE area = page_area();
  RECT units{kMargin, kMargin, kMargin + area.cx, kMargin + area.cy};
  ::MapDialogRect(m_hWnd, &units);
  const int mx = units.left, my = units.top;
  RECT frame = units;
  ::SendMessage(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&frame));
  // TCM_ADJUSTRECT with TRUE grows the page area to the whole control, pushing its corner up and
  // left. Frame and page area move back together: with a margin of 10 and a frame left of 6, dx is
  // 4, so the frame starts at 10 and the page at 14.
  const int dx = mx - frame.left, dy = my - frame.top;
  ::OffsetRect(&frame, dx, dy);
  page_rect_ = units;
  ::OffsetRect(&page_rect_, dx, dy);
  ::SetWindowPos(tab, nullptr, frame.left, frame.top, frame.right - frame.left,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);

  // Starting at 0,0, the mapped right and bottom are the width and height in pixels.
  RECT button{0, 0, kButtonWidth, kButtonHeight};
  ::MapDialogRect(m_hWnd, &button);
  RECT gap{0, 0, kButtonGap, 0};
  ::MapDialogRect(m_hWnd, &gap);
  std::vector<HWND> buttons;
  // Apply and Help may be absent from the template, so the row is computed from the buttons found.
  for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP})
    if (HWND b = ::GetDlgItem(m_hWnd, id)) buttons.push_back(b);
  const int n = static_cast<int>(buttons.size());
  int x = frame.right - (n * button.right + (n - 1) * gap.right);
  const int row_y = frame.bottom + my;
  for (HWND b : buttons) {
    ::SetWindowPos(b, nullptr, x, row_y, button.right, button.bottom,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    x += button.right + gap.right;
  }
  int client_cx = frame.right + mx;
  int client_cy = row_y + button.bottom + my;
  if (modeless_) {
    // A modeless sheet shows no standard buttons and ends under its tab control.
    client_cy = frame.bottom + my;
    for (HWND b : buttons) {
      ::ShowWindow(b, SW_HIDE);
      ::EnableWindow(b, FALSE);
    }
  }
  RECT wnd{}, client{};
  ::GetWindowRect(m_hWnd, &wnd);
  ::GetClientRect(m_hWnd, &client);
  // SetWindowPos takes the outer size, so the border and caption are added: a window 300 wide with
  // a client width of 284 adds 16.
  const int cx = client_cx + (wnd.right - wnd.left) - client.right;
  const int cy = client_cy + (wnd.bottom - wnd.top) - client.bottom;
  int left = wnd.left, top = wnd.top;
  if (!(GetStyle() & WS_CHILD)) {
    // Centred on the owner, or on the screen.
    RECT over{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER)) ::GetWindowRect(owner, &over);
    // An owner spanning 100 to 900 and a sheet 400 wide give a left edge of 300.
    left = over.left + ((over.right - over.left) - cx) / 2;
    top = over.top + ((over.bottom - over.top) - cy) / 2;
  } else {
    ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&wnd), 2);
    // A child keeps its place, but SetWindowPos expects the parent's coordinates, hence the
    // mapping from screen coordinates above.
    left = wnd.left, top = wnd.top;
  }
  ::SetWindowPos(m_hWnd, nullptr, left, top, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Pass left_already as true when the old page has already agreed to go, as after TCN_SELCHANGING;
// otherwise its OnKillActive would run twice.
BOOL CPropertySheet::show_page(int index, bool left_already) {
  if (index < 0 || index >= GetPageCount()) return FALSE;
  if (index == active_) return TRUE;
  if (CPropertyPage* old = GetPage(active_)) {
    // On refusal the selection is set back to the old page, so the tab and the visible page agree.
    if (!left_already && !old->OnKillActive()) {
      ::SendDlgItemMessage(m_hWnd, AFX_IDC_TAB_CONTROL, TCM_SETCURSEL, static_cast<WPARAM>(active_),
                           0);
      return FALSE;
    }
    ::ShowWindow(old->m_hWnd, SW_HIDE);
  }
  CPropertyPage* page = pages_[static_cast<size_t>(index)];
  // Pages are created when first shown, and their windows are then kept and hidden between visits.
  // A null m_hWnd therefore also tells apply and cancel that a page was never opened.
  if (!page->m_hWnd) {
    const DialogTemplate* pt = page->GetTemplate();
    if (!pt) return FALSE;
    // The page's template as a child of the sheet.
    DialogTemplate child = *pt;
    // Frame, popup and centring styles do not suit a child. WS_VISIBLE goes too, so the page stays
    // hidden until it has been placed. DS_CONTROL lets the keyboard move between the page's
    // controls and the sheet's.
    child.style = (child.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE |
                                   DS_MODALFRAME | DS_CENTER | WS_CLIPSIBLINGS)) |
                  WS_CHILD | DS_CONTROL;
    child.x = child.y = 0;
    page->SetTemplate(std::move(child));
    if (!page->Create(m_hWnd)) return FALSE;
    // Just after the tab control, so Tab goes from the tabs into the page and on to the
    // buttons; the tab control paints only its tabs and edge, never over the page.
    ::SetWindowPos(page->m_hWnd, ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL), page_rect_.left,
                   page_rect_.top, page_rect_.right - page_rect_.left,
                   page_rect_.bottom - page_rect_.top, SWP_NOACTIVATE);
  }
  // Set before OnSetActive, so a page asking the sheet for its active page finds itself. The page
  // is still hidden at that point and can fill its controls before they appear.
  active_ = index;
  ::SendDlgItemMessage(m_hWnd, AFX_IDC_TAB_CONTROL, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  page->OnSetActive();
  ::ShowWindow(page->m_hWnd, SW_SHOW);
  return TRUE;
}

// The active page is validated first, then the opened pages are applied in order. A page that
// refuses is brought to the front and stops the run; pages before it stay applied and are no
// longer marked modified.
BOOL CPropertySheet::apply() {
  if (CPropertyPage* page = GetPage(active_); page && !page->OnKillActive()) return FALSE;
  for (int i = 0; i < GetPageCount(); ++i) {
    CPropertyPage* page = pages_[static_cast<size_t>(i)];
    if (!page->m_hWnd) continue;  // never shown: nothing to apply
    if (!page->OnApply()) {
      show_page(i);
      return FALSE;
    }
    page->modified_ = false;
  }
  page_changed();
  return TRUE;
}

// The active page alone may refuse. After that, the pages that were opened get OnReset.
BOOL CPropertySheet::cancel() {
  if (CPropertyPage* page = GetPage(active_); page && !page->OnQueryCancel()) return FALSE;
  for (CPropertyPage* page : pages_)
    if (page->m_hWnd) page->OnReset();
  return TRUE;
}

// Apply is enabled while at least one page is modified. On a modeless sheet it stays disabled, as
// layout left it.
void CPropertySheet::page_changed() {
  bool any =
      std::any_of(pages_.begin(), pages_.end(), [](CPropertyPage* p) { return p->modified_; });
  if (HWND apply_button = ::GetDlgItem(m_hWnd, ID_APPLY_NOW); apply_button && !modeless_)
    ::EnableWindow(apply_button, any);
}

// TRUE means the button was known, not that its action succeeded: when a page refuses OK, the
// sheet stays open and the result is still TRUE. A modeless sheet applies or resets but is not
// ended here.
BOOL CPropertySheet::PressButton(int nButton) {
  if (!m_hWnd) return FALSE;
  switch (nButton) {
    case PSBTN_OK:
      if (apply() && !modeless_) ::EndDialog(m_hWnd, IDOK);
      return TRUE;
    case PSBTN_APPLYNOW: apply(); return TRUE;
    case PSBTN_CANCEL:
      if (cancel() && !modeless_) ::EndDialog(m_hWnd, IDCANCEL);
      return TRUE;
    case PSBTN_HELP:
      // Forwarded as a command, so that the shown page's own IDHELP handler answers.
      if (CPropertyPage* page = GetPage(active_))
        ::SendMessage(page->m_hWnd, WM_COMMAND, IDHELP, 0);
      return TRUE;
    default: return FALSE;
  }
}

void CPropertySheet::EndDialog(int nEndID) {
  if (m_hWnd && !modeless_) ::EndDialog(m_hWnd, nEndID);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;  // the program's own handlers first
  // BN_CLICKED is 0, which is also the code of Enter and Escape as the dialog manager reports
  // them, so those keys act as OK and Cancel.
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK: return PressButton(PSBTN_OK);
    case IDCANCEL: return PressButton(PSBTN_CANCEL);
    case ID_APPLY_NOW: return PressButton(PSBTN_APPLYNOW);
    case IDHELP: return PressButton(PSBTN_HELP);
    default: return FALSE;
  }
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  // Sent before the tab changes; a nonzero result keeps the old tab. The page's OnKillActive runs
  // here, which is why the TCN_SELCHANGE branch calls show_page with left_already set.
  if (nm->idFrom == AFX_IDC_TAB_CONTROL && nm->code == TCN_SELCHANGING) {
    // The shown page may refuse to be left (its data is wrong).
    CPropertyPage* page = GetPage(active_);
    *pResult = page && !page->OnKillActive();
    return TRUE;
  }
  if (nm->idFrom == AFX_IDC_TAB_CONTROL && nm->code == TCN_SELCHANGE) {
    show_page(static_cast<int>(::SendMessage(nm->hwndFrom, TCM_GETCURSEL, 0, 0)), true);
    *pResult = 0;
    return TRUE;
  }
  return CWnd::OnNotify(wParam, lParam, pResult);
}

// The close box takes the same route as Cancel, so the active page can refuse it.
void CPropertySheet::OnClose() { PressButton(PSBTN_CANCEL); }
