// The header control: a row of column titles above a list. With HDS_BUTTONS a title is a
// button whose click is told (HDN_ITEMCLICK); dragging a divider between two titles resizes
// the left one (HDN_BEGINTRACK, HDN_TRACK, HDN_ITEMCHANGING/CHANGED, HDN_ENDTRACK).
#include <algorithm>
#include <string>
#include <vector>

#include "control.h"
#include "paint.h"
#include "platform/controls/listview.h"

namespace platform::controls::header {

namespace {

// Keeps a row of titles with widths and turns mouse input into questions and notices for the
// parent window. Messages enter through header_proc, which works on the window's HeaderModel; a
// press is sorted by hit into a divider drag or a button press, and later moves and the release
// follow whichever was recorded. Both kinds of drag hold the mouse capture, and losing it cancels
// them. Positions are not stored: drawing, hit testing and item rectangles each add up the widths
// from the left, so changing one width moves the titles after it.
constexpr int kMargin = 6;   // each side of a title's text
constexpr int kDivider = 4;  // a press this near a divider drags it

struct Item {
  std::string text;
  int width = 0;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM param = 0;
};

// A press starts at most one of the two drags, pressed or tracking, and -1 means that one is not
// going on. Both hold item indexes, not pointers.
struct HeaderModel {
  std::vector<Item> items;
  int pressed = -1;     // the button held down
  bool inside = false;  // the mouse over it while held
  int tracking = -1;    // the item whose divider is dragged
  int track_from = 0;   // the pointer's x at the press, less the item's width then
};

int left_of(const HeaderModel& m, int i) {
  int x = 0;
  for (int k = 0; k < i; ++k) x += m.items[static_cast<size_t>(k)].width;
  return x;
}

RECT item_rect(HWND h, const HeaderModel& m, int i) {
  RECT rc;
  GetClientRect(h, &rc);
  int x = left_of(m, i);
  return RECT{x, 0, x + m.items[static_cast<size_t>(i)].width, rc.bottom};
}

// The item under `pt` and whether it is on a divider (the right edge of that item).
int hit(HWND h, const HeaderModel& m, POINT pt, bool* divider) {
  *divider = false;
  RECT rc;
  GetClientRect(h, &rc);
  if (pt.y < 0 || pt.y >= rc.bottom) return -1;
  int x = 0;
  for (size_t i = 0; i < m.items.size(); ++i) {
    int right = x + m.items[i].width;
    // A title gives up its divider when its right neighbour is 4 pixels wide or less. With widths
    // 50 and 0, a press at x = 51 then falls to the second item's divider, which lets the user
    // pull a closed column open again.
    bool last_on_edge = i + 1 == m.items.size() || m.items[i + 1].width > kDivider;
    // Tested before the title itself, so the grip reaches into the next title: an item ending at
    // 50 is grabbed from 46 to 53.
    if (pt.x >= right - kDivider && pt.x < right + kDivider && last_on_edge) {
      *divider = true;
      return static_cast<int>(i);
    }
    if (pt.x >= x && pt.x < right) return static_cast<int>(i);
    x = right;
  }
  return -1;
}

// Returns the parent's answer. For HDN_BEGINTRACK, HDN_TRACK and HDN_ITEMCHANGING the callers take
// a nonzero answer as a refusal; for the other codes they ignore it.
LRESULT tell(HWND h, UINT code, int item, HDITEM* it = nullptr) {
  NMHEADER nm;
  nm.iItem = item;
  nm.pitem = it;
  return notify_parent(h, &nm.hdr, code);
}

// Sets item `i`'s width as a user's drag does: asked, changed, told.
void resize(HWND h, HeaderModel& m, int i, int width) {
  // Dragging past the item's left edge asks for a negative width, which becomes 0.
  width = std::max(0, width);
  // Mouse moves that leave the width as it is send no notices and cause no repaint.
  if (m.items[static_cast<size_t>(i)].width == width) return;
  HDITEM it;
  it.mask = HDI_WIDTH;
  it.cxy = width;
  // The width is stored only after both questions came back zero. If HDN_TRACK is refused,
  // HDN_ITEMCHANGING is not sent at all.
  if (tell(h, HDN_TRACK, i, &it) || tell(h, HDN_ITEMCHANGING, i, &it)) return;
  m.items[static_cast<size_t>(i)].width = width;
  InvalidateRect(h, nullptr, FALSE);
  tell(h, HDN_ITEMCHANGED, i, &it);
}

void paint(HWND h) {
  auto m = model<HeaderModel>(h);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT rc;
  GetClientRect(h, &rc);
  HGDIOBJ old_font = nullptr;
  if (HFONT f = control_font(h)) old_font = SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int x = 0;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    RECT r{x, 0, x + it.width, rc.bottom};
    // Advanced before the skip below, so titles outside the repaint area or without width still
    // count towards the position of those after them.
    x = r.right;
    if (r.right <= ps.rcPaint.left || r.left >= ps.rcPaint.right || it.width <= 0) continue;
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    bool down = m->pressed == static_cast<int>(i) && m->inside;
    RECT edge = r;
    DrawEdge(dc, &edge, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT);
    // A pressed title's text starts one pixel further right and down, which makes the button look
    // pushed in. It is drawn so only while the mouse is over it.
    RECT text{r.left + kMargin + (down ? 1 : 0), r.top + (down ? 1 : 0), r.right - kMargin,
              r.bottom};
    UINT align = (it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                 : (it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                            : DT_LEFT;
    // A column narrower than both margins has no room for text; at width 10 the text would run
    // from 6 to 4.
    if (text.right > text.left)
      DrawText(dc, it.text.c_str(), static_cast<int>(it.text.size()), &text,
               align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (x < rc.right) {  // the empty header past the last title
    RECT rest{x, 0, rc.right, rc.bottom};
    FillRect(dc, &rest, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
  // The control's font has to leave the DC before painting ends, because the font is not this
  // function's to keep selected.
  if (old_font) SelectObject(dc, old_font);
  EndPaint(h, &ps);
}

// Measures in the control's own font, chosen into a borrowed DC and put back before the DC is
// released. HDM_LAYOUT derives the header's height from it.
int text_height(HWND h) {
  HDC dc = GetDC(h);
  HGDIOBJ old = nullptr;
  if (HFONT f = control_font(h)) old = SelectObject(dc, f);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(h, dc);
  return tm.tmHeight;
}

// Fills in only the fields the caller's mask asks for and leaves the others alone.
void read_item(const Item& it, HDITEM* out) {
  if (out->mask & HDI_WIDTH) out->cxy = it.width;
  if (out->mask & HDI_FORMAT) out->fmt = it.fmt;
  if (out->mask & HDI_LPARAM) out->lParam = it.param;
  if ((out->mask & HDI_TEXT) && out->pszText && out->cchTextMax > 0) {
    // cchTextMax counts the closing zero, so a buffer of 8 receives at most 7 bytes of text.
    size_t n = std::min(it.text.size(), static_cast<size_t>(out->cchTextMax - 1));
    std::copy_n(it.text.data(), n, out->pszText);
    out->pszText[n] = 0;
  }
}

// Changes only the fields named in the mask, so HDM_SETITEM can set a width and keep the text. On
// insertion the rest stay at the defaults of Item.
void write_item(Item& it, const HDITEM* in) {
  if (in->mask & HDI_WIDTH) it.width = std::max(0, in->cxy);
  if (in->mask & HDI_FORMAT) it.fmt = in->fmt;
  if (in->mask & HDI_LPARAM) it.param = in->lParam;
  // LPSTR_TEXTCALLBACK is a marker, not the address of a string, and must not be read; the item
  // keeps the text it had.
  if ((in->mask & HDI_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACK)
    it.text = in->pszText;
}

LRESULT header_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (LRESULT r; font_message(h, msg, w, l, &r)) return r;
  auto m = model<HeaderModel>(h);
  switch (msg) {
    case WM_PAINT: paint(h); return 0;
    // Claims the erasing as done: painting fills the titles and the rest of the row itself, so
    // erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case HDM_GETITEMCOUNT: return static_cast<LRESULT>(m->items.size());
    case HDM_INSERTITEM: {
      auto* in = reinterpret_cast<const HDITEM*>(l);
      if (!in) return -1;
      // An index beyond the count is cut to it, so the item goes to the end; the reply is the
      // index really used.
      size_t at = std::min(static_cast<size_t>(std::max<WPARAM>(0, w)), m->items.size());
      Item it;
      write_item(it, in);
      m->items.insert(m->items.begin() + static_cast<ptrdiff_t>(at), std::move(it));
      InvalidateRect(h, nullptr, FALSE);
      return static_cast<LRESULT>(at);
    }
    case HDM_DELETEITEM:
      if (w >= m->items.size()) return FALSE;
      m->items.erase(m->items.begin() + static_cast<ptrdiff_t>(w));
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    case HDM_GETITEM:
      if (w >= m->items.size() || !l) return FALSE;
      read_item(m->items[w], reinterpret_cast<HDITEM*>(l));
      return TRUE;
    case HDM_SETITEM:
      if (w >= m->items.size() || !l) return FALSE;
      write_item(m->items[w], reinterpret_cast<const HDITEM*>(l));
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    case HDM_GETITEMRECT:
      if (w >= m->items.size() || !l) return FALSE;
      *reinterpret_cast<RECT*>(l) = item_rect(h, *m, static_cast<int>(w));
      return TRUE;
    case HDM_LAYOUT: {
      // the header along the top of the rectangle, which keeps what is left below it
      auto* lay = reinterpret_cast<HDLAYOUT*>(l);
      if (!lay || !lay->prc || !lay->pwpos) return FALSE;
      // A hidden header takes no height, so the list gets the whole rectangle. Otherwise a text
      // height of 13 gives 20, and a rectangle starting at 0 comes back starting at 20.
      int height = (style_of(h) & HDS_HIDDEN) ? 0 : text_height(h) + 7;
      *lay->pwpos = WINDOWPOS{};
      lay->pwpos->hwnd = h;
      lay->pwpos->x = lay->prc->left;
      lay->pwpos->y = lay->prc->top;
      lay->pwpos->cx = lay->prc->right - lay->prc->left;
      lay->pwpos->cy = height;
      lay->pwpos->flags = SWP_NOZORDER;
      lay->prc->top += height;
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* info = reinterpret_cast<HDHITTESTINFO*>(l);
      if (!info) return -1;
      bool divider;
      info->iItem = hit(h, *m, info->pt, &divider);
      info->flags = info->iItem < 0 ? HHT_NOWHERE : divider ? HHT_ONDIVIDER : HHT_ONHEADER;
      return info->iItem;
    }
    case WM_SETCURSOR: {
      // This message carries no mouse position, so the pointer is read and converted to client
      // coordinates. Off a divider, the default handling picks the cursor.
      POINT pt;
      GetCursorPos(&pt);
      ScreenToClient(h, &pt);
      bool divider;
      if (hit(h, *m, pt, &divider) >= 0 && divider) {
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        return TRUE;
      }
      break;
    }
    case WM_LBUTTONDOWN:
    // On a title, the second press of a double click counts as an ordinary press, so quick
    // clicking gives one HDN_ITEMCLICK per click.
    case WM_LBUTTONDBLCLK: {
      POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      bool divider;
      int i = hit(h, *m, pt, &divider);
      if (i < 0) return 0;
      if (divider) {
        if (msg == WM_LBUTTONDBLCLK) {
          tell(h, HDN_DIVIDERDBLCLICK, i);
          return 0;
        }
        HDITEM it;
        it.mask = HDI_WIDTH;
        it.cxy = m->items[static_cast<size_t>(i)].width;
        if (tell(h, HDN_BEGINTRACK, i, &it)) return 0;
        m->tracking = i;
        // Keeps the gap between pointer and width, so the divider does not jump when gripped off
        // centre. A press at 148 on a 100 wide item stores 48; moving to 160 then asks for 112.
        m->track_from = pt.x - m->items[static_cast<size_t>(i)].width;
        SetCapture(h);
      } else if (style_of(h) & HDS_BUTTONS) {
        m->pressed = i;
        m->inside = true;
        SetCapture(h);
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      if (m->tracking >= 0) {
        resize(h, *m, m->tracking, pt.x - m->track_from);
      } else if (m->pressed >= 0) {
        RECT r = item_rect(h, *m, m->pressed);
        bool inside = PtInRect(&r, pt);
        // Repaints only when the pointer crosses the button's edge, not on each move.
        if (inside != m->inside) m->inside = inside, InvalidateRect(h, &r, FALSE);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (m->tracking >= 0) {
        // Cleared before the capture is released, because releasing it sends WM_CAPTURECHANGED,
        // which would otherwise find a drag to cancel. The index is kept for the closing notice.
        int i = std::exchange(m->tracking, -1);
        ReleaseCapture();
        HDITEM it;
        it.mask = HDI_WIDTH;
        it.cxy = m->items[static_cast<size_t>(i)].width;
        tell(h, HDN_ENDTRACK, i, &it);
      } else if (m->pressed >= 0) {
        int i = std::exchange(m->pressed, -1);
        bool inside = std::exchange(m->inside, false);
        ReleaseCapture();
        InvalidateRect(h, nullptr, FALSE);
        // Letting go outside the button takes the press back without a click. The parent is told
        // last, when the press is already cleared.
        if (inside) tell(h, HDN_ITEMCLICK, i);
      }
      return 0;
    }
    // The capture went elsewhere in the middle of a drag. The state is dropped without a click or
    // HDN_ENDTRACK, and a width already changed by the drag stays.
    case WM_CAPTURECHANGED:
      if (m->pressed >= 0 || m->tracking >= 0) {
        m->pressed = m->tracking = -1;
        m->inside = false;
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

// The class is registered while the program's static objects are set up. CS_DBLCLKS is needed for
// the window to receive WM_LBUTTONDBLCLK.
[[maybe_unused]] const bool header_registered =
    (platform::ui::register_system_class(WC_HEADER, header_proc, 0, CS_DBLCLKS), true);

}  // namespace

}  // namespace platform::controls::header
