// The button control as a state model: push, check and radio buttons and group boxes;
// a click notifies the parent with BN_CLICKED.
#include "platform/controls/button.h"

#include <algorithm>
#include <vector>

#include "control.h"
#include "paint.h"
#include "platform/controls/input.h"
#include "platform/ui/pictures.h"

namespace platform::controls {

namespace {

struct ButtonModel {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool tracking = false;   // the left button went down on it and holds the capture
  HANDLE image = nullptr;  // BM_SETIMAGE's picture (the program's: the button never frees it)
  WPARAM image_type = 0;   // IMAGE_BITMAP or IMAGE_ICON
};

bool is_radio(DWORD s) {
  return (s & BS_TYPEMASK) == BS_RADIOBUTTON || (s & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

// Buttons of the radio group of `h`: from the nearest WS_GROUP sibling at or before it to
// the next WS_GROUP sibling.
std::vector<HWND> radio_group(HWND h) {
  std::vector<HWND> sib;
  HWND parent = GetParent(h);
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) sib.push_back(c);
  auto it = std::find(sib.begin(), sib.end(), h);
  if (it == sib.end()) return {h};
  auto start = it;
  while (start != sib.begin() && !(style_of(*start) & WS_GROUP)) --start;
  auto end = it + 1;
  while (end != sib.end() && !(style_of(*end) & WS_GROUP)) ++end;
  std::vector<HWND> group;
  for (auto i = start; i != end; ++i)
    if (is_radio(style_of(*i))) group.push_back(*i);
  return group;
}

void button_click(HWND h) {
  DWORD s = style_of(h);
  if (s & WS_DISABLED) return;
  auto m = model<ButtonModel>(h);
  switch (s & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX: m->check = m->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
    case BS_AUTO3STATE: m->check = (m->check + 1) % 3; break;
    case BS_AUTORADIOBUTTON:
      for (HWND r : radio_group(h))
        if (r != h) model<ButtonModel>(r)->check = BST_UNCHECKED;
      m->check = BST_CHECKED;
      break;
  }
  notify(h, BN_CLICKED);
}

LRESULT button_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (LRESULT painted; paint_message(Painted::Button, h, msg, w, l, &painted)) return painted;
  switch (msg) {
    case BM_GETCHECK: {
      DWORD t = style_of(h) & BS_TYPEMASK;
      if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_GROUPBOX) return BST_UNCHECKED;
      return model<ButtonModel>(h)->check;
    }
    case BM_SETCHECK: {
      DWORD t = style_of(h) & BS_TYPEMASK;
      if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_GROUPBOX) return 0;
      UINT v = static_cast<UINT>(w);
      if (v == BST_INDETERMINATE && t != BS_3STATE && t != BS_AUTO3STATE) v = BST_CHECKED;
      model<ButtonModel>(h)->check = v > 2 ? BST_CHECKED : v;
      return 0;
    }
    case BM_GETSTATE: {
      auto m = model<ButtonModel>(h);
      return static_cast<LRESULT>(m->check | (m->pushed ? BST_PUSHED : 0) |
                                  (GetFocus() == h ? BST_FOCUS : 0));
    }
    case BM_SETSTATE: model<ButtonModel>(h)->pushed = w != 0; return 0;
    case BM_SETSTYLE:
      SetWindowLongPtr(h, GWL_STYLE,
                       static_cast<LONG_PTR>((style_of(h) & ~0xFFFFu) | (w & 0xFFFF)));
      return 0;
    case WM_LBUTTONDOWN: {
      // Pressed: it looks pushed while the pointer stays over it, and clicks only when the
      // button goes up there.
      if (style_of(h) & WS_DISABLED) return 0;
      auto m = model<ButtonModel>(h);
      m->tracking = m->pushed = true;
      SetCapture(h);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case WM_MOUSEMOVE: {
      auto m = model<ButtonModel>(h);
      if (!m->tracking) break;
      RECT r;
      GetClientRect(h, &r);
      bool over = PtInRect(&r, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      if (over != m->pushed) {
        m->pushed = over;
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    }
    case WM_CAPTURECHANGED: {
      auto m = model<ButtonModel>(h);
      if (m->tracking) {
        m->tracking = m->pushed = false;
        InvalidateRect(h, nullptr, FALSE);
      }
      break;
    }
    case WM_LBUTTONUP: {
      auto m = model<ButtonModel>(h);
      if (!m->tracking) {  // a release without a press on it: as a click, as before
        button_click(h);
        return 0;
      }
      bool over = m->pushed;
      m->tracking = m->pushed = false;
      if (GetCapture() == h) ReleaseCapture();
      InvalidateRect(h, nullptr, FALSE);
      if (over) button_click(h);
      return 0;
    }
    case BM_CLICK: button_click(h); return 0;
    case BM_SETIMAGE: {
      if (w != IMAGE_BITMAP && w != IMAGE_ICON) return 0;
      auto m = model<ButtonModel>(h);
      HANDLE old = m->image_type == w ? m->image : nullptr;
      m->image = reinterpret_cast<HANDLE>(l);
      m->image_type = w;
      InvalidateRect(h, nullptr, FALSE);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: {
      auto m = model<ButtonModel>(h);
      return m->image_type == w ? reinterpret_cast<LRESULT>(m->image) : 0;
    }
    case WM_NCHITTEST:
      // a group box only frames: the pointer reaches the controls it holds
      if ((style_of(h) & BS_TYPEMASK) == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_GETDLGCODE: return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

[[maybe_unused]] const bool button_registered =
    (platform::ui::register_system_class("Button", button_proc, 0x0080), true);

}  // namespace

}  // namespace platform::controls

namespace platform::ui {
void user_click(HWND control) { SendMessage(control, BM_CLICK, 0, 0); }
}  // namespace platform::ui
