/*
 * Builds the launcher's bar and handles its window messages until it closes. OnInitDialog reads
 * the settings and the install flags, derives the width and the definition file from the same
 * flags, creates the screen and publishes the window handle; OnDestroy stores the position and
 * takes all this down again. The fixed width and height set during start-up are what the sizing,
 * painting and moving handlers work from, so they have to be in place before the window is first
 * moved. Clicks on the screen go by device name to a stored command, while menu commands arrive
 * through the message map.
 */
#include "SpringboardDlg.h"

#include <cstdint>

#include "Launcher.h"
#include "SpringboardApp.h"
#include "SpringboardResources.h"
#include "common/RegistryKey.h"
#include "platform/classlib/menu.h"
#include "platform/com/com.h"
#include "platform/controls/common_controls.h"
#include "platform/ui/pictures.h"
#include "screen/SpringboardNames.h"
#include "uilibrary/uilibrary.h"

namespace {

using namespace springboard;

constexpr UINT kWmEndSession = 0x0016;
constexpr UINT kWmQueryDragIcon = 0x0037;

CRegistryKey Launcher() { return CRegistryKey(kZentaroMaker, kZentaroFamily, kSection); }

CString LoadText(UINT id) {
  char text[1024] = {};
  // A missing text gives an empty string, which OnInitDialog tests for when it sets the title.
  if (::LoadString(kModule, id, text, sizeof text) <= 0) return {};
  return text;
}

}  // namespace

// ---- The screen -----------------------------------------------------------------------------

void CSpringboardScreen::OnClick(CString name, UINT flags, CPoint point) {
  CString command;
  // A device without a command starts nothing, but the base class still gets the click.
  if (CommandForDevice(name, &command)) RunInstalledCommand(command);
  CGMainScreen::OnClick(name, flags, point);
}

void CSpringboardScreen::OnLButtonDblClk(CString name, UINT flags, CPoint point) {
  CGMainScreen::OnLButtonDblClk(name, flags, point);
}
void CSpringboardScreen::OnLButtonDown(CString name, UINT flags, CPoint point) {
  CGMainScreen::OnLButtonDown(name, flags, point);
}
void CSpringboardScreen::OnLButtonUp(CString name, UINT flags, CPoint point) {
  CGMainScreen::OnLButtonUp(name, flags, point);
}
void CSpringboardScreen::OnRButtonDown(CString name, UINT flags, CPoint point) {
  CGMainScreen::OnRButtonDown(name, flags, point);
}
void CSpringboardScreen::OnRButtonUp(CString name, UINT flags, CPoint point) {
  CGMainScreen::OnRButtonUp(name, flags, point);
}

// ---- The bar --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSpringboardDlg, CDialog)
ON_WM_NCHITTEST()
ON_WM_GETMINMAXINFO()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_CONTEXTMENU()
ON_WM_SYSCOMMAND()
ON_WM_DESTROY()
ON_MESSAGE(kWmQueryDragIcon, &CSpringboardDlg::OnQueryDragIcon)
ON_MESSAGE(kWmEndSession, &CSpringboardDlg::OnEndSession)
ON_MESSAGE(WM_HELP, &CSpringboardDlg::OnHelpRequest)
ON_COMMAND(kCommandPlaybackSetup, &CSpringboardDlg::OnPlaybackSetup)
ON_COMMAND(kCommandHelp, &CSpringboardDlg::OnLauncherHelp)
ON_COMMAND(kCommandAbout, &CSpringboardDlg::OnAbout)
END_MESSAGE_MAP()

CSpringboardDlg::CSpringboardDlg() : CDialog(kBarTemplate) {}

CSpringboardDlg::~CSpringboardDlg() {
  // OnDestroy normally has released the painter and cleared the pointer; this covers a dialog that
  // goes away without that message.
  if (m_pPainter) m_pPainter->Release();
}

BOOL CSpringboardDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Kept in a member because OnPaint and OnQueryDragIcon hand out the same icon later.
  m_hIcon = ::LoadIcon(kModule, MAKEINTRESOURCE(kIconMain));
  ::SendMessage(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  ::SendMessage(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

  using namespace outside::uilibrary;
  // The painter is optional. On failure the pointer is null and OnEraseBkgnd leaves the picture
  // out.
  if (FAILED(CoCreateInstance(CLSID_UIBitmapPainter, nullptr, CLSCTX_INPROC_SERVER,
                              IUIBitmapPainter::kIID, reinterpret_cast<void**>(&m_pPainter))))
    m_pPainter = nullptr;
  CWnd* close = GetDlgItem(kCommandExit);
  if (m_closeSkin.CreateDispatch(CLSID_UIButtonSkin) && close)
    m_closeSkin.Invoke1Five(static_cast<LONG>(reinterpret_cast<uintptr_t>(close->m_hWnd)),
                            0x01040605, 1024, 1, static_cast<LONG>(0x80000000u), &m_skinCookie);

  CRegistryKey launcher = Launcher();
  DWORD top = 0, left = 0;
  // Both values are needed: if either is missing, the bar counts as never placed and is centred
  // below.
  const bool placed = launcher.ReadDword(kValueTop, top) && launcher.ReadDword(kValueLeft, left);
  // A margin of 0 turns snapping off in OnMove.
  m_margin = 0;
  launcher.ReadDword(kValueMargin, m_margin);

  const InstallFlags flags = ReadInstallFlags();
  const DWORD icons = IconCount(flags);
  // Set before any MoveWindow below, because OnSize and OnGetMinMaxInfo hold the window to these
  // numbers. Until the width is set, OnSize leaves the window alone.
  m_fixedHeight = kBarHeight;
  m_fixedWidth = BarWidth(icons);
  // The button is 10 wide and starts 14 from the right edge, which leaves a gap of 4.
  if (close) close->MoveWindow(m_fixedWidth - 14, 3, 10, 10);

  // The flags that gave the icon count also choose the file, so the bar's width and the icons
  // listed in the file agree.
  CString path = DefinitionFolder() + DefinitionFileFor(flags);
  // The class named here must be registered already, which InitInstance does before it creates
  // this dialog.
  m_pScreen = std::make_unique<CSpringboardScreen>(CSpringboardApp::ScreenClass(), this,
                                                   CRect(ScreenRect(icons)), &path, nullptr);
  m_pScreen->SetViewMode(CGMainScreen::kViewLauncher);
  m_pScreen->SetStateCDDVD(1);
  m_pScreen->SetStateMD(1);
  m_pScreen->SetStateFM(0);

  if (placed) {
    // Positions are signed but stored as DWORD. Going back through LONG restores negative ones:
    // 0xFFFFFFF6 becomes -10, a place left of or above the primary monitor's corner.
    MoveWindow(static_cast<int>(static_cast<LONG>(left)), static_cast<int>(static_cast<LONG>(top)),
               m_fixedWidth, m_fixedHeight);
  } else {
    // Never placed (a fresh home): the middle of the work area, where it covers neither the
    // launcher bar, which opens at the top-left corner, nor a panel.
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // If this call fails, the full screen size set above stands in.
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // With a work area from 0 to 1024 and a bar 224 wide, left is 0 + (1024 - 0 - 224) / 2 = 400.
    MoveWindow(static_cast<int>(work.left + (work.right - work.left - m_fixedWidth) / 2),
               static_cast<int>(work.top + (work.bottom - work.top - m_fixedHeight) / 2),
               m_fixedWidth, m_fixedHeight);
  }
  CString title = LoadText(kStringTitle);
  SetWindowText(title.empty() ? "Springboard" : title.c_str());

  // The template has no system menu, so the style is added before the menu is asked for. The
  // commands that would change the size of a fixed bar are then removed from it.
  ModifyStyle(0, WS_SYSMENU);
  if (CMenu* system = GetSystemMenu(FALSE)) {
    for (UINT command : {UINT(SC_RESTORE), UINT(SC_SIZE), UINT(SC_MINIMIZE), UINT(SC_MAXIMIZE)})
      system->DeleteMenu(command, MF_BYCOMMAND);
  }

  m_toolTip.Create(this);
  m_toolTip.Activate(TRUE);
  if (close) m_toolTip.AddTool(close, LoadText(kStringClose));

  // A second copy of the program reads this handle to find the bar, and OnDestroy sets it back to
  // 0.
  launcher.WriteDword(kValueWindow, static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_hWnd)));
  return TRUE;
}

// The tool tip sees each message first, even those swallowed here. Enter, Space and Escape are
// dropped before the dialog can treat them as a button press or a cancel, so a stray key does not
// close the bar. The WM_SYSKEYDOWN test does the same for these keys pressed with Alt.
BOOL CSpringboardDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_toolTip.m_hWnd) m_toolTip.RelayEvent(pMsg);
  if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) &&
      (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_SPACE || pMsg->wParam == VK_ESCAPE))
    return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

// The "X" button and the Exit item both carry the cancel command and end up here. OnOK is empty,
// so it does not close the bar.
void CSpringboardDlg::OnCancel() { EndDialog(IDCANCEL); }

// Lets the bar be dragged by its surface, as it has no caption: while the primary button is down,
// a client hit is reported as a caption hit and Windows starts a move. With the button up, the
// true answer is returned.
LRESULT CSpringboardDlg::OnNcHitTest(CPoint point) {
  const LRESULT hit = Default();
  // GetAsyncKeyState reports the physical buttons, so with swapped buttons the primary one is the
  // right.
  const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  if (hit == HTCLIENT && (GetAsyncKeyState(button) & 0x8000)) return HTCAPTION;
  return hit;
}

// This stops the bar from being dragged smaller; OnSize undoes any growth.
void CSpringboardDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
  info->ptMaxSize = POINT{m_fixedWidth, m_fixedHeight};
  info->ptMinTrackSize = POINT{m_fixedWidth, m_fixedHeight};
}

void CSpringboardDlg::OnSize(UINT type, int cx, int cy) {
  Default();
  // Sizes that arrive while the window is being created come before the width is known.
  if (m_fixedWidth == 0) return;
  RECT r;
  GetWindowRect(&r);
  // The comparison ends the cycle: MoveWindow raises this message again, and the second time the
  // size already fits.
  if (r.right - r.left != m_fixedWidth || r.bottom - r.top != m_fixedHeight)
    MoveWindow(r.left, r.top, m_fixedWidth, m_fixedHeight);
}

// The position is taken from GetWindowRect, not from x and y, because the work area is in screen
// coordinates and covers the whole window, not its client area.
void CSpringboardDlg::OnMove(int x, int y) {
  Default();
  if (m_margin == 0 || m_snapping) return;
  RECT work{}, window{}, snapped{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(&window);
  if (SnapRect(window, work, static_cast<int>(m_margin), &snapped)) {
    // Moving it raises this message again: the snapped place is final.
    m_snapping = true;
    MoveWindow(snapped.left, snapped.top, snapped.right - snapped.left,
               snapped.bottom - snapped.top);
    m_snapping = false;
  }
}

// The picture goes over the default background. Its rectangle is 320 wide, the bitmap's own width,
// whatever the bar's width, so it is not squeezed; the window clips what sticks out.
BOOL CSpringboardDlg::OnEraseBkgnd(CDC* dc) {
  const BOOL result = static_cast<BOOL>(Default());
  if (m_pPainter && dc) {
    const RECT r{0, 0, 320, m_fixedHeight};
    m_pPainter->DrawBitmap(dc->GetSafeHdc(), const_cast<char*>(kModule), kBitmapBar, &r);
  }
  return result;
}

void CSpringboardDlg::OnPaint() {
  if (IsIconic()) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT c;
    GetClientRect(&c);
    // Centres the icon: a client width of 36 and an icon of 32 give (36 - 32 + 1) / 2 = 2.
    const int x = (c.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (c.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, m_hIcon);
    ::EndPaint(m_hWnd, &ps);
    // BeginPaint and EndPaint have already validated the window, so the default painting is
    // skipped.
    return;
  }
  Default();
}

LRESULT CSpringboardDlg::OnQueryDragIcon(WPARAM, LPARAM) {
  return reinterpret_cast<LRESULT>(m_hIcon);
}

void CSpringboardDlg::OnContextMenu(CWnd* wnd, CPoint point) {
  // Windows sends -1, -1 when the menu is asked for from the keyboard. It then opens 5 pixels
  // inside the client corner.
  if (point.x == -1 && point.y == -1) {
    POINT origin{0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    point = CPoint(origin.x + 5, origin.y + 5);
  }
  CMenu menu;
  if (!menu.LoadMenu(kMenuBar)) return;
  // Climbs past child windows, so that the chosen command is sent to the top-level window.
  CWnd* owner = this;
  while (owner && (owner->GetStyle() & WS_CHILD)) owner = owner->GetParent();
  if (CMenu* popup = menu.GetSubMenu(0))
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, owner);
  menu.DestroyMenu();
}

void CSpringboardDlg::OnSysCommand(UINT id, LPARAM lParam) {
  // Windows uses the low four bits of a system command itself, so they are masked off before
  // comparing: 0x13 still matches 0x10.
  if ((id & 0xFFF0) == 0x10) {
    OnAbout();
    return;
  }
  Default();
}

LRESULT CSpringboardDlg::OnEndSession(WPARAM, LPARAM) {
  // At the end of a session the process may be stopped without a WM_DESTROY, so the position is
  // saved here as well.
  SavePosition();
  return Default();
}

LRESULT CSpringboardDlg::OnHelpRequest(WPARAM, LPARAM) {
  ShowLauncherHelp(m_hWnd);
  return TRUE;
}

void CSpringboardDlg::SavePosition() {
  RECT r;
  GetWindowRect(&r);
  CRegistryKey launcher = Launcher();
  launcher.WriteDword(kValueTop, static_cast<DWORD>(r.top));
  launcher.WriteDword(kValueLeft, static_cast<DWORD>(r.left));
}

// The position is read while the window still exists. Clearing the stored handle keeps a later
// copy from reaching for a dead window, and the null painter pointer keeps the destructor from
// releasing it twice.
void CSpringboardDlg::OnDestroy() {
  SavePosition();
  Launcher().WriteDword(kValueWindow, 0);
  m_pScreen.reset();
  if (m_pPainter) m_pPainter->Release();
  m_pPainter = nullptr;
  Default();
}

void CSpringboardDlg::OnPlaybackSetup() {
  CString command;
  // Nothing happens when no command is stored for the preferences program.
  if (CRegistryKey(kZentaroMaker, kZentaroFamily, kSectionPlaybackPrefs)
          .ReadString(kValueInstalledPath, command))
    RunInstalledCommand(command);
}

void CSpringboardDlg::OnLauncherHelp() { ShowLauncherHelp(m_hWnd); }

void CSpringboardDlg::OnAbout() {
  CDialog about(kAboutTemplate, this);
  about.DoModal();
}
