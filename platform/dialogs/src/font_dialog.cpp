// The font dialog: the drawing layer's faces, four styles, the usual sizes, and with
// CF_EFFECTS strike-out, underline and a colour; a sample shows the choice. The result is
// a LOGFONT for the screen (minus points x LOGPIXELSY / 72 as its height).
#include <algorithm>
#include <cstring>
#include <set>

#include "internal.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/controls/message_box.h"
#include "platform/controls/static.h"
#include "platform/gdi.h"
#include "platform/muldiv.h"
#include "platform/ui.h"

namespace platform::dialogs {

using detail::add;
using detail::item_text;
using detail::text_of;

namespace {

// When this is set, ChooseFont asks it instead of opening a dialog. The function is copied out
// under the mutex and called after the lock is released, so an answerer may itself replace or
// clear the answerer.
detail::Answerer<std::function<std::optional<FontDialogAnswer>(const FontDialogCall&)>>
    g_font_answerer;

// The index is 2 for bold plus 1 for italic, so "Bold Italic" is 3. deliver, init and current all
// compute or decode this index, so the order can't change in one place alone.
constexpr const char* kStyles[4] = {"Regular", "Italic", "Bold", "Bold Italic"};
// These are only the sizes offered in the list; the size box also has an edit field, so 13 can be
// typed.
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
struct NamedColor {
  const char* name;
  COLORREF color;
};
// Each colour travels as its list item's data, so current never maps a list position back to this
// table.
constexpr NamedColor kColors[] = {
    {"Black", RGB(0, 0, 0)},       {"Maroon", RGB(128, 0, 0)},    {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},   {"Navy", RGB(0, 0, 128)},      {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},    {"Gray", RGB(128, 128, 128)},  {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},       {"Lime", RGB(0, 255, 0)},      {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},      {"Fuchsia", RGB(255, 0, 255)}, {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};

// The fallback to 96 also covers a device that reports zero, because starting_point divides by
// this value.
int screen_dpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// The faces are fetched once, on the first call, and kept in a static vector, so the returned
// pointer stays good after the call. The name must match exactly; null means the face is not in
// the list, and callers then use a default character set.
const gdi::KnownFace* known(const std::string& face) {
  static const std::vector<gdi::KnownFace> faces = gdi::known_faces();
  for (const auto& f : faces)
    if (face == f.name) return &f;
  return nullptr;
}

// What the caller's structure starts the dialog with.
FontDialogCall starting_point(const CHOOSEFONT& cf) {
  FontDialogCall call;
  call.owner = cf.hwndOwner;
  call.flags = cf.Flags;
  call.color = cf.rgbColors;
  // Stays at 10 when the caller gives no LOGFONT or one whose height is 0.
  call.point_size = 10;
  // A height becomes points as height x 72 / dpi, rounded: 13 at 96 dpi is 9.75, so 10. The lower
  // bound of 1 keeps a tiny height from rounding to 0, which elsewhere means no usable size.
  if ((cf.Flags & CF_INITTOLOGFONTSTRUCT) && cf.lpLogFont) {
    const LOGFONT& lf = *cf.lpLogFont;
    // The length is bounded because a name that fills the whole field has no terminating zero.
    call.face.assign(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    // a negative height is the character height, a positive one the cell height: either
    // way the nearest whole point size
    if (lf.lfHeight != 0)
      call.point_size =
          std::max(1, MulDiv(std::abs(static_cast<int>(lf.lfHeight)), 72, screen_dpi()));
    // A weight of 0 means "don't care" in a LOGFONT and is taken as normal.
    call.weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    call.italic = lf.lfItalic != 0;
  }
  return call;
}

// Fills the caller's structure with a choice.
void deliver(CHOOSEFONT* cf, const FontDialogAnswer& a) {
  // ChooseFont has already refused a null lpLogFont before this is reached.
  LOGFONT& lf = *cf->lpLogFont;
  // Clearing the whole structure drops what the caller passed in, so underline and strike-out end
  // up 0 without CF_EFFECTS. It also supplies the zero that ends the face name, which the memcpy
  // below does not write.
  lf = LOGFONT{};
  // 12 points at 96 dpi give -(12 x 96 / 72) = -16; the minus sign marks a character height rather
  // than a cell height.
  lf.lfHeight = -MulDiv(a.point_size, screen_dpi(), 72);
  lf.lfWeight = a.weight;
  lf.lfItalic = a.italic ? 1 : 0;
  if (cf->Flags & CF_EFFECTS) {
    lf.lfUnderline = a.underline ? 1 : 0;
    lf.lfStrikeOut = a.strike_out ? 1 : 0;
    cf->rgbColors = a.color;
  }
  const gdi::KnownFace* f = known(a.face);
  // A face missing from the known list is still delivered, with the default character set and
  // variable pitch.
  lf.lfCharSet = f ? f->charset : DEFAULT_CHARSET;
  lf.lfPitchAndFamily = f && f->fixed ? FIXED_PITCH : VARIABLE_PITCH;
  // the face cut to the field, never inside a character
  size_t n = std::min<size_t>(a.face.size(), LF_FACESIZE - 1);
  while (n > 0 && n < a.face.size() && (static_cast<unsigned char>(a.face[n]) & 0xC0) == 0x80) --n;
  std::memcpy(lf.lfFaceName, a.face.data(), n);
  // iPointSize counts tenths of a point, so 12 points are stored as 120.
  cf->iPointSize = a.point_size * 10;
  // An answerer may give any weight: 600 stays 600 in lfWeight but is reported as bold in the font
  // type and the style name.
  const bool bold = a.weight >= FW_SEMIBOLD;
  cf->nFontType = static_cast<WORD>(SCREEN_FONTTYPE | (bold ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                                    (a.italic ? ITALIC_FONTTYPE : 0));
  if (cf->lpszStyle) {
    const char* style = kStyles[(bold ? 2 : 0) + (a.italic ? 1 : 0)];
    std::strcpy(cf->lpszStyle, style);  // LF_FACESIZE bytes; the longest style is 12
  }
}

// The controls hold the state while the dialog runs: init fills them from start_, message reacts
// to changes, and current reads them back whenever a choice is needed. The class only reads the
// caller's structure, which must outlive the dialog; deliver writes to it after the run.
class FontDialog : public detail::Running {
 public:
  explicit FontDialog(CHOOSEFONT* cf) : cf_(cf), start_(starting_point(*cf)) {}

  DialogTemplate make() const {
    DialogTemplate t;
    t.caption = "Font";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = 264;
    t.cy = 122;
    add(t, stc1, "Static", "&Font:", SS_LEFT, 6, 3, 94, 9);
    add(t, cmb1, "ComboBox", "", CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP | WS_GROUP, 6, 13, 94,
        100);
    add(t, stc2, "Static", "Font st&yle:", SS_LEFT, 106, 3, 62, 9);
    add(t, cmb2, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_GROUP, 106, 13, 62, 80);
    add(t, stc3, "Static", "&Size:", SS_LEFT, 174, 3, 38, 9);
    add(t, cmb3, "ComboBox", "", CBS_DROPDOWN | WS_TABSTOP | WS_GROUP, 174, 13, 38, 100);
    add(t, IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 218, 6, 40, 14);
    add(t, IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 218, 23, 40, 14);
    add(t, psh3, "Button", "&Apply", BS_PUSHBUTTON | WS_TABSTOP, 218, 40, 40, 14);
    // The flag is set on the item added last, so each such line must directly follow its own add.
    t.items.back().hidden = !(cf_->Flags & CF_APPLY);
    add(t, pshHelp, "Button", "&Help", BS_PUSHBUTTON | WS_TABSTOP, 218, 57, 40, 14);
    t.items.back().hidden = !(cf_->Flags & CF_SHOWHELP);
    const bool effects = cf_->Flags & CF_EFFECTS;
    add(t, grp1, "Button", "Effects", BS_GROUPBOX | WS_GROUP, 6, 32, 84, 64);
    t.items.back().hidden = !effects;
    add(t, chx1, "Button", "Stri&keout", BS_AUTOCHECKBOX | WS_TABSTOP, 12, 44, 72, 10);
    t.items.back().hidden = !effects;
    add(t, chx2, "Button", "&Underline", BS_AUTOCHECKBOX | WS_TABSTOP, 12, 56, 72, 10);
    t.items.back().hidden = !effects;
    add(t, stc4, "Static", "&Color:", SS_LEFT, 12, 68, 72, 9);
    t.items.back().hidden = !effects;
    add(t, cmb4, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP, 12, 78, 72, 100);
    t.items.back().hidden = !effects;
    add(t, grp2, "Button", "Sample", BS_GROUPBOX | WS_GROUP, 98, 32, 160, 64);
    add(t, stc5, "Static", "AaBbYyZz", SS_CENTER | SS_NOPREFIX, 104, 44, 148, 46);
    return t;
  }

  // Stays empty unless OK was pressed with an acceptable size.
  std::optional<FontDialogAnswer> chosen;

 protected:
  // The lists must be filled and selected before update_sample runs, because the sample is built
  // from what the controls hold.
  void init() override {
    HWND faces = GetDlgItem(hwnd_, cmb1);
    for (const std::string& f : font_dialog_faces())
      SendMessage(faces, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
    // Searching from -1 covers the whole list. The box is sorted, so the face is found by its text
    // and not by the order of adding; an unknown face selects the first one.
    LRESULT at = SendMessage(faces, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(start_.face.c_str()));
    SendMessage(faces, CB_SETCURSEL, static_cast<WPARAM>(at == CB_ERR ? 0 : at), 0);
    HWND styles = GetDlgItem(hwnd_, cmb2);
    for (const char* s : kStyles) SendMessage(styles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessage(styles, CB_SETCURSEL,
                (start_.weight >= FW_SEMIBOLD ? 2 : 0) + (start_.italic ? 1 : 0), 0);
    HWND sizes = GetDlgItem(hwnd_, cmb3);
    for (int s : kSizes) {
      // This only trims the list; a typed size is checked against the same limits when OK is
      // pressed.
      if ((cf_->Flags & CF_LIMITSIZE) && (s < cf_->nSizeMin || s > cf_->nSizeMax)) continue;
      SendMessage(sizes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(s).c_str()));
    }
    // Writing the text directly shows a starting size that is not in the list, such as 13.
    SetWindowText(sizes, std::to_string(start_.point_size).c_str());
    HWND colors = GetDlgItem(hwnd_, cmb4);
    int chosen_color = 0;
    for (const NamedColor& c : kColors) {
      const auto i = SendMessage(colors, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name));
      SendMessage(colors, CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(c.color));
      // The mask leaves just the red, green and blue bytes for the comparison. A colour outside
      // the table leaves item 0, Black, selected.
      if (c.color == (start_.color & 0xFFFFFF)) chosen_color = static_cast<int>(i);
    }
    SendMessage(colors, CB_SETCURSEL, static_cast<WPARAM>(chosen_color), 0);
    // FontDialogCall has no underline or strike-out, so these two come straight from the caller's
    // LOGFONT.
    if ((cf_->Flags & CF_INITTOLOGFONTSTRUCT) && cf_->lpLogFont) {
      CheckDlgButton(hwnd_, chx1, cf_->lpLogFont->lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(hwnd_, chx2, cf_->lpLogFont->lfUnderline ? BST_CHECKED : BST_UNCHECKED);
    }
    update_sample();
  }

  INT_PTR message(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(l) == GetDlgItem(hwnd_, stc5)) {
      auto dc = reinterpret_cast<HDC>(w);
      // The colour is read from the controls at each paint, so a new choice shows as soon as the
      // sample is redrawn.
      SetTextColor(dc, current().color);
      SetBkMode(dc, TRANSPARENT);
      SetWindowLongPtr(hwnd_, DWLP_MSGRESULT,
                       reinterpret_cast<LONG_PTR>(GetSysColorBrush(COLOR_3DFACE)));
      return TRUE;
    }
    if (msg == WM_DESTROY && sample_font_) {
      // The control is taken off the font before the font is deleted, so it never refers to a dead
      // handle.
      SendDlgItemMessage(hwnd_, stc5, WM_SETFONT, 0, FALSE);
      DeleteObject(sample_font_);
      sample_font_ = nullptr;
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    const int id = LOWORD(w);
    const WORD code = HIWORD(w);
    if (id == IDOK) {
      FontDialogAnswer a = current();
      // A size of 0 is how current reports text it can't read. The dialog stays open after the
      // message, so the user can correct the entry.
      if (a.point_size <= 0 || ((cf_->Flags & CF_LIMITSIZE) &&
                                (a.point_size < cf_->nSizeMin || a.point_size > cf_->nSizeMax))) {
        MessageBox(hwnd_, "Size must be a number.", "Font", MB_OK | MB_ICONWARNING);
        return TRUE;
      }
      chosen = a;
      EndDialog(hwnd_, IDOK);
    } else if (id == IDCANCEL) {
      EndDialog(hwnd_, IDCANCEL);
    } else if ((id == cmb1 || id == cmb2 || id == cmb3 || id == cmb4) &&
               (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
      // Choosing a colour comes here too: the font stays alike, but setting it again redraws the
      // sample in the new colour.
      update_sample();
    } else if ((id == chx1 || id == chx2) && code == BN_CLICKED) {
      update_sample();
    } else {
      return FALSE;
    }
    return TRUE;
  }

 private:
  // Builds the answer from the controls alone; the sample, its painting and OK all go through
  // here, so they agree on what is chosen.
  FontDialogAnswer current() const {
    FontDialogAnswer a;
    HWND faces = GetDlgItem(hwnd_, cmb1);
    const auto fi = static_cast<int>(SendMessage(faces, CB_GETCURSEL, 0, 0));
    a.face = fi >= 0 ? item_text(faces, fi, true) : std::string();
    const auto si = static_cast<int>(SendDlgItemMessage(hwnd_, cmb2, CB_GETCURSEL, 0, 0));
    // Undoes the kStyles index: 2 and 3 are bold, 1 and 3 italic. The weight comes back as normal
    // or bold only, so a starting weight of 600 leaves as FW_BOLD.
    a.weight = si >= 2 ? FW_BOLD : FW_NORMAL;
    a.italic = si == 1 || si == 3;
    // the size as typed or chosen (a chosen item shows in the edit field)
    HWND sizes = GetDlgItem(hwnd_, cmb3);
    std::string size = text_of(sizes);
    if (const auto i = static_cast<int>(SendMessage(sizes, CB_GETCURSEL, 0, 0));
        i >= 0 && size.empty())
      size = item_text(sizes, i, true);
    // Digits only and at most three of them, so std::stoi can neither throw nor overflow: "12"
    // gives 12, while "", "-5", "10.5" and "1000" give 0.
    a.point_size = !size.empty() && size.find_first_not_of("0123456789") == std::string::npos &&
                           size.size() < 4
                       ? std::stoi(size)
                       : 0;
    a.strike_out = IsDlgButtonChecked(hwnd_, chx1) == BST_CHECKED;
    a.underline = IsDlgButtonChecked(hwnd_, chx2) == BST_CHECKED;
    HWND colors = GetDlgItem(hwnd_, cmb4);
    const auto ci = static_cast<int>(SendMessage(colors, CB_GETCURSEL, 0, 0));
    a.color =
        ci >= 0
            ? static_cast<COLORREF>(SendMessage(colors, CB_GETITEMDATA, static_cast<WPARAM>(ci), 0))
            : start_.color;
    return a;
  }

  void update_sample() {
    const FontDialogAnswer a = current();
    LOGFONT lf{};
    // The clamp affects just the sample: an unreadable size draws at 1 point and 200 draws at 72,
    // while the answer keeps its own value.
    lf.lfHeight = -MulDiv(std::clamp(a.point_size, 1, 72), screen_dpi(), 72);
    lf.lfWeight = a.weight;
    lf.lfItalic = a.italic;
    // Without CF_EFFECTS the hidden check boxes may still be ticked from the caller's LOGFONT, so
    // the flag is tested again here.
    lf.lfUnderline = a.underline && (cf_->Flags & CF_EFFECTS);
    lf.lfStrikeOut = a.strike_out && (cf_->Flags & CF_EFFECTS);
    const gdi::KnownFace* f = known(a.face);
    lf.lfCharSet = f ? f->charset : DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, a.face.c_str(), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirect(&lf);
    HWND sample = GetDlgItem(hwnd_, stc5);
    SetWindowText(sample, lf.lfCharSet == SHIFTJIS_CHARSET ? "Aaあア亜" : "AaBbYyZz");
    SendMessage(sample, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The old font goes only after the control has been given the new one.
    if (sample_font_) DeleteObject(sample_font_);
    sample_font_ = font;
  }

  CHOOSEFONT* cf_;
  FontDialogCall start_;
  HFONT sample_font_ = nullptr;
};

}  // namespace

// An empty function clears the answerer, and ChooseFont shows the real dialog again.
void set_font_dialog_answerer(
    std::function<std::optional<FontDialogAnswer>(const FontDialogCall&)> answerer) {
  g_font_answerer.set(std::move(answerer));
}

std::vector<std::string> font_dialog_faces() {
  // The set sorts the names and drops duplicates, so a face known in several entries is listed
  // once.
  std::set<std::string> names;
  for (const gdi::KnownFace& f : gdi::known_faces()) names.insert(f.name);
  return {names.begin(), names.end()};
}

}  // namespace platform::dialogs

// Checks the structure, gets a choice from the answerer or the dialog, and writes it back through
// deliver. FALSE with an error of 0 means the user cancelled.
BOOL ChooseFont(CHOOSEFONT* cf) {
  using namespace platform::dialogs;
  detail::set_error(0);
  // A null pointer is tested first, so the size is never read through it; both cases report the
  // same error.
  if (!cf || cf->lStructSize != sizeof(CHOOSEFONT)) {
    detail::set_error(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (!cf->lpLogFont) {
    detail::set_error(CDERR_INITIALIZATION);
    return FALSE;
  }
  if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) {
    detail::set_error(CFERR_MAXLESSTHANMIN);
    return FALSE;
  }
  std::optional<FontDialogAnswer> a;
  if (auto answerer = g_font_answerer.get()) {
    a = answerer(starting_point(*cf));
    // An answer without a positive size counts as a cancel, so deliver never receives one.
    if (a && a->point_size <= 0) a.reset();
  } else {
    FontDialog dialog(cf);
    const INT_PTR r = dialog.run(dialog.make(), cf->hwndOwner,
                                 (cf->Flags & CF_ENABLEHOOK) ? cf->lpfnHook : nullptr, cf);
    if (r == -1) detail::set_error(CDERR_DIALOGFAILURE);
    if (r == IDOK) a = dialog.chosen;
  }
  // Without a choice deliver is skipped, so the caller's font and colour are not overwritten.
  if (!a) return FALSE;
  deliver(cf, *a);
  return TRUE;
}
