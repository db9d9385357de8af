// The Video CD window's keypad and the button that relays keys to its window.
#include "common/SkinDispatch.h"
#include "platform/controls/button.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "video/ScreenLayout.h"
#include "video/ScreenPane.h"

namespace {

// Puts up the number keypad as a modeless popup and turns its buttons and keys into calls or
// posted messages for the owning window. ShowAt creates the window on first use and afterwards
// only moves and shows it. DestroyWindow merely hides, so the window handle and its state last
// from one showing to the next. A number button goes through OnDigit to the entry object, and only
// a completed number hides the keypad and reaches the owner. m_pOwner may be null, so each use of
// it checks first.
DialogTemplate KeypadTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  t.cx = 114;
  t.cy = 128;
  // Ids run on from kFirstDigit, so "7" is kFirstDigit + 6; OnDigit reverses this sum. The
  // positions here are all zero because OnInitDialog places the number buttons and RETURN2.
  for (int d = 1; d <= 9; ++d)
    t.items.push_back({CVcdControlDlg::kFirstDigit + d - 1, "Button", std::to_string(d),
                       BS_PUSHBUTTON, 0, 0, 0, 20, 20});
  t.items.push_back({CVcdControlDlg::kTwoDigits, "Button", ">10", BS_PUSHBUTTON, 0, 0, 0, 20, 20});
  t.items.push_back({CVcdControlDlg::kZero, "Button", "10/0", BS_PUSHBUTTON, 0, 0, 0, 20, 20});
  t.items.push_back({CVcdControlDlg::kReturn, "Button", "RETURN2", BS_PUSHBUTTON, 0, 0, 0, 40, 20});
  t.items.push_back(
      {CVcdControlDlg::kClose, "Button", "CLOSE", BS_PUSHBUTTON, 0, 0, 0, 20, 10, true});
  return t;
}

}  // namespace

// After a click the focus sits on the button, so keys arrive here and not at the dialog. They are
// posted to the top-level window with a zero lParam, so repeat counts and flags are lost; the
// button still handles the key itself.
LRESULT CKeyRelayButton::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_KEYDOWN) ::PostMessage(::GetAncestor(m_hWnd, GA_ROOT), WM_KEYDOWN, wparam, 0);
  return CButton::WindowProc(message, wparam, lparam);
}

BEGIN_MESSAGE_MAP(CVcdControlDlg, CDialog)
ON_COMMAND_RANGE(CVcdControlDlg::kFirstDigit, CVcdControlDlg::kZero, &CVcdControlDlg::OnDigit)
ON_COMMAND(CVcdControlDlg::kReturn, &CVcdControlDlg::OnReturnButton)
ON_COMMAND(CVcdControlDlg::kClose, &CVcdControlDlg::OnCloseButton)
ON_NOTIFY_RANGE(TTN_NEEDTEXT, 0, 0xFFFFFFFFu, &CVcdControlDlg::OnToolTipText)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CVcdControlDlg::CVcdControlDlg(CWnd* parent)
    : CDialog(KeypadTemplate(), nullptr), m_pParent(parent) {
  screenpane::AnnounceModule(m_pStartup);
}

CVcdControlDlg::~CVcdControlDlg() {
  // The base version is named because this class's DestroyWindow would only hide the window.
  if (m_hWnd) CDialog::DestroyWindow();
  if (m_pOwner) m_pOwner->DeleteVcdControl();
}

int CVcdControlDlg::ShowAt(int x, int y) {
  // Set before either branch, since Position reads them: directly for an existing window, through
  // OnInitDialog for a new one.
  m_nOffsetX = x;
  m_nOffsetY = y;
  int result = 1;
  if (m_hWnd) {
    Position();
    ShowWindow(SW_SHOW);
  } else {
    platform::res::ModuleScope scope(screenpane::kModule);
    result = Create(m_pOwner ? m_pOwner->m_hWnd : m_pParent ? m_pParent->m_hWnd : nullptr);
  }
  m_nOffsetX = m_nOffsetY = 0;
  return result;
}

// The result is ShowWindow's, so it is zero when the keypad was already hidden, not when something
// failed.
BOOL CVcdControlDlg::DestroyWindow() { return m_hWnd ? ::ShowWindow(m_hWnd, SW_HIDE) : TRUE; }

void CVcdControlDlg::EnableReturn(int enable) {
  if (m_hWnd) ::EnableWindow(::GetDlgItem(m_hWnd, kReturn), enable ? TRUE : FALSE);
}

BOOL CVcdControlDlg::OnInitDialog() {
  ::SetWindowText(m_hWnd, "");
  screenpane::SkinButton(m_pReturnSkin, ::GetDlgItem(m_hWnd, kReturn), 1536, 1024, 16, 0x80000,
                         &m_nReturnCookie);
  screenpane::AddToolTips(m_tips, this, {kClose, kReturn});
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 123, 230, SWP_NOZORDER | SWP_NOACTIVATE);
  // Read after the resize, because RETURN2 is centred in the final client width.
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  // Three columns 34 apart and rows 33 apart: digit 5 has column 1 and row 1, so it lands at 43,
  // 47.
  for (int d = 1; d <= 9; ++d)
    ::MoveWindow(::GetDlgItem(m_hWnd, kFirstDigit + d - 1), 9 + (d - 1) % 3 * 34,
                 14 + (d - 1) / 3 * 33, 30, 30, TRUE);
  ::MoveWindow(::GetDlgItem(m_hWnd, kTwoDigits), 9, 14 + 99, 30, 30, TRUE);
  ::MoveWindow(::GetDlgItem(m_hWnd, kZero), 9 + 34, 14 + 99, 30, 30, TRUE);
  ::MoveWindow(::GetDlgItem(m_hWnd, kReturn), (c.right - 60) / 2, 158, 60, 30, TRUE);
  Position();
  m_entry = CKeypadEntry();
  return TRUE;
}

void CVcdControlDlg::Position() {
  if (!m_pOwner || !m_pOwner->m_hWnd) return;
  RECT owner, mine;
  ::GetWindowRect(m_pOwner->m_hWnd, &owner);
  ::GetWindowRect(m_hWnd, &mine);
  const int width = mine.right - mine.left, height = mine.bottom - mine.top;
  int x = owner.left + m_nOffsetX, y = owner.top + m_nOffsetY;
  // Only the right and bottom are limited: with a limit of 1032 and a width of 123, an x of 950
  // becomes 909.
  const int max_x = static_cast<int16_t>(GetSystemMetrics(SM_CXMAXTRACK)) - width;
  const int max_y = static_cast<int16_t>(GetSystemMetrics(SM_CYMAXTRACK)) - height;
  if (y > max_y) y = max_y;
  if (x > max_x) x = max_x;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  if (m_nTopmost)
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  else
    ::SetForegroundWindow(m_hWnd);
}

// A digit (">10" starts two): the number it completes is selected and the keypad hides.
void CVcdControlDlg::OnDigit(UINT id) {
  const int digit = id == kTwoDigits ? -1
                    : id == kZero    ? 0
                                     : static_cast<int>(id) - kFirstDigit + 1;
  // Press gives 0 while more digits are due, which is why the lone zero key has to count as 10.
  if (const int n = m_entry.Press(digit)) {
    DestroyWindow();
    if (m_pOwner) m_pOwner->Numeric(static_cast<unsigned long>(n));
  }
}

void CVcdControlDlg::OnReturnButton() {
  DestroyWindow();
  if (m_pOwner) m_pOwner->Retn();
}

BOOL CVcdControlDlg::PreTranslateMessage(MSG* msg) {
  if (m_tips.m_hWnd && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
    m_tips.RelayEvent(msg);
  // Windows keeps the low four bits of the command for itself, hence the mask. Returning TRUE
  // stops the default close.
  if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE) {
    DestroyWindow();
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

void CVcdControlDlg::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
  // The tools are identified by window handle, so idFrom has to be turned back into a control id.
  const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom));
  screenpane::FillToolTip(header, id == kClose ? 13 : id == kReturn ? 16 : 0, result);
}

// Keys go on to the picture's window (and as usual here).
void CVcdControlDlg::OnKeyDown(UINT key, UINT, UINT) {
  if (m_pOwner && m_pOwner->m_hWnd) ::PostMessage(m_pOwner->m_hWnd, WM_KEYDOWN, key, 0);
  Default();
}
