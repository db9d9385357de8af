// System metrics, monitors, frames and placement.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "core/local.h"
#include "input/input.h"
#include "platform/gdi/dc.h"
#include "platform/ui/extension.h"
#include "platform/ui/metrics.h"

namespace platform::ui::detail {

namespace {

// Classic frame sizes.
constexpr int kFrame = 4, kDlgFrame = 3, kBorder = 1, kEdge = 2, kCaption = 19, kSmallCaption = 15,
              kCaptionButton = 18, kScroll = 16, kMenu = 19;

// Guards g_monitors. It is held just to copy or replace the list, not while messages are sent.
std::mutex g_monitors_mu;
std::vector<platform::ui::Monitor> g_monitors;  // empty: one of the drawing layer's screen

// Gives a copy, so callers read it without the lock. The result has at least one entry, since an
// empty list is replaced by one monitor whose work area is its whole area; callers rely on this
// when they take entry 0, the primary.
std::vector<platform::ui::Monitor> monitors() {
  {
    std::lock_guard g(g_monitors_mu);
    if (!g_monitors.empty()) return g_monitors;
  }
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  RECT all{0, 0, GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)};
  DeleteDC(screen);
  return {platform::ui::Monitor{all, all}};
}

// The monitors, for a question about the screen: the presenter, which knows the real
// ones, is started first.
std::vector<platform::ui::Monitor> screen_monitors() {
  platform::ui::ensure_presenter();
  return monitors();
}

// The handle is the position in the list plus one, so that the first monitor is not a null handle.
// GetMonitorInfo and SetWindowPlacement take the one off again.
HMONITOR handle_of(size_t index) { return reinterpret_cast<HMONITOR>(index + 1); }

// The distance from the point to the rectangle (0 inside), squared.
int64_t distance2(const RECT& r, POINT p) {
  // Right and bottom are outside the rectangle, hence the + 1: with right at 640, x = 639 is at
  // distance 0 and x = 640 at distance 1. The squares are summed in 64 bits, where screen
  // distances do not overflow.
  int64_t dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
  int64_t dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

// The monitor with the largest overlap wins, and of equal ones the first. The flags matter when
// nothing overlaps: null, the primary, or else the monitor nearest to the rectangle's centre.
HMONITOR monitor_for(const RECT& r, DWORD flags) {
  auto list = screen_monitors();
  size_t best = 0;
  int64_t best_area = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    RECT in;
    if (IntersectRect(&in, &r, &list[i].area)) {
      int64_t area = int64_t(in.right - in.left) * (in.bottom - in.top);
      if (area > best_area) best = i, best_area = area;
    }
  }
  // An empty rectangle overlaps nothing and would fall through to the flags, which is why the
  // callers widen one to a single pixel.
  if (best_area > 0) return handle_of(best);
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return handle_of(0);
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  int64_t best_d = INT64_MAX;
  for (size_t i = 0; i < list.size(); ++i) {
    int64_t d = distance2(list[i].area, centre);
    if (d < best_d) best = i, best_d = d;
  }
  return handle_of(best);
}

}  // namespace

// One kind of border counts, and the edges, caption and scroll bars add to it. A sizable window
// with a caption, a client edge and a vertical scroll bar has b = 4 + 2 = 6, which gives left 6,
// top 6 + 19 = 25, right 6 + 16 = 22 and bottom 6.
RECT frame_insets(DWORD style, DWORD ex) {
  int b = 0;
  // The sizable frame is tested first, because a window with a caption also has the WS_DLGFRAME
  // and WS_BORDER bits and would otherwise get the thinner border.
  if (style & WS_THICKFRAME)
    b = kFrame;
  else if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME))
    b = kDlgFrame;
  else if (style & WS_BORDER)
    b = kBorder;
  if (ex & WS_EX_CLIENTEDGE) b += kEdge;
  if (ex & WS_EX_STATICEDGE) b += kBorder;
  RECT in{b, b, b, b};
  if ((style & WS_CAPTION) == WS_CAPTION)
    in.top += (ex & WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption;
  if (style & WS_VSCROLL) in.right += kScroll;
  if (style & WS_HSCROLL) in.bottom += kScroll;
  return in;
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

// The first switch starts the presenter for the indices that depend on the screen; the second
// answers. A border or caption width is thus given without starting it, and an index not listed
// gives 0.
int GetSystemMetrics(int index) {
  // the frame's measures are the window layer's own; the screen's come from the presenter
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CXMAXTRACK:
    case SM_CYMAXTRACK:
    case SM_CXMAXIMIZED:
    case SM_CYMAXIMIZED:
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CMONITORS: platform::ui::ensure_presenter(); break;
    default: break;
  }
  // Read after the presenter has started, so that monitors it has set by then are seen. The
  // references below point into this local copy.
  auto list = monitors();
  const RECT& primary = list[0].area;
  const RECT& work = list[0].work;
  RECT virt = primary;
  // The virtual screen is the union of the monitors, so its origin can be negative: a primary of
  // 1920 by 1080 with a 1280 wide monitor to its left gives x = -1280 and a width of 3200.
  for (const auto& m : list) UnionRect(&virt, &virt, &m.area);
  int sw = primary.right - primary.left, sh = primary.bottom - primary.top;
  switch (index) {
    case SM_CXSCREEN: return sw;
    case SM_CYSCREEN: return sh;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return kScroll;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDlgFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kFrame;
    case SM_CXEDGE:
    case SM_CYEDGE: return kEdge;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return kMenu;
    case SM_CXSIZE:
    case SM_CYSIZE: return kCaptionButton;
    case SM_CYSMCAPTION: return kSmallCaption;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 14;
    case SM_CXFULLSCREEN: return work.right - work.left;
    // The client height of a maximized window: a work area 1040 high leaves 1040 - 19 = 1021 under
    // the caption.
    case SM_CYFULLSCREEN: return work.bottom - work.top - kCaption;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    case SM_CXMAXTRACK: return virt.right - virt.left + 2 * kFrame + 4;
    case SM_CYMAXTRACK: return virt.bottom - virt.top + 2 * kFrame + 4;
    // A maximized window is wider than the work area by a frame on each side, 1920 + 8 = 1928, so
    // that its borders hang over the edges; the default maximized position in the frame's track
    // starts at minus one frame to match.
    case SM_CXMAXIMIZED: return work.right - work.left + 2 * kFrame;
    case SM_CYMAXIMIZED: return work.bottom - work.top + 2 * kFrame;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_MOUSEPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_SWAPBUTTON: return 0;
    case SM_XVIRTUALSCREEN: return virt.left;
    case SM_YVIRTUALSCREEN: return virt.top;
    case SM_CXVIRTUALSCREEN: return virt.right - virt.left;
    case SM_CYVIRTUALSCREEN: return virt.bottom - virt.top;
    case SM_CMONITORS: return static_cast<int>(list.size());
    default: return 0;
  }
}

// The reverse of the insets: from a client rectangle to the window around it. For {0, 0, 300, 200}
// with a sizable frame, a caption and a menu it gives {-4, -42, 304, 204}, where 42 is 4 + 19 +
// 19.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style) {
  if (!rect) return FALSE;
  // Scroll bars are left out, as in Win32: a caller whose window has them adds their room itself.
  RECT in = frame_insets(style & ~(WS_VSCROLL | WS_HSCROLL), ex_style);
  rect->left -= in.left;
  rect->top -= in.top + (menu ? kMenu : 0);
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
  // A rectangle of one pixel, since one without an area would overlap no monitor.
  RECT r{pt.x, pt.y, pt.x + 1, pt.y + 1};
  return monitor_for(r, flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (!rect) return nullptr;
  RECT r = *rect;
  // An empty rectangle is looked up by the pixel at its top left corner. The copy is needed
  // because the caller's is const.
  if (IsRectEmpty(&r)) r = RECT{r.left, r.top, r.left + 1, r.top + 1};
  return monitor_for(r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r;
  // Without a window rectangle there is nothing to measure, so the answer is the primary monitor,
  // or null if the caller asked for that.
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : handle_of(0);
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
  auto list = screen_monitors();
  auto i = reinterpret_cast<uintptr_t>(monitor);
  // The handle is checked against the list as it is now, so one from a time with more monitors
  // fails when its position no longer exists. It names a position, not a particular device.
  if (!info || i == 0 || i > list.size()) return FALSE;
  info->rcMonitor = list[i - 1].area;
  info->rcWork = list[i - 1].work;
  info->dwFlags = i == 1 ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

BOOL SystemParametersInfo(UINT action, UINT, void* param, UINT) {
  if (action != SPI_GETWORKAREA || !param) return FALSE;
  *static_cast<RECT*>(param) = screen_monitors()[0].work;
  return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  RECT r;
  if (!wp || !GetWindowRect(hwnd, &r)) return FALSE;
  RECT work = screen_monitors()[0].work;
  // The placement counts from the corner of the primary work area, not the screen: with a work
  // area that starts at y = 30, a window at y = 130 is reported at 100. SetWindowPlacement adds
  // the offset back.
  OffsetRect(&r, -work.left, -work.top);
  wp->length = sizeof *wp;
  wp->flags = 0;
  // Visibility is asked first, so a hidden window gives SW_HIDE even when it is also minimized or
  // maximized.
  wp->showCmd = !IsWindowVisible(hwnd) ? SW_HIDE
                : IsIconic(hwnd)       ? SW_SHOWMINIMIZED
                : IsZoomed(hwnd)       ? SW_SHOWMAXIMIZED
                                       : SW_SHOWNORMAL;
  wp->ptMinPosition = POINT{-1, -1};
  wp->ptMaxPosition = POINT{-1, -1};
  wp->rcNormalPosition = r;
  return TRUE;
}

// A position that touches some monitor's work area is kept as it is, even if most of the window
// lies outside. One that touches none, such as a position saved on a monitor since removed, is
// brought into the nearest work area.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
  if (!wp || !IsWindow(hwnd)) return FALSE;
  auto list = screen_monitors();
  RECT r = wp->rcNormalPosition;
  OffsetRect(&r, list[0].work.left, list[0].work.top);
  RECT in;
  bool on_some = false;
  for (const auto& m : list) on_some = on_some || IntersectRect(&in, &r, &m.work);
  if (!on_some) {
    HMONITOR near = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
    const RECT& work = list[reinterpret_cast<uintptr_t>(near) - 1].work;
    // The size is cut to the work area first, so the upper bounds of the clamps below are not
    // under the lower ones. A window 800 wide at x = 3000 goes to 1920 - 800 = 1120 on a work area
    // from 0 to 1920.
    int w = std::min<int>(r.right - r.left, work.right - work.left);
    int h = std::min<int>(r.bottom - r.top, work.bottom - work.top);
    int x = std::clamp<int>(r.left, work.left, work.right - w);
    int y = std::clamp<int>(r.top, work.top, work.bottom - h);
    r = RECT{x, y, x + w, y + h};
  }
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // A showCmd of 0 is SW_HIDE, which is skipped for a window that is not visible anyway.
  if (wp->showCmd != 0 || IsWindowVisible(hwnd)) ShowWindow(hwnd, static_cast<int>(wp->showCmd));
  return TRUE;
}

namespace {

// The simulated display modes: the current one and the lasting one (0 bits: not yet chosen,
// the screen's own size at 32 bits).
struct Modes {
  // Guards both modes. Callers get the screen's size before they take it, since GetSystemMetrics
  // may start the presenter and set_monitors takes this same lock.
  std::mutex mu;
  DEVMODE current, lasting;
};
Modes& modes() {
  static Modes* m = new Modes;  // used by threads that may outlive main
  return *m;
}

DEVMODE mode_of(DWORD width, DWORD height, DWORD bits) {
  DEVMODE m;
  // Eight bytes: the seven letters and the terminating zero.
  std::memcpy(m.dmDeviceName, "DISPLAY", 8);
  m.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  m.dmBitsPerPel = bits;
  m.dmPelsWidth = width;
  m.dmPelsHeight = height;
  m.dmDisplayFrequency = 60;
  return m;
}

// The five fixed sizes, and the screen's own when it is not among them, each at three depths: 15
// or 18 modes. All sizes at 8 bits come first, then 16, then 32, so the position a caller
// enumerates by is stable while the own size is.
std::vector<DEVMODE> mode_list() {
  static constexpr SIZE kSizes[] = {
      {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1920, 1080}};
  std::vector<SIZE> sizes(std::begin(kSizes), std::end(kSizes));
  // Under a temporary mode the metrics give that mode's size, so a lasting mode, once chosen,
  // takes precedence; otherwise the way back to it could be missing from the list.
  SIZE own{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  {
    std::lock_guard g(modes().mu);
    if (modes().lasting.dmBitsPerPel)
      own = SIZE{LONG(modes().lasting.dmPelsWidth), LONG(modes().lasting.dmPelsHeight)};
  }
  if (std::none_of(sizes.begin(), sizes.end(),
                   [&](SIZE s) { return s.cx == own.cx && s.cy == own.cy; }))
    sizes.push_back(own);
  std::vector<DEVMODE> list;
  for (DWORD bits : {8u, 16u, 32u})
    for (SIZE s : sizes) list.push_back(mode_of(DWORD(s.cx), DWORD(s.cy), bits));
  return list;
}

// With the modes' lock held: the current and lasting modes, chosen from the screen when
// first asked for.
void ensure_modes_locked(Modes& m, SIZE screen) {
  // A depth of 0 marks modes not yet chosen, so later calls change nothing until set_monitors
  // clears them.
  if (m.current.dmBitsPerPel) return;
  m.current = m.lasting = mode_of(DWORD(screen.cx), DWORD(screen.cy), 32);
}

// The primary monitor takes the mode's size (its work area keeps its margins), and the
// top-level windows hear of it.
void apply_mode(const DEVMODE& mode) {
  // Starts from a copy of the monitors and changes the first, so the others keep their places.
  // Storing the list also ends the use of the drawing layer's size, if it was empty before.
  auto list = monitors();
  RECT& area = list[0].area;
  RECT& work = list[0].work;
  // The margins are kept in pixels: a 1920 by 1080 screen with 40 taken at the bottom, set to 800
  // by 600, gets a work area 800 by 560. The max below stops a margin larger than the new screen
  // from turning the area inside out.
  RECT margin{work.left - area.left, work.top - area.top, area.right - work.right,
              area.bottom - work.bottom};
  area.right = area.left + LONG(mode.dmPelsWidth);
  area.bottom = area.top + LONG(mode.dmPelsHeight);
  work = RECT{area.left + margin.left, area.top + margin.top,
              std::max(area.left, area.right - margin.right),
              std::max(area.top, area.bottom - margin.bottom)};
  {
    // The new list is in place and the lock released before windows are told, because a
    // WM_DISPLAYCHANGE handler may well ask for the metrics, which takes the lock again.
    std::lock_guard g(g_monitors_mu);
    g_monitors = std::move(list);
  }
  for (uint32_t t : local_top_level())
    SendMessage(hwnd_of(t), WM_DISPLAYCHANGE, mode.dmBitsPerPel,
                MAKELPARAM(WORD(mode.dmPelsWidth), WORD(mode.dmPelsHeight)));
}

}  // namespace

BOOL EnumDisplaySettings(const char* device, DWORD index, DEVMODE* mode) {
  // A null device means the one display there is; another name fails with ERROR_INVALID_PARAMETER.
  if (!mode || (device && std::strcmp(device, "DISPLAY") != 0 &&
                std::strcmp(device, "\\\\.\\DISPLAY1") != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (index == ENUM_CURRENT_SETTINGS || index == ENUM_REGISTRY_SETTINGS) {
    // Asked before the lock below is taken, for the reason given at the lock.
    SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    auto& m = modes();
    std::lock_guard g(m.mu);
    ensure_modes_locked(m, screen);
    *mode = index == ENUM_CURRENT_SETTINGS ? m.current : m.lasting;
    return TRUE;
  }
  auto list = mode_list();
  // Callers count up from 0 until this fails, which is how they learn that the list has ended.
  if (index >= list.size()) return FALSE;
  *mode = list[index];
  return TRUE;
}

// Builds the wanted mode, checks it against the list, then stores and applies it. The lock is
// taken twice for short steps and is not held while the list is built or windows are told, since
// both take it or may lead back to it.
LONG ChangeDisplaySettings(DEVMODE* mode, DWORD flags) {
  SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  DEVMODE wanted;
  {
    auto& m = modes();
    std::lock_guard g(m.mu);
    ensure_modes_locked(m, screen);
    // A given mode changes just the fields its dmFields names and takes the others from the
    // current mode: asking for a width and height alone keeps the depth. A null mode goes back to
    // the lasting one.
    wanted = mode ? m.current : m.lasting;
  }
  if (mode) {
    if (mode->dmSize < offsetof(DEVMODE, dmDisplayFrequency)) return DISP_CHANGE_BADPARAM;
    if (mode->dmFields & DM_PELSWIDTH) wanted.dmPelsWidth = mode->dmPelsWidth;
    if (mode->dmFields & DM_PELSHEIGHT) wanted.dmPelsHeight = mode->dmPelsHeight;
    if (mode->dmFields & DM_BITSPERPEL) wanted.dmBitsPerPel = mode->dmBitsPerPel;
    // Rates 0 and 1 stand for the hardware's default and pass; other than those, 60 is the one
    // rate accepted.
    if ((mode->dmFields & DM_DISPLAYFREQUENCY) && mode->dmDisplayFrequency > 1 &&
        mode->dmDisplayFrequency != 60)
      return DISP_CHANGE_BADMODE;
  }
  auto list = mode_list();
  bool known = std::any_of(list.begin(), list.end(), [&](const DEVMODE& d) {
    return d.dmPelsWidth == wanted.dmPelsWidth && d.dmPelsHeight == wanted.dmPelsHeight &&
           d.dmBitsPerPel == wanted.dmBitsPerPel;
  });
  if (!known) return DISP_CHANGE_BADMODE;
  // A test stops here, with nothing stored and no window told.
  if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
  bool changed;
  {
    auto& m = modes();
    std::lock_guard g(m.mu);
    // Compared before the current mode is overwritten, under the same lock. Setting the mode
    // already in use sends no messages unless CDS_RESET asks for it.
    changed = m.current.dmPelsWidth != wanted.dmPelsWidth ||
              m.current.dmPelsHeight != wanted.dmPelsHeight ||
              m.current.dmBitsPerPel != wanted.dmBitsPerPel;
    m.current = wanted;
    // A full-screen mode is temporary, so it does not become the lasting one even when the
    // registry flag is set too.
    if ((flags & CDS_UPDATEREGISTRY) && !(flags & CDS_FULLSCREEN)) m.lasting = wanted;
  }
  if (changed || (flags & CDS_RESET)) apply_mode(wanted);
  return DISP_CHANGE_SUCCESSFUL;
}

namespace platform::ui {

// Replaces the monitors, forgets the simulated modes and then tells the top-level windows. An
// empty list brings back the single monitor of the drawing layer. The two locks are taken one
// after the other and not together, so no lock order arises here.
void set_monitors(std::vector<Monitor> list) {
  {
    std::lock_guard g(g_monitors_mu);
    g_monitors = std::move(list);
  }
  {
    // the screen now has its own size again
    auto& m = modes();
    std::lock_guard g(m.mu);
    // The zero depth makes the next query choose both modes anew from the new screen's size.
    m.current = m.lasting = DEVMODE{};
  }
  // Read after the new list is stored, so the windows are told the new size.
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  // at once to this thread's windows, queued for others' (a presenter's thread tells of a
  // new screen while the windows' threads may be waiting on it)
  for (uint32_t t : local_top_level())
    SendNotifyMessage(hwnd_of(t), WM_DISPLAYCHANGE, 32, MAKELPARAM(WORD(w), WORD(h)));
}

}  // namespace platform::ui
