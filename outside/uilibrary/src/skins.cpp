// The skins the button objects give controls: the control's window procedure is replaced
// by one that paints a plain look of the skin's state (normal, lit, disabled; sunken while
// the button is held down) and hands every other message on. The skin stays until the
// window is destroyed; meanwhile it keeps this library loaded, since the window calls
// into it.
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/com/object.h"
#include "platform/controls/button.h"
#include "platform/controls/listview.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/text.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"
#include "stand_in.h"

namespace outside::uilibrary {

namespace {

constexpr LONG kNormal = 1, kLit = 2, kDisabled = 3;
constexpr COLORREF kLitFace = RGB(255, 224, 128);

struct Skinned {
  WNDPROC previous = nullptr;
  LONG state = kNormal;
};

std::mutex g_mu;
std::map<HWND, Skinned> g_windows;  // windows painted by a skin
std::map<LONG, HWND> g_cookies;     // every cookie handed out, and its window value

void paint_look(HWND h, HDC dc, LONG state) {
  RECT rc;
  GetClientRect(h, &rc);
  const bool disabled = state == kDisabled || !IsWindowEnabled(h);
  const bool pushed = !disabled && (SendMessage(h, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
  DrawEdge(dc, &rc, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
  HBRUSH face =
      CreateSolidBrush(state == kLit && !disabled ? kLitFace : GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &rc, face);
  DeleteObject(face);

  char text[256];
  const int length = GetWindowText(h, text, sizeof text);
  if (length <= 0) {
    // A picture button without a text shows the picture it was given (magenta is
    // transparent), faded while disabled.
    auto bmp = reinterpret_cast<HBITMAP>(SendMessage(h, BM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP info{};
    if (!bmp || !GetObject(bmp, sizeof info, &info)) return;
    HIMAGELIST list = ImageList_Create(info.bmWidth, info.bmHeight, ILC_COLOR24 | ILC_MASK, 1, 0);
    if (!list) return;
    ImageList_AddMasked(list, bmp, RGB(255, 0, 255));
    const int x = (rc.left + rc.right - info.bmWidth) / 2 + (pushed ? 1 : 0);
    const int y = (rc.top + rc.bottom - info.bmHeight) / 2 + (pushed ? 1 : 0);
    ImageList_DrawEx(list, 0, dc, x, y, 0, 0, CLR_NONE,
                     disabled ? GetSysColor(COLOR_BTNFACE) : CLR_NONE,
                     disabled ? ILD_BLEND50 : ILD_TRANSPARENT);
    ImageList_Destroy(list);
    return;
  }
  auto font = reinterpret_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0));
  HGDIOBJ old_font = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  constexpr UINT kFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (pushed) OffsetRect(&rc, 1, 1);
  if (disabled) {
    RECT etch = rc;
    OffsetRect(&etch, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_3DHIGHLIGHT));
    DrawText(dc, text, length, &etch, kFormat);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  } else {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  }
  // A caption that spreads its parts with ideographic blanks ("FM DATA　　　▼") and is wider
  // than the face keeps its parts whole: the first at the left, the last at the right.
  const std::string caption(text, static_cast<size_t>(length));
  const std::string blank = "\xE3\x80\x80";
  const size_t gap = caption.find(blank);
  SIZE extent{};
  GetTextExtentPoint32(dc, text, length, &extent);
  if (gap != std::string::npos && extent.cx > rc.right - rc.left) {
    size_t rest = gap;
    while (caption.compare(rest, blank.size(), blank) == 0) rest += blank.size();
    RECT part = rc;
    InflateRect(&part, -3, 0);
    DrawText(dc, caption.c_str(), static_cast<int>(gap), &part,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    DrawText(dc, caption.c_str() + rest, static_cast<int>(caption.size() - rest), &part,
             DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  } else {
    DrawText(dc, text, length, &rc, kFormat);
  }
  SelectObject(dc, old_font);
}

LRESULT skin_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  Skinned skin;
  {
    std::lock_guard lock(g_mu);
    auto it = g_windows.find(h);
    if (it == g_windows.end()) return DefWindowProc(h, msg, w, l);
    skin = it->second;
  }
  switch (msg) {
    case WM_ERASEBKGND: return 1;  // the look covers the whole control
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (dc) paint_look(h, dc, skin.state);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ENABLE: {
      const LRESULT r = CallWindowProc(skin.previous, h, msg, w, l);
      InvalidateRect(h, nullptr, FALSE);
      return r;
    }
    case WM_NCDESTROY: {
      SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(skin.previous));
      {
        std::lock_guard lock(g_mu);
        g_windows.erase(h);
        std::erase_if(g_cookies, [h](const auto& entry) { return entry.second == h; });
      }
      const LRESULT r = CallWindowProc(skin.previous, h, msg, w, l);
      platform::com::module_unlock();
      return r;
    }
  }
  return CallWindowProc(skin.previous, h, msg, w, l);
}

}  // namespace

void attach_skin(LONG window, LONG cookie) {
  HWND h = DwordToHandle(static_cast<DWORD>(window));
  {
    std::lock_guard lock(g_mu);
    g_cookies[cookie] = h;
    if (g_windows.count(h)) return;  // skinned already: the new cookie reaches it too
  }
  DWORD process = 0;
  if (!IsWindow(h) || !GetWindowThreadProcessId(h, &process) ||
      process != static_cast<DWORD>(::getpid()))
    return;
  {
    std::lock_guard lock(g_mu);
    if (!g_windows
             .emplace(
                 h, Skinned{reinterpret_cast<WNDPROC>(GetWindowLongPtr(h, GWLP_WNDPROC)), kNormal})
             .second)
      return;
  }
  const auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&skin_proc)));
  {
    std::lock_guard lock(g_mu);
    if (!previous) {
      g_windows.erase(h);
      return;
    }
    g_windows[h].previous = previous;
  }
  platform::com::module_lock();
  InvalidateRect(h, nullptr, TRUE);
}

void set_skin_state(LONG cookie, LONG state) {
  HWND h;
  {
    std::lock_guard lock(g_mu);
    auto c = g_cookies.find(cookie);
    if (c == g_cookies.end()) return;
    h = c->second;
    auto it = g_windows.find(h);
    if (it == g_windows.end()) return;
    it->second.state = state;
  }
  InvalidateRect(h, nullptr, FALSE);
}

}  // namespace outside::uilibrary
