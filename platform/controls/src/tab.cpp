// The tab control: a row of tabs over a display area. A press on a tab (or Left/Right
// with the focus) asks the parent with TCN_SELCHANGING, which may refuse, then chooses the
// tab and tells TCN_SELCHANGE; TCM_SETCURSEL chooses without a notice.
#include <algorithm>
#include <string>
#include <vector>

#include "control.h"
#include "paint.h"
#include "platform/controls/common_controls.h"
#include "platform/gdi.h"

namespace platform::controls::tab {

namespace {

constexpr int kPadding = 6;  // each side of a tab's text
constexpr int kRaise = 2;    // the chosen tab stands out by this much on three sides

struct Tab {
  std::string text;
  LPARAM param = 0;
  DWORD state = 0;
  int image = -1;
};

struct TabModel {
  std::vector<Tab> tabs;
  int cur = -1;
  int focus = -1;
};

// The height of the tabs' rows together and each tab's rectangle (the chosen one not yet
// raised). With TCS_MULTILINE the tabs that do not fit the width go on further rows, each
// row stretched to the width, and the row of the chosen tab comes next to the display area.
struct Row {
  int height = 0;
  int rows = 1;
  std::vector<RECT> tabs;
};

Row row_of(HWND h, const TabModel& m) {
  HDC dc = GetDC(h);
  HGDIOBJ old = nullptr;
  if (HFONT f = control_font(h)) old = SelectObject(dc, f);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  std::vector<int> widths;
  for (const Tab& t : m.tabs) {
    SIZE sz{};
    GetTextExtentPoint32(dc, t.text.c_str(), static_cast<int>(t.text.size()), &sz);
    widths.push_back(std::max<int>(sz.cx + 2 * kPadding, 2 * kPadding + 8));
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(h, dc);
  RECT rc;
  GetClientRect(h, &rc);
  int room = std::max<int>(1, rc.right - 2 * kRaise);
  // which row each tab is on
  std::vector<int> row_of_tab;
  std::vector<int> used{0};
  bool multi = style_of(h) & TCS_MULTILINE;
  for (int w : widths) {
    if (multi && used.back() > 0 && used.back() + w > room) used.push_back(0);
    row_of_tab.push_back(static_cast<int>(used.size()) - 1);
    used.back() += w;
  }
  Row r;
  r.rows = static_cast<int>(used.size());
  int line = tm.tmHeight + 6;
  r.height = kRaise + r.rows * line;
  int cur_row = m.cur >= 0 && static_cast<size_t>(m.cur) < row_of_tab.size()
                    ? row_of_tab[static_cast<size_t>(m.cur)]
                    : r.rows - 1;
  std::vector<int> x(used.size(), kRaise);
  for (size_t i = 0; i < widths.size(); ++i) {
    int row = row_of_tab[i];
    int width = widths[i];
    if (r.rows > 1) {
      // the row's spare width shared among its tabs
      int count = static_cast<int>(std::count(row_of_tab.begin(), row_of_tab.end(), row));
      int spare = std::max(0, room - used[static_cast<size_t>(row)]);
      width += spare / count + (x[static_cast<size_t>(row)] == kRaise ? spare % count : 0);
    }
    int place = (row - cur_row - 1 + 2 * r.rows) % r.rows;  // the chosen tab's row last
    int top = kRaise + place * line;
    r.tabs.push_back(
        RECT{x[static_cast<size_t>(row)], top, x[static_cast<size_t>(row)] + width, top + line});
    x[static_cast<size_t>(row)] += width;
  }
  return r;
}

RECT item_rect(const Row& r, const TabModel& m, int i) {
  RECT t = r.tabs[static_cast<size_t>(i)];
  if (i == m.cur) InflateRect(&t, kRaise, 0), t.top -= kRaise, t.bottom += 1;
  return t;
}

int hit(HWND h, const TabModel& m, POINT pt) {
  Row r = row_of(h, m);
  if (m.cur >= 0 && PtInRect(&r.tabs[static_cast<size_t>(m.cur)], pt)) return m.cur;
  for (size_t i = 0; i < r.tabs.size(); ++i) {
    RECT t = item_rect(r, m, static_cast<int>(i));
    if (PtInRect(&t, pt)) return static_cast<int>(i);
  }
  return -1;
}

void paint(HWND h) {
  auto m = model<TabModel>(h);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT rc;
  GetClientRect(h, &rc);
  Row row = row_of(h, *m);
  // the row of tabs and the display area's edge: what lies within the edge (a property
  // sheet's page) is never painted over
  RECT strip{rc.left, rc.top, rc.right, row.height};
  FillRect(dc, &strip, control_brush(h, dc, WM_CTLCOLORDLG));
  RECT body{rc.left, row.height, rc.right, rc.bottom};
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT | BF_SOFT);
  HGDIOBJ old_font = nullptr;
  if (HFONT f = control_font(h)) old_font = SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  bool enabled = !(style_of(h) & WS_DISABLED);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  // the others first, then the chosen one over them and over the body's top edge
  auto draw_tab = [&](int i) {
    RECT t = item_rect(row, *m, i);
    RECT face{t.left + 1, t.top + 1, t.right - 1, t.bottom};
    FillRect(dc, &face, GetSysColorBrush(COLOR_3DFACE));
    RECT edge = t;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
    const Tab& tab = m->tabs[static_cast<size_t>(i)];
    RECT text{t.left, t.top + 1, t.right, t.bottom - 1};
    DrawText(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &text,
             DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    if (i == m->cur && GetFocus() == h) {
      RECT f{t.left + 3, t.top + 3, t.right - 3, t.bottom - 2};
      DrawFocusRect(dc, &f);
    }
  };
  for (int i = 0; i < static_cast<int>(m->tabs.size()); ++i)
    if (i != m->cur) draw_tab(i);
  if (m->cur >= 0) draw_tab(m->cur);
  if (old_font) SelectObject(dc, old_font);
  EndPaint(h, &ps);
}

// The user's choice of tab `i`: asked, made, told.
void choose(HWND h, TabModel& m, int i) {
  if (i < 0 || i >= static_cast<int>(m.tabs.size()) || i == m.cur) return;
  NMHDR hdr;
  if (notify_parent(h, &hdr, TCN_SELCHANGING)) return;
  m.cur = m.focus = i;
  InvalidateRect(h, nullptr, FALSE);
  notify_parent(h, &hdr, TCN_SELCHANGE);
}

void copy_item(Tab& t, const TCITEM& it) {
  if ((it.mask & TCIF_TEXT) && it.pszText) t.text = it.pszText;
  if (it.mask & TCIF_PARAM) t.param = it.lParam;
  if (it.mask & TCIF_IMAGE) t.image = it.iImage;
  if (it.mask & TCIF_STATE) t.state = (t.state & ~it.dwStateMask) | (it.dwState & it.dwStateMask);
}

LRESULT tab_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (LRESULT r; font_message(h, msg, w, l, &r)) return r;
  switch (msg) {
    case WM_PAINT: paint(h); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: {
      // below the tabs the pointer reaches what lies in the display area
      POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      ScreenToClient(h, &pt);
      return pt.y >= row_of(h, *model<TabModel>(h)).height ? HTTRANSPARENT : HTCLIENT;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE: InvalidateRect(h, nullptr, FALSE); break;
    case WM_LBUTTONDOWN: {
      if (style_of(h) & WS_DISABLED) return 0;
      auto m = model<TabModel>(h);
      int i = hit(h, *m, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      if (i < 0) return 0;
      if (!(style_of(h) & TCS_FOCUSNEVER)) SetFocus(h);
      choose(h, *m, i);
      NMHDR hdr;
      notify_parent(h, &hdr, NM_CLICK);
      return 0;
    }
    case WM_KEYDOWN: {
      auto m = model<TabModel>(h);
      if (w == VK_LEFT || w == VK_RIGHT) {
        choose(h, *m, m->cur + (w == VK_LEFT ? -1 : 1));
        return 0;
      }
      break;
    }
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(model<TabModel>(h)->tabs.size());
    case TCM_INSERTITEM: {
      auto m = model<TabModel>(h);
      auto* it = reinterpret_cast<const TCITEM*>(l);
      if (!it) return -1;
      int at = std::clamp(static_cast<int>(w), 0, static_cast<int>(m->tabs.size()));
      Tab t;
      copy_item(t, *it);
      m->tabs.insert(m->tabs.begin() + at, std::move(t));
      if (m->cur < 0)
        m->cur = m->focus = 0;
      else if (at <= m->cur)
        ++m->cur, m->focus = m->cur;
      InvalidateRect(h, nullptr, FALSE);
      return at;
    }
    case TCM_SETITEM:
    case TCM_GETITEM: {
      auto m = model<TabModel>(h);
      auto* it = reinterpret_cast<TCITEM*>(l);
      if (!it || w >= m->tabs.size()) return FALSE;
      Tab& t = m->tabs[w];
      if (msg == TCM_SETITEM) {
        copy_item(t, *it);
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
      }
      if ((it->mask & TCIF_TEXT) && it->pszText && it->cchTextMax > 0) {
        size_t n = std::min(t.text.size(), static_cast<size_t>(it->cchTextMax - 1));
        t.text.copy(it->pszText, n);
        it->pszText[n] = 0;
      }
      if (it->mask & TCIF_PARAM) it->lParam = t.param;
      if (it->mask & TCIF_IMAGE) it->iImage = t.image;
      if (it->mask & TCIF_STATE) it->dwState = t.state & it->dwStateMask;
      return TRUE;
    }
    case TCM_DELETEITEM: {
      auto m = model<TabModel>(h);
      if (w >= m->tabs.size()) return FALSE;
      int i = static_cast<int>(w);
      m->tabs.erase(m->tabs.begin() + i);
      if (m->cur == i)
        m->cur = -1;  // no tab is chosen until one is set
      else if (m->cur > i)
        --m->cur;
      m->focus = m->cur;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS: {
      auto m = model<TabModel>(h);
      m->tabs.clear();
      m->cur = m->focus = -1;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case TCM_GETCURSEL: return model<TabModel>(h)->cur;
    case TCM_GETCURFOCUS: return model<TabModel>(h)->focus;
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS: {
      auto m = model<TabModel>(h);
      int i = static_cast<int>(w);
      if (i < 0 || i >= static_cast<int>(m->tabs.size())) return -1;
      int old = m->cur;
      if (msg == TCM_SETCURFOCUS) {
        choose(h, *m, i);
        return 0;
      }
      m->cur = m->focus = i;
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case TCM_GETITEMRECT: {
      auto m = model<TabModel>(h);
      if (w >= m->tabs.size() || !l) return FALSE;
      *reinterpret_cast<RECT*>(l) = row_of(h, *m).tabs[w];
      return TRUE;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(l);
      if (!info) return -1;
      int i = hit(h, *model<TabModel>(h), info->pt);
      info->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
      return i;
    }
    case TCM_GETROWCOUNT: return row_of(h, *model<TabModel>(h)).rows;
    case TCM_ADJUSTRECT: {
      // FALSE: the control's rectangle to its display area; TRUE: the other way
      auto* r = reinterpret_cast<RECT*>(l);
      if (!r) return 0;
      int top = row_of(h, *model<TabModel>(h)).height + 2, side = 4;
      if (w) {
        r->left -= side, r->right += side, r->top -= top, r->bottom += side;
      } else {
        r->left += side, r->right -= side, r->top += top, r->bottom -= side;
      }
      return 0;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

[[maybe_unused]] const bool tab_registered =
    (platform::ui::register_system_class(WC_TABCONTROL, tab_proc, 0), true);

}  // namespace

}  // namespace platform::controls::tab
