// The scroll bar control: a bar of its own (SBS_VERT or horizontal) whose range, page and
// position the program sets; presses on it tell the parent with WM_HSCROLL / WM_VSCROLL
// and the control's handle, as a window's own bars tell the window. The window layer's
// scroll engine draws and tracks it; SBS_SIZEBOX / SBS_SIZEGRIP draw the sizing grip.
#include <algorithm>

#include "control.h"
#include "paint.h"
#include "platform/gdi.h"
#include "platform/ui/extension.h"

namespace platform::controls::scrollbar {

namespace {

using platform::ui::ScrollBarState;

// Chooses the drawing direction as well as which of the two scroll messages the parent gets from
// tell().
bool vertical(HWND h) { return style_of(h) & SBS_VERT; }
bool size_box(HWND h) { return style_of(h) & (SBS_SIZEBOX | SBS_SIZEGRIP); }

// Draws each ridge as one highlight line and two shadow lines, all at 45 degrees and cut off by
// the corner.
void grip(HDC dc, const RECT& rc) {
  FillRect(dc, &rc, GetSysColorBrush(COLOR_3DFACE));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
  // Selecting a pen here serves to learn the original one, which must be back in place before the
  // two pens are deleted.
  HGDIOBJ old = SelectObject(dc, dark);
  // three diagonal ridges in the bottom-right corner
  for (int i = 0; i < 3; ++i) {
    // Ridges are 4 pixels apart and 3 lines thick, leaving a gap of one: the offsets are 3 to 5, 7
    // to 9 and 11 to 13.
    int d = 4 * i + 3;
    for (int k = 0; k < 3; ++k) {
      SelectObject(dc, k == 0 ? light : dark);
      int e = d + k;
      MoveToEx(dc, rc.right - e, rc.bottom - 1, nullptr);
      LineTo(dc, rc.right, rc.bottom - 1 - e);
    }
  }
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(dark);
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT rc;
  GetClientRect(h, &rc);
  if (size_box(h))
    grip(dc, rc);
  else
    platform::ui::draw_scroll_bar(dc, rc, vertical(h), *model<ScrollBarState>(h),
                                  IsWindowEnabled(h));
  EndPaint(h, &ps);
}

// Invalidates without erasing, as paint covers the bar itself. With now set, the repaint happens
// before the call returns instead of waiting for the message loop.
void redraw(HWND h, bool now) {
  InvalidateRect(h, nullptr, FALSE);
  if (now) UpdateWindow(h);
}

// Sends the notice for keyboard input, with the control's handle in lParam so the parent can tell
// this bar from its window's own. The position part is 0, and without a parent nothing is sent.
void tell(HWND h, WORD code) {
  if (HWND parent = GetParent(h))
    SendMessage(parent, vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, 0),
                reinterpret_cast<LPARAM>(h));
}

// The common path of the messages that set position, range or page. The arrows change only when
// the range or page is part of the call, so a bare position update leaves them as they were.
LRESULT set_info(HWND h, const SCROLLINFO& si, bool redraw_now) {
  auto m = model<ScrollBarState>(h);
  bool useful = false;
  int pos = platform::ui::scroll_set_info(*m, si, &useful);
  // a bar whose range no longer scrolls greys out when asked to, rather than losing its thumb
  // quietly
  if ((si.fMask & SIF_DISABLENOSCROLL) && (si.fMask & (SIF_RANGE | SIF_PAGE)))
    m->arrows = useful ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
  if (redraw_now) redraw(h, true);
  return pos;
}

LRESULT scrollbar_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_PAINT: paint(h); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE:
    // The enabled state is an input to the drawing, so a change of it needs a repaint just as a
    // new size does.
    case WM_SIZE: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!IsWindowEnabled(h)) return 0;
      if (size_box(h)) {
        // the grip sizes the parent, as its frame's corner does
        HWND parent = GetParent(h);
        POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        // The mouse message carries client coordinates, while WM_SYSCOMMAND expects the pointer's
        // place on the screen.
        ClientToScreen(h, &pt);
        if (parent)
          SendMessage(parent, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, MAKELPARAM(pt.x, pt.y));
        return 0;
      }
      // A click takes the focus only if the bar is a tab stop; otherwise the focus stays where the
      // user was working.
      if (style_of(h) & WS_TABSTOP) SetFocus(h);
      POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      ClientToScreen(h, &pt);
      platform::ui::track_scroll_bar(h, SB_CTL, pt);
      return 0;
    }
    // A key does not move the thumb: it only tells the parent, which sets the new position if it
    // accepts the move. Up and Left, like Down and Right, mean the same for both directions of
    // bar.
    case WM_KEYDOWN: {
      WORD code;
      switch (w) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return DefWindowProc(h, msg, w, l);
      }
      tell(h, code);
      return 0;
    }
    case WM_KEYUP:
      switch (w) {
        case VK_UP:
        case VK_LEFT:
        case VK_DOWN:
        case VK_RIGHT:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        // Releasing a scrolling key closes the sequence its presses began, so a parent can put off
        // costly work until then.
        case VK_HOME: tell(h, SB_ENDSCROLL); return 0;
      }
      break;
    case SBM_SETPOS: {
      auto m = model<ScrollBarState>(h);
      // Read before set_info changes it, because the message answers with the previous position.
      int old = m->pos;
      SCROLLINFO si;
      si.fMask = SIF_POS;
      si.nPos = static_cast<int>(w);
      set_info(h, si, l != 0);
      return old;
    }
    case SBM_GETPOS: return model<ScrollBarState>(h)->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      auto m = model<ScrollBarState>(h);
      int old = m->pos;
      SCROLLINFO si;
      // The mask marks only the range as given, so nPos and nPage are not meant to be read from
      // this structure.
      si.fMask = SIF_RANGE;
      si.nMin = static_cast<int>(w);
      si.nMax = static_cast<int>(l);
      set_info(h, si, msg == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE: {
      auto m = model<ScrollBarState>(h);
      if (w) *reinterpret_cast<int*>(w) = m->min;
      if (l) *reinterpret_cast<int*>(l) = m->max;
      return 0;
    }
    case SBM_ENABLE_ARROWS: {
      auto m = model<ScrollBarState>(h);
      // Bits outside the two arrow flags are dropped before comparing, so they cannot cause a
      // needless repaint.
      auto arrows = static_cast<unsigned>(w) & ESB_DISABLE_BOTH;
      if (m->arrows == arrows) return FALSE;
      m->arrows = arrows;
      redraw(h, true);
      return TRUE;
    }
    case SBM_SETSCROLLINFO:
      // Here w asks for the redraw, and a null structure changes nothing and gives 0.
      return l ? set_info(h, *reinterpret_cast<const SCROLLINFO*>(l), w != 0) : 0;
    case SBM_GETSCROLLINFO:
      return platform::ui::scroll_get_info(*model<ScrollBarState>(h),
                                           reinterpret_cast<SCROLLINFO*>(l));
  }
  return DefWindowProc(h, msg, w, l);
}

[[maybe_unused]] const bool scrollbar_registered =
    (platform::ui::register_system_class(WC_SCROLLBAR, scrollbar_proc, 0x0084), true);

}  // namespace

}  // namespace platform::controls::scrollbar
