/*
 * Runs the store window: a dialog around a browser control that lets the user look for an album
 * page and take its data block. Browser events drive the address line, the guidance text and the
 * buttons; NavigateComplete2 decides whether the page is a hit and so whether OnRegister can be
 * reached by its button. OnRegister downloads that page again and leaves the block in m_dataBlock,
 * which the caller reads after the dialog ends. The window also does its own edge dragging, with
 * m_dragMode, m_trackRect and m_trackDrawn as shared state, and writes its placement to the
 * registry.
 */
#include "lookup/StoreBrowserDlg.h"

#include <algorithm>

#include "lookup/PageFetch.h"
#include "platform/classlib/app.h"
#include "platform/classlib/menu.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/menu.h"
#include "platform/controls/message_box.h"
#include "platform/controls/static.h"
#include "platform/gdi.h"
#include "platform/shell_notify.h"
#include "platform/ui/pictures.h"
#include "resources.h"
#include "settings.h"

namespace res = lookup::res;
namespace settings = lookup::settings;

namespace {

constexpr const char* kPlacementKey = "SOFTWARE\\Kova Corporation\\Zentaro\\Vitrana";
constexpr int kMinSize = CStoreBrowserDlg::kMinSize;
constexpr UINT kHelpCommand = 0xE146;  // the class library's help command

bool is_right_button(UINT msg) {
  return msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP || msg == WM_RBUTTONDBLCLK;
}

// HitZone's 0, for no zone, falls to the default and gives the arrow.
const char* zone_cursor(int zone) {
  switch (zone) {
    case HTLEFT:
    case HTRIGHT: return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return IDC_ARROW;
  }
}

// A window rectangle no smaller than the window may become.
RECT at_least_min(RECT r) {
  r.right = std::max<LONG>(r.right, r.left + kMinSize);
  r.bottom = std::max<LONG>(r.bottom, r.top + kMinSize);
  return r;
}

// The edges are signed but stored as DWORDs, so a left edge of -8 is written as 0xFFFFFFF8 and
// becomes -8 again when cast back to LONG.
void write_rect(const RECT& r) {
  settings::write_dword(HKEY_CURRENT_USER, kPlacementKey, "DefaultLeft",
                        static_cast<DWORD>(r.left));
  settings::write_dword(HKEY_CURRENT_USER, kPlacementKey, "DefaultTop", static_cast<DWORD>(r.top));
  settings::write_dword(HKEY_CURRENT_USER, kPlacementKey, "DefaultRight",
                        static_cast<DWORD>(r.right));
  settings::write_dword(HKEY_CURRENT_USER, kPlacementKey, "DefaultBottom",
                        static_cast<DWORD>(r.bottom));
}

// The store page's word to search again, registered under this name.
constexpr char kGoAgainMessage[] = "WM_MESSAGE_TO_VNX";

}  // namespace

BEGIN_MESSAGE_MAP(CStoreBrowserDlg, CDialog)
ON_COMMAND(kCmdMinimize, &CStoreBrowserDlg::OnMinimize)
ON_COMMAND(kCmdMaximize, &CStoreBrowserDlg::Maximize)
ON_COMMAND(kCmdRestore, &CStoreBrowserDlg::Restore)
ON_COMMAND(kHelpCommand, &CStoreBrowserDlg::ShowHelp)
ON_BN_CLICKED(res::kStoreBack, &CStoreBrowserDlg::OnBack)
ON_BN_CLICKED(res::kStoreForward, &CStoreBrowserDlg::OnForward)
ON_BN_CLICKED(res::kStoreStop, &CStoreBrowserDlg::OnStop)
ON_BN_CLICKED(res::kStoreRefresh, &CStoreBrowserDlg::OnRefreshPage)
ON_BN_CLICKED(res::kStoreRegister, &CStoreBrowserDlg::OnRegister)
ON_BN_CLICKED(res::kStoreNewSearch, &CStoreBrowserDlg::OnNewSearch)
ON_BN_CLICKED(res::kStoreClose, &CStoreBrowserDlg::OnClose)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(kGoAgainMessage), &CStoreBrowserDlg::OnGoAgain)
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_CAPTURECHANGED, &CStoreBrowserDlg::OnCaptureChanged)
ON_WM_SETCURSOR()
ON_WM_INITMENUPOPUP()
ON_WM_SYSCOMMAND()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CStoreBrowserDlg::CStoreBrowserDlg() : CDialog(res::kModule, res::kStoreBrowserDlg, nullptr) {}

CStoreBrowserDlg::~CStoreBrowserDlg() = default;

BOOL CStoreBrowserDlg::OnInitDialog() {
  ::SetWindowText(m_hWnd, res::string(res::kBrowserCaption));
  // An address set before the dialog opens replaces the start address, which OnGoAgain also
  // returns to; an empty one leaves it as it was.
  if (!m_address.IsEmpty()) m_startAddress = m_address;
  // 700 x 600, centred on the screen.
  RECT work{};
  ::GetWindowRect(GetDesktopWindow(), &work);
  ::SetWindowPos(m_hWnd, nullptr, work.left + (work.right - work.left - 700) / 2,
                 work.top + (work.bottom - work.top - 600) / 2, 700, 600, SWP_NOZORDER);
  ::EnableWindow(::GetDlgItem(m_hWnd, res::kStoreRegister), FALSE);
  ::EnableWindow(::GetDlgItem(m_hWnd, res::kStoreBack), FALSE);
  ::EnableWindow(::GetDlgItem(m_hWnd, res::kStoreForward), FALSE);
  m_browser.Attach(::GetDlgItem(m_hWnd, res::kStoreBrowser));
  // The sink is set before the first Navigate, so the events of the start page already reach the
  // address line, the guidance and the Register button.
  m_browser.SetEventSink(this);
  AddTips();
  Layout();
  SetGuidance(0);
  m_browser.Navigate(m_startAddress);
  m_browser.SetRegisterAsDropTarget(FALSE);
  return TRUE;
}

void CStoreBrowserDlg::AddTips() {
  // Without a tooltip window the dialog works on without tips; PreTranslateMessage tests the
  // handle before it relays to it.
  if (!m_tooltip.Create(this)) return;
  const struct {
    int control;
    UINT text;
  } tips[] = {
      {res::kStoreBack, res::kTipBack},         {res::kStoreForward, res::kTipForward},
      {res::kStoreStop, res::kTipStop},         {res::kStoreRefresh, res::kTipRefresh},
      {res::kStoreRegister, res::kTipRegister}, {res::kStoreNewSearch, res::kTipNewSearch},
      {res::kStoreClose, res::kTipClose},
  };
  for (const auto& t : tips) {
    CWnd* control = GetDlgItem(t.control);
    if (!control) continue;
    const CString text = res::string(t.text);
    m_tooltip.AddTool(control, text);  // the control copies the text
  }
  m_tooltip.Activate(TRUE);
}

BOOL CStoreBrowserDlg::PreTranslateMessage(MSG* msg) {
  // The tooltip sees each message first, before the tests below can swallow it. Returning TRUE
  // from here means the message is not dispatched.
  if (m_tooltip.m_hWnd) m_tooltip.RelayEvent(msg);
  if (is_right_button(msg->message)) {
    // No context menu over the page.
    RECT browser{};
    if (::GetWindowRect(::GetDlgItem(m_hWnd, res::kStoreBrowser), &browser) &&
        ::PtInRect(&browser, msg->pt))
      return TRUE;
  }
  if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) &&
      (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
    return TRUE;  // neither closes the window
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
    ShowHelp();
    return TRUE;
  }
  return FALSE;
}

// Serves both F1 and the help command. Without the key or a help path it does nothing; without a
// topic number it opens topic 0.
void CStoreBrowserDlg::ShowHelp() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, settings::kGeneralKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return;
  RegCloseKey(key);
  CString file;
  if (!settings::read_string(HKEY_LOCAL_MACHINE, settings::kGeneralKey, "HelpPath", file)) return;
  DWORD topic = 0;
  if (!settings::read_dword(HKEY_LOCAL_MACHINE, settings::kGeneralKey, "HelpTopicVitrana", topic))
    topic = 0;
  ::WinHelp(m_hWnd, file, HELP_CONTEXT, topic);
}

// Gives the HT code of the edge or corner under a client point, or 0 for none. OnMouse keeps the
// result in m_dragMode, where 0 likewise means that no drag is running. A maximized window has no
// zones, so it can't be resized by its edges.
int CStoreBrowserDlg::HitZone(POINT p) const {
  if (::IsZoomed(m_hWnd)) return 0;
  RECT rc{};
  ::GetClientRect(m_hWnd, &rc);
  const int w = rc.right, h = rc.bottom;
  if (p.x >= kBand && p.x < w - kBand && p.y >= kBand && p.y < h - kBand) return 0;
  // Points outside the client area pass the test above when they lie beyond an edge, so they are
  // sorted out here; otherwise a negative x would count as the left band.
  if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) return 0;
  const bool left = p.x < kBand, right = p.x >= w - kBand, top = p.y < kBand,
             bottom = p.y >= h - kBand;
  // The bands run between the corners; each corner is its own zone.
  if (top && !left && !right) return HTTOP;
  if (bottom && !left && !right) return HTBOTTOM;
  if (left && !top && !bottom) return HTLEFT;
  if (right && !top && !bottom) return HTRIGHT;
  // Only corners are left here, so one vertical and one horizontal test settle which.
  if (top) return left ? HTTOPLEFT : HTTOPRIGHT;
  return left ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
}

void CStoreBrowserDlg::DrawTracking() {
  // Exclusive-or bars on the screen: drawing the same rectangle again erases it.
  HDC dc = ::GetDC(nullptr);
  if (!dc) return;
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DKGRAY_BRUSH));
  const RECT& r = m_trackRect;
  // The side bars start below the top bar and end above the bottom one, because a pixel inverted
  // twice would show as untouched. With a height of 600 and cy of 4 they begin 4 down and are 592
  // long.
  const int cx = std::max(1, ::GetSystemMetrics(SM_CXFRAME)),
            cy = std::max(1, ::GetSystemMetrics(SM_CYFRAME));
  const int w = r.right - r.left, h = r.bottom - r.top;
  ::PatBlt(dc, r.left, r.top, w, cy, PATINVERT);
  ::PatBlt(dc, r.left, r.bottom - cy, w, cy, PATINVERT);
  ::PatBlt(dc, r.left, r.top + cy, cx, h - 2 * cy, PATINVERT);
  ::PatBlt(dc, r.right - cx, r.top + cy, cx, h - 2 * cy, PATINVERT);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  // The flag follows what is on the screen, so callers erase only a frame that is there.
  // m_trackRect must not change between drawing and erasing, or the old bars would stay behind.
  m_trackDrawn = !m_trackDrawn;
}

void CStoreBrowserDlg::OnMouse(UINT msg, POINT client) {
  POINT screen = client;
  ::ClientToScreen(m_hWnd, &screen);
  switch (msg) {
    case WM_MOUSEMOVE: {
      if (!m_dragMode) {
        ::SetCursor(::LoadCursor(nullptr, zone_cursor(HitZone(client))));
        return;
      }
      // Repeated moves to the same point are dropped, which spares the frame a needless erase and
      // redraw.
      if ((screen.x == m_lastPoint.x && screen.y == m_lastPoint.y) || ::IsZoomed(m_hWnd)) return;
      m_lastPoint = screen;
      RECT r{};
      ::GetWindowRect(m_hWnd, &r);
      // The window itself stays put during a drag, so its rectangle plus the whole distance from
      // the press gives the new frame. For a window from 200 to 900 pressed on its right band at
      // 898, a pointer at 948 gives dx 50 and a right edge of 950.
      const int dx = screen.x - m_pressPoint.x, dy = screen.y - m_pressPoint.y;
      const int z = m_dragMode;
      if (z == HTLEFT || z == HTTOPLEFT || z == HTBOTTOMLEFT) r.left += dx;
      if (z == HTRIGHT || z == HTTOPRIGHT || z == HTBOTTOMRIGHT) r.right += dx;
      if (z == HTTOP || z == HTTOPLEFT || z == HTTOPRIGHT) r.top += dy;
      if (z == HTBOTTOM || z == HTBOTTOMLEFT || z == HTBOTTOMRIGHT) r.bottom += dy;
      // Too small a rectangle is neither drawn nor taken: the last one stays.
      if (r.right - r.left < kMinSize || r.bottom - r.top < kMinSize) return;
      // Erase with the old rectangle, then store the new one and draw it; the order matters
      // because DrawTracking works from m_trackRect.
      if (m_trackDrawn) DrawTracking();
      m_trackRect = r;
      DrawTracking();
      return;
    }
    case WM_LBUTTONDOWN: {
      const int zone = HitZone(client);
      if (!zone) {
        // Elsewhere the client area moves the window, as its caption does.
        if (!::IsZoomed(m_hWnd))
          ::SendMessage(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
        return;
      }
      ::SetCapture(m_hWnd);
      m_dragMode = zone;
      // Both points start equal, which is how EndDrag recognizes a press without movement and
      // leaves the window's position alone.
      m_pressPoint = m_lastPoint = screen;
      ::GetWindowRect(m_hWnd, &m_trackRect);
      DrawTracking();
      return;
    }
    case WM_LBUTTONUP:
      if (m_dragMode) EndDrag(true);
      return;
    default: return;
  }
}

// Ends a drag and removes its frame. With `take` the window moves to the last accepted frame;
// without it, as when another window takes the capture or this one is destroyed, it keeps its
// place.
void CStoreBrowserDlg::EndDrag(bool take) {
  const bool moved = m_lastPoint.x != m_pressPoint.x || m_lastPoint.y != m_pressPoint.y;
  const RECT r = m_trackRect;
  if (m_trackDrawn) DrawTracking();
  // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED at once, and
  // OnCaptureChanged would otherwise end the same drag a second time.
  m_dragMode = 0;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  if (take && moved)
    ::SetWindowPos(m_hWnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_SHOWWINDOW);
  Refresh();
}

void CStoreBrowserDlg::Refresh() {
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  ::UpdateWindow(::GetDlgItem(m_hWnd, res::kStoreBrowser));
}

void CStoreBrowserDlg::Maximize() {
  if (m_maximizing || ::IsZoomed(m_hWnd)) return;
  // Showing and moving the window sends messages while this method is still running. The flag
  // turns away a nested call, which could otherwise store a half-changed rectangle as the normal
  // one.
  m_maximizing = TRUE;
  ::ShowWindow(m_hWnd, SW_HIDE);
  if (!::IsIconic(m_hWnd)) {
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    // Taken before the window is maximized, since afterwards GetWindowRect would give the
    // maximized size. A minimized window is passed over because its rectangle is not its normal
    // place, and normal_ then keeps its former value.
    normal_ = at_least_min(r);
    write_rect(normal_);
    settings::write_dword(HKEY_CURRENT_USER, kPlacementKey, "Maximized", 1);
  }
  // Over the desktop's work area: the task bar stays in sight.
  RECT work{};
  ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  ::ShowWindow(m_hWnd, SW_SHOWMAXIMIZED);
  ::SetWindowPos(m_hWnd, HWND_TOP, work.left, work.top, work.right - work.left,
                 work.bottom - work.top, SWP_SHOWWINDOW);
  m_maximizing = FALSE;
}

void CStoreBrowserDlg::Restore() {
  // Read before ShowWindow changes the state. The stored rectangle is applied only when coming
  // back from maximized and only if it has a width; otherwise the place the system chose stands.
  const bool was_zoomed = ::IsZoomed(m_hWnd) != FALSE;
  ::ShowWindow(m_hWnd, SW_RESTORE);
  if (was_zoomed && normal_.right > normal_.left)
    ::SetWindowPos(m_hWnd, nullptr, normal_.left, normal_.top, normal_.right - normal_.left,
                   normal_.bottom - normal_.top, SWP_NOZORDER);
}

// Places the controls from the client size: the top rows are fixed, the page takes the space
// between and the bottom row hangs on the lower right corner. With a client area of 688 by 560 the
// page is 676 by 459 and ends at 519, 5 above the bottom row at 524. Controls that don't exist are
// skipped.
void CStoreBrowserDlg::Layout() {
  RECT rc{};
  ::GetClientRect(m_hWnd, &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  const struct {
    int id, x, y, cx, cy;
  } places[] = {
      {res::kStoreBrowser, 6, 60, w - 12, h - 101},
      {res::kStoreBack, 6, 6, 75, 23},
      {res::kStoreForward, 86, 6, 75, 23},
      {res::kStoreStop, 176, 6, 75, 23},
      {res::kStoreRefresh, 266, 6, 75, 23},
      {res::kStoreAddress, 6, 35, w - 12, 20},
      {res::kStoreGuidance, 6, h - 36, w - 327, 30},
      {res::kStoreRegister, w - 316, h - 36, 150, 30},
      {res::kStoreNewSearch, w - 161, h - 36, 75, 30},
      {res::kStoreClose, w - 81, h - 36, 75, 30},
  };
  for (const auto& p : places)
    if (HWND item = ::GetDlgItem(m_hWnd, p.id)) ::MoveWindow(item, p.x, p.y, p.cx, p.cy, TRUE);
}

// An id of 0 stands for the first guidance, the text shown before a page has been judged.
void CStoreBrowserDlg::SetGuidance(UINT id) {
  m_guidance = id ? res::string(id) : res::string(res::kFirstGuidance);
  ::SetDlgItemText(m_hWnd, res::kStoreGuidance, m_guidance);
}

void CStoreBrowserDlg::OnBack() { m_browser.GoBack(); }

void CStoreBrowserDlg::OnForward() { m_browser.GoForward(); }

void CStoreBrowserDlg::OnStop() { m_browser.Stop(); }

void CStoreBrowserDlg::OnRefreshPage() { m_browser.Refresh(); }

// Also ends with IDOK, as OnRegister does; m_newSearch and the emptied data block tell the two
// apart.
void CStoreBrowserDlg::OnNewSearch() {
  m_newSearch = TRUE;
  m_dataBlock.Empty();
  EndDialog(IDOK);
}

// The close button, and the caption's close box as it.
void CStoreBrowserDlg::OnClose() { EndDialog(IDCANCEL); }

LRESULT CStoreBrowserDlg::OnGoAgain(WPARAM, LPARAM) {
  m_browser.Navigate(m_startAddress);
  return 0;
}

void CStoreBrowserDlg::OnSize(UINT, int, int) {
  Layout();
  Default();
}

void CStoreBrowserDlg::OnMove(int, int) {
  Refresh();
  Default();
}

LRESULT CStoreBrowserDlg::OnCaptureChanged(WPARAM, LPARAM taker) {
  // Losing the capture to another window, or to none, cancels the drag, since the button release
  // may never arrive here.
  if (m_dragMode && reinterpret_cast<HWND>(taker) != m_hWnd) EndDrag(false);
  return Default();
}

// Over the window's own client area the cursor tells which edge a press would drag.
BOOL CStoreBrowserDlg::OnSetCursor(CWnd* wnd, UINT hit, UINT) {
  // Child controls and the window's frame keep their default cursors.
  if (!wnd || wnd->m_hWnd != m_hWnd || hit != HTCLIENT) return static_cast<BOOL>(Default());
  POINT p{};
  ::GetCursorPos(&p);
  ::ScreenToClient(m_hWnd, &p);
  ::SetCursor(::LoadCursor(nullptr, zone_cursor(m_dragMode ? m_dragMode : HitZone(p))));
  return TRUE;
}

// The system menu offers what the window can do: maximized, only restoring.
void CStoreBrowserDlg::OnInitMenuPopup(CMenu* popup, UINT, BOOL system) {
  if (system && popup) {
    HMENU menu = popup->m_hMenu;
    const bool zoomed = ::IsZoomed(m_hWnd) != FALSE;
    ::EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | MF_ENABLED);
    ::EnableMenuItem(menu, SC_MAXIMIZE, MF_BYCOMMAND | (zoomed ? MF_GRAYED : MF_ENABLED));
    ::EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | (zoomed ? MF_GRAYED : MF_ENABLED));
    ::EnableMenuItem(menu, SC_MOVE, MF_BYCOMMAND | (zoomed ? MF_GRAYED : MF_ENABLED));
    ::EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | (zoomed ? MF_ENABLED : MF_GRAYED));
  }
  Default();
}

void CStoreBrowserDlg::OnSysCommand(UINT id, LPARAM) {
  // The system uses the low four bits of the command itself, so they are masked off: 0xF032, from
  // a double click on the caption, becomes 0xF030, SC_MAXIMIZE. Maximizing and restoring from
  // maximized go through the methods here, which keep normal_; restoring a minimized window is
  // left to the default.
  if ((id & 0xFFF0) == SC_MAXIMIZE) {
    Maximize();
    return;
  }
  if ((id & 0xFFF0) == SC_RESTORE && ::IsZoomed(m_hWnd)) {
    Restore();
    return;
  }
  Default();
}

void CStoreBrowserDlg::OnDestroy() {
  // A drag still open would leave its inverted bars on the screen. The sink is taken away next so
  // that browser events no longer call into this dialog, and the placement is read while the
  // window still exists.
  if (m_dragMode) EndDrag(false);
  m_browser.SetEventSink(nullptr);
  SavePlacement();
  Default();
}

void CStoreBrowserDlg::BeforeNavigate2(const CString& url, BOOL*) {
  m_addressText = "URL:" + url;
  ::SetDlgItemText(m_hWnd, res::kStoreAddress, m_addressText);
}

void CStoreBrowserDlg::DownloadBegin() { SetGuidance(res::kSearching); }

void CStoreBrowserDlg::DownloadComplete() {
  // m_found is the verdict of the last NavigateComplete2; the end of a download doesn't judge the
  // page again.
  SetGuidance(m_found ? res::kFound : res::kKeepSearching);
}

void CStoreBrowserDlg::NavigateComplete2(const CString& url) {
  const CString hit = settings::string_or_write(
      HKEY_LOCAL_MACHINE, settings::key_or_default(m_settingsKey), "hitkey1", "product.asp?sku=");
  // With the fallback text, an address containing "product.asp?sku=12" is a hit and one containing
  // "product.asp?id=12" is not. An empty setting is excluded because an empty text would be found
  // in each address. The fallback is also written to the registry when the value is missing.
  m_found = (!hit.IsEmpty() && url.Find(hit) >= 0) || url.Find("sample.htm") >= 0;
  SetGuidance(m_found ? res::kFound : res::kKeepSearching);
  ::EnableWindow(::GetDlgItem(m_hWnd, res::kStoreRegister), m_found);
}

void CStoreBrowserDlg::CommandStateChange(long command, BOOL enable) {
  if (command == CSC_NAVIGATEFORWARD)
    ::EnableWindow(::GetDlgItem(m_hWnd, res::kStoreForward), enable);
  if (command == CSC_NAVIGATEBACK) ::EnableWindow(::GetDlgItem(m_hWnd, res::kStoreBack), enable);
}

// Fetches the shown address up to kDownloads times and keeps the text from the marker to the end
// of the page. A failed download needs no test of its own: an empty page has no marker, so the
// next try follows. The downloads run within this handler, so the dialog stays open until one
// succeeds.
void CStoreBrowserDlg::OnRegister() {
  const CString address = m_browser.GetLocationURL();
  for (int i = 0; i < kDownloads; ++i) {
    const CString page = FetchPage(address);
    const int at = page.Find(kMarker);
    if (at >= 0) {
      m_dataBlock = page.Mid(at);
      EndDialog(IDOK);
      return;
    }
  }
  // The window stays open for another try; a page without the block is never handed on.
  ::MessageBox(m_hWnd, res::string(res::kDownloadFailed), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void CStoreBrowserDlg::SavePlacement() {
  // A minimized window has no useful rectangle, so what was stored before remains.
  if (::IsIconic(m_hWnd)) return;
  RECT r{};
  ::GetWindowRect(m_hWnd, &r);
  r = at_least_min(r);
  // A window partly off the left or top of the main screen is stored as 680 by 480 in the corner
  // instead.
  if (r.left < 0 || r.top < 0) r = {0, 0, 680, 480};
  const BOOL maximized = IsZoomed(m_hWnd);
  settings::write_dword(HKEY_CURRENT_USER, kPlacementKey, "Maximized", maximized ? 1 : 0);
  // For a maximized window only the flag is written, so the normal rectangle that Maximize stored
  // is not overwritten by the full-screen one.
  if (!maximized) write_rect(r);
}
