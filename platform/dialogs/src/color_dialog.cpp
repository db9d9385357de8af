// The colour dialog: 48 basic colours and the caller's 16 custom colours as swatches; the
// full form adds the chosen colour's preview, its red, green and blue values and the
// button that puts it into the custom colours (kept in the caller's array).
#include <algorithm>
#include <cstdlib>

#include "internal.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/static.h"
#include "platform/gdi.h"
#include "platform/ui.h"

namespace platform::dialogs {

using detail::add;

namespace {

// When one is set, ChooseColor takes its answer in place of a dialog; an empty optional counts as
// a cancel.
detail::Answerer<std::function<std::optional<ColorDialogAnswer>(const ColorDialogCall&)>>
    g_color_answerer;

// The handlers get a swatch's index by subtracting the base from its id. The 48 basic ids end at
// 0x2FF, just below kCustom, so the two ranges must not grow into each other.
constexpr int kBasic = 0x2D0, kCustom = 0x300;  // the swatches' ids, in reading order
// These ids lie below kBasic, so the range tests for the swatches do not catch them.
constexpr int kDefine = 0x2CF, kRed = 0x2C2, kGreen = 0x2C3, kBlue = 0x2C4, kPreview = 0x2C5,
              kAdd = 0x2C8;
// In dialog units. The last swatch column ends at 4 + 7 * 18 + 16 = 146, inside the basic width;
// the full form's half starts at 156.
constexpr int kBasicWidth = 148, kFullWidth = 300;

// Turns 0xRRGGBB into a COLORREF, which has red in its low byte: rgb(0xFF8040) gives 0x004080FF.
constexpr COLORREF rgb(uint32_t hex) {
  return RGB((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF);
}
// Eight to a row, indexed by id - kBasic. 0x400040 stands at 38 and at 46, and as draw() compares
// colours, not ids, both are framed when it is chosen.
constexpr COLORREF kBasicColors[48] = {
    rgb(0xFF8080), rgb(0xFFFF80), rgb(0x80FF80), rgb(0x00FF80), rgb(0x80FFFF), rgb(0x0080FF),
    rgb(0xFF80C0), rgb(0xFF80FF), rgb(0xFF0000), rgb(0xFFFF00), rgb(0x80FF00), rgb(0x00FF40),
    rgb(0x00FFFF), rgb(0x0080C0), rgb(0x8080C0), rgb(0xFF00FF), rgb(0x804040), rgb(0xFF8040),
    rgb(0x00FF00), rgb(0x008080), rgb(0x004080), rgb(0x8080FF), rgb(0x800040), rgb(0xFF0080),
    rgb(0x800000), rgb(0xFF8000), rgb(0x008000), rgb(0x008040), rgb(0x0000FF), rgb(0x0000A0),
    rgb(0x800080), rgb(0x8000FF), rgb(0x400000), rgb(0x804000), rgb(0x004000), rgb(0x004040),
    rgb(0x000080), rgb(0x000040), rgb(0x400040), rgb(0x400080), rgb(0x000000), rgb(0x808000),
    rgb(0x808040), rgb(0x808080), rgb(0x408080), rgb(0xC0C0C0), rgb(0x400040), rgb(0xFFFFFF),
};

class ColorDialog : public detail::Running {
 public:
  // The mask drops the top byte, since draw() finds the current swatch by an exact comparison with
  // 24-bit colours. Without CC_RGBINIT the dialog starts on black.
  explicit ColorDialog(CHOOSECOLOR* cc)
      : cc_(cc), color_((cc->Flags & CC_RGBINIT) ? cc->rgbResult & 0xFFFFFF : 0) {}

  // Lays out the full form whatever the flags say; init() then narrows the window for the basic
  // form, so opening the rest later needs no new controls.
  DialogTemplate make() const {
    DialogTemplate t;
    t.caption = "Color";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = kFullWidth;
    t.cy = 186;
    add(t, stc1, "Static", "&Basic colors:", SS_LEFT, 4, 4, 140, 9);
    // Index 10 is column 2, row 1, so it lands at x = 40, y = 28. Only the first swatch is a tab
    // stop and starts the group, so Tab stops once for the whole grid.
    for (int i = 0; i < 48; ++i)
      add(t, kBasic + i, "Button", "", BS_OWNERDRAW | (i == 0 ? WS_TABSTOP | WS_GROUP : 0),
          4 + (i % 8) * 18, 14 + (i / 8) * 14, 16, 12);
    add(t, stc2, "Static", "&Custom colors:", SS_LEFT, 4, 102, 140, 9);
    for (int i = 0; i < 16; ++i)
      add(t, kCustom + i, "Button", "", BS_OWNERDRAW | (i == 0 ? WS_TABSTOP | WS_GROUP : 0),
          4 + (i % 8) * 18, 112 + (i / 8) * 14, 16, 12);
    add(t, kDefine, "Button", "&Define Custom Colors >>", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 4,
        144, 140, 14);
    add(t, IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, 166, 44, 14);
    add(t, IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 52, 166, 44, 14);
    // the full form's half
    add(t, kPreview, "Button", "", BS_OWNERDRAW, 156, 14, 70, 44);
    add(t, stc3, "Static", "Color", SS_CENTER, 156, 60, 70, 9);
    const char* labels[3] = {"&Red:", "&Green:", "Bl&ue:"};
    const int edits[3] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
      add(t, stc4 + i, "Static", labels[i], SS_RIGHT, 232, 16 + i * 16, 30, 9);
      add(t, edits[i], "Edit", "", ES_NUMBER | WS_TABSTOP | (i == 0 ? WS_GROUP : 0), 266,
          14 + i * 16, 28, 12, WS_EX_CLIENTEDGE);
    }
    add(t, kAdd, "Button", "&Add to Custom Colors", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 156, 144,
        138, 14);
    return t;
  }

  // Filled only when message() handles IDOK. A hook that ends the dialog with IDOK by itself
  // leaves it empty, which ChooseColor treats as no choice.
  std::optional<COLORREF> chosen;

 protected:
  void init() override {
    if (cc_->Flags & CC_PREVENTFULLOPEN) EnableWindow(GetDlgItem(hwnd_, kDefine), FALSE);
    // Set before resize(), which reads it. With CC_FULLOPEN the template already has the full
    // width, and the button has nothing left to open.
    full_ = (cc_->Flags & CC_FULLOPEN) != 0;
    if (full_)
      EnableWindow(GetDlgItem(hwnd_, kDefine), FALSE);
    else
      resize();
    show_values();
  }

  INT_PTR message(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_DRAWITEM) {
      draw(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
      // A dialog procedure hands a message's result over through DWLP_MSGRESULT; the TRUE returned
      // below only says that the message was handled.
      SetWindowLongPtr(hwnd_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    const int id = LOWORD(w);
    if (id == IDOK) {
      chosen = color_;
      EndDialog(hwnd_, IDOK);
    } else if (id == IDCANCEL) {
      EndDialog(hwnd_, IDCANCEL);
    } else if (id >= kBasic && id < kBasic + 48) {
      pick(kBasicColors[id - kBasic]);
    } else if (id >= kCustom && id < kCustom + 16) {
      // The custom swatch clicked last is also the one that "Add" overwrites next.
      slot_ = id - kCustom;
      pick(cc_->lpCustColors[slot_] & 0xFFFFFF);
    } else if (id == kDefine) {
      full_ = true;
      resize();
      EnableWindow(GetDlgItem(hwnd_, kDefine), FALSE);
    } else if (id == kAdd) {
      // Written straight into the caller's array, so an added colour stays there even if the
      // dialog is then cancelled.
      cc_->lpCustColors[slot_] = color_;
      InvalidateRect(GetDlgItem(hwnd_, kCustom + slot_), nullptr, TRUE);
      // After slot 15 it goes on at 0, so repeated adds fill the row in turn.
      slot_ = (slot_ + 1) % 16;
    } else if ((id == kRed || id == kGreen || id == kBlue) && HIWORD(w) == EN_CHANGE && !showing_) {
      auto value = [&](int e) {
        BOOL ok = FALSE;
        // Numbers above 255 are clamped, so 300 counts as 255, and an empty field counts as 0. The
        // typed text itself is left alone, so that editing is not disturbed.
        return static_cast<BYTE>(std::min<UINT>(GetDlgItemInt(hwnd_, e, &ok, FALSE), 255));
      };
      color_ = RGB(value(kRed), value(kGreen), value(kBlue));
      repaint_swatches();
    } else {
      return FALSE;
    }
    return TRUE;
  }

 private:
  // The colour must be set first, as both the fields and the swatches are redrawn from it.
  void pick(COLORREF c) {
    color_ = c;
    show_values();
    repaint_swatches();
  }

  void show_values() {
    // Setting a field's text sends EN_CHANGE. Without this flag, going from black to 0xFF8040
    // would recompute the colour as (255, 0, 0) after the red field, and green and blue would then
    // be written as 0.
    showing_ = true;
    SetDlgItemInt(hwnd_, kRed, GetRValue(color_), FALSE);
    SetDlgItemInt(hwnd_, kGreen, GetGValue(color_), FALSE);
    SetDlgItemInt(hwnd_, kBlue, GetBValue(color_), FALSE);
    showing_ = false;
  }

  // The whole dialog is invalidated because a new colour touches the old swatch's frame, the new
  // one's and the preview.
  void repaint_swatches() { InvalidateRect(hwnd_, nullptr, FALSE); }

  // The basic form is the left part of the dialog; the full form all of it.
  void resize() {
    RECT units{0, 0, full_ ? kFullWidth : kBasicWidth, 0};
    MapDialogRect(hwnd_, &units);
    RECT wr, cr;
    GetWindowRect(hwnd_, &wr);
    GetClientRect(hwnd_, &cr);
    // The width of the window's borders: it is added back because SetWindowPos takes the outer
    // size, while the mapped units give the client width.
    const int frame = (wr.right - wr.left) - cr.right;
    SetWindowPos(hwnd_, nullptr, 0, 0, units.right + frame, wr.bottom - wr.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void draw(const DRAWITEMSTRUCT& di) {
    const int id = static_cast<int>(di.CtlID);
    // Holds for the preview, the one owner-drawn button outside both swatch ranges.
    COLORREF c = color_;
    if (id >= kBasic && id < kBasic + 48)
      c = kBasicColors[id - kBasic];
    else if (id >= kCustom && id < kCustom + 16)
      c = cc_->lpCustColors[id - kCustom] & 0xFFFFFF;
    RECT r = di.rcItem;
    FillRect(di.hDC, &r, GetSysColorBrush(COLOR_3DFACE));
    // The preview shows color_ itself and would match at all times, so it is left out.
    const bool current = id != kPreview && c == color_;
    if (current) {
      HBRUSH black = CreateSolidBrush(0);
      FrameRect(di.hDC, &r, black);
      RECT inner = r;
      InflateRect(&inner, -1, -1);
      FrameRect(di.hDC, &inner, black);
      DeleteObject(black);
    }
    // Leaves room for the two-pixel frame, drawn or not, so the swatch keeps its size when the
    // choice moves.
    InflateRect(&r, -2, -2);
    // BF_ADJUST shrinks r to the inside of the edge, so the fill below does not paint over it.
    DrawEdge(di.hDC, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    HBRUSH fill = CreateSolidBrush(c);
    FillRect(di.hDC, &r, fill);
    DeleteObject(fill);
  }

  CHOOSECOLOR* cc_;
  COLORREF color_;
  int slot_ = 0;  // the custom colour "Add" replaces
  bool full_ = false;
  bool showing_ = false;
};

}  // namespace

void set_color_dialog_answerer(
    std::function<std::optional<ColorDialogAnswer>(const ColorDialogCall&)> answerer) {
  g_color_answerer.set(std::move(answerer));
}

}  // namespace platform::dialogs

BOOL ChooseColor(CHOOSECOLOR* cc) {
  using namespace platform::dialogs;
  // Cleared first, so that FALSE with error 0 tells the caller of a cancel and not of a failure.
  detail::set_error(0);
  if (!cc || cc->lStructSize != sizeof(CHOOSECOLOR)) {
    detail::set_error(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (!cc->lpCustColors) {
    detail::set_error(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (auto answerer = g_color_answerer.get()) {
    ColorDialogCall call;
    call.owner = cc->hwndOwner;
    call.initial = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : 0;
    call.flags = cc->Flags;
    std::copy_n(cc->lpCustColors, 16, call.custom);
    std::optional<ColorDialogAnswer> a = answerer(call);
    if (!a) return FALSE;
    // A shorter list replaces only the first entries; the rest of the caller's 16 stay as they
    // were.
    if (a->custom)
      std::copy_n(a->custom->begin(), std::min<size_t>(16, a->custom->size()), cc->lpCustColors);
    cc->rgbResult = a->color;
    return TRUE;
  }
  ColorDialog dialog(cc);
  const INT_PTR r = dialog.run(dialog.make(), cc->hwndOwner,
                               (cc->Flags & CC_ENABLEHOOK) ? cc->lpfnHook : nullptr, cc);
  // -1 is no button's id, so the next test turns it into FALSE as well; only the error code tells
  // it from a cancel.
  if (r == -1) detail::set_error(CDERR_DIALOGFAILURE);
  if (r != IDOK || !dialog.chosen) return FALSE;
  cc->rgbResult = *dialog.chosen;
  return TRUE;
}
