// The skins the button objects give controls: the control's window procedure is replaced
// by one that paints a plain look of the skin's state (normal, lit, disabled; sunken while
// the button is held down) and hands every other message on. The skin stays until the
// window is destroyed; meanwhile it keeps this library loaded, since the window calls
// into it.
#include <unistd.h>

#include <cctype>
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
  Face face = Face::kText;
  HBITMAP picture = nullptr;  // the program's picture of a bitmap button
};

// The picture of a face in the rectangle, in `colour`; false for the text face.
bool paint_face(HDC dc, const RECT& rc, Face face, COLORREF colour, LONG state) {
  if (face == Face::kText || face == Face::kPicture) return false;
  const int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ old_pen = SelectObject(dc, pen), old_brush = SelectObject(dc, brush);
  switch (face) {
    case Face::kMenuArrow: {
      const POINT arrow[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
      Polygon(dc, arrow, 3);
      break;
    }
    case Face::kMinimize: Rectangle(dc, cx - 3, cy + 2, cx + 3, cy + 4); break;
    case Face::kClose:
      for (int d = -3; d <= 3; ++d) {
        SetPixel(dc, cx + d, cy + d, colour);
        SetPixel(dc, cx + d, cy - d, colour);
      }
      break;
    case Face::kToFull: {
      const POINT arrow[3] = {{cx - 3, cy + 2}, {cx + 3, cy + 2}, {cx, cy - 2}};
      Polygon(dc, arrow, 3);
      break;
    }
    case Face::kSpeaker: {
      Rectangle(dc, cx - 5, cy - 2, cx - 2, cy + 2);
      const POINT cone[4] = {
          {cx - 2, cy - 2}, {cx + 1, cy - 5}, {cx + 1, cy + 5}, {cx - 2, cy + 2}};
      Polygon(dc, cone, 4);
      if (state == kLit) {  // muted: a red cross beside it
        HPEN red = CreatePen(PS_SOLID, 1, RGB(220, 40, 40));
        SelectObject(dc, red);
        MoveToEx(dc, cx + 3, cy - 3, nullptr);
        LineTo(dc, cx + 8, cy + 3);
        MoveToEx(dc, cx + 7, cy - 3, nullptr);
        LineTo(dc, cx + 2, cy + 3);
        SelectObject(dc, pen);
        DeleteObject(red);
      }
      break;
    }
    case Face::kPlay: {
      const POINT mark[3] = {{cx - 2, cy - 4}, {cx - 2, cy + 4}, {cx + 2, cy}};
      Polygon(dc, mark, 3);
      break;
    }
    case Face::kPause:
      Rectangle(dc, cx - 3, cy - 3, cx - 1, cy + 4);
      Rectangle(dc, cx + 1, cy - 3, cx + 3, cy + 4);
      break;
    case Face::kStop: Rectangle(dc, cx - 3, cy - 3, cx + 4, cy + 4); break;
    case Face::kNext:
    case Face::kPrev: {
      const int d = face == Face::kNext ? 1 : -1;
      const POINT mark[3] = {{cx - 2 * d, cy - 3}, {cx - 2 * d, cy + 3}, {cx + d, cy}};
      Polygon(dc, mark, 3);
      Rectangle(dc, d > 0 ? cx + 2 : cx - 3, cy - 3, d > 0 ? cx + 3 : cx - 2, cy + 4);
      break;
    }
    case Face::kForward:
    case Face::kRewind: {
      const int d = face == Face::kForward ? 1 : -1;
      for (int o : {-3, 1}) {
        const int x0 = cx + o * d;
        const POINT mark[3] = {{x0, cy - 3}, {x0, cy + 3}, {x0 + 3 * d, cy}};
        Polygon(dc, mark, 3);
      }
      break;
    }
    case Face::kText:
    case Face::kPicture: break;
  }
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
  return true;
}

std::mutex g_mu;
std::map<HWND, Skinned> g_windows;  // windows painted by a skin
std::map<LONG, HWND> g_cookies;     // every cookie handed out, and its window value

// Draws `bmp` in the middle of `rc` (magenta is transparent), faded while disabled; false
// when there is no picture.
bool draw_picture(HDC dc, const RECT& rc, HBITMAP bmp, bool pushed, bool disabled) {
  BITMAP info{};
  if (!bmp || !GetObject(bmp, sizeof info, &info)) return false;
  HIMAGELIST list = ImageList_Create(info.bmWidth, info.bmHeight, ILC_COLOR24 | ILC_MASK, 1, 0);
  if (!list) return false;
  ImageList_AddMasked(list, bmp, RGB(255, 0, 255));
  const int x = (rc.left + rc.right - info.bmWidth) / 2 + (pushed ? 1 : 0);
  const int y = (rc.top + rc.bottom - info.bmHeight) / 2 + (pushed ? 1 : 0);
  ImageList_DrawEx(list, 0, dc, x, y, 0, 0, CLR_NONE,
                   disabled ? GetSysColor(COLOR_BTNFACE) : CLR_NONE,
                   disabled ? ILD_BLEND50 : ILD_TRANSPARENT);
  ImageList_Destroy(list);
  return true;
}

void paint_look(HWND h, HDC dc, LONG state, Face face, HBITMAP picture) {
  RECT rc;
  GetClientRect(h, &rc);
  const bool disabled = state == kDisabled || !IsWindowEnabled(h);
  const bool pushed = !disabled && (SendMessage(h, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
  DrawEdge(dc, &rc, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
  HBRUSH fill =
      CreateSolidBrush(state == kLit && !disabled ? kLitFace : GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &rc, fill);
  DeleteObject(fill);

  if (paint_face(dc, rc, face,
                 state == kDisabled || !IsWindowEnabled(h) ? GetSysColor(COLOR_GRAYTEXT)
                                                           : GetSysColor(COLOR_BTNTEXT),
                 state))
    return;
  // A bitmap button shows the program's picture it was given, else the one set on the
  // button; a button without a text shows the picture set on it.
  char text[256];
  const int length = GetWindowText(h, text, sizeof text);
  if (face == Face::kPicture || length <= 0) {
    HBITMAP bmp =
        picture ? picture : reinterpret_cast<HBITMAP>(SendMessage(h, BM_GETIMAGE, IMAGE_BITMAP, 0));
    if (draw_picture(dc, rc, bmp, pushed, disabled) || length <= 0) return;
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
      if (dc) paint_look(h, dc, skin.state, skin.face, skin.picture);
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

namespace {

// The mark of a transport state word; the text face for any other word.
Face transport_mark(LONG code) {
  switch (code) {
    case 0x10001: return Face::kPlay;
    case 0x10002: return Face::kPause;
    case 0x10004: return Face::kStop;
    case 0x20004: return Face::kNext;
    case 0x20005: return Face::kPrev;
    case 0x20002: return Face::kForward;
    case 0x20003: return Face::kRewind;
    default: return Face::kText;
  }
}

}  // namespace

Face button_face(LONG flags, LONG code) {
  if (code == 0x60008) return Face::kSpeaker;
  if ((flags & 0xF) == 5 && transport_mark(code) != Face::kText) return transport_mark(code);
  if (static_cast<DWORD>(code) != 0x80000000u) return Face::kText;
  if ((flags & 0x1040000) == 0x1040000) return Face::kClose;
  if ((flags & 0x1020000) == 0x1020000) return Face::kToFull;
  if ((flags & 0x1010000) == 0x1010000) return Face::kMinimize;
  return Face::kMenuArrow;
}

Face button_face(LONG window, LONG flags, LONG code) {
  const Face face = button_face(flags, code);
  const Face mark = transport_mark(code);
  if (face != Face::kText || mark == Face::kText) return face;
  // A caption of signs only ("[]", ">", "||", "|<") stands for the transport mark: the mark is
  // drawn. A word is shown as it is, and a button without a caption keeps its picture.
  char text[64];
  const int length = GetWindowText(DwordToHandle(static_cast<DWORD>(window)), text, sizeof text);
  if (length <= 0) return face;
  for (int i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 || std::isalnum(c)) return face;
  }
  return mark;
}

void attach_skin(LONG window, LONG cookie, Face face, UINT bitmap) {
  HWND h = DwordToHandle(static_cast<DWORD>(window));
  bool repaint = false;
  {
    std::lock_guard lock(g_mu);
    g_cookies[cookie] = h;
    // Skinned already: the new cookie reaches it too, and a new registration's face holds.
    if (auto it = g_windows.find(h); it != g_windows.end()) {
      if (it->second.face == face || face == Face::kPicture || it->second.face == Face::kPicture)
        return;
      it->second.face = face;
      repaint = true;
    }
  }
  if (repaint) {
    InvalidateRect(h, nullptr, FALSE);
    return;
  }
  DWORD process = 0;
  if (!IsWindow(h) || !GetWindowThreadProcessId(h, &process) ||
      process != static_cast<DWORD>(::getpid()))
    return;
  {
    std::lock_guard lock(g_mu);
    if (!g_windows
             .emplace(h, Skinned{reinterpret_cast<WNDPROC>(GetWindowLongPtr(h, GWLP_WNDPROC)),
                                 kNormal, face,
                                 face == Face::kPicture && bitmap
                                     ? LoadBitmap(nullptr, MAKEINTRESOURCE(bitmap))
                                     : nullptr})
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
