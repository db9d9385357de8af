/*
 * Shows the jacket picture in a window that resizes around it, and holds a small dialog that asks
 * for a package number. The path and title are set first; creating the window then loads the
 * picture, stores its size at 100 % and fits the window, and Reload repeats this for an existing
 * window at the current zoom. Each zoom scales the stored size, so zooms do not build on each
 * other. With an empty path, Reload and Resize do nothing.
 */
#include "JacketWindow.h"

#include <cmath>

#include "OrvexResources.h"
#include "OrvexText.h"
#include "platform/classlib/ddx.h"
#include "platform/controls/menu.h"
#include "platform/ui.h"

using namespace orvex;

namespace {

// The size a zoom command shows a w x h picture at; false for an id that is no zoom.
bool ZoomedSize(UINT zoom, int w, int h, int* zw, int* zh) {
  int mul = 1, div = 1;
  switch (zoom) {
    case kCmdZoom25: div = 4; break;
    case kCmdZoom33: div = 3; break;
    case kCmdZoom50: div = 2; break;
    case kCmdZoom100: break;
    case kCmdZoom200: mul = 2; break;
    case kCmdZoom300: mul = 3; break;
    case kCmdZoom400: mul = 4; break;
    default: return false;
  }
  *zw = w * mul / div;
  *zh = h * mul / div;
  return true;
}

// Falls back to the primary monitor's work area when the monitor cannot be queried. On a second
// monitor left and top need not be 0.
RECT WorkAreaNear(POINT corner) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfo(MonitorFromPoint(corner, MONITOR_DEFAULTTONEAREST), &info)) return info.rcWork;
  RECT work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

}  // namespace

// The range handler and the tick loop in OnContextMenu both run from kCmdZoom25 to kCmdZoom33, so
// the other zoom ids have to lie between those two.
BEGIN_MESSAGE_MAP(CJacketWindow, CDialog)
ON_COMMAND(kCmdJacketHide, &CJacketWindow::OnHide)
ON_COMMAND(kCmdJacketNothing, &CJacketWindow::OnNothing)
ON_COMMAND_RANGE(kCmdZoom25, kCmdZoom33, &CJacketWindow::OnZoom)
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_SYSCOMMAND()
ON_WM_CLOSE()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CJacketWindow::CJacketWindow(CWnd* parent)
    : CDialog(kModule, kJacketTemplate),
      m_strTitle(LoadText(322)),
      m_nZoom(kCmdZoom100),
      m_pParent(parent) {}

// The parent's window exists only now (the object is built with the bar's).
BOOL CJacketWindow::Create() { return CDialog::Create(m_pParent ? m_pParent->m_hWnd : nullptr); }

void CJacketWindow::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kJacketPicture, m_picture);
}

bool CJacketWindow::TakePictureSize() {
  SIZE size{};
  if (!m_picture.Picture() || !m_picture.Picture()->GetSize(&size)) return false;
  m_nPictureWidth = size.cx;
  m_nPictureHeight = size.cy;
  return true;
}

BOOL CJacketWindow::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_picture to its control, so it has to come
  // before the load.
  CDialog::OnInitDialog();
  if (m_picture.LoadJacket(m_strPath) && TakePictureSize()) {
    SetWindowText(m_strTitle);
    Resize(m_nPictureWidth, m_nPictureHeight, kCmdZoom100);
    m_nZoom = kCmdZoom100;
  }
  return TRUE;
}

int CJacketWindow::Reload() {
  if (m_strPath.IsEmpty()) return 1;
  m_picture.LoadJacket(m_strPath);  // a picture that fails leaves the one shown
  if (!TakePictureSize()) return 1;
  SetWindowText(m_strTitle);
  int w = 0, h = 0;
  if (ZoomedSize(m_nZoom, m_nPictureWidth, m_nPictureHeight, &w, &h)) Resize(w, h, m_nZoom);
  return 1;
}

void CJacketWindow::SetPosition(int x, int y) {
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CJacketWindow::Resize(int w, int h, UINT zoom) {
  if (m_strPath.IsEmpty()) return;
  RECT window{}, client{};
  ::GetWindowRect(m_hWnd, &window);
  ::GetClientRect(m_hWnd, &client);
  const RECT work = WorkAreaNear({window.left, window.top});
  const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
  // A picture under 200 wide gets 220, the minimum that OnGetMinMaxInfo sets; one 500 wide gets
  // 520.
  int left = window.left, top = window.top, width = 220;
  if (w >= 200) {
    width = w + 20;
    if (width > workWidth) {
      left = work.left;
      width = workWidth;
    }
  }
  // Window height minus client height is the frame's share: a 300 window with a 260 client and a
  // 200 picture gives 300 + 205 - 260 = 245.
  int height = (window.bottom - window.top) + (h + 5) - (client.bottom - client.top);
  if (h + 5 > workHeight) {
    top = work.top;
    height = workHeight;
  }
  ::MoveWindow(m_hWnd, left, top, width, height, TRUE);
  ::GetClientRect(m_hWnd, &client);
  const int right = w + 5 > client.right ? client.right - 2 : w + 5;
  const int pictureHeight = h + 5 > client.bottom ? client.bottom - 2 : h;
  // Moving the window can run OnSize, which spreads the control over the client area, so the size
  // for this picture is set afterwards.
  if (m_picture.m_hWnd) ::MoveWindow(m_picture.m_hWnd, 5, 0, right - 5, pictureHeight, TRUE);
  m_nZoom = zoom;
}

void CJacketWindow::OnZoom(UINT id) {
  int w = 0, h = 0;
  if (ZoomedSize(id, m_nPictureWidth, m_nPictureHeight, &w, &h)) Resize(w, h, id);
}

void CJacketWindow::OnHide() { ShowWindow(SW_HIDE); }
// The base class would end the dialog here; hiding keeps the window and its picture.
void CJacketWindow::OnOK() { OnHide(); }
void CJacketWindow::OnCancel() { OnHide(); }

void CJacketWindow::OnSize(UINT type, int cx, int cy) {
  Default();
  // WM_SIZE can arrive during creation, before the control is attached.
  if (!m_picture.m_hWnd) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  ::MoveWindow(m_picture.m_hWnd, 5, client.top, client.right - 2 - 5,
               client.bottom - 2 - client.top, TRUE);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CJacketWindow::OnGetMinMaxInfo(MINMAXINFO* info) {
  RECT window{}, client{};
  ::GetWindowRect(m_hWnd, &window);
  ::GetClientRect(m_hWnd, &client);
  info->ptMinTrackSize.x = 220;
  // Leaves room for a quarter of the picture at 100 %: a height of 400 with 40 of frame gives 100
  // + 40 + 2 = 142.
  info->ptMinTrackSize.y =
      m_nPictureHeight / 4 + (window.bottom - window.top) - (client.bottom - client.top) + 2;
  info->ptMaxTrackSize.x = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  info->ptMaxTrackSize.y = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  Default();
}

void CJacketWindow::OnSysCommand(UINT id, LPARAM) {
  // Windows uses the low four bits of a system command itself, so they are masked off before
  // comparing.
  switch (id & 0xFFF0) {
    case SC_MAXIMIZE: {
      RECT window{};
      ::GetWindowRect(m_hWnd, &window);
      const RECT work = WorkAreaNear({window.left, window.top});
      Resize(work.right - work.left, work.bottom - work.top, kCmdZoom100);
      break;
    }
    case SC_RESTORE: OnZoom(kCmdZoom50); break;
    default: break;
  }
  Default();
}

void CJacketWindow::OnClose() {
  OnHide();
  Default();
}

// The zoom menu where the user clicked with the right button.
void CJacketWindow::OnContextMenu(CWnd*, CPoint point) {
  HMENU menu = LoadMenu(kModule, kJacketMenu);
  if (!menu) return;
  if (HMENU popup = GetSubMenu(menu, 0)) {
    for (UINT id = kCmdZoom25; id <= kCmdZoom33; ++id)
      CheckMenuItem(popup, id, MF_BYCOMMAND | (id == m_nZoom ? MF_CHECKED : MF_UNCHECKED));
    // (-1, -1) means the menu was asked for from the keyboard, so it opens at the window's corner.
    if (point.x == -1 && point.y == -1) {
      RECT r{};
      ::GetWindowRect(m_hWnd, &r);
      point = CPoint(r.left, r.top);
    }
    ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
  }
  DestroyMenu(menu);
}

// ---- The package number -------------------------------------------------------------------

CPackageNumberDlg::CPackageNumberDlg(CWnd* parent)
    : CDialog(kModule, kPackageNumberTemplate, parent ? parent->m_hWnd : nullptr) {}

void CPackageNumberDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kPackageNumberEdit, m_strNumber);
  // Has to follow the DDX_Text of the same field, because a failed check returns the focus to the
  // control exchanged last.
  DDV_MaxChars(pDX, m_strNumber, 8);
}
