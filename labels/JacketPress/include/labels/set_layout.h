// The Text Settings sheet: the font, colours and transparency of a template's package,
// creator and contents blocks, and the line pitch of its contents, edited on one page each
// and written into the template when the user presses OK.
#pragma once

#include "labels/label_template.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/sheet.h"
#include "platform/gdi/types.h"

// A colour swatch: filled with its colour, or left to the page's background when
// transparent.
class color_sample : public CStatic {
 public:
  bool set_color(COLORREF color) {
    color_ = color;
    return true;
  }
  bool set_transparent(int transparent) {
    transparent_ = transparent;
    return true;
  }

 protected:
  DECLARE_MESSAGE_MAP()
  void OnPaint();

 private:
  int transparent_ = 0;
  COLORREF color_ = 0x000000;
};

// The font of the settings as the font dialog is opened on: `size` points at `dpi` pixels
// a logical inch, weight and italics from the style keyword, the Japanese character set.
LOGFONT make_logfont(const CString& face, const CString& style, int size, int dpi);
// The style keyword of a chosen font: "Bold" only for a weight of exactly 700.
CString style_of_font(LONG weight, bool italic);
// The text shown for a style keyword.
CString shown_style(const CString& style);

// The line pitch field after an edit: the pitch taken (at most two decimals, not above
// 30), or the text put back.
enum class pitch_input { accepted, capped, reverted };
pitch_input check_pitch_text(const CString& text, float& pitch, CString& shown);

// One page: the controls of its block.
struct layout_controls {
  int face, style, size, font, text_swatch, text_button, back_swatch, back_button, transparent,
      standard;
};

class text_layout_page : public CPropertyPage {
 public:
  text_layout_page(UINT template_id, label_block block, const layout_controls& ids);

  bool attach_template(label_template* t);
  bool load_from_template();

  CString face_;
  CString style_;
  int size_ = 10;
  int transparent_ = 0;
  CString displayed_style_;
  COLORREF back_ = 0xFFFFFF;
  COLORREF text_ = 0x000000;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void on_change_font();
  void on_text_color();
  void on_back_color();
  void on_transparent();
  void on_standard();
  void show_style() { displayed_style_ = shown_style(style_); }
  // The swatches and the Background button as the fields say.
  void show_colors();
  virtual bool read_font(bool defaults);
  virtual void write_font();
  virtual void after_font_change() {}
  DECLARE_MESSAGE_MAP()

  label_template* template_ = nullptr;
  label_block block_;
  layout_controls ids_;
  color_sample text_sample_;
  color_sample back_sample_;
  COLORREF custom_colors_[16] = {};
};

class package_layout : public text_layout_page {
 public:
  package_layout();
};

class artist_layout : public text_layout_page {
 public:
  artist_layout();
};

class contents_layout : public text_layout_page {
 public:
  contents_layout();

  void update_capacity_text();

  int capacity_ = 0;
  CString capacity_text_;
  CString pitch_text_;
  float pitch_ = 3.0f;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  bool read_font(bool defaults) override;
  void write_font() override;
  void after_font_change() override;
  void on_pitch_change();
  void on_pitch_killfocus();
  DECLARE_MESSAGE_MAP()

 private:
  bool setting_text_ = false;
};

class set_layout : public CPropertySheet {
 public:
  set_layout(label_template* t, bool has_creator, CWnd* parent = nullptr);

  package_layout package_page_;
  artist_layout artist_page_;
  contents_layout contents_page_;
};
