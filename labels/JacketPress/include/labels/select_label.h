// The Select label dialog: the user picks a medium and one of its label templates, sees
// the template's picture, and with OK hands the package's label to the label tool. The
// chosen medium and, per medium, the chosen template are remembered.
#pragma once

#include "labels/label_job.h"
#include "labels/label_template.h"
#include "labels/preview.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"

// The preview control: white, with the template's picture drawn by its dialog on every
// background erase.
class template_preview : public CStatic {
 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnEraseBkgnd(CDC* dc);
  void OnPaint();
};

class select_label : public CDialog {
 public:
  select_label(label_texts texts, HWND parent = nullptr);
  ~select_label() override;

  // False when either list has no selection (the medium is given even then).
  bool get_selection(CString& media, CString& sheet) const;
  bool load_template_styles();
  bool save_template_styles();
  bool has_creator() const { return !job_.texts().creator.IsEmpty(); }
  void draw_preview(HDC dc, const RECT& rect);
  // Whether OK handed a label to the label tool.
  bool label_started() const { return started_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnDestroy();
  void on_media_changed();
  void on_template_changed();
  void on_settings();
  DECLARE_MESSAGE_MAP()

 private:
  void fill_media_list();
  void select_initial_media();
  void select_initial_template();
  // Adds the texts to a list and widens its scrolling to the widest.
  void fill_list(CListBox& list, const std::vector<CString>& texts);
  void save_selected_media();

  CListBox media_list_;
  CListBox template_list_;
  CButton settings_button_;
  template_preview preview_;
  template_catalog catalog_;
  preview_picture picture_;
  label_job job_;
  bool started_ = false;
};

// The error shown when the label tool is not installed.
class tool_missing_dialog : public CDialog {
 public:
  tool_missing_dialog();
};

// Runs the label maker for one package, modally: the Select label dialog, or the error
// when the label tool is missing. Nonzero when a label was handed to the label tool.
int run_label_maker(const char* jacket, const char* package, const char* creator, const char* names,
                    const char* orders, const char* durations, int preselect_md);
