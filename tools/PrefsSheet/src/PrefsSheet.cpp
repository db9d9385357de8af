/*
 * Runs the option window as three nested objects: COptionDlg makes a popup frame, the frame makes
 * a child sheet while it is being created, and the sheet adds the pages its page set calls for.
 * Frame and sheet delete themselves once their creation has succeeded, so COptionDlg only borrows
 * the frame. Frame and option object point at each other, and whichever ends first clears the
 * other's pointer. OK, Cancel and Apply reach the owner's window as one registered message
 * carrying 0, 1 or 2.
 */
#include "options/PrefsSheet.h"

#include "OptionSheet.h"
#include "options/RegValue.h"
#include "platform/resources.h"
#include "platform/ui/metrics.h"

namespace prefs {

namespace {

// A machine condition: the value exists and is the DWORD 1.
bool machine_flag(const char* key, const char* name) {
  // The read has to come first: the DWORD is taken from a shared buffer, which a failed read
  // leaves holding an older value.
  return RegReadValue(HKEY_LOCAL_MACHINE, key, name) && RegValueDword() == 1;
}

}  // namespace

// Windows gives the same number to everyone who registers the same string, so the owner can
// recognise the message by registering it too.
UINT modified_message() {
  static const UINT m = RegisterWindowMessage(kPrefsSheetModifiedMessage);
  return m;
}

UINT cdrom_setting_message() {
  static const UINT m = RegisterWindowMessage(kPrefsSheetCdromSettingMessage);
  return m;
}

// ---- The sheet ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMyPropertySheet, CPropertySheet)
ON_BN_CLICKED(IDOK, &CMyPropertySheet::OnOK)
ON_BN_CLICKED(IDCANCEL, &CMyPropertySheet::OnCancel)
ON_BN_CLICKED(ID_APPLY_NOW, &CMyPropertySheet::OnApplyNow)
END_MESSAGE_MAP()

CMyPropertySheet::CMyPropertySheet(CWnd* pParentWnd, int nPageSet)
    : CPropertySheet(load_text(IDS_SHEET_CAPTION).c_str(), pParentWnd) {
  switch (nPageSet) {
    case 1: AddPage(&m_page1); break;
    // These sets share one group of tabs and differ only in the page PageForSet opens first.
    case 2:
    case 3:
    case 4:
    case 7:
    case 8:
      AddPage(&m_page8);
      AddPage(&m_page2);
      // The mere presence of ZQ_MD, whatever its data, keeps the port page out.
      if (machine_flag(kGeneralKey, "EnableControlTesslink") &&
          !RegReadValue(HKEY_LOCAL_MACHINE, kPortHubKey, "ZQ_MD"))
        AddPage(&m_page3);
      if (machine_flag(kSearchKey, "enableCDDB") || machine_flag(kSearchKey, "enableLocalDB"))
        AddPage(&m_page9);
      if (machine_flag(kGeneralKey, "EnableOpticalRec")) AddPage(&m_page4);
      break;
    case 5: AddPage(&m_page5); break;
    case 6:
      if (machine_flag(kGeneralKey, "EnableQuorvel")) AddPage(&m_page6);
      break;
    default: break;
  }
}

CMyPropertySheet::~CMyPropertySheet() = default;

// Sets 2 and 7 and unknown numbers open on m_page2. The result points to a member, so it is never
// null, even for a page the constructor did not add.
CPropertyPage* CMyPropertySheet::PageForSet(int nPageSet) {
  switch (nPageSet) {
    case 1: return &m_page1;
    case 3: return &m_page3;
    case 4: return &m_page4;
    case 5: return &m_page5;
    case 6: return &m_page6;
    case 8: return &m_page8;
    default: return &m_page2;
  }
}

BOOL CMyPropertySheet::OnInitDialog() {
  BOOL r = CPropertySheet::OnInitDialog();
  // The option window keeps the sheet's own OK, Cancel and Apply buttons under the tabs
  // (a modeless sheet is laid out without them).
  HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
  HWND ok = ::GetDlgItem(m_hWnd, IDOK);
  if (!tab || !ok) return r;
  RECT tab_rect{}, button{};
  ::GetWindowRect(tab, &tab_rect);
  ::GetWindowRect(ok, &button);
  for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW}) {
    if (HWND b = ::GetDlgItem(m_hWnd, id)) {
      ::ShowWindow(b, SW_SHOW);
      ::EnableWindow(b, TRUE);
    }
  }
  // Must follow the loop, which enables all three buttons; this turns Apply off again while no
  // page is modified.
  UpdateApply();
  RECT wnd{};
  ::GetWindowRect(m_hWnd, &wnd);
  // Repeats the gap above the buttons below them: with the tabs ending at 200 and OK spanning 207
  // to 230, the window's bottom goes to 230 + 7 = 237.
  const int below = button.bottom + (button.top - tab_rect.bottom);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, wnd.right - wnd.left, below - wnd.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return r;
}

void CMyPropertySheet::UpdateApply() {
  bool any = false;
  for (int i = 0; i < GetPageCount(); ++i) any = any || GetPage(i)->IsModified();
  if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, any);
}

// The message is posted, so the owner handles it later, but WM_CLOSE is sent and can destroy the
// frame and delete this sheet before it returns. Callers therefore touch no member after a closing
// call.
void CMyPropertySheet::tell_owner(WPARAM how, bool close) {
  HWND frame = ::GetParent(m_hWnd);
  if (!frame) return;
  HWND owner = ::GetParent(frame);
  if (!owner) owner = ::GetWindow(frame, GW_OWNER);
  if (owner) ::PostMessage(owner, modified_message(), how, 0);
  if (close) ::SendMessage(frame, WM_CLOSE, 0, 0);
}

void CMyPropertySheet::OnOK() {
  PressButton(PSBTN_OK);
  tell_owner(0, true);
}

void CMyPropertySheet::OnCancel() {
  PressButton(PSBTN_CANCEL);
  tell_owner(1, true);
}

void CMyPropertySheet::OnApplyNow() {
  PressButton(PSBTN_APPLYNOW);
  // Comes after the button press so that it sees the modified flags as the pages left them.
  UpdateApply();
  tell_owner(2, false);
}

void CMyPropertySheet::PostNcDestroy() {
  if (m_bAutoDelete) delete this;
}

// ---- The frame ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPropertyFrame, CMiniFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

CPropertyFrame::CPropertyFrame(int nPageSet) : m_nPageSet(nPageSet) {}

// Returning -1 makes the window's creation fail. Until the last step created_ stays false, which
// leaves deleting the frame to OnProperties.
int CPropertyFrame::OnCreate(CREATESTRUCT*) {
  if (Default() == -1) return -1;
  auto* sheet = new CMyPropertySheet(this, m_nPageSet);
  if (!sheet->Create(this, WS_CHILD | WS_VISIBLE, 0)) {
    delete sheet;
    return -1;
  }
  // Set only after success; a failed Create must not let the sheet delete itself as well as being
  // deleted above.
  sheet->m_bAutoDelete = true;
  m_pSheet = sheet;
  const DWORD ex = (GetExStyle() & ~WS_EX_TOOLWINDOW) | WS_EX_DLGMODALFRAME;
  ::SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(ex));
  RECT sheet_rect{};
  sheet->GetWindowRect(&sheet_rect);
  const int cx = sheet_rect.right - sheet_rect.left, cy = sheet_rect.bottom - sheet_rect.top;
  // Turns the wanted client size into the outer size. Left and top become negative, hence the
  // differences below, and the new extended style is passed because it decides the border width.
  RECT rect{0, 0, cx, cy};
  ::AdjustWindowRectEx(&rect, GetStyle(), FALSE, ex);
  SetWindowPos(nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  sheet->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  created_ = true;
  return 0;
}

void CPropertyFrame::OnClose() {
  // Close only makes the option object forget the frame. It precedes the base handler, which may
  // destroy this object.
  if (m_pOption) m_pOption->Close();
  m_pOption = nullptr;
  CMiniFrameWnd::OnClose();
}

void CPropertyFrame::OnDestroy() {
  // Also when the owner's window takes this one with it (no close message then): the
  // option object must not keep a frame that is gone.
  if (m_pOption) m_pOption->Close();
  m_pOption = nullptr;
  CMiniFrameWnd::OnDestroy();
}

void CPropertyFrame::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  Default();
  // Activation can arrive while the frame is still being created, before it has a sheet.
  if (!m_pSheet || !m_pSheet->m_hWnd) return;
  m_pSheet->SendMessage(WM_ACTIVATE, MAKEWPARAM(nState, bMinimized),
                        reinterpret_cast<LPARAM>(pWndOther ? pWndOther->m_hWnd : nullptr));
  if (nState == WA_INACTIVE) return;
  // Down to nothing and back: the sheet repaints whole.
  RECT r{};
  GetWindowRect(&r);
  SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPropertyFrame::PostNcDestroy() {
  if (created_) delete this;
}

std::string load_text(UINT id) { return platform::res::find_string(kModule, id).value_or(""); }

}  // namespace prefs

// ---- The option object ---------------------------------------------------------------

using prefs::CPropertyFrame;

IMPLEMENT_DYNAMIC(COptionDlg, CCmdTarget)

COptionDlg::COptionDlg() = default;

// The window stays open; the frame merely loses its pointer, so its later end does not call a dead
// object.
COptionDlg::~COptionDlg() {
  if (m_pFrame) m_pFrame->m_pOption = nullptr;
}

// With a frame already open, the page set only selects the active page; the tabs remain those of
// the first call.
void COptionDlg::Create(CWnd* pOwner, int nPageSet) {
  m_pOwner = pOwner;
  OnProperties(nPageSet);
  if (!m_pFrame) return;
  m_pFrame->m_pOption = this;
  if (prefs::CMyPropertySheet* sheet = m_pFrame->m_pSheet) {
    sheet->SetActivePage(sheet->PageForSet(nPageSet));
    sheet->m_page3.EnableControls(m_bComPortPage);
  }
}

void COptionDlg::OnProperties(int nPageSet) {
  if (!m_pFrame) {
    auto* frame = new CPropertyFrame(nPageSet);
    const std::string caption = prefs::load_text(prefs::IDS_SHEET_CAPTION);
    // Created empty and invisible: OnCreate gives it its size, and it is centred before it is
    // shown.
    if (!frame->Create(nullptr, caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                       CRect(0, 0, 0, 0), m_pOwner)) {
      delete frame;
      return;
    }
    m_pFrame = frame;
    // The frame reports its end to this object from now on (Create sets it again).
    frame->m_pOption = this;
    RECT r{};
    frame->GetWindowRect(&r);
    const int cx = r.right - r.left, cy = r.bottom - r.top;
    frame->SetWindowPos(nullptr, (::GetSystemMetrics(SM_CXSCREEN) - cx) / 2,
                        (::GetSystemMetrics(SM_CYSCREEN) - cy) / 2, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!m_pFrame->IsWindowVisible()) m_pFrame->ShowWindow(SW_SHOW);
}

void COptionDlg::Close() { m_pFrame = nullptr; }

// The setting is kept even without a frame, and Create applies it to the next one.
void COptionDlg::EnableComPortPage(BOOL bEnable) {
  m_bComPortPage = bEnable;
  if (m_pFrame && m_pFrame->m_pSheet) m_pFrame->m_pSheet->m_page3.EnableControls(bEnable);
}

void COptionDlg::Show() {
  if (!m_pFrame) return;
  m_pFrame->ShowWindow(SW_SHOW);
  m_pFrame->SetForegroundWindow();
}
