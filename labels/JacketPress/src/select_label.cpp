/*
 * Runs the dialog in which the user picks a medium and a template, sees its preview, edits its
 * text styles and starts the label job. Selection flows downwards: filling the media list selects
 * a medium, which fills the template list, which selects a template and loads its picture. The
 * last choices are kept through label_settings. run_label_maker is the entry point; it checks for
 * the label tool before showing the dialog and reports whether a job was started.
 */
#include "labels/select_label.h"

#include <algorithm>
#include <vector>

#include "labels/set_layout.h"
#include "platform/classlib/ddx.h"
#include "platform/controls/listbox.h"
#include "platform/gdi/text.h"
#include "platform/resources.h"
#include "platform/ui/paint.h"
#include "resources.h"

namespace {

constexpr int kMediaList = 1002, kTemplateList = 1041, kSettings = 1003, kPreview = 1004;

CString list_text(const CListBox& list, int index) {
  const int length =
      static_cast<int>(::SendMessage(list.m_hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
  // LB_GETTEXTLEN gives -1 for an index that is not in the list.
  if (length < 0) return CString();
  // LB_GETTEXT also writes a terminating NUL, so the buffer has one extra byte, cut off again
  // below.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  ::SendMessage(list.m_hWnd, LB_GETTEXT, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return CString(text);
}

// The index of the entry equal to `text` (letter case aside), else 0.
int find_exact(const CListBox& list, const CString& text) {
  // Start index -1 makes the search cover the whole list from the top.
  const auto found = ::SendMessage(list.m_hWnd, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(text.c_str()));
  return found == LB_ERR ? 0 : static_cast<int>(found);
}

}  // namespace

BEGIN_MESSAGE_MAP(template_preview, CStatic)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

// The preview is drawn with the background: white, then the chosen template on it.
BOOL template_preview::OnEraseBkgnd(CDC* cdc) {
  HDC dc = cdc->m_hDC;
  RECT client{};
  GetClientRect(&client);
  RECT fill{client.left, client.top, client.right + 1, client.bottom + 1};
  HBRUSH white = CreateSolidBrush(0xFFFFFF);
  FillRect(dc, &fill, white);
  DeleteObject(white);
  // The picture belongs to the dialog, so under another kind of parent the control stays white.
  if (auto* dialog = dynamic_cast<select_label*>(GetParent())) dialog->draw_preview(dc, client);
  return TRUE;
}

// BeginPaint sends the erase message that does the drawing, and the pair marks the area as valid.
// Without it Windows would keep sending WM_PAINT.
void template_preview::OnPaint() {
  PAINTSTRUCT ps{};
  BeginPaint(m_hWnd, &ps);
  EndPaint(m_hWnd, &ps);
}

BEGIN_MESSAGE_MAP(select_label, CDialog)
ON_LBN_SELCHANGE(kMediaList, &select_label::on_media_changed)
ON_LBN_SELCHANGE(kTemplateList, &select_label::on_template_changed)
ON_BN_CLICKED(kSettings, &select_label::on_settings)
ON_WM_DESTROY()
END_MESSAGE_MAP()

select_label::select_label(label_texts texts, HWND parent)
    : CDialog(labels::res::kModule, labels::res::kSelectLabelDlg, parent), job_(std::move(texts)) {}

select_label::~select_label() = default;

void select_label::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kMediaList, media_list_);
  DDX_Control(pDX, kTemplateList, template_list_);
  DDX_Control(pDX, kSettings, settings_button_);
  DDX_Control(pDX, kPreview, preview_);
}

BOOL select_label::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the list controls; filling them has to wait
  // for that.
  CDialog::OnInitDialog();
  job_.set_owner(m_hWnd);
  fill_media_list();
  return TRUE;
}

void select_label::fill_list(CListBox& list, const std::vector<CString>& texts) {
  list.ResetContent();
  HDC dc = ::GetDC(m_hWnd);
  // Measures in the dialog's font, as a fresh DC holds the system font. The old font goes back
  // before the DC is released.
  HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0)));
  // The widest text becomes the list's horizontal extent, so that long names can be scrolled into
  // view.
  int widest = 0;
  for (const CString& text : texts) {
    list.AddString(text);
    int width = 0;
    text_measure::measure_width(dc, text, width);
    widest = std::max(widest, width);
  }
  SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  ::SendMessage(list.m_hWnd, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
}

void select_label::fill_media_list() {
  catalog_.scan_folders();
  std::vector<CString> media;
  CString name;
  for (bool more = catalog_.first_media(name); more; more = catalog_.next_media(name))
    media.push_back(name);
  fill_list(media_list_, media);
  select_initial_media();
}

void select_label::select_initial_media() {
  CString wanted;
  int index = 0;
  // A request for MD overrides the stored medium. If neither is found in the list, the first entry
  // is used.
  if (job_.texts().preselect_md) {
    index = find_exact(media_list_, labels::res::string(labels::res::kMediaMd));
  } else if (label_settings().read_selected_media(wanted)) {
    index = find_exact(media_list_, wanted);
  }
  media_list_.SetCurSel(index);
  // SetCurSel sends no LBN_SELCHANGE, so the handler has to be called by hand to fill the template
  // list.
  on_media_changed();
}

void select_label::on_media_changed() {
  const int selected = media_list_.GetCurSel();
  // With no templates loaded the list is empty and nothing is selected.
  if (selected < 0) return;
  const CString media = list_text(media_list_, selected);
  std::vector<CString> sheets;
  CString sheet;
  for (bool more = catalog_.first_sheet(media, sheet); more; more = catalog_.next_sheet(sheet))
    sheets.push_back(sheet);
  fill_list(template_list_, sheets);
  select_initial_template();
}

void select_label::select_initial_template() {
  CString media, sheet, stored;
  get_selection(media, sheet);
  // The sheet is remembered per medium, so going back to a medium brings back its last template.
  const int index =
      label_settings().read_selected_sheet(media, stored) ? find_exact(template_list_, stored) : 0;
  template_list_.SetCurSel(index);
  on_template_changed();
}

void select_label::on_template_changed() {
  CString media, sheet;
  get_selection(media, sheet);
  // Also runs for the initial selection, not just for a click.
  label_settings().write_selected_sheet(media, sheet);
  CString path;
  if (!catalog_.template_path(media, sheet, path)) return;
  // TRUE requests an erase, which is needed because the preview is drawn in OnEraseBkgnd.
  if (picture_.load_picture(companion_path(path))) ::InvalidateRect(preview_.m_hWnd, nullptr, TRUE);
}

void select_label::on_settings() {
  CString media, sheet;
  if (!get_selection(media, sheet)) return;
  label_template* t = catalog_.find_template(media, sheet);
  if (!t) return;
  // The stored styles must be in the template before the pages are built on it. They are written
  // back only after OK.
  load_template_styles();
  set_layout layout(t, has_creator());
  // A template without any text block has nothing to set.
  if (layout.GetPageCount() == 0) return;
  if (layout.DoModal() == IDOK) save_template_styles();
}

// Both strings are set even on false, the missing one to empty; callers that ignore the result
// rely on this. The window checks cover calls made before the controls are attached.
bool select_label::get_selection(CString& media, CString& sheet) const {
  const int m = media_list_.m_hWnd ? media_list_.GetCurSel() : -1;
  const int s = template_list_.m_hWnd ? template_list_.GetCurSel() : -1;
  media = m >= 0 ? list_text(media_list_, m) : CString();
  sheet = s >= 0 ? list_text(template_list_, s) : CString();
  return m >= 0 && s >= 0;
}

bool select_label::load_template_styles() {
  CString media, sheet;
  return get_selection(media, sheet) && catalog_.load_styles(media, sheet);
}

bool select_label::save_template_styles() {
  CString media, sheet;
  return get_selection(media, sheet) && catalog_.save_styles(media, sheet);
}

void select_label::draw_preview(HDC dc, const RECT& rect) {
  // draw_picture shrinks its rectangle to the label's proportions, so it gets a copy.
  RECT place = rect;
  picture_.draw_picture(dc, place);
}

void select_label::OnOK() {
  CString media, sheet;
  get_selection(media, sheet);
  // Only a started job closes the dialog; in the other cases the user can choose again.
  switch (job_.run(catalog_, media, sheet)) {
    case label_job::outcome::started:
      started_ = true;
      EndDialog(IDOK);
      return;
    case label_job::outcome::tool_failed: {
      tool_missing_dialog error;
      error.DoModal();
      return;
    }
    case label_job::outcome::stopped: return;
  }
}

void select_label::save_selected_media() {
  const int selected = media_list_.m_hWnd ? media_list_.GetCurSel() : -1;
  label_settings().write_selected_media(selected >= 0 ? list_text(media_list_, selected)
                                                      : CString());
}

void select_label::OnDestroy() {
  // Must come before the base call, while the list window still exists and can be asked for its
  // selection.
  save_selected_media();
  CDialog::OnDestroy();
}

tool_missing_dialog::tool_missing_dialog()
    : CDialog(labels::res::kModule, labels::res::kToolMissingDlg, nullptr) {}

int run_label_maker(const char* jacket, const char* package, const char* creator, const char* names,
                    const char* orders, const char* durations, int preselect_md) {
  // Declared first and so destroyed last: the module stays in scope while the dialogs below use
  // its resources.
  platform::res::ModuleScope library(labels::res::kModule);
  CString tool;
  if (!label_job::find_label_tool(tool)) {
    tool_missing_dialog error;
    error.DoModal();
    return 0;
  }
  select_label dialog({jacket, package, creator, names, orders, durations, preselect_md != 0});
  dialog.DoModal();
  // The result is 1 only if OnOK saw the job start; closing the dialog any other way gives 0, as
  // does a missing tool.
  return dialog.label_started() ? 1 : 0;
}
