// The tooltip: a small popup that shows a tool's text once the mouse has rested on the
// tool for the initial delay, and hides after the auto-pop delay, on a press, or when the
// mouse leaves the tool. Tools are child windows (TTF_IDISHWND) or rectangles of a
// window's client area. The owner relays the mouse messages of its windows with
// TTM_RELAYEVENT; while a tool is under the mouse the tip also looks at the cursor itself
// every tenth of a second, so a leave to a window whose messages are not relayed still
// hides it. All delays run on the platform clock.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "control.h"
#include "paint.h"
#include "platform/controls/common_controls.h"
#include "platform/gdi.h"
#include "platform/resources.h"

namespace platform::controls::tooltip {

namespace {

constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2, kLeaveTimer = 3;
constexpr UINT kLeaveMs = 100;
constexpr int kMarginX = 4, kMarginY = 2;  // around the text, inside the border
constexpr int kBelowCursor = 20;           // the tip's top under the cursor's point
constexpr size_t kTextBuffer = 80;         // what a tool's text may hold, its NUL included

struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect;
  HINSTANCE hinst = nullptr;
  bool callback = false;
  UINT string_id = 0;  // a text taken from the string table
  std::string text;
  LPARAM param = 0;
};

struct TooltipModel {
  std::vector<Tool> tools;
  bool active = true;
  int initial = -1, autopop = -1, reshow = -1;  // -1: from the double-click time
  int max_width = -1;
  int current = -1;  // the tool under the mouse
  bool shown = false;
  bool quiet = false;   // pressed or popped: no tip again until the mouse goes to another tool
  std::string showing;  // the text on show
  bool tracking = false;
  POINT track_at;
};

int delay(const TooltipModel& m, WPARAM which) {
  int base = static_cast<int>(GetDoubleClickTime());
  switch (which) {
    case TTDT_INITIAL: return m.initial >= 0 ? m.initial : base;
    case TTDT_AUTOPOP: return m.autopop >= 0 ? m.autopop : base * 10;
    case TTDT_RESHOW: return m.reshow >= 0 ? m.reshow : base / 5;
  }
  return 0;
}

bool is_resource_id(const char* p) { return reinterpret_cast<uintptr_t>(p) < 0x10000; }

void take_text(Tool& t, const char* text) {
  t.callback = text == LPSTR_TEXTCALLBACK;
  t.string_id = 0;
  t.text.clear();
  if (t.callback || !text) return;
  if (is_resource_id(text))
    t.string_id = static_cast<UINT>(reinterpret_cast<uintptr_t>(text));
  else
    t.text = text;
}

Tool tool_of(const TOOLINFO& ti) {
  Tool t;
  t.flags = ti.uFlags;
  t.hwnd = ti.hwnd;
  t.id = ti.uId;
  t.rect = ti.rect;
  t.hinst = ti.hinst;
  t.param = ti.lParam;
  take_text(t, ti.lpszText);
  return t;
}

int find(const TooltipModel& m, HWND hwnd, UINT_PTR id) {
  for (size_t i = 0; i < m.tools.size(); ++i)
    if (m.tools[i].hwnd == hwnd && m.tools[i].id == id) return static_cast<int>(i);
  return -1;
}

// The tool at client point `pt` of window `w`.
int tool_at(const TooltipModel& m, HWND w, POINT pt) {
  for (size_t i = 0; i < m.tools.size(); ++i) {
    const Tool& t = m.tools[i];
    if (t.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(t.id) == w) return static_cast<int>(i);
    } else if (t.hwnd == w && PtInRect(&t.rect, pt)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The text of a tool now: its own, from the string table, or asked of its window.
std::string text_now(HWND tip, const Tool& t) {
  char buf[kTextBuffer];
  if (t.string_id) {
    int n = LoadString(nullptr, t.string_id, buf, sizeof buf);
    return std::string(buf, static_cast<size_t>(std::max(n, 0)));
  }
  if (!t.callback) return t.text;
  NMTTDISPINFO di;
  di.hdr.hwndFrom = tip;
  di.hdr.idFrom = t.id;
  di.hdr.code = TTN_NEEDTEXT;
  di.uFlags = t.flags;
  di.lParam = t.param;
  di.lpszText = di.szText;
  SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&di));
  // a text in the buffer is read within it, NUL or not
  if (di.lpszText == di.szText) return std::string(di.szText, strnlen(di.szText, sizeof di.szText));
  if (!di.lpszText) return {};
  if (is_resource_id(di.lpszText)) {
    int n = LoadString(nullptr, static_cast<UINT>(reinterpret_cast<uintptr_t>(di.lpszText)), buf,
                       sizeof buf);
    return std::string(buf, static_cast<size_t>(std::max(n, 0)));
  }
  return di.lpszText;
}

void tell(HWND tip, const Tool& t, UINT code) {
  NMHDR hdr;
  hdr.hwndFrom = tip;
  hdr.idFrom = t.id;
  hdr.code = code;
  SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&hdr));
}

HFONT font(HWND tip) {
  HFONT f = control_font(tip);
  return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

UINT text_format(HWND tip, const TooltipModel& m) {
  UINT f = (style_of(tip) & TTS_NOPREFIX) ? DT_NOPREFIX : 0;
  return f | (m.max_width > 0 ? DT_WORDBREAK : DT_SINGLELINE);
}

void hide(HWND tip, TooltipModel& m) {
  KillTimer(tip, kPopTimer);
  if (!m.shown) return;
  m.shown = false;
  ShowWindow(tip, SW_HIDE);
  if (m.current >= 0) tell(tip, m.tools[static_cast<size_t>(m.current)], TTN_POP);
}

// Shows tool `i`'s text at `at` (screen), kept on the monitor's work area.
void show(HWND tip, TooltipModel& m, int i, POINT at) {
  Tool& t = m.tools[static_cast<size_t>(i)];
  std::string text = text_now(tip, t);
  if (text.empty()) return;
  HDC dc = GetDC(tip);
  HGDIOBJ old = SelectObject(dc, font(tip));
  RECT r{0, 0, m.max_width > 0 ? m.max_width : 0, 0};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, text_format(tip, m) | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(tip, dc);
  int w = r.right - r.left + 2 * (kMarginX + 1), h = r.bottom - r.top + 2 * (kMarginY + 1);
  MONITORINFO mi;
  mi.cbSize = sizeof mi;
  if (GetMonitorInfo(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &mi)) {
    at.x = std::max<LONG>(mi.rcWork.left, std::min<LONG>(at.x, mi.rcWork.right - w));
    at.y = std::max<LONG>(mi.rcWork.top, std::min<LONG>(at.y, mi.rcWork.bottom - h));
  }
  m.showing = std::move(text);
  m.shown = true;
  SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(tip, nullptr, FALSE);
  tell(tip, t, TTN_SHOW);
  if (!m.tracking) SetTimer(tip, kPopTimer, static_cast<UINT>(delay(m, TTDT_AUTOPOP)), nullptr);
}

// The mouse is now over tool `i` (-1: none).
void over(HWND tip, TooltipModel& m, int i) {
  if (i == m.current) return;
  bool was_shown = m.shown;
  hide(tip, m);
  m.current = i;
  m.quiet = false;
  KillTimer(tip, kShowTimer);
  if (i < 0) {
    KillTimer(tip, kLeaveTimer);
    return;
  }
  if (m.active)
    SetTimer(tip, kShowTimer, static_cast<UINT>(delay(m, was_shown ? TTDT_RESHOW : TTDT_INITIAL)),
             nullptr);
  SetTimer(tip, kLeaveTimer, kLeaveMs, nullptr);
}

// Whether the cursor is still on the current tool.
bool cursor_on_current(const TooltipModel& m) {
  if (m.current < 0) return false;
  POINT pt;
  GetCursorPos(&pt);
  HWND w = WindowFromPoint(pt);
  const Tool& t = m.tools[static_cast<size_t>(m.current)];
  if (t.flags & TTF_IDISHWND) {
    auto tool = reinterpret_cast<HWND>(t.id);
    return w == tool || IsChild(tool, w);
  }
  if (w != t.hwnd) return false;
  ScreenToClient(w, &pt);
  return PtInRect(&t.rect, pt);
}

void relay(HWND tip, TooltipModel& m, const MSG& msg) {
  switch (msg.message) {
    case WM_MOUSEMOVE:
      over(tip, m, tool_at(m, msg.hwnd, POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)}));
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      // a press puts the tip away until the mouse goes to another tool
      over(tip, m, tool_at(m, msg.hwnd, POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)}));
      hide(tip, m);
      KillTimer(tip, kShowTimer);
      m.quiet = true;
      return;
  }
}

void paint(HWND tip) {
  auto m = model<TooltipModel>(tip);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(tip, &ps);
  RECT rc;
  GetClientRect(tip, &rc);
  FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
  RECT inside = rc;
  InflateRect(&inside, -1, -1);
  FillRect(dc, &inside, GetSysColorBrush(COLOR_INFOBK));
  HGDIOBJ old = SelectObject(dc, font(tip));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  RECT text{inside.left + kMarginX, inside.top + kMarginY, inside.right - kMarginX,
            inside.bottom - kMarginY};
  DrawText(dc, m->showing.c_str(), static_cast<int>(m->showing.size()), &text,
           text_format(tip, *m));
  SelectObject(dc, old);
  EndPaint(tip, &ps);
}

// Copies `s` into a caller's buffer of `size` bytes (the text cut to fit, with its NUL).
void copy_text(const std::string& s, char* out, size_t size) {
  if (!out || size == 0) return;
  size_t n = std::min(s.size(), size - 1);
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

void fill_info(HWND tip, const Tool& t, TOOLINFO* ti) {
  char* buffer = ti->lpszText;
  ti->uFlags = t.flags;
  ti->hwnd = t.hwnd;
  ti->uId = t.id;
  ti->rect = t.rect;
  ti->hinst = t.hinst;
  ti->lParam = t.param;
  if (t.callback) {
    ti->lpszText = LPSTR_TEXTCALLBACK;
  } else if (buffer && !is_resource_id(buffer) && buffer != LPSTR_TEXTCALLBACK) {
    copy_text(t.string_id ? text_now(tip, t) : t.text, buffer, kTextBuffer);
  }
}

LRESULT tooltip_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (LRESULT r; font_message(h, msg, w, l, &r)) return r;
  switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;  // a press leaves the window it serves active
    case WM_PAINT: paint(h); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_TIMER: {
      auto m = model<TooltipModel>(h);
      if (w == kShowTimer) {
        KillTimer(h, kShowTimer);
        if (m->current >= 0 && m->active && !m->quiet && !m->shown) {
          POINT at;
          GetCursorPos(&at);
          at.y += kBelowCursor;
          show(h, *m, m->current, at);
        }
      } else if (w == kPopTimer) {
        hide(h, *m);
        m->quiet = true;
      } else if (w == kLeaveTimer) {
        if (!cursor_on_current(*m)) over(h, *m, -1);
      }
      return 0;
    }
    case TTM_RELAYEVENT:
      if (auto* relayed = reinterpret_cast<const MSG*>(l))
        relay(h, *model<TooltipModel>(h), *relayed);
      return 0;
    case TTM_ACTIVATE: {
      auto m = model<TooltipModel>(h);
      m->active = w != 0;
      if (!m->active) {
        hide(h, *m);
        KillTimer(h, kShowTimer);
      }
      return 0;
    }
    case TTM_ADDTOOL: {
      auto* ti = reinterpret_cast<const TOOLINFO*>(l);
      if (!ti) return FALSE;
      auto m = model<TooltipModel>(h);
      int i = find(*m, ti->hwnd, ti->uId);
      if (i >= 0)
        m->tools[static_cast<size_t>(i)] = tool_of(*ti);
      else
        m->tools.push_back(tool_of(*ti));
      return TRUE;
    }
    case TTM_DELTOOL: {
      auto* ti = reinterpret_cast<const TOOLINFO*>(l);
      auto m = model<TooltipModel>(h);
      int i = ti ? find(*m, ti->hwnd, ti->uId) : -1;
      if (i < 0) return 0;
      if (i == m->current) over(h, *m, -1);
      if (m->current > i) --m->current;
      m->tools.erase(m->tools.begin() + i);
      return 0;
    }
    case TTM_NEWTOOLRECT:
    case TTM_SETTOOLINFO:
    case TTM_UPDATETIPTEXT: {
      auto* ti = reinterpret_cast<const TOOLINFO*>(l);
      auto m = model<TooltipModel>(h);
      int i = ti ? find(*m, ti->hwnd, ti->uId) : -1;
      if (i < 0) return 0;
      Tool& t = m->tools[static_cast<size_t>(i)];
      if (msg == TTM_NEWTOOLRECT)
        t.rect = ti->rect;
      else if (msg == TTM_UPDATETIPTEXT)
        take_text(t, ti->lpszText);
      else
        t = tool_of(*ti);
      if (m->shown && i == m->current && msg != TTM_NEWTOOLRECT) {
        RECT wr;
        GetWindowRect(h, &wr);
        show(h, *m, i, POINT{wr.left, wr.top});
      }
      return 0;
    }
    case TTM_GETTOOLINFO: {
      auto* ti = reinterpret_cast<TOOLINFO*>(l);
      auto m = model<TooltipModel>(h);
      int i = ti ? find(*m, ti->hwnd, ti->uId) : -1;
      if (i < 0) return FALSE;
      fill_info(h, m->tools[static_cast<size_t>(i)], ti);
      return TRUE;
    }
    case TTM_GETTEXT: {
      // wParam: the buffer's size when given, else the 80 bytes a tool's text may hold
      auto* ti = reinterpret_cast<TOOLINFO*>(l);
      auto m = model<TooltipModel>(h);
      int i = ti ? find(*m, ti->hwnd, ti->uId) : -1;
      if (i < 0 || !ti->lpszText || ti->lpszText == LPSTR_TEXTCALLBACK ||
          is_resource_id(ti->lpszText))
        return 0;
      std::string s = text_now(h, m->tools[static_cast<size_t>(i)]);
      copy_text(s, ti->lpszText, w ? static_cast<size_t>(w) : kTextBuffer);
      return 0;
    }
    case TTM_HITTEST: {
      auto* hi = reinterpret_cast<TTHITTESTINFO*>(l);
      if (!hi) return FALSE;
      auto m = model<TooltipModel>(h);
      int i = tool_at(*m, hi->hwnd, hi->pt);
      if (i < 0) return FALSE;
      fill_info(h, m->tools[static_cast<size_t>(i)], &hi->ti);
      return TRUE;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(model<TooltipModel>(h)->tools.size());
    case TTM_GETCURRENTTOOL: {
      auto m = model<TooltipModel>(h);
      if (!m->shown || m->current < 0) return FALSE;
      if (auto* ti = reinterpret_cast<TOOLINFO*>(l))
        fill_info(h, m->tools[static_cast<size_t>(m->current)], ti);
      return TRUE;
    }
    case TTM_SETDELAYTIME: {
      auto m = model<TooltipModel>(h);
      int v = static_cast<int16_t>(LOWORD(static_cast<uint64_t>(l)));  // -1: back to the default
      switch (w) {
        case TTDT_AUTOMATIC:
          m->initial = v;
          m->autopop = v < 0 ? -1 : v * 10;
          m->reshow = v < 0 ? -1 : v / 5;
          break;
        case TTDT_INITIAL: m->initial = v; break;
        case TTDT_AUTOPOP: m->autopop = v; break;
        case TTDT_RESHOW: m->reshow = v; break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME: return delay(*model<TooltipModel>(h), w);
    case TTM_SETMAXTIPWIDTH: {
      auto m = model<TooltipModel>(h);
      return std::exchange(m->max_width, static_cast<int>(l));
    }
    case TTM_GETMAXTIPWIDTH: return model<TooltipModel>(h)->max_width;
    case TTM_POP: {
      auto m = model<TooltipModel>(h);
      hide(h, *m);
      m->quiet = true;
      return 0;
    }
    case TTM_UPDATE: {
      auto m = model<TooltipModel>(h);
      if (m->shown && m->current >= 0) {
        RECT wr;
        GetWindowRect(h, &wr);
        show(h, *m, m->current, POINT{wr.left, wr.top});
      }
      return 0;
    }
    case TTM_TRACKPOSITION: {
      auto m = model<TooltipModel>(h);
      m->track_at = POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      if (m->tracking && m->shown)
        SetWindowPos(h, nullptr, m->track_at.x, m->track_at.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case TTM_TRACKACTIVATE: {
      // a tracked tip shows where it is told, until told otherwise
      auto m = model<TooltipModel>(h);
      auto* ti = reinterpret_cast<const TOOLINFO*>(l);
      int i = ti ? find(*m, ti->hwnd, ti->uId) : -1;
      hide(h, *m);
      m->tracking = w && i >= 0;
      if (m->tracking) {
        m->current = i;
        show(h, *m, i, m->track_at);
      }
      return 0;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

[[maybe_unused]] const bool tooltip_registered =
    (platform::ui::register_system_class(TOOLTIPS_CLASS, tooltip_proc, 0), true);

}  // namespace

}  // namespace platform::controls::tooltip
