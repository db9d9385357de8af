// The up-down control: two arrows that step a position within a range, usually beside a
// "buddy" edit that shows the number (UDS_SETBUDDYINT) and is read back before each step.
// Each step asks the parent with UDN_DELTAPOS (a non-zero answer refuses it), then tells
// it with WM_VSCROLL (WM_HSCROLL for UDS_HORZ) and SB_THUMBPOSITION; a release tells
// SB_ENDSCROLL. Held, the arrow repeats, faster after the seconds of the accel table.
#include <algorithm>
#include <charconv>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "control.h"
#include "paint.h"
#include "platform/clock.h"
#include "platform/controls/common_controls.h"
#include "platform/gdi.h"

namespace platform::controls::updown {

namespace {

// The one timer id is reused: WM_LBUTTONDOWN starts it with the long first delay and WM_TIMER sets
// it again with the short one. Since SetTimer with an id already in use replaces that timer, a
// held arrow steps at 0, 500, 600, 700 ms and so on.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeatMs = 500, kRepeatMs = 100;

enum class Part { None, Up, Down };

// State of one control, fetched through model<UpDownModel>(h). The position stays between lowest()
// and highest(), whichever of the two ends is the larger, unless a new range is set around it.
struct UpDownModel {
  // The upper end starts below the lower one, so with the default range Up counts down towards 0;
  // step() works out the sign from the order of the ends.
  int lower = 100, upper = 0, pos = 0;  // as the control has always started
  int base = 10;
  HWND buddy = nullptr;
  // Pairs of seconds held and increment, in ascending order of seconds, because increment_after()
  // takes the last entry that has been reached.
  std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
  // None means that no press is under way; the timer and release handlers test it before they do
  // anything.
  Part pressed = Part::None;
  uint64_t pressed_at = 0;
};

bool horizontal(HWND h) { return style_of(h) & UDS_HORZ; }

// A range may be given either way round, so limits are compared through these two and not through
// lower and upper directly.
int lowest(const UpDownModel& m) { return std::min(m.lower, m.upper); }
int highest(const UpDownModel& m) { return std::max(m.lower, m.upper); }

std::string format(HWND h, const UpDownModel& m, int v) {
  char buf[32];
  if (m.base == 16) {
    // Hexadecimal shows the low 16 bits, at least four digits wide: 10 gives 0x000A and -1 gives
    // 0xFFFF.
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(v) & 0xFFFFu);
    return buf;
  }
  // Widened before the negation, since the smallest int has no positive counterpart. The sign is
  // put back after the separators are in, so it isn't counted as a digit: -1234567 becomes
  // 1234567, then 1234,567, then 1,234,567, then gets its minus.
  std::string digits = std::to_string(v < 0 ? -static_cast<int64_t>(v) : v);
  if (!(style_of(h) & UDS_NOTHOUSANDS))
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
      digits.insert(static_cast<size_t>(i), ",");
  return (v < 0 ? "-" : "") + digits;
}

// The buddy's number, if its text is one (thousands separators and spaces allowed).
bool parse(const UpDownModel& m, const std::string& text, int* out) {
  std::string s;
  for (char c : text)
    if (c != ',' && c != ' ') s += c;
  int base = m.base;
  // from_chars takes no 0x prefix, so it is cut off here. A bare "0x" is left as it is and then
  // fails below, because parsing stops at the x.
  if (base == 16 && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = s.substr(2);
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // The whole text has to be used up: "12a" is refused, and so are an empty field and a number too
  // large for int. *out is left untouched on failure.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return false;
  *out = v;
  return true;
}

void show_in_buddy(HWND h, const UpDownModel& m) {
  if (m.buddy && (style_of(h) & UDS_SETBUDDYINT))
    SetWindowText(m.buddy, format(h, m, m.pos).c_str());
}

// Takes the buddy's number as the position; false when it holds none within the range.
bool read_buddy(HWND h, UpDownModel& m) {
  // Without a buddy that shows the number, the stored position is the valid one, hence true.
  if (!m.buddy || !(style_of(h) & UDS_SETBUDDYINT)) return true;
  int v = 0;
  // On failure m.pos keeps its last good value, which step() then goes on from.
  if (!parse(m, text_of(m.buddy), &v) || v < lowest(m) || v > highest(m)) return false;
  m.pos = v;
  return true;
}

// The message has 16 bits for the position, so 70000 arrives as 4464; UDM_GETPOS32 returns the
// full value.
void tell(HWND h, WORD code, int pos) {
  if (HWND parent = GetParent(h))
    SendMessage(parent, horizontal(h) ? WM_HSCROLL : WM_VSCROLL,
                MAKEWPARAM(code, static_cast<WORD>(static_cast<int16_t>(pos))),
                reinterpret_cast<LPARAM>(h));
}

// One step of `inc` towards the upper end (`up`) or the lower.
void step(HWND h, UpDownModel& m, bool up, int inc) {
  // The result is ignored on purpose of the flow: when the text is no number in the range, the
  // step starts from the last stored position and show_in_buddy() replaces the text if the
  // position changes.
  read_buddy(h, m);
  NMUPDOWN nm;
  nm.iPos = m.pos;
  // Up heads for the upper end even if that is the smaller number. With lower 1 and upper 200 it
  // gives +inc; with the default 100 and 0 it gives -inc.
  nm.iDelta = (up == (m.upper >= m.lower)) ? inc : -inc;
  // The parent is asked before the limits are applied, so it hears of a step at the end of the
  // range too. Its handler gets the structure itself, and iDelta is read again afterwards, so a
  // changed delta takes effect.
  if (notify_parent(h, &nm.hdr, UDN_DELTAPOS)) return;
  // Summed in 64 bits, so a position near the limit of int can't overflow before it is compared.
  int64_t next = static_cast<int64_t>(m.pos) + nm.iDelta;
  // Wrapping lands exactly on the opposite end and drops the excess: in 0 to 10, a step of 5 from
  // 8 gives 0. The result is then within the range, so the next test leaves it alone.
  if (next > highest(m)) next = (style_of(h) & UDS_WRAP) ? lowest(m) : highest(m);
  if (next < lowest(m)) next = (style_of(h) & UDS_WRAP) ? highest(m) : lowest(m);
  // Held at the end: neither the buddy's text nor the parent's scroll message is repeated.
  if (next == m.pos) return;
  m.pos = static_cast<int>(next);
  show_in_buddy(h, m);
  tell(h, SB_THUMBPOSITION, m.pos);
}

int increment_after(const UpDownModel& m, uint64_t held_ms) {
  int inc = 1;
  // With the default table, 1999 ms gives 1, 2000 ms gives 5 and 5000 ms gives 20. The last match
  // wins, not the largest increment.
  for (const UDACCEL& a : m.accel)
    if (static_cast<uint64_t>(a.nSec) * 1000 <= held_ms) inc = static_cast<int>(a.nInc);
  // An increment of 0 in a caller's table would stop the arrow, so at least 1 is used.
  return std::max(inc, 1);
}

// The buddies whose arrow keys step an up-down (UDS_ARROWKEYS): their own procedure and
// their up-down.
struct Subclassed {
  WNDPROC proc;
  HWND updown;
};
std::mutex g_buddies_mu;  // guards g_buddies
std::unordered_map<HWND, Subclassed> g_buddies;

// Stands in for the buddy's own procedure, turns Up and Down into steps of the up-down and passes
// the rest on.
LRESULT buddy_proc(HWND b, UINT msg, WPARAM w, LPARAM l) {
  Subclassed s;
  {
    // The lock covers just the lookup. step() sets the buddy's text, which sends a message back
    // into this procedure, and std::mutex can't be locked twice by one thread.
    std::lock_guard g(g_buddies_mu);
    auto it = g_buddies.find(b);
    if (it == g_buddies.end()) return DefWindowProc(b, msg, w, l);
    s = it->second;
    // The last message a window gets, so the entry goes now; the copy in s still lets the original
    // procedure see the message.
    if (msg == WM_NCDESTROY) g_buddies.erase(it);
  }
  if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && (w == VK_UP || w == VK_DOWN) &&
      IsWindow(s.updown)) {
    auto m = model<UpDownModel>(s.updown);
    if (msg == WM_KEYDOWN)
      step(s.updown, *m, w == VK_UP, 1);
    else
      tell(s.updown, SB_ENDSCROLL, m->pos);
    // The key is not handed on, so the edit doesn't also move its caret.
    return 0;
  }
  return CallWindowProc(s.proc, b, msg, w, l);
}

void release_buddy(HWND h, HWND buddy) {
  std::lock_guard g(g_buddies_mu);
  auto it = g_buddies.find(buddy);
  // A buddy that is watched for another up-down is left to that one.
  if (it == g_buddies.end() || it->second.updown != h) return;
  SetWindowLongPtr(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.proc));
  g_buddies.erase(it);
}

// Takes `buddy`: places itself at its side (UDS_ALIGNRIGHT / UDS_ALIGNLEFT), narrowing
// it, and watches its arrow keys.
void attach(HWND h, UpDownModel& m, HWND buddy) {
  // The former buddy gets its own procedure back before the new one is stored; a null buddy just
  // detaches.
  if (m.buddy) release_buddy(h, m.buddy);
  m.buddy = buddy;
  if (!buddy) return;
  DWORD s = style_of(h);
  if (s & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    RECT br, mine;
    GetWindowRect(buddy, &br);
    GetWindowRect(h, &mine);
    HWND parent = GetParent(h);
    // GetWindowRect answers in screen coordinates while SetWindowPos places a child in its
    // parent's, so both corners are converted.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&br), 2);
    int width = mine.right - mine.left;
    int height = br.bottom - br.top;
    // The pair keeps the buddy's old width: 80 px beside a 16 px control leaves the buddy 64. The
    // clamp avoids a negative width for a very narrow buddy.
    int bw = std::max(0, static_cast<int>(br.right - br.left) - width);
    if (s & UDS_ALIGNRIGHT) {
      SetWindowPos(buddy, nullptr, br.left, br.top, bw, height, SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(h, nullptr, br.left + bw, br.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      SetWindowPos(h, nullptr, br.left, br.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(buddy, nullptr, br.left + width, br.top, bw, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (s & UDS_ARROWKEYS) {
    std::lock_guard g(g_buddies_mu);
    // Hooking a window twice would store buddy_proc as its own predecessor and make it call itself
    // without end.
    if (!g_buddies.count(buddy)) {
      auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtr(buddy, GWLP_WNDPROC));
      g_buddies[buddy] = Subclassed{old, h};
      SetWindowLongPtr(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&buddy_proc));
    }
  }
}

void arrow(HDC dc, const RECT& r, bool horz, bool up) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // A quarter of the width or a third of the height, whichever is less, and at least 1 so the
  // triangle doesn't vanish: a 16 by 10 half gives 3.
  int s = std::max(1, std::min<int>((r.right - r.left) / 4, (r.bottom - r.top) / 3));
  POINT p[3];
  if (!horz) {
    int d = up ? -1 : 1;
    // The base sits s / 2 behind the centre and the tip s - s / 2 before it, so the height is s
    // for odd sizes as well: with s = 3 that is 1 and 2.
    p[0] = {cx - s, cy - d * s / 2}, p[1] = {cx + s, cy - d * s / 2},
    p[2] = {cx, cy + d * (s - s / 2)};
  } else {
    int d = up ? 1 : -1;
    p[0] = {cx - d * s / 2, cy - s}, p[1] = {cx - d * s / 2, cy + s},
    p[2] = {cx + d * (s - s / 2), cy};
  }
  HBRUSH b = GetSysColorBrush(COLOR_BTNTEXT);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, pen);
  Polygon(dc, p, 3);
  // The old objects go back first, because a pen still selected into a DC must not be deleted. The
  // system brush isn't ours to delete.
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(pen);
}

// Splits the client area into the two arrows for both painting and hit testing. In a horizontal
// control Up is the right half, and the second half takes the odd pixel.
void halves(HWND h, RECT* up, RECT* down) {
  RECT rc;
  GetClientRect(h, &rc);
  if (horizontal(h)) {
    int mid = rc.right / 2;
    *down = {0, 0, mid, rc.bottom};
    *up = {mid, 0, rc.right, rc.bottom};
  } else {
    int mid = rc.bottom / 2;
    *up = {0, 0, rc.right, mid};
    *down = {0, mid, rc.right, rc.bottom};
  }
}

void paint(HWND h) {
  auto m = model<UpDownModel>(h);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT up, down;
  halves(h, &up, &down);
  for (auto [r, part] : {std::pair{up, Part::Up}, std::pair{down, Part::Down}}) {
    RECT e = r;
    DrawEdge(dc, &e, m->pressed == part ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
    arrow(dc, r, horizontal(h), part == Part::Up);
  }
  EndPaint(h, &ps);
}

LRESULT updown_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (LRESULT r; font_message(h, msg, w, l, &r)) return r;
  switch (msg) {
    case WM_CREATE:
      // The buddy is the sibling just before this window in the z-order, so it has to exist before
      // the control is created.
      if (style_of(h) & UDS_AUTOBUDDY) attach(h, *model<UpDownModel>(h), GetWindow(h, GW_HWNDPREV));
      return 0;
    case WM_DESTROY: {
      auto m = model<UpDownModel>(h);
      // The buddy may outlive this window, so its own procedure is restored while the handle is
      // still valid.
      if (m->buddy) release_buddy(h, m->buddy);
      break;
    }
    case WM_PAINT: paint(h); return 0;
    // paint() fills both halves completely, so erasing first would just flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: {
      if (style_of(h) & WS_DISABLED) return 0;
      auto m = model<UpDownModel>(h);
      RECT up, down;
      halves(h, &up, &down);
      POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      m->pressed = PtInRect(&up, pt) ? Part::Up : Part::Down;
      m->pressed_at = platform::clock().now_ms();
      // Capture brings the release here even when the pointer has left the control.
      SetCapture(h);
      InvalidateRect(h, nullptr, FALSE);
      step(h, *m, m->pressed == Part::Up, increment_after(*m, 0));
      SetTimer(h, kRepeatTimer, kFirstRepeatMs, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (w == kRepeatTimer) {
        auto m = model<UpDownModel>(h);
        // A timer message already on its way when the arrow was released must not step again.
        if (m->pressed == Part::None) return 0;
        step(h, *m, m->pressed == Part::Up,
             increment_after(*m, platform::clock().now_ms() - m->pressed_at));
        SetTimer(h, kRepeatTimer, kRepeatMs, nullptr);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      auto m = model<UpDownModel>(h);
      if (m->pressed == Part::None) return 0;
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED into this same case; the
      // nested call then returns at once and SB_ENDSCROLL is told a single time.
      m->pressed = Part::None;
      KillTimer(h, kRepeatTimer);
      if (msg == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
      InvalidateRect(h, nullptr, FALSE);
      tell(h, SB_ENDSCROLL, m->pos);
      return 0;
    }
    case WM_KEYDOWN:
      if ((style_of(h) & UDS_ARROWKEYS) && (w == VK_UP || w == VK_DOWN)) {
        step(h, *model<UpDownModel>(h), w == VK_UP, 1);
        return 0;
      }
      break;
    case UDM_SETRANGE: {
      auto m = model<UpDownModel>(h);
      // The upper end is in the low word, and both are signed 16-bit values: MAKELPARAM(200, 1)
      // means 1 to 200. The position isn't moved into the new range here.
      m->upper = static_cast<int16_t>(LOWORD(static_cast<uint64_t>(l)));
      m->lower = static_cast<int16_t>(HIWORD(static_cast<uint64_t>(l)));
      return 0;
    }
    case UDM_GETRANGE: {
      auto m = model<UpDownModel>(h);
      return MAKELONG(static_cast<WORD>(m->upper), static_cast<WORD>(m->lower));
    }
    case UDM_SETRANGE32: {
      auto m = model<UpDownModel>(h);
      m->lower = static_cast<int>(w);
      m->upper = static_cast<int>(l);
      return 0;
    }
    case UDM_GETRANGE32: {
      auto m = model<UpDownModel>(h);
      if (auto* lo = reinterpret_cast<int*>(w)) *lo = m->lower;
      if (auto* hi = reinterpret_cast<int*>(l)) *hi = m->upper;
      return 0;
    }
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      auto m = model<UpDownModel>(h);
      int old = m->pos;
      int v = msg == UDM_SETPOS ? static_cast<int16_t>(LOWORD(static_cast<uint64_t>(l)))
                                : static_cast<int>(l);
      // A position set by the program is clamped, shown in the buddy and not told to the parent;
      // the answer is the position before.
      m->pos = std::clamp(v, lowest(*m), highest(*m));
      show_in_buddy(h, *m);
      return old;
    }
    case UDM_GETPOS: {
      // the high word is non-zero when the buddy holds no number within the range
      auto m = model<UpDownModel>(h);
      bool ok = read_buddy(h, *m);
      return MAKELONG(static_cast<WORD>(m->pos), ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
      auto m = model<UpDownModel>(h);
      bool ok = read_buddy(h, *m);
      if (auto* err = reinterpret_cast<BOOL*>(l)) *err = !ok;
      return m->pos;
    }
    case UDM_SETBUDDY: {
      auto m = model<UpDownModel>(h);
      HWND old = m->buddy;
      attach(h, *m, reinterpret_cast<HWND>(w));
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(model<UpDownModel>(h)->buddy);
    case UDM_SETACCEL: {
      auto* a = reinterpret_cast<const UDACCEL*>(l);
      if (!a || w == 0) return FALSE;
      model<UpDownModel>(h)->accel.assign(a, a + w);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto m = model<UpDownModel>(h);
      // Copies no more entries than the caller has room for, but returns the full count, so a
      // caller can ask for the size with a null pointer first.
      if (auto* out = reinterpret_cast<UDACCEL*>(l))
        std::copy_n(m->accel.begin(), std::min<size_t>(w, m->accel.size()), out);
      return static_cast<LRESULT>(m->accel.size());
    }
    case UDM_SETBASE: {
      // Other bases are refused with 0, which can't be mistaken for a former base.
      if (w != 10 && w != 16) return 0;
      auto m = model<UpDownModel>(h);
      int old = m->base;
      m->base = static_cast<int>(w);
      show_in_buddy(h, *m);
      return old;
    }
    case UDM_GETBASE: return model<UpDownModel>(h)->base;
  }
  return DefWindowProc(h, msg, w, l);
}

// Initialising this constant registers the window class during static initialisation; the comma
// operator turns the call into a bool.
[[maybe_unused]] const bool updown_registered =
    (platform::ui::register_system_class(UPDOWN_CLASS, updown_proc, 0), true);

}  // namespace

}  // namespace platform::controls::updown
