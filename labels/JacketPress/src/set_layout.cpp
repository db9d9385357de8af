/*
 * Lets the user edit the font and colours of a label's package, artist and contents texts in a
 * property sheet. The label_template is the shared store: attach_template keeps a pointer to it,
 * load_from_template copies its values into the page's members, and the button handlers change
 * those members and the controls. OnOK writes the members back, so until then the template keeps
 * its old values. The contents page brings its own read_font, write_font and after_font_change to
 * add the line pitch and the line capacity. attach_template has to come before load_from_template,
 * which returns false without a template.
 */
#include "labels/set_layout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/classlib/ddx.h"
#include "platform/common_dialogs.h"
#include "platform/controls/edit.h"
#include "platform/gdi/dc.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/paint.h"
#include "resources.h"

namespace {

constexpr int kPitchEdit = 1020, kCapacityInfo = 1024;
// check_pitch_text spells this limit out as the text "30.00", so the two must change together.
constexpr float kMaxPitch = 30.0f;

// The lists are positional: the ids must follow the field order of layout_controls. The shared
// page code finds its controls through these lists alone.
constexpr layout_controls kPackageIds{1005, 1006, 1007, 1008, 1049, 1048, 1051, 1050, 1039, 1009};
constexpr layout_controls kArtistIds{1015, 1016, 1017, 1018, 1036, 1034, 1037, 1035, 1042, 1019};
constexpr layout_controls kContentsIds{1010, 1011, 1012, 1013, 1044, 1043, 1046, 1045, 1047, 1014};

// A dialog that is not found gives an empty template instead of an error.
DialogTemplate page_template(UINT id) {
  return platform::res::find_dialog(labels::res::kModule, id).value_or(DialogTemplate{});
}

CString pitch_format(float pitch) {
  return CString::Formatted("%4.2f", static_cast<double>(pitch));
}

}  // namespace

BEGIN_MESSAGE_MAP(color_sample, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void color_sample::OnPaint() {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(m_hWnd, &ps);
  // A transparent sample paints nothing, but BeginPaint and EndPaint still run: they validate the
  // window, and without them WM_PAINT would keep coming.
  if (!transparent_) {
    RECT client{};
    GetClientRect(&client);
    HBRUSH brush = CreateSolidBrush(color_);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
  EndPaint(m_hWnd, &ps);
}

LOGFONT make_logfont(const CString& face, const CString& style, int size, int dpi) {
  LOGFONT lf{};
  // Points to pixels, rounded down: size 10 at 96 dpi gives 960 / 72 = 13. The product is taken in
  // 64 bits so that a large size typed by the user cannot overflow it.
  lf.lfHeight = static_cast<LONG>(static_cast<long long>(size) * dpi / 72);
  const bool bold = style == "Bold Italic" || style == "Bold";
  lf.lfWeight = bold ? 700 : 400;
  lf.lfItalic = style == "Bold Italic" || style == "Italic";
  lf.lfCharSet = 128;
  // The face, cut on a character boundary to what the structure holds.
  size_t pos = 0, fits = 0;
  // pos runs one character ahead while fits keeps the last end that still leaves room for the
  // closing zero. With LF_FACESIZE 32 and three-byte characters, ten of them end at 30; the
  // eleventh ends at 33 and is dropped whole.
  while (pos < face.size()) {
    platform::text::next_utf8(face, pos);
    if (pos > LF_FACESIZE - 1) break;
    fits = pos;
  }
  // No terminator is copied: lf starts zeroed and fits is at most LF_FACESIZE - 1, so a zero
  // follows the name.
  std::memcpy(lf.lfFaceName, face.data(), fits);
  return lf;
}

// The reverse of the weight and italic choice in make_logfont. Bold means exactly 700; another
// weight gives "Regular" or "Italic".
CString style_of_font(LONG weight, bool italic) {
  if (weight == 700) return italic ? "Bold Italic" : "Bold";
  return italic ? "Italic" : "Regular";
}

// For display only. The page keeps the English style name, because make_logfont compares against
// those words.
CString shown_style(const CString& style) {
  using namespace labels::res;
  if (style == "Regular") return string(kShowRegular);
  if (style == "Bold") return string(kShowBold);
  if (style == "Bold Italic") return string(kShowBoldItalic);
  if (style == "Italic") return string(kShowItalic);
  return string(kShowOther);
}

pitch_input check_pitch_text(const CString& text, float& pitch, CString& shown) {
  float value = 0;
  char rest[2] = {};
  // The %1s catches anything after the number: "3x" converts two items and is refused, while "3 "
  // converts one and passes. Empty text converts none, and a negative number fails the range test;
  // both leave pitch unchanged.
  if (std::sscanf(text.c_str(), "%f%1s", &value, rest) == 1 && value >= 0.0f) {
    if (value > kMaxPitch) {
      pitch = kMaxPitch;
      shown = "30.00";
      return pitch_input::capped;
    }
    float again = -1;
    std::sscanf(pitch_format(value).c_str(), "%f", &again);
    // Accepts a value only if two decimals hold it. "3.1" becomes "3.10" and reads back as the
    // same float; "3.255" does not and is reverted.
    if (again == value) {
      pitch = value;
      // The text is handed back as typed, so a half-finished "3." is not rewritten under the
      // user's hands.
      shown = text;
      return pitch_input::accepted;
    }
  }
  shown = pitch_format(pitch);
  return pitch_input::reverted;
}

BEGIN_MESSAGE_MAP(text_layout_page, CPropertyPage)
END_MESSAGE_MAP()

text_layout_page::text_layout_page(UINT template_id, label_block block, const layout_controls& ids)
    : CPropertyPage(page_template(template_id)), block_(block), ids_(ids) {
  face_ = labels::res::string(labels::res::kDefaultFace);
  style_ = labels::res::string(labels::res::kDefaultStyle);
}

bool text_layout_page::attach_template(label_template* t) {
  template_ = t;
  return t != nullptr;
}

bool text_layout_page::read_font(bool defaults) {
  return defaults ? template_->get_default_font(block_, face_, style_, size_)
                  : template_->get_font(block_, face_, style_, size_);
}

void text_layout_page::write_font() { template_->set_font(block_, face_, style_, size_); }

// set_layout calls this before the page is added to the sheet, so it fills members and leaves the
// windows alone; DoDataExchange carries the values to the controls later.
bool text_layout_page::load_from_template() {
  if (!template_ || !read_font(false)) return false;
  show_style();
  if (!template_->get_colors(block_, text_, back_, transparent_)) return false;
  text_sample_.set_color(text_);
  back_sample_.set_color(back_);
  back_sample_.set_transparent(transparent_);
  after_font_change();
  return true;
}

BOOL text_layout_page::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  show_style();
  show_colors();
  return TRUE;
}

void text_layout_page::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, ids_.text_swatch, text_sample_);
  DDX_Control(pDX, ids_.back_swatch, back_sample_);
  DDX_Text(pDX, ids_.face, face_);
  DDX_Text(pDX, ids_.style, displayed_style_);
  DDX_Text(pDX, ids_.size, size_);
  DDX_Check(pDX, ids_.transparent, transparent_);
}

void text_layout_page::show_colors() {
  text_sample_.set_color(text_);
  back_sample_.set_color(back_);
  back_sample_.set_transparent(transparent_);
  // Without a window the swatches just remember their values. With one, they are repainted, and
  // the back colour button is disabled while the background is transparent.
  if (m_hWnd) {
    ::EnableWindow(::GetDlgItem(m_hWnd, ids_.back_button), transparent_ == 0);
    if (text_sample_.m_hWnd) ::InvalidateRect(text_sample_.m_hWnd, nullptr, TRUE);
    if (back_sample_.m_hWnd) ::InvalidateRect(back_sample_.m_hWnd, nullptr, TRUE);
  }
}

// The ids differ from page to page and are known only through ids_, so the buttons are matched
// here and not in a message map. Other commands, such as the pitch field's notifications, must
// reach the base class.
BOOL text_layout_page::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = static_cast<int>(LOWORD(wParam));
  if (HIWORD(wParam) == BN_CLICKED && id == ids_.font) {
    on_change_font();
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && id == ids_.text_button) {
    on_text_color();
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && id == ids_.back_button) {
    on_back_color();
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && static_cast<int>(LOWORD(wParam)) == ids_.transparent) {
    on_transparent();
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && static_cast<int>(LOWORD(wParam)) == ids_.standard) {
    on_standard();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

void text_layout_page::on_change_font() {
  HDC screen = ::GetDC(m_hWnd);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(m_hWnd, screen);
  LOGFONT lf = make_logfont(face_, style_, size_, dpi);
  UpdateData(TRUE);
  // Face, style and size only: no effects, no colour.
  CHOOSEFONT cf{};
  cf.lpLogFont = &lf;
  cf.Flags = CF_BOTH | CF_NOVECTORFONTS | CF_FORCEFONTEXIST | CF_INITTOLOGFONTSTRUCT;
  // Cancel leaves before the chosen face, style or size is taken over.
  if (!ChooseFont(&cf)) return;
  face_ = lf.lfFaceName;
  style_ = style_of_font(lf.lfWeight, lf.lfItalic != 0);
  show_style();
  // iPointSize counts tenths of a point, so 120 becomes 12. A result of zero keeps the previous
  // size.
  if (cf.iPointSize / 10 != 0) size_ = std::abs(cf.iPointSize / 10);
  // Must run before UpdateData(FALSE), which shows the texts that the contents page recomputes
  // here.
  after_font_change();
  UpdateData(FALSE);
}

namespace {

// The colour the user chooses, starting from `color`; `color` itself on Cancel.
COLORREF choose_color(HWND owner, COLORREF color, COLORREF* custom) {
  CHOOSECOLOR cc{};
  cc.hwndOwner = owner;
  cc.rgbResult = color;
  // The dialog reads and writes sixteen colours through this pointer. Both colour buttons pass the
  // same array, so custom colours mixed for one are offered for the other.
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT;
  return ChooseColor(&cc) ? cc.rgbResult : color;
}

}  // namespace

void text_layout_page::on_text_color() {
  text_ = choose_color(m_hWnd, text_, custom_colors_);
  show_colors();
}

void text_layout_page::on_back_color() {
  back_ = choose_color(m_hWnd, back_, custom_colors_);
  show_colors();
}

void text_layout_page::on_transparent() {
  transparent_ = ::IsDlgButtonChecked(m_hWnd, ids_.transparent) == BST_CHECKED;
  show_colors();
}

// Brings the template's defaults into the page; they become the block's settings only when OnOK
// stores them.
void text_layout_page::on_standard() {
  UpdateData(TRUE);
  read_font(true);
  show_style();
  template_->get_default_colors(block_, text_, back_, transparent_);
  after_font_change();
  UpdateData(FALSE);
  show_colors();
  Invalidate(TRUE);
}

void text_layout_page::OnOK() {
  UpdateData(TRUE);
  if (template_) {
    write_font();
    template_->set_colors(block_, text_, back_, transparent_);
  }
  CPropertyPage::OnOK();
}

package_layout::package_layout()
    : text_layout_page(labels::res::kPackagePage, label_block::package, kPackageIds) {}

artist_layout::artist_layout()
    : text_layout_page(labels::res::kArtistPage, label_block::artist, kArtistIds) {}

BEGIN_MESSAGE_MAP(contents_layout, text_layout_page)
ON_EN_CHANGE(kPitchEdit, &contents_layout::on_pitch_change)
ON_EN_KILLFOCUS(kPitchEdit, &contents_layout::on_pitch_killfocus)
END_MESSAGE_MAP()

contents_layout::contents_layout()
    : text_layout_page(labels::res::kContentsPage, label_block::contents, kContentsIds) {
  pitch_ = std::strtof(labels::res::string(labels::res::kDefaultPitch), nullptr);
}

void contents_layout::DoDataExchange(CDataExchange* pDX) {
  text_layout_page::DoDataExchange(pDX);
  DDX_Text(pDX, kPitchEdit, pitch_text_);
  DDX_Text(pDX, kCapacityInfo, capacity_text_);
}

bool contents_layout::read_font(bool defaults) {
  return defaults ? template_->get_default_font(block_, face_, style_, size_, pitch_)
                  : template_->get_font(block_, face_, style_, size_, pitch_);
}

void contents_layout::write_font() { template_->set_font(block_, face_, style_, size_, pitch_); }

void contents_layout::after_font_change() {
  pitch_text_ = pitch_format(pitch_);
  update_capacity_text();
}

void contents_layout::update_capacity_text() {
  if (template_ && template_->line_capacity(label_block::contents, capacity_, size_, pitch_)) {
    capacity_text_ =
        CString::Formatted(labels::res::string(labels::res::kCapacityText).c_str(), capacity_);
  } else {
    // Clears the number as well as the text, so no capacity from an earlier size or pitch stays
    // visible.
    capacity_ = 0;
    capacity_text_.Empty();
  }
}

void contents_layout::on_pitch_change() {
  // SetDlgItemText raises EN_CHANGE again; the flag keeps the handler from treating its own text
  // as typing.
  if (setting_text_) return;
  CString typed;
  GetDlgItemText(kPitchEdit, typed);
  CString shown;
  switch (check_pitch_text(typed, pitch_, shown)) {
    case pitch_input::capped:
      ::MessageBox(m_hWnd, labels::res::string(labels::res::kPitchMaxMessage),
                   labels::res::string(labels::res::kPitchMaxCaption), MB_OK);
      [[fallthrough]];
    case pitch_input::reverted:
      update_capacity_text();
      setting_text_ = true;
      ::SetDlgItemText(m_hWnd, kPitchEdit, shown);
      ::SetDlgItemText(m_hWnd, kCapacityInfo, capacity_text_);
      setting_text_ = false;
      break;
    // The edit field is left alone here, so the caret stays where the user is typing; the capacity
    // alone is refreshed.
    case pitch_input::accepted:
      update_capacity_text();
      ::SetDlgItemText(m_hWnd, kCapacityInfo, capacity_text_);
      break;
  }
  pitch_text_ = shown;
}

// Leaving the field brings the text to two decimals, for example "3." to "3.00".
void contents_layout::on_pitch_killfocus() {
  pitch_text_ = pitch_format(pitch_);
  setting_text_ = true;
  ::SetDlgItemText(m_hWnd, kPitchEdit, pitch_text_);
  setting_text_ = false;
}

set_layout::set_layout(label_template* t, bool has_creator, CWnd* parent)
    : CPropertySheet(labels::res::string(labels::res::kSheetCaption).c_str(), parent) {
  if (t && t->has_package_rects() && package_page_.attach_template(t)) {
    package_page_.load_from_template();
    AddPage(&package_page_);
  }
  // The artist page needs a creator as well as rectangles for one in the template.
  if (t && t->has_creator_rects() && has_creator && artist_page_.attach_template(t)) {
    artist_page_.load_from_template();
    AddPage(&artist_page_);
  }
  if (t && t->has_contents_rects() && contents_page_.attach_template(t)) {
    contents_page_.load_from_template();
    AddPage(&contents_page_);
  }
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
}
