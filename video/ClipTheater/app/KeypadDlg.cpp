/*
 * Builds the keypad in code, lays it out in pixels and turns its buttons into calls on the play
 * controller. ShowAt creates the window the first time and afterwards only moves and shows it,
 * since DestroyWindow merely hides it. Digits pass through m_entry, and the controller is called
 * once a number is complete.
 */
#include "KeypadDlg.h"

#include "PlayController.h"

using namespace cliptheater;

namespace {

// In pixels; the layout and the limits in Position both use them.
constexpr int kWidth = 123, kHeight = 230;

DialogTemplate KeypadTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_BORDER;
  t.cx = 82;
  t.cy = 140;
  // The ids run on from kKeypadDigit1, which OnDigit relies on to get the digit back.
  for (int d = 1; d <= 9; ++d)
    t.items.push_back(
        {kKeypadDigit1 + d - 1, "Button", std::to_string(d), BS_PUSHBUTTON, 0, 0, 0, 20, 18});
  t.items.push_back({kKeypadTwoDigits, "Button", ">10", BS_PUSHBUTTON, 0, 0, 0, 20, 18});
  t.items.push_back({kKeypadDigit0, "Button", "10/0", BS_PUSHBUTTON, 0, 0, 0, 20, 18});
  t.items.push_back({kKeypadReturn, "Button", "RETURN", BS_PUSHBUTTON, 0, 0, 0, 40, 18});
  t.items.push_back({kKeypadClose, "Button", "CLOSE", BS_PUSHBUTTON, 0, 0, 0, 40, 18, true});
  return t;
}

}  // namespace

// Digit 0 needs its own range because the ">10" button's id, 1415, lies between 9 (1414) and 0
// (1416).
BEGIN_MESSAGE_MAP(CVcdKeypadDlg, CDialog)
ON_COMMAND_RANGE(kKeypadDigit1, kKeypadDigit1 + 8, &CVcdKeypadDlg::OnDigit)
ON_COMMAND_RANGE(kKeypadDigit0, kKeypadDigit0, &CVcdKeypadDlg::OnDigit)
ON_COMMAND(kKeypadTwoDigits, &CVcdKeypadDlg::OnTwoDigits)
ON_COMMAND(kKeypadReturn, &CVcdKeypadDlg::OnReturn)
ON_COMMAND(kKeypadClose, &CVcdKeypadDlg::OnClose)
END_MESSAGE_MAP()

CVcdKeypadDlg::CVcdKeypadDlg(CVcdPlayController& controller)
    : CDialog(KeypadTemplate()), m_controller(controller) {}

BOOL CVcdKeypadDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  MoveWindow(0, 0, kWidth, kHeight, FALSE);
  // Digit 1 at (9, 14); the others in a grid of 34 x 33 from it.
  static constexpr struct {
    // Offsets from digit 1: digit 5 has 34, 33 and so lands at (43, 47).
    int id, dx, dy;
  } kGrid[] = {{kKeypadDigit1, 0, 0},      {kKeypadDigit1 + 1, 34, 0},  {kKeypadDigit1 + 2, 68, 0},
               {kKeypadDigit1 + 3, 0, 33}, {kKeypadDigit1 + 4, 34, 33}, {kKeypadDigit1 + 5, 68, 33},
               {kKeypadDigit1 + 6, 0, 66}, {kKeypadDigit1 + 7, 34, 66}, {kKeypadDigit1 + 8, 68, 66},
               {kKeypadTwoDigits, 0, 99},  {kKeypadDigit0, 34, 99}};
  for (const auto& g : kGrid)
    ::MoveWindow(::GetDlgItem(m_hWnd, g.id), 9 + g.dx, 14 + g.dy, 30, 30, FALSE);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  ::MoveWindow(::GetDlgItem(m_hWnd, kKeypadReturn), (client.right - 60) / 2, 158, 60, 30, FALSE);
  Position();
  m_entry = {};
  return TRUE;
}

void CVcdKeypadDlg::ShowAt(int x, int y) {
  // Stored before Create, because OnInitDialog calls Position, which reads them.
  m_x = x;
  m_y = y;
  if (m_hWnd) {
    Position();
    ShowWindow(SW_SHOW);
  } else {
    Create(m_hParent);
    ShowWindow(SW_SHOW);
  }
  m_bShown = TRUE;
}

BOOL CVcdKeypadDlg::DestroyWindow() {
  // m_hWnd stays valid, so the next ShowAt takes its first branch.
  if (m_hWnd) ShowWindow(SW_HIDE);
  m_bShown = FALSE;
  return TRUE;
}

void CVcdKeypadDlg::EnableReturn(BOOL enable) {
  // Before the first ShowAt there is no button, and the request is not remembered.
  if (HWND button = m_hWnd ? ::GetDlgItem(m_hWnd, kKeypadReturn) : nullptr)
    ::EnableWindow(button, enable);
}

void CVcdKeypadDlg::Position() {
  RECT parent{0, 0, 0, 0};
  // Without a parent the offsets count from the screen's origin.
  if (m_hParent) ::GetWindowRect(m_hParent, &parent);
  int x = parent.left + m_x, y = parent.top + m_y;
  // Kept inside the largest area a window may cover.
  const int max_x = static_cast<int16_t>(::GetSystemMetrics(SM_CXMAXTRACK)) - kWidth;
  // With a largest height of 1100, y stops at 1100 - 230 = 870.
  const int max_y = static_cast<int16_t>(::GetSystemMetrics(SM_CYMAXTRACK)) - kHeight;
  if (y > max_y) y = max_y;
  if (x > max_x) x = max_x;
  MoveWindow(x, y, kWidth, kHeight, TRUE);
  // The topmost case raises the keypad without activating it; the other case activates it.
  if (m_bTopmost)
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  else
    ::SetForegroundWindow(m_hWnd);
}

// A digit: the number it completes is selected and the keypad hides.
void CVcdKeypadDlg::OnDigit(UINT id) {
  // Id 1406 gives 1 and 1414 gives 9. Press returns 0 while the number is still incomplete, and
  // the keypad then stays open.
  const int n = m_entry.Press(id == kKeypadDigit0 ? 0 : static_cast<int>(id) - kKeypadDigit1 + 1);
  if (n) {
    DestroyWindow();
    m_controller.SelectNumber(static_cast<unsigned>(n));
  }
}

void CVcdKeypadDlg::OnReturn() {
  DestroyWindow();
  m_controller.Return();
}
