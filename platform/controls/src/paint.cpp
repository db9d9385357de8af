// The basic controls' pictures, in the classic look: 3D push buttons, check boxes and radio
// buttons with their marks, etched group boxes and lines, labels, edit fields with their
// selection, list boxes with the selected items highlighted, and the closed combo box with
// its drop button. Owner-drawn buttons are drawn by their parent (WM_DRAWITEM).
#include "paint.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "control.h"
#include "edit_model.h"
#include "list_model.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/controls/static.h"
#include "platform/gdi.h"
#include "platform/ui/pictures.h"

namespace platform::controls {

// Draws five kinds of control and keeps the font each window was given. paint_message is the way
// in: font_message sees each message first, WM_PAINT goes to the painter for the control's kind,
// and a message that alters the look marks the window for repainting but returns false, so the
// caller still carries it out. A painter opens a PaintScope, which selects the font, gets its
// background brush from the parent through colours, and draws from the window's style, text or
// model. The font table, guarded by a mutex, is the only state kept here between messages.
SIZE picture_size(const StaticPicture& p) {
  if (p.type == IMAGE_BITMAP && p.handle) {
    BITMAP bm;
    if (GetObject(p.handle, sizeof bm, &bm)) return SIZE{bm.bmWidth, bm.bmHeight};
  } else if (p.type == IMAGE_ICON && p.handle) {
    platform::gdi::Surface s;
    if (platform::ui::icon_picture(static_cast<HICON>(p.handle), s)) return SIZE{s.width, s.height};
  }
  return SIZE{0, 0};
}

// A bitmap has to be selected into a memory dc before it can be copied, whereas an icon is drawn
// directly. Without a handle nothing is drawn.
void draw_picture(HDC dc, int x, int y, const StaticPicture& p) {
  if (!p.handle) return;
  if (p.type == IMAGE_ICON) {
    // With 0 for width and height and no DI_DEFAULTSIZE, the icon is drawn at its own size, which
    // is what centring by picture_size counts on.
    DrawIconEx(dc, x, y, static_cast<HICON>(p.handle), 0, 0, 0, nullptr, DI_NORMAL);
    return;
  }
  SIZE size = picture_size(p);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, p.handle);
  BitBlt(dc, x, y, size.cx, size.cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

namespace {

std::mutex g_fonts_mu;  // guards g_fonts
// The fonts are only referred to, never deleted here. font_of gives null both for a window without
// an entry and for one that was set a null font, and the dc's own font is then kept.
std::unordered_map<HWND, HFONT> g_fonts;

HFONT font_of(HWND h) {
  std::lock_guard g(g_fonts_mu);
  auto it = g_fonts.find(h);
  return it == g_fonts.end() ? nullptr : it->second;
}

// The brush and colours the parent gives the control for `ctlcolor`.
HBRUSH colours(HWND h, HDC dc, UINT ctlcolor) {
  // A window without a parent is asked itself, and a null answer becomes the face brush, so
  // callers can fill without a check. They must not delete the brush. The parent may set the text
  // colour in dc while answering, so this call has to come before a painter's own SetTextColor.
  HWND parent = GetParent(h);
  auto brush = reinterpret_cast<HBRUSH>(SendMessage(
      parent ? parent : h, ctlcolor, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
  return brush ? brush : GetSysColorBrush(COLOR_3DFACE);
}

// Pairs BeginPaint with EndPaint, so a painter may return from the middle of a switch and still
// end the paint. The font is selected at once because the painters measure text as well as draw
// it.
struct PaintScope {
  explicit PaintScope(HWND hwnd) : h(hwnd) {
    dc = BeginPaint(h, &ps);
    GetClientRect(h, &rc);
    if (HFONT f = font_of(h)) old_font = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
  }
  ~PaintScope() {
    if (old_font) SelectObject(dc, old_font);
    EndPaint(h, &ps);
  }
  HWND h;
  PAINTSTRUCT ps;
  HDC dc;
  RECT rc;
  HGDIOBJ old_font = nullptr;
};

// Labels take "&" as the mark of their mnemonic ("&&" draws one "&"); the underline stays
// hidden, as it is until the keyboard is used.
void text(HDC dc, const std::string& s, RECT r, UINT format, bool enabled) {
  // Only the disabled case sets a colour; enabled text takes whatever is already in the dc,
  // whether a painter's choice or the parent's.
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  if (!(format & DT_NOPREFIX)) format |= DT_HIDEPREFIX;
  DrawText(dc, s.c_str(), static_cast<int>(s.size()), &r, format);
}

// A mark of lines in a box (the check mark, or the combo box's arrow).
void check_mark(HDC dc, int x, int y, COLORREF c) {
  // Three equal strokes, one pixel below each other, make the mark thick. LineTo leaves out its
  // end point, so the mark covers x to x + 6 and y to y + 6.
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen);
  for (int i = 0; i < 3; ++i) {
    MoveToEx(dc, x, y + 2 + i, nullptr);
    LineTo(dc, x + 2, y + 4 + i);
    LineTo(dc, x + 7, y - 1 + i);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void down_arrow(HDC dc, const RECT& r, COLORREF c) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2 - 1;
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen);
  // Each row starts one pixel further in and ends one earlier. As LineTo omits the last point, the
  // rows are 7, 5, 3 and 1 pixels wide.
  for (int i = 0; i < 4; ++i) {
    MoveToEx(dc, cx - 3 + i, cy + i, nullptr);
    LineTo(dc, cx + 4 - i, cy + i);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void paint_button(HWND h) {
  PaintScope p(h);
  DWORD style = style_of(h);
  DWORD type = style & BS_TYPEMASK;
  bool enabled = !(style & WS_DISABLED);
  auto state = static_cast<UINT>(SendMessage(h, BM_GETSTATE, 0, 0));
  std::string label = text_of(h);
  if (type == BS_OWNERDRAW) {
    DRAWITEMSTRUCT di;
    di.CtlType = ODT_BUTTON;
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = ((state & BST_PUSHED) ? ODS_SELECTED : 0) |
                   ((state & BST_FOCUS) ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    di.hwndItem = h;
    di.hDC = p.dc;
    di.rcItem = p.rc;
    SendMessage(GetParent(h), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    return;
  }
  HBRUSH back = colours(h, p.dc, WM_CTLCOLORBTN);
  // BS_BITMAP/BS_ICON: the picture in the middle of where the label would be
  StaticPicture picture;
  if (style & (BS_BITMAP | BS_ICON)) {
    picture.type = (style & BS_BITMAP) ? IMAGE_BITMAP : IMAGE_ICON;
    picture.handle = reinterpret_cast<HANDLE>(SendMessage(h, BM_GETIMAGE, picture.type, 0));
  }
  auto label_or_picture = [&](const RECT& t, UINT format) {
    if (!picture.handle) {
      text(p.dc, label, t, format, enabled);
      return;
    }
    SIZE size = picture_size(picture);
    // Only DT_CENTER moves the picture sideways; vertically it is always centred. In a rectangle
    // from 0 to 75, a picture 16 wide starts at (75 - 16) / 2 = 29.
    int x = (format & DT_CENTER) ? (t.left + t.right - size.cx) / 2 : t.left;
    draw_picture(p.dc, x, (t.top + t.bottom - size.cy) / 2, picture);
  };
  if (type != BS_GROUPBOX) FillRect(p.dc, &p.rc, back);  // a group box shows what lies inside it
  // This replaces a text colour the parent may have set in the dc while answering WM_CTLCOLORBTN,
  // so button labels take the system colour.
  SetTextColor(p.dc, GetSysColor(COLOR_BTNTEXT));
  TEXTMETRIC tm{};
  GetTextMetrics(p.dc, &tm);
  switch (type) {
    case BS_GROUPBOX: {
      RECT frame = p.rc;
      // The frame's top line runs through the middle of the label: with a text height of 16 it
      // lies 8 pixels down, while the label fills 0 to 16.
      frame.top += tm.tmHeight / 2;
      DrawEdge(p.dc, &frame, EDGE_ETCHED, BF_RECT);
      if (!label.empty()) {
        RECT t{p.rc.left + 8, p.rc.top, p.rc.right - 8, p.rc.top + tm.tmHeight};
        RECT measure = t;
        // DT_CALCRECT draws nothing and fits the rectangle to the text. Filling that width plus 2
        // pixels on each side wipes out the frame behind the label, so the frame has to be drawn
        // first.
        DrawText(p.dc, label.c_str(), static_cast<int>(label.size()), &measure,
                 DT_SINGLELINE | DT_CALCRECT | DT_HIDEPREFIX);
        RECT gap{measure.left - 2, t.top, std::min(measure.right + 2, t.right), t.bottom};
        FillRect(p.dc, &gap, back);
        text(p.dc, label, t, DT_SINGLELINE | DT_LEFT | DT_TOP, enabled);
      }
      return;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      const int box = 13;
      int top = p.rc.top + (p.rc.bottom - p.rc.top - box) / 2;
      RECT b{p.rc.left, top, p.rc.left + box, top + box};
      // The low two bits of the state hold the check; the pushed and focus flags are higher bits
      // and are tested separately.
      UINT check = state & 3;
      bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
      COLORREF mark = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
      if (!radio) {
        RECT e = b;
        // BF_ADJUST takes the two pixels of the sunken edge off each side of e, leaving 9 by 9 of
        // the 13; the mark, 7 wide, then has one pixel free on its left and right.
        DrawEdge(p.dc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FillRect(
            p.dc, &e,
            GetSysColorBrush((state & BST_PUSHED) || check == BST_INDETERMINATE ? COLOR_3DFACE
                                                                                : COLOR_WINDOW));
        if (check)
          check_mark(p.dc, e.left + 1, e.top + 2,
                     check == BST_INDETERMINATE ? GetSysColor(COLOR_GRAYTEXT) : mark);
      } else {
        // a round well of 12 pixels: shadow above left, light below right, white inside
        auto ring = [&](int inset, int colour_tl, int colour_br) {
          // Each ring is an octagon with its corners cut by 3 pixels. The second line starts where
          // the first ends and returns to its start, so the two colours meet without a gap.
          int l = b.left + inset, t = b.top + inset, r = b.left + 11 - inset,
              bt = b.top + 11 - inset;
          POINT tl[] = {{l, bt - 3}, {l, t + 3}, {l + 3, t}, {r - 3, t}, {r, t + 3}};
          POINT br[] = {{r, t + 3}, {r, bt - 3}, {r - 3, bt}, {l + 3, bt}, {l, bt - 3}};
          HPEN a = CreatePen(PS_SOLID, 1, GetSysColor(colour_tl)),
               c = CreatePen(PS_SOLID, 1, GetSysColor(colour_br));
          HGDIOBJ old = SelectObject(p.dc, a);
          Polyline(p.dc, tl, 5);
          SelectObject(p.dc, c);
          Polyline(p.dc, br, 5);
          SelectObject(p.dc, old);
          DeleteObject(a);
          DeleteObject(c);
        };
        HBRUSH white = GetSysColorBrush(COLOR_WINDOW);
        HPEN none = CreatePen(PS_NULL, 0, 0);
        HGDIOBJ old_pen = SelectObject(p.dc, none), old_brush = SelectObject(p.dc, white);
        POINT inner[] = {{b.left + 2, b.top + 4},  {b.left + 4, b.top + 2},
                         {b.left + 8, b.top + 2},  {b.left + 10, b.top + 4},
                         {b.left + 10, b.top + 8}, {b.left + 8, b.top + 10},
                         {b.left + 4, b.top + 10}, {b.left + 2, b.top + 8}};
        Polygon(p.dc, inner, 8);
        if (check) {
          HBRUSH dot = CreateSolidBrush(mark);
          SelectObject(p.dc, dot);
          POINT d[] = {{b.left + 4, b.top + 5}, {b.left + 5, b.top + 4}, {b.left + 7, b.top + 4},
                       {b.left + 8, b.top + 5}, {b.left + 8, b.top + 7}, {b.left + 7, b.top + 8},
                       {b.left + 5, b.top + 8}, {b.left + 4, b.top + 7}};
          Polygon(p.dc, d, 8);
          // The dot's brush has to leave the dc before it is deleted, since an object must not be
          // deleted while selected.
          SelectObject(p.dc, white);
          DeleteObject(dot);
        }
        SelectObject(p.dc, old_brush);
        SelectObject(p.dc, old_pen);
        DeleteObject(none);
        ring(0, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
        ring(1, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
      }
      RECT t{b.right + 4, p.rc.top, p.rc.right, p.rc.bottom};
      label_or_picture(t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      if ((state & BST_FOCUS) && !picture.handle) {
        RECT f = t;
        DrawText(p.dc, label.c_str(), static_cast<int>(label.size()), &f,
                 DT_SINGLELINE | DT_CALCRECT | DT_HIDEPREFIX);
        int h2 = f.bottom - f.top;
        // The measured rectangle starts at the top of t, but the label is drawn centred, so it is
        // moved to the middle: 15 pixels in a height of 20 give 2 to 17, then 1 to 18 once
        // inflated.
        f.top = t.top + (t.bottom - t.top - h2) / 2;
        f.bottom = f.top + h2;
        InflateRect(&f, 1, 1);
        DrawFocusRect(p.dc, &f);
      }
      return;
    }
    default: {  // push buttons
      RECT r = p.rc;
      bool pushed = (state & BST_PUSHED) != 0;
      // The default button gets a one-pixel frame, and the rest is drawn inside it, so its face is
      // two pixels smaller each way than a plain button's.
      if (type == BS_DEFPUSHBUTTON) {
        FrameRect(p.dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
      }
      if (pushed) {
        FrameRect(p.dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
      } else {
        RECT e = r;
        DrawEdge(p.dc, &e, EDGE_RAISED, BF_RECT);
      }
      RECT t = r;
      if (pushed) OffsetRect(&t, 1, 1);
      label_or_picture(t, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
      if (state & BST_FOCUS) {
        RECT f = r;
        InflateRect(&f, -4, -4);
        DrawFocusRect(p.dc, &f);
      }
    }
  }
}

void paint_static(HWND h) {
  PaintScope p(h);
  DWORD style = style_of(h);
  DWORD type = style & SS_TYPEMASK;
  HBRUSH back = colours(h, p.dc, WM_CTLCOLORSTATIC);
  switch (type) {
    case SS_ETCHEDHORZ: {
      RECT r{p.rc.left, p.rc.top, p.rc.right, p.rc.top + 2};
      DrawEdge(p.dc, &r, EDGE_ETCHED, BF_TOP);
      return;
    }
    case SS_ETCHEDVERT: {
      RECT r{p.rc.left, p.rc.top, p.rc.left + 2, p.rc.bottom};
      DrawEdge(p.dc, &r, EDGE_ETCHED, BF_LEFT);
      return;
    }
    case SS_ETCHEDFRAME: {
      RECT r = p.rc;
      DrawEdge(p.dc, &r, EDGE_ETCHED, BF_RECT);
      return;
    }
    case SS_ENHMETAFILE: {
      FillRect(p.dc, &p.rc, back);
      auto m = std::static_pointer_cast<StaticPicture>(platform::ui::window_model(h));
      if (m && m->handle && m->type == IMAGE_ENHMETAFILE)
        PlayEnhMetaFile(p.dc, static_cast<HENHMETAFILE>(m->handle), &p.rc);
      return;
    }
    case SS_ICON:
    case SS_BITMAP: {
      FillRect(p.dc, &p.rc, back);
      auto m = std::static_pointer_cast<StaticPicture>(platform::ui::window_model(h));
      if (!m || !m->handle) return;
      SIZE size = picture_size(*m);
      // at the top-left corner, or in the middle with SS_CENTERIMAGE
      int x = (style & SS_CENTERIMAGE) ? (p.rc.right - size.cx) / 2 : 0;
      // The client area begins at 0, 0, so its right and bottom are its width and height. A
      // picture larger than the control gets a negative offset and shows its middle.
      int y = (style & SS_CENTERIMAGE) ? (p.rc.bottom - size.cy) / 2 : 0;
      draw_picture(p.dc, x, y, *m);
      return;
    }
    default: {
      FillRect(p.dc, &p.rc, back);
      UINT format = DT_WORDBREAK |
                    (type == SS_CENTER  ? DT_CENTER
                     : type == SS_RIGHT ? DT_RIGHT
                                        : DT_LEFT) |
                    ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
      text(p.dc, text_of(h), p.rc, format, !(style & WS_DISABLED));
    }
  }
}

// The lines in view, each in up to three pieces: before, inside and after the selection
// (highlighted while the control has the focus).
void paint_edit(HWND h) {
  PaintScope p(h);
  HBRUSH back = colours(h, p.dc, WM_CTLCOLOREDIT);
  FillRect(p.dc, &p.rc, back);
  auto m = model<EditModel>(h);
  if (!m) return;
  EditView v(h, *m, p.dc);
  // The selection may run backwards, with its end before its start, so both are put in order.
  // Without the focus the range is emptied, and each line then comes out as one plain piece.
  size_t a = std::min(m->sel_start, m->sel_end), b = std::max(m->sel_start, m->sel_end);
  if (GetFocus() != h) a = b = 0;
  // Keeps the text out of the outermost pixel column on the left and right. It follows the
  // background fill, which must still cover those columns.
  IntersectClipRect(p.dc, 1, 0, p.rc.right - 1, p.rc.bottom);
  const std::string& t = v.text();
  int lh = v.line_height();
  // Starts at the first line in view and stops at the first one below the control, so the lines
  // further down are not drawn at all.
  for (size_t i = v.multiline() ? static_cast<size_t>(std::max(0, m->first_line)) : 0;
       i < v.lines().size(); ++i) {
    int top = v.line_top(i);
    if (top >= p.rc.bottom) break;
    const EditLine& line = v.lines()[i];
    // a single line is centred in the control
    RECT row =
        v.multiline() ? RECT{0, top, p.rc.right, top + lh} : RECT{0, 0, p.rc.right, p.rc.bottom};
    auto piece = [&](size_t from, size_t to, bool selected) {
      if (from >= to) return;
      RECT box{v.x_of(i, from), row.top, v.x_of(i, to), row.bottom};
      if (selected) {
        RECT mark{box.left, top, box.right, top + lh};
        FillRect(p.dc, v.multiline() ? &mark : &box, GetSysColorBrush(COLOR_HIGHLIGHT));
      }
      SetTextColor(p.dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      DrawText(p.dc, t.data() + from, static_cast<int>(to - from), &box,
               DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    };
    // Clamping the selection to the line gives the two cuts. For a line from 10 to 20 and a
    // selection from 15 to 30 they are 15 and 20: 10 to 15 is plain, 15 to 20 highlighted, and the
    // third piece is empty and skipped.
    size_t sa = std::clamp(a, line.start, line.end), sb = std::clamp(b, line.start, line.end);
    piece(line.start, sa, false);
    piece(sa, sb, true);
    piece(sb, line.end, false);
  }
}

// Rows are placed relative to top: with top 5 and a height of 16, item 7 covers 32 to 48 below the
// area's upper edge. An item is highlighted through its own flag or by being cur. left shifts only
// the text, so the highlight keeps the full width.
void paint_list(HWND h, const ListModel& m, RECT area, HDC dc, int item_height, size_t top,
                int left = 0) {
  for (size_t i = top; i < m.items.size(); ++i) {
    RECT r{area.left, area.top + static_cast<int>(i - top) * item_height, area.right,
           area.top + static_cast<int>(i - top + 1) * item_height};
    if (r.top >= area.bottom) break;
    bool sel = m.items[i].selected || static_cast<int>(i) == m.cur;
    if (sel) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT t = r;
    t.left += 2 - left;
    DrawText(dc, m.items[i].text.c_str(), static_cast<int>(m.items[i].text.size()), &t,
             DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
}

int item_height_of(HDC dc) {
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // Never less than 1, even if the metrics can't be read: at 0 no row in paint_list would get any
  // lower, and its loop would run through all the items.
  return std::max(1, static_cast<int>(tm.tmHeight));
}

void paint_listbox(HWND h) {
  PaintScope p(h);
  FillRect(p.dc, &p.rc, colours(h, p.dc, WM_CTLCOLORLISTBOX));
  auto m = model<ListModel>(h);
  if (m)
    paint_list(h, *m, p.rc, p.dc, item_height_of(p.dc), static_cast<size_t>(std::max(0, m->top)),
               m->left);
}

void paint_combo(HWND h) {
  PaintScope p(h);
  HBRUSH back = colours(h, p.dc, WM_CTLCOLOREDIT);
  // The field takes the text height plus 8, for example 24 for a text of 16, but no more than the
  // client area.
  int height = item_height_of(p.dc) + 8;
  RECT field{p.rc.left, p.rc.top, p.rc.right, std::min(p.rc.bottom, p.rc.top + height)};
  RECT e = field;
  DrawEdge(p.dc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(p.dc, &e, back);
  int bw = GetSystemMetrics(SM_CXVSCROLL);
  RECT button{e.right - bw, e.top, e.right, e.bottom};
  RECT b = button;
  DrawEdge(p.dc, &b, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  down_arrow(p.dc, button, GetSysColor(COLOR_BTNTEXT));
  auto m = model<ListModel>(h);
  std::string s = text_of(h);
  // The window's text comes first; the chosen item is shown only when that is empty. The bounds
  // check covers a cur of -1 or one past the items.
  if (s.empty() && m && m->cur >= 0 && static_cast<size_t>(m->cur) < m->items.size())
    s = m->items[static_cast<size_t>(m->cur)].text;
  RECT t{e.left + 2, e.top, button.left - 1, e.bottom};
  SetTextColor(p.dc, GetSysColor(COLOR_WINDOWTEXT));
  const DWORD style = static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE));
  const bool editable = (style & 0x3) != CBS_DROPDOWNLIST;
  size_t from = 0, to = 0;  // the edit field's chosen text, shown while it has the focus
  if (m && editable && GetFocus() == h) {
    // The selection comes from the model and the text from the window, so both ends are limited to
    // the text's length before they serve as offsets.
    from = std::min({m->edit.sel_start, m->edit.sel_end, s.size()});
    to = std::min(std::max(m->edit.sel_start, m->edit.sel_end), s.size());
  }
  if (from == to) {
    DrawText(p.dc, s.c_str(), static_cast<int>(s.size()), &t,
             DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    return;
  }
  // before the choice, the choice in the highlight's colours, after it
  for (int part = 0; part < 3; ++part) {
    // For "Hello" with from 1 and to 3, the parts are 0 to 1, 1 to 3 and 3 to 5. Each is placed at
    // the measured width of the text before it.
    const size_t a = part == 0 ? 0 : part == 1 ? from : to;
    const size_t z = part == 0 ? from : part == 1 ? to : s.size();
    SIZE before{}, run{};
    GetTextExtentPoint32(p.dc, s.c_str(), static_cast<int>(a), &before);
    GetTextExtentPoint32(p.dc, s.c_str() + a, static_cast<int>(z - a), &run);
    RECT r{t.left + before.cx, t.top, std::min<LONG>(t.right, t.left + before.cx + run.cx),
           t.bottom};
    if (r.left >= r.right) continue;
    SetTextColor(p.dc, GetSysColor(part == 1 ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (part == 1) FillRect(p.dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    DrawText(p.dc, s.c_str() + a, static_cast<int>(z - a), &r,
             DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
}

// Messages after which the control looks different: it is painted again.
bool changes_look(UINT msg) {
  // One list serves every kind of control, and a match costs no more than a repaint. A new message
  // that alters what a painter reads belongs here, unless its handler invalidates the window
  // itself.
  switch (msg) {
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_CHAR:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case BM_SETSTYLE:
    case BM_CLICK:
    case WM_LBUTTONUP:
    case EM_SETSEL:
    case EM_REPLACESEL:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_RESETCONTENT:
    case LB_SETSEL:
    case LB_SETCURSEL:
    case LB_SELECTSTRING:
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_DELETESTRING:
    case CB_RESETCONTENT:
    case CB_SETCURSEL:
    case CB_SELECTSTRING:
    case CB_SHOWDROPDOWN: return true;
    default: return false;
  }
}

}  // namespace

// Clears *result in every case, also when it returns false, so a caller must set its own answer
// after the call.
bool font_message(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_SETFONT: {
      {
        std::lock_guard g(g_fonts_mu);
        g_fonts[h] = reinterpret_cast<HFONT>(w);
      }
      if (l) InvalidateRect(h, nullptr, TRUE);
      return true;
    }
    case WM_GETFONT: *result = reinterpret_cast<LRESULT>(font_of(h)); return true;
    // A window handle can be used again for a new window, which would inherit the old font if the
    // entry stayed. Returning false lets the control go on with its own handling of the message.
    case WM_NCDESTROY: {
      std::lock_guard g(g_fonts_mu);
      g_fonts.erase(h);
      return false;
    }
  }
  return false;
}

HFONT control_font(HWND h) { return font_of(h); }

HBRUSH control_brush(HWND h, HDC dc, UINT ctlcolor) { return colours(h, dc, ctlcolor); }

int list_item_height(HWND h) {
  HDC dc = GetDC(h);
  HGDIOBJ old = nullptr;
  // Selects the font as PaintScope does, so the height matches the rows paint_listbox draws. Code
  // that turns a position into an item has to use this same height.
  if (HFONT f = font_of(h)) old = SelectObject(dc, f);
  int height = item_height_of(dc);
  if (old) SelectObject(dc, old);
  ReleaseDC(h, dc);
  return height;
}

bool paint_message(Painted kind, HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  if (font_message(h, msg, w, l, result)) return true;
  switch (msg) {
    case WM_ERASEBKGND:
      *result = 1;  // the control paints all of itself
      return true;
    case WM_PAINT:
      switch (kind) {
        case Painted::Button: paint_button(h); break;
        case Painted::Static: paint_static(h); break;
        case Painted::Edit: paint_edit(h); break;
        case Painted::ListBox: paint_listbox(h); break;
        case Painted::ComboBox: paint_combo(h); break;
      }
      return true;
    default:
      // painted once the change is made and the queue is empty
      if (changes_look(msg)) InvalidateRect(h, nullptr, FALSE);
      return false;
  }
}

}  // namespace platform::controls
