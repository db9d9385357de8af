// The caret: one per thread, a rectangle inverted in its window's client area while shown,
// blinking on the platform clock. BeginPaint takes it off the window before the window
// draws and EndPaint puts it back, so painting never leaves half a caret behind.
#include <mutex>
#include <unordered_map>

#include "core/local.h"
#include "paint/paint.h"
#include "platform/gdi/dc.h"
#include "platform/ui/paint.h"

namespace platform::ui::detail {

namespace {

constexpr UINT_PTR kBlinkTimer =
    0xFFFFFFF3u;  // the window layer's own; its WM_TIMER never reaches the window

struct Caret {
  HWND owner = nullptr;
  HBITMAP bitmap = nullptr;  // nullptr: solid; (HBITMAP)1: grey
  int width = 0, height = 0;
  POINT pos{0, 0};
  int hidden = 1;   // HideCaret count; a new caret starts hidden
  bool on = false;  // inverted on the window now
};

thread_local Caret t_caret;
UINT g_blink_ms = 530;  // guarded by g_drawn_mu

// The carets inverted on their windows now (client coordinates), for captures that leave
// them out.
std::mutex g_drawn_mu;
std::unordered_map<uint32_t, RECT> g_drawn;

RECT caret_rect(const Caret& c) {
  return RECT{c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height};
}

void invert(Caret& c) {
  HDC dc = GetDC(c.owner);
  if (!dc) return;
  RECT r = caret_rect(c);
  if (c.bitmap && c.bitmap != reinterpret_cast<HBITMAP>(1)) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, c.bitmap);
    BitBlt(dc, r.left, r.top, c.width, c.height, mem, 0, 0, SRCINVERT);
    SelectObject(mem, old);
    DeleteDC(mem);
  } else {
    InvertRect(dc, &r);
  }
  ReleaseDC(c.owner, dc);
  c.on = !c.on;
  std::lock_guard g(g_drawn_mu);
  if (c.on)
    g_drawn[hval(c.owner)] = r;
  else
    g_drawn.erase(hval(c.owner));
}

void off(Caret& c) {
  if (c.on) invert(c);
}

UINT blink_ms() {
  std::lock_guard g(g_drawn_mu);
  return g_blink_ms;
}

void blink(HWND, UINT, UINT_PTR, DWORD) {
  Caret& c = t_caret;
  if (c.owner && c.hidden == 0) invert(c);
}

// Shown now, and the blink starts over from there.
void restart(Caret& c) {
  if (!c.owner || c.hidden != 0) return;
  if (!c.on) invert(c);
  SetTimer(c.owner, kBlinkTimer, blink_ms(), blink);
}

bool owns(HWND hwnd) { return t_caret.owner && (!hwnd || hwnd == t_caret.owner); }

}  // namespace

bool caret_hide_for_paint(HWND hwnd) {
  Caret& c = t_caret;
  if (!c.owner || c.owner != hwnd) return false;
  off(c);
  ++c.hidden;
  return true;
}

void caret_show_after_paint(HWND hwnd) {
  Caret& c = t_caret;
  if (c.owner != hwnd || c.hidden == 0) return;
  if (--c.hidden == 0) restart(c);
}

void caret_forget(uint32_t h) {
  if (t_caret.owner && hval(t_caret.owner) == h) t_caret = Caret{};
  std::lock_guard g(g_drawn_mu);
  g_drawn.erase(h);
}

bool caret_drawn(uint32_t h, RECT* client_rect) {
  std::lock_guard g(g_drawn_mu);
  auto it = g_drawn.find(h);
  if (it == g_drawn.end()) return false;
  *client_rect = it->second;
  return true;
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  auto w = find_window(hval(hwnd));
  if (!w || w->tid != platform::ui::current_thread_id()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  DestroyCaret();
  Caret& c = t_caret;
  c.owner = hwnd;
  c.bitmap = bitmap;
  if (bitmap && bitmap != reinterpret_cast<HBITMAP>(1)) {
    BITMAP bm{};
    if (GetObject(bitmap, sizeof bm, &bm)) {
      width = bm.bmWidth;
      height = bm.bmHeight;
    }
  }
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  return TRUE;
}

BOOL DestroyCaret() {
  Caret& c = t_caret;
  if (!c.owner) return FALSE;
  off(c);
  KillTimer(c.owner, kBlinkTimer);
  c = Caret{};
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  Caret& c = t_caret;
  if (!owns(hwnd) || c.hidden == 0) return FALSE;
  if (--c.hidden == 0) restart(c);
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  Caret& c = t_caret;
  if (!owns(hwnd)) return FALSE;
  if (c.hidden++ == 0) {
    off(c);
    KillTimer(c.owner, kBlinkTimer);
  }
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  Caret& c = t_caret;
  if (!c.owner) return FALSE;
  if (c.pos.x == x && c.pos.y == y) return TRUE;
  off(c);
  c.pos = POINT{x, y};
  restart(c);
  return TRUE;
}

BOOL GetCaretPos(POINT* pt) {
  if (!pt || !t_caret.owner) return FALSE;
  *pt = t_caret.pos;
  return TRUE;
}

UINT GetCaretBlinkTime() { return blink_ms(); }

BOOL SetCaretBlinkTime(UINT ms) {
  if (ms == 0) return FALSE;
  {
    std::lock_guard g(g_drawn_mu);
    g_blink_ms = ms;
  }
  restart(t_caret);
  return TRUE;
}
