/*
 * Runs the window for browsing saved pages, with its find box, font settings, page search and
 * search results. CSavedDataDlg is the hub: a combo box lists the saved entries, and choosing one
 * puts its text in a view scrolled by a separate bar. The combo box and m_list run in parallel, so
 * index i must mean the same entry in both, and additions and removals are made to both. The
 * helper dialogs call back into the hub or post messages to it. Stored text is Shift-JIS, while
 * captions and list items are UTF-8.
 */
#include "fmtuner/SavedDataDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/RegistryKey.h"
#include "common/SkinDispatch.h"
#include "fmtuner/RadioDeskNames.h"
#include "fmtuner/RadioDeskText.h"
#include "fmtuner/Tuner.h"
#include "platform/classlib/common_dialogs.h"
#include "platform/classlib/menu.h"
#include "platform/com/com.h"
#include "platform/controls/menu.h"
#include "platform/shell/file.h"
#include "platform/shell/files.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"
#include "uilibrary/painters.h"
#include "uilibrary/uilibrary.h"

using namespace radiodesk;

namespace {

constexpr UINT IDD_PAGE_SEARCH = 109, IDD_SEARCH_RESULT = 110, IDD_SAVED_DATA = 111,
               IDD_PAGE_CAPTURE = 112, IDD_FIND = 113, IDD_SAVED_SETTINGS = 114,
               IDR_SAVED_MENU = 304, IDR_SAVED_ACCEL = 1244, IDI_SAVED = 1210;

CString Utf8(const SjisString& s) { return platform::text::cp932_to_utf8(s); }
SjisString Sjis(const CString& s) { return platform::text::utf8_to_cp932(s); }

void AddTip(CToolTipCtrl& tips, CWnd* dlg, int id, UINT string) {
  if (CWnd* w = dlg->GetDlgItem(id)) tips.AddTool(w, LoadText(string).c_str());
}

// A control the dialog lacks is passed over. SWP_NOZORDER matters because the z-order of dialog
// controls is also their tab order.
void Move(HWND dlg, int id, int x, int y, int w, int h) {
  if (HWND item = ::GetDlgItem(dlg, id))
    ::SetWindowPos(item, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The client rectangle starts at 0,0, so its right and bottom are its size. The Layout methods add
// the difference back to turn a client size into a window size.
SIZE FrameOf(HWND w) {
  RECT window, client;
  ::GetWindowRect(w, &window);
  ::GetClientRect(w, &client);
  return {(window.right - window.left) - client.right,
          (window.bottom - window.top) - client.bottom};
}

// The size grip in the bottom-right corner, drawn by the UI library's frame painter.
void PaintGrip(HWND w) {
  // BeginPaint and EndPaint must both run even when no painter can be created, or the region stays
  // invalid and WM_PAINT keeps coming.
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(w, &ps);
  RECT rc;
  ::GetClientRect(w, &rc);
  using namespace outside::uilibrary;
  IUIFramePainter* painter = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_UIFramePainter, nullptr, CLSCTX_INPROC_SERVER,
                                 IUIFramePainter::kIID, reinterpret_cast<void**>(&painter))) &&
      painter) {
    const RECT grip{rc.right - 17, rc.bottom - 17, rc.right, rc.bottom};
    painter->Paint(dc, kFrameSizeGrip, kFrameFlags, &grip);
    painter->Release();
  }
  ::EndPaint(w, &ps);
}

// Line height and blank width of the view's font, measured in the view.
void MeasureView(CLinkRichEdit& view, const char* probe, int blank_at, double& line, int& blank) {
  // The probe overwrites the view's text and the view ends up empty, so callers set or restore the
  // text afterwards. `blank_at` must be the index of the first of two blanks that follow the line
  // breaks.
  view.SetWindowText(probe);
  const CPoint a = view.GetCharPos(0), b = view.GetCharPos(blank_at),
               c = view.GetCharPos(blank_at + 1);
  const int index = view.LineFromChar(blank_at);
  // Averaged over the lines above the blank: 49 pixels over 3 lines give 16.33. 16 stands in when
  // the control reports no usable distance.
  line = index > 0 ? static_cast<double>(b.y - a.y) / index : 16.0;
  if (line <= 0) line = 16.0;
  blank = std::max(1, static_cast<int>(c.x - b.x));
  view.SetWindowText("");
}

// Scrolls the view to `line`, keeps the bar with it.
void ScrollViewTo(CLinkRichEdit& view, CScrollBar& bar, int line) {
  // LineScroll takes a distance, not a target, hence the subtraction. The bar is then set from
  // where the view really stopped, which may be short of `line`.
  view.LineScroll(line - view.GetFirstVisibleLine());
  bar.SetScrollPos(view.GetFirstVisibleLine());
}

void ScrollByBar(CLinkRichEdit& view, CScrollBar& bar, UINT code, UINT pos, int visible,
                 int total) {
  const int first = view.GetFirstVisibleLine();
  switch (code) {
    case SB_LINEUP: ScrollViewTo(view, bar, std::max(first - 1, 0)); break;
    case SB_LINEDOWN:
      ScrollViewTo(view, bar, std::min(first + 1, std::max(total - visible, 0)));
      break;
    case SB_PAGEUP: ScrollViewTo(view, bar, std::max(first - visible, 0)); break;
    case SB_PAGEDOWN:
      if (first <= total - visible)
        ScrollViewTo(view, bar, std::min(first + visible, std::max(total - visible, 0)));
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollViewTo(view, bar, static_cast<int>(pos)); break;
    default: break;
  }
}

}  // namespace

// ---- CFindDlg ----

BEGIN_MESSAGE_MAP(CFindDlg, CDialog)
ON_BN_CLICKED(1025, &CFindDlg::OnFind)
ON_BN_CLICKED(1028, &CFindDlg::OnCancel)
END_MESSAGE_MAP()

CFindDlg::CFindDlg(CSavedDataDlg* owner)
    : CDialog(kModule, IDD_FIND, owner->m_hWnd), m_pOwner(owner) {}

BOOL CFindDlg::Create() { return CDialog::Create(m_pOwner->m_hWnd); }

void CFindDlg::SetFindText(const CString& text) { SetDlgItemText(1022, text.c_str()); }

BOOL CFindDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_tips.Create(this);
  AddTip(m_tips, this, 1025, 2140);
  AddTip(m_tips, this, 1028, 2141);
  AddTip(m_tips, this, 1022, 2142);
  m_tips.Activate(TRUE);
  return TRUE;
}

BOOL CFindDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_tips.GetSafeHwnd()) m_tips.RelayEvent(pMsg);
  return CDialog::PreTranslateMessage(pMsg);
}

// Repeated clicks step through the matches, because the owner keeps the text and the position.
// After a miss the next click starts from the top.
void CFindDlg::OnFind() {
  CString text;
  GetDlgItemText(1022, text);
  if (text.empty()) {
    ShowMessage(m_hWnd, "検索文字を入力してください。");
    return;
  }
  const int found = m_pOwner->FindText(text);
  if (found < 0) {
    ShowMessage(m_hWnd, "最後まで検索しました。");
    return;
  }
  // Out of the way: above the window, else below, else beside it.
  RECT owner, mine, desktop;
  m_pOwner->GetWindowRect(&owner);
  GetWindowRect(&mine);
  ::SystemParametersInfo(SPI_GETWORKAREA, 0, &desktop, 0);
  const int w = mine.right - mine.left, h = mine.bottom - mine.top;
  // Starts level with the owner's left edge, pulled in to stay left of the work area's right edge.
  // With the owner's top at 200, a box 150 high and a work area starting at 0, y becomes 50.
  int x = std::min<int>(owner.left, desktop.right - w), y = mine.top;
  if (owner.top - h >= desktop.top) {
    y = owner.top - h;
  } else if (owner.bottom + h <= desktop.bottom) {
    y = owner.bottom;
  } else if (owner.left - w >= desktop.left) {
    x = owner.left - w;
    y = owner.top;
  } else if (owner.right + w <= desktop.right) {
    x = owner.right;
    y = owner.top;
  } else {
    x = mine.left;
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_pOwner->SetForegroundWindow();
}

// Posted, not called: DestroyFind deletes this object, which must not happen while its own handler
// is still running.
void CFindDlg::OnCancel() { m_pOwner->PostMessage(kDestroyFindMessage); }

// ---- CSavedDataSettingsDlg ----

BEGIN_MESSAGE_MAP(CSavedDataSettingsDlg, CDialog)
ON_BN_CLICKED(1033, &CSavedDataSettingsDlg::OnOK)
ON_BN_CLICKED(1016, &CSavedDataSettingsDlg::OnCancel)
ON_BN_CLICKED(1020, &CSavedDataSettingsDlg::OnHelp)
END_MESSAGE_MAP()

CSavedDataSettingsDlg::CSavedDataSettingsDlg(CSavedDataDlg* owner, const CString& face, int points)
    : CDialog(kModule, IDD_SAVED_SETTINGS, owner->m_hWnd),
      m_pOwner(owner),
      m_strFace(face),
      m_nPoints(points) {}

BOOL CSavedDataSettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (const char* face : {"ＭＳ ゴシック", "ＭＳ 明朝"})
    SendDlgItemMessage(1027, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
  for (const char* size : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26",
                           "28", "36", "48", "72"})
    SendDlgItemMessage(1030, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
  // CB_SELECTSTRING looks for an item beginning with the text and gives a negative result if there
  // is none; the first item is chosen then. For the size below, 12 selects "12", while 13 falls
  // back to "8".
  if (SendDlgItemMessage(1027, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(m_strFace.c_str())) < 0)
    SendDlgItemMessage(1027, CB_SETCURSEL, 0);
  const std::string size = std::to_string(m_nPoints);
  if (SendDlgItemMessage(1030, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(size.c_str())) < 0)
    SendDlgItemMessage(1030, CB_SETCURSEL, 0);
  return TRUE;
}

// atoi gives 0 for text that does not start with a number, so such a size leaves the font alone,
// as does an empty face. The font is applied here, while the dialog is still open, not by
// OnSettings.
void CSavedDataSettingsDlg::OnOK() {
  CString face, size;
  GetDlgItemText(1027, face);
  GetDlgItemText(1030, size);
  const int points = std::atoi(size.c_str());
  if (!face.empty() && points > 0) m_pOwner->SetViewFont(face, points);
  EndDialog(IDOK);
}

void CSavedDataSettingsDlg::OnHelp() { ShowHelp(m_hWnd, 2310); }

// ---- CPageSearchDlg ----

BEGIN_MESSAGE_MAP(CPageSearchDlg, CDialog)
ON_BN_CLICKED(1056, &CPageSearchDlg::OnKeywordMode)
ON_BN_CLICKED(1066, &CPageSearchDlg::OnConditionMode)
ON_BN_CLICKED(9, &CPageSearchDlg::OnHelp)
END_MESSAGE_MAP()

CPageSearchDlg::CPageSearchDlg(CWnd* parent)
    : CDialog(kModule, IDD_PAGE_SEARCH, parent ? parent->m_hWnd : nullptr) {}

BOOL CPageSearchDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CheckRadioButton(1056, 1066, 1056);
  for (const char* name : pagesearch::kConditions)
    SendDlgItemMessage(1034, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendDlgItemMessage(1034, CB_SETCURSEL, 0);
  for (const char* name : {"すべてのキーワードを含む", "いずれかのキーワードを含む"})
    SendDlgItemMessage(1037, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendDlgItemMessage(1037, CB_SETCURSEL, 0);
  SendDlgItemMessage(1070, CB_LIMITTEXT, 30);
  // EnableGroups does nothing when the mode is unchanged, so the flag is set to the opposite first
  // to force the initial enabling.
  m_bKeywords = FALSE;
  EnableGroups(TRUE);
  for (const SjisString& k : pagesearch::ReadKeywords(pagesearch::KeywordFilePath()))
    SendDlgItemMessage(1070, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8(k).c_str()));
  SendDlgItemMessage(1070, CB_SETCURSEL, 0);
  m_tips.Create(this);
  const std::pair<int, UINT> tips[] = {{1056, 2149}, {1066, 2150},     {1070, 2151},
                                       {1037, 2152}, {1034, 2153},     {1063, 2154},
                                       {IDOK, 2155}, {IDCANCEL, 2156}, {9, 2157}};
  for (const auto& [id, string] : tips) AddTip(m_tips, this, id, string);
  m_tips.Activate(TRUE);
  GetDlgItem(1070)->SetFocus();
  // FALSE tells the dialog manager to keep the focus set above; TRUE would let it move the focus.
  return FALSE;
}

BOOL CPageSearchDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_tips.GetSafeHwnd()) m_tips.RelayEvent(pMsg);
  return CDialog::PreTranslateMessage(pMsg);
}

void CPageSearchDlg::EnableGroups(BOOL keywords) {
  if (keywords == m_bKeywords) return;
  m_bKeywords = keywords;
  GetDlgItem(1070)->EnableWindow(keywords);
  GetDlgItem(1037)->EnableWindow(keywords);
  GetDlgItem(1034)->EnableWindow(!keywords);
}

void CPageSearchDlg::OnKeywordMode() { EnableGroups(TRUE); }
void CPageSearchDlg::OnConditionMode() { EnableGroups(FALSE); }
void CPageSearchDlg::OnHelp() { ShowHelp(m_hWnd, 2220); }

// Fills m_params, which RunPageSearch reads after IDOK. `mode` is 1 for keywords and 0 for a
// condition, and `text` holds the input that belongs to it.
void CPageSearchDlg::OnOK() {
  CString keyword, condition;
  GetDlgItemText(1070, keyword);
  GetDlgItemText(1034, condition);
  m_params.mode = IsDlgButtonChecked(1056) == BST_CHECKED ? 1 : 0;
  m_params.text = Sjis(m_params.mode == 1 ? keyword : condition);
  m_params.all = SendDlgItemMessage(1037, CB_GETCURSEL) == 0;
  m_params.live_only = IsDlgButtonChecked(1063) == BST_CHECKED;
  if (m_params.mode == 1) {
    // The keyword file is rewritten from the combo box's items. They are converted to Shift-JIS
    // first, so that they compare with m_params.text.
    std::vector<SjisString> items;
    const int count = static_cast<int>(SendDlgItemMessage(1070, CB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
      char text[256] = {};
      SendDlgItemMessage(1070, CB_GETLBTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
      items.push_back(Sjis(text));
    }
    const int selected = static_cast<int>(SendDlgItemMessage(1070, CB_GETCURSEL));
    // A text typed over the chosen item is a new keyword.
    const int chosen =
        selected >= 0 && selected < count && items[static_cast<size_t>(selected)] == m_params.text
            ? selected
            : -1;
    pagesearch::WriteKeywords(pagesearch::KeywordFilePath(),
                              pagesearch::UpdateKeywords(items, chosen, m_params.text));
  }
  EndDialog(IDOK);
}

// ---- CSearchResultDlg ----

BEGIN_MESSAGE_MAP(CSearchResultDlg, CDialog)
ON_BN_CLICKED(1044, &CSearchResultDlg::OnSave)
ON_BN_CLICKED(1046, &CSearchResultDlg::OnSearchAgain)
ON_BN_CLICKED(1048, &CSearchResultDlg::OnHelp)
ON_WM_VSCROLL()
ON_WM_PAINT()
ON_WM_NCHITTEST()
ON_MESSAGE(WM_SIZING, &CSearchResultDlg::OnSizing)
END_MESSAGE_MAP()

CSearchResultDlg::CSearchResultDlg(const SjisString& result, const SjisString& condition,
                                   CSavedDataDlg* owner)
    : CDialog(kModule, IDD_SEARCH_RESULT, owner ? owner->m_hWnd : nullptr),
      m_strResult(result),
      m_strCondition(condition),
      m_pOwner(owner) {}

// The order matters: the font is set before measuring, measuring blanks the view and supplies the
// sizes Layout needs, and the result text goes in afterwards.
BOOL CSearchResultDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_view.SubclassDlgItem(1035, this);
  m_scroll.SubclassDlgItem(4157, this);
  m_view.SetViewFont("ＭＳ ゴシック", 12);
  double line = 16;
  MeasureView(m_view, "\r\n  ", 2, line, m_nBlank);
  m_nLineHeight = static_cast<int>(line);
  m_frame = FrameOf(m_hWnd);
  m_nMinWidth = m_frame.cx + 40 * m_nBlank + 28;
  Layout(7);
  SetDlgItemText(1041, Utf8(m_strCondition).c_str());
  const int total = m_view.SetText(m_strResult);
  const int visible = 7;
  // With 20 result lines the range is 0 to 13, the last top line that still fills the 7 visible
  // ones.
  m_scroll.EnableWindow(total > visible);
  if (total > visible) m_scroll.SetScrollRange(0, total - visible);
  return TRUE;
}

void CSearchResultDlg::Layout(int lines) {
  m_nLines = lines;
  RECT r;
  GetWindowRect(&r);
  const int width = std::max<int>(r.right - r.left, m_nMinWidth);
  // 37 is a 10 pixel margin on both sides plus the 17 pixel bar, placed directly right of the
  // view.
  const int view_w = width - m_frame.cx - 37;
  const int view_h = m_nLineHeight * lines + 8;
  // The OK button starts at view_h + 93, is 22 high and leaves 20 below it, which makes up the
  // 135.
  const int height = view_h + m_frame.cy + 135;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  const int client_w = width - m_frame.cx;
  Move(m_hWnd, 1044, 10, 10, 26, 27);
  Move(m_hWnd, 1046, 40, 10, 26, 27);
  Move(m_hWnd, 1048, 70, 10, 26, 27);
  Move(m_hWnd, 1050, 10, 43, client_w - 20, 2);
  Move(m_hWnd, 1038, 10, 51, 80, 22);
  Move(m_hWnd, 1041, 90, 51, client_w - 100, 22);
  Move(m_hWnd, 1035, 10, 83, view_w, view_h);
  Move(m_hWnd, 4157, view_w + 10, 83, 17, view_h);
  Move(m_hWnd, IDOK, width - m_frame.cx - 106, view_h + 93, 96, 22);
}

// Snaps the dragged rectangle to whole lines, rounding up and not below 7. With 16 pixel lines and
// a frame height of 30, a drag to 300 leaves 127 pixels for text; that becomes 8 lines and a
// height of 301.
LRESULT CSearchResultDlg::OnSizing(WPARAM, LPARAM l) {
  auto* r = reinterpret_cast<RECT*>(l);
  const int lines = std::max(
      7, (static_cast<int>(r->bottom - r->top) - m_frame.cy - 135 + m_nLineHeight - 1 - 8) /
             std::max(m_nLineHeight, 1));
  r->right = std::max<LONG>(r->right, r->left + m_nMinWidth);
  r->bottom = r->top + m_nLineHeight * lines + 8 + m_frame.cy + 135;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, r->right - r->left, r->bottom - r->top,
                 SWP_NOMOVE | SWP_NOZORDER);
  // Layout takes the width from the window itself, so the resize above has to come first.
  Layout(lines);
  return TRUE;
}

void CSearchResultDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  if (bar && bar->m_hWnd == m_scroll.m_hWnd)
    ScrollByBar(m_view, m_scroll, code, pos, m_nLines, m_view.GetLineCount());
  else
    Default();
}

void CSearchResultDlg::OnPaint() { PaintGrip(m_hWnd); }

// Answering HTBOTTOMRIGHT for the corner makes the system start a resize there, although the
// painted grip lies in the client area.
LRESULT CSearchResultDlg::OnNcHitTest(CPoint point) {
  RECT r;
  GetWindowRect(&r);
  if (point.x >= r.right - 17 && point.y >= r.bottom - 17) return HTBOTTOMRIGHT;
  return Default();
}

void CSearchResultDlg::OnSave() {
  CString folder;
  CSectionSettings fm(kSection);
  fm.ReadString(kSearchExportValue, folder);
  CFileDialog dlg(FALSE, "txt", (folder + "検索結果").c_str(),
                  OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "テキストファイル (*.txt)|*.txt||", this);
  if (dlg.DoModal() != IDOK) return;
  const CString path = dlg.GetPathName();
  const size_t slash = path.rfind('\\');
  // The folder is kept with its trailing backslash, so the default file name can be appended
  // directly next time. It is remembered even if the write then fails.
  if (slash != CString::npos) fm.WriteString(kSearchExportValue, path.substr(0, slash + 1));
  CFile file;
  if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) {
    ShowMessage(m_hWnd, "保存に失敗しました。");
    return;
  }
  try {
    file.Write(m_strResult.data(), static_cast<UINT>(m_strResult.size()));
    file.Close();
  } catch (const CFileException&) {
    ShowMessage(m_hWnd, "保存に失敗しました。");
  }
}

// Ends this dialog and only posts the request, so the next search is not started from inside this
// handler. The owner's message map ties WM_NULL to OnSearchAgain.
void CSearchResultDlg::OnSearchAgain() {
  EndDialog(IDCANCEL);
  if (m_pOwner) m_pOwner->PostMessage(WM_NULL);
}

void CSearchResultDlg::OnHelp() { ShowHelp(m_hWnd, 2221); }

// ---- CSavedDataDlg ----

BEGIN_MESSAGE_MAP(CSavedDataDlg, CDialog)
ON_WM_CLOSE()
ON_COMMAND(32771, &CSavedDataDlg::OnTextSave)
ON_BN_CLICKED(1121, &CSavedDataDlg::OnTextSave)
ON_COMMAND(2074, &CSavedDataDlg::OnTextSave)
ON_COMMAND(32773, &CSavedDataDlg::OnDelete)
ON_BN_CLICKED(1122, &CSavedDataDlg::OnDelete)
ON_COMMAND(2075, &CSavedDataDlg::OnDelete)
ON_COMMAND(32776, &CSavedDataDlg::OnCloseCommand)
ON_COMMAND(32777, &CSavedDataDlg::OnCopy)
ON_COMMAND(32778, &CSavedDataDlg::OnFind)
ON_BN_CLICKED(1124, &CSavedDataDlg::OnFind)
ON_COMMAND(2076, &CSavedDataDlg::OnFind)
ON_COMMAND(32779, &CSavedDataDlg::OnPageSearch)
ON_COMMAND(32780, &CSavedDataDlg::OnSettings)
ON_COMMAND(32781, &CSavedDataDlg::OnHelp)
ON_BN_CLICKED(1048, &CSavedDataDlg::OnHelp)
ON_COMMAND(2078, &CSavedDataDlg::OnHelp)
ON_COMMAND(32772, &CSavedDataDlg::OnCapture)
ON_BN_CLICKED(1123, &CSavedDataDlg::OnCapture)
ON_COMMAND(2077, &CSavedDataDlg::OnCapture)
ON_CBN_SELCHANGE(1003, &CSavedDataDlg::OnHistory)
ON_WM_VSCROLL()
ON_WM_PAINT()
ON_WM_NCHITTEST()
ON_MESSAGE(WM_SIZING, &CSavedDataDlg::OnSizing)
ON_MESSAGE(kDestroyFindMessage, &CSavedDataDlg::OnDestroyFind)
ON_MESSAGE(WM_NULL, &CSavedDataDlg::OnSearchAgain)
END_MESSAGE_MAP()

CSavedDataDlg::CSavedDataDlg(CTuner* tuner, int program, int page)
    : CDialog(kModule, IDD_SAVED_DATA), m_pTuner(tuner), m_nProgram(program), m_nPage(page) {}

CSavedDataDlg::~CSavedDataDlg() { DestroyFind(); }

BOOL CSavedDataDlg::Create(CWnd* owner) {
  m_hOwner = owner ? owner->m_hWnd : nullptr;
  return CDialog::Create(m_hOwner);
}

BOOL CSavedDataDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText("FM Tuner");
  if (HICON icon = ::LoadIcon(kModule, MAKEINTRESOURCE(IDI_SAVED)))
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  if (HMENU menu = ::LoadMenu(kModule, IDR_SAVED_MENU)) ::SetMenu(m_hWnd, menu);
  m_view.SubclassDlgItem(1005, this);
  m_scroll.SubclassDlgItem(4128, this);
  m_history.SubclassDlgItem(1003, this);
  m_view.SetViewFont(m_strFace, m_nPoints);
  if (HWND capture = ::GetDlgItem(m_hWnd, 1123)) ::ShowWindow(capture, SW_HIDE);
  // The buttons' faces, skinned by the UI library's bitmap buttons where it is there.
  CSkinDispatch skin;
  const bool skinned = skin.CreateDispatch(outside::uilibrary::CLSID_UIBitmapButton);
  const std::pair<int, UINT> faces[] = {
      {1121, 1329}, {1122, 1305}, {1124, 1313}, {1123, 421}, {1048, 1321}};
  for (const auto& [id, bitmap] : faces) {
    HWND button = ::GetDlgItem(m_hWnd, id);
    if (!button) continue;
    ::SendMessage(button, BM_SETIMAGE, IMAGE_BITMAP,
                  reinterpret_cast<LPARAM>(::LoadBitmap(kModule, MAKEINTRESOURCE(bitmap))));
    LONG cookie = 0;
    if (skinned) {
      // Window handles have only 32 significant bits, even in a 64-bit process, so narrowing to
      // LONG loses nothing.
      skin.Invoke1Five(static_cast<LONG>(HandleToDword(button)), 0, static_cast<LONG>(bitmap),
                       0x600, 0, &cookie);
      skin.Invoke2One(cookie, id == 1123 ? 1 : 2);
    }
  }
  // Taken after SetMenu, so the menu's height is part of the frame. The next steps build on each
  // other: Measure needs the font, Layout needs the frame and the measurements, and FillHistory
  // fills the view that Measure blanked.
  m_frame = FrameOf(m_hWnd);
  Measure();
  Layout(1, 0);
  FillHistory();
  m_hAccel = ::LoadAccelerators(kModule, IDR_SAVED_ACCEL);
  m_nFindStart = 0;
  m_strLastFind.clear();
  m_tips.Create(this);
  AddTip(m_tips, this, 1121, 2107);
  AddTip(m_tips, this, 1122, 2108);
  AddTip(m_tips, this, 1124, 2109);
  AddTip(m_tips, this, 1048, 2111);
  m_tips.Activate(TRUE);
  return TRUE;
}

void CSavedDataDlg::Measure() { MeasureView(m_view, "\r\n\r\n\r\n  ", 6, m_fLineHeight, m_nBlank); }

// Sizes the window in pages of 5 lines; a `width` of 0 asks for the minimum. It ends in
// UpdateScroll, which returns the view to its top line, so a caller that wants another position
// must scroll afterwards.
void CSavedDataDlg::Layout(int pages, int width) {
  m_nPages = std::max(pages, 1);
  // The fraction is dropped after multiplying: 16.33 gives 81, not 80.
  const int page = static_cast<int>(m_fLineHeight * 5);
  const int view_w = std::max(31 * m_nBlank + 39, 256);
  m_nMinWidth = m_frame.cx + std::max(288, 31 * m_nBlank + 71);
  m_nMinHeight = m_frame.cy + std::max(160, page + 92);
  const int w = std::max(width, m_nMinWidth);
  // 84 is the 64 pixels above the view plus 20 below it; 8 is added to the view's own height.
  const int h = m_frame.cy + m_nPages * page + 8 + 84;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, w, std::max(h, m_nMinHeight),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const int client_w = w - m_frame.cx;
  const int vw = std::max(view_w, client_w - 32);
  Move(m_hWnd, 1121, 10, 5, 26, 27);
  Move(m_hWnd, 1122, 39, 5, 26, 27);
  Move(m_hWnd, 1124, 68, 5, 26, 27);
  Move(m_hWnd, 1048, 97, 5, 26, 27);
  // Same place as 1048. OnInitDialog hides this one, so the two do not cover each other.
  Move(m_hWnd, 1123, 97, 5, 26, 27);
  Move(m_hWnd, 1005, 8, 64, vw, m_nPages * page + 8);
  Move(m_hWnd, 4128, vw + 8, 64, 16, m_nPages * page + 8);
  Move(m_hWnd, 1003, 40, 37, vw - 16, 200);
  Move(m_hWnd, 1001, 8, 40, 32, 20);
  Move(m_hWnd, 1050, 10, 0, vw + 14, 2);
  UpdateScroll();
}

// Snaps to whole pages by integer division. With a page of 80 and a frame height of 50, a drag to
// 400 gives 266 / 80 = 3 pages and a height of 382.
LRESULT CSavedDataDlg::OnSizing(WPARAM, LPARAM l) {
  auto* r = reinterpret_cast<RECT*>(l);
  const int page = std::max(1, static_cast<int>(m_fLineHeight * 5));
  const int width = std::max<int>(r->right - r->left, m_nMinWidth);
  const int pages =
      std::max(1, (std::max<int>(r->bottom - r->top, m_nMinHeight) - m_frame.cy - 84) / page);
  r->right = r->left + width;
  r->bottom = r->top + m_frame.cy + pages * page + 8 + 84;
  Layout(pages, width);
  return TRUE;
}

void CSavedDataDlg::OnPaint() { PaintGrip(m_hWnd); }

LRESULT CSavedDataDlg::OnNcHitTest(CPoint point) {
  RECT r;
  GetWindowRect(&r);
  if (point.x >= r.right - 20 && point.y >= r.bottom - 20) return HTBOTTOMRIGHT;
  return Default();
}

// Fits the bar to the text and the view height, then returns both to the top. m_nTotalLines must
// be up to date beforehand. An 88 pixel view with 16 pixel lines counts 5 visible lines, so 20
// lines give a range of 0 to 15.
void CSavedDataDlg::UpdateScroll() {
  if (!m_scroll.GetSafeHwnd()) return;
  RECT rc;
  m_view.GetClientRect(&rc);
  m_nVisibleLines = static_cast<int>(rc.bottom / std::max(m_fLineHeight, 1.0));
  m_view.LineScroll(-m_view.GetFirstVisibleLine());
  if (m_nTotalLines > m_nVisibleLines) {
    m_scroll.EnableWindow(TRUE);
    m_scroll.SetScrollRange(0, m_nTotalLines - m_nVisibleLines);
  } else {
    m_scroll.SetScrollRange(0, 0);
    m_scroll.EnableWindow(FALSE);
  }
  m_scroll.SetScrollPos(0);
}

void CSavedDataDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  if (bar && bar->m_hWnd == m_scroll.m_hWnd)
    ScrollByBar(m_view, m_scroll, code, pos, m_nVisibleLines, m_nTotalLines);
  else
    Default();
}

int CSavedDataDlg::GetHistoryCount() const { return m_history.GetCount(); }
int CSavedDataDlg::GetSelected() const { return m_history.GetCurSel(); }

void CSavedDataDlg::SelectEntry(int index) {
  m_history.SetCurSel(index);
  ShowEntry(index);
}

// An index without an entry, such as -1 for an empty history, shows string 2257 instead. SetText
// returns the line count that UpdateScroll needs, hence the order.
void CSavedDataDlg::ShowEntry(int index) {
  CCapProgramIndex* entry = m_list.Entry(index);
  if (!entry) {
    m_nTotalLines = m_view.SetText(Sjis(LoadText(2257)));
    UpdateScroll();
    return;
  }
  m_nTotalLines = m_view.SetText(entry->GetText());
  UpdateScroll();
}

void CSavedDataDlg::OnHistory() { ShowEntry(m_history.GetCurSel()); }

// Rebuilds the combo box from the stored list, then adds the page the window was opened for. New
// entries go last, so the last one is selected.
void CSavedDataDlg::FillHistory() {
  m_list.Load();
  m_history.ResetContent();
  for (CCapProgramIndex& e : m_list.Entries()) m_history.AddString(Utf8(e.GetTitle()).c_str());
  if (m_nProgram >= 0) Capture(m_nProgram, m_nPage);
  if (m_history.GetCount() == 0) {
    ShowEntry(-1);
    return;
  }
  SelectEntry(m_history.GetCount() - 1);
  if (m_nPage > 0) {
    CCapProgramIndex* entry = m_list.Entry(m_list.GetCount() - 1);
    int lines = 0;
    // A page that is held counts as 5 lines and one that is not counts as none. For page 4 with
    // pages 1 and 3 held, the offset is 10. This must follow SelectEntry, which scrolls to the
    // top.
    for (int n = 1; entry && n < m_nPage; ++n)
      if (entry->HasPage(n)) lines += 5;
    m_view.LineScroll(lines);
    m_scroll.SetScrollPos(m_view.GetFirstVisibleLine());
  }
}

// A negative program captures nothing and only shows the last entry, scrolled to `page`.
void CSavedDataDlg::ShowProgram(int program, int page) {
  m_nProgram = program;
  m_nPage = page;
  if (program >= 0) Capture(program, page);
  if (m_history.GetCount() > 0) {
    SelectEntry(m_history.GetCount() - 1);
    CCapProgramIndex* entry = m_list.Entry(m_list.GetCount() - 1);
    int lines = 0;
    for (int n = 1; entry && n < page; ++n)
      if (entry->HasPage(n)) lines += 5;
    m_view.LineScroll(lines);
    m_scroll.SetScrollPos(m_view.GetFirstVisibleLine());
  }
}

// Copies the program from the station, wraps it with page, index position, station name and time,
// and saves it before adding it to the list and the combo box. Nothing happens without a tuner or
// for a page below 1.
void CSavedDataDlg::Capture(int program, int page) {
  if (page <= 0 || !m_pTuner) return;
  CBroadcastingStation& station = m_pTuner->GetStation();
  CString name;
  if (m_pTuner->IsPresetMode())
    m_pTuner->GetAreaCopy().GetCurrentName(name);
  else
    name = m_pTuner->GetStationName();
  if (name.empty()) {
    char text[32];
    std::snprintf(text, sizeof text, "%3.1f MHz", static_cast<double>(m_pTuner->GetFrequency()));
    name = text;
  }
  CProgram copy;
  station.GetProgram(program, copy);
  CProgramIndex index;
  // With a negative position `index` stays as constructed, but the capture still goes on.
  const int position = station.GetIndexPosition(program);
  if (position >= 0) station.GetIndexEntry(position, index);
  CProgramPreservation stored(copy);
  stored.m_nPageG = page;
  stored.m_nIndexPositionB = position;
  stored.m_strStationD = name;
  CCapProgramIndex entry;
  entry.SetIndex(index);
  // Stamped before the time is read, so the stored program and the title carry the same moment.
  entry.StampNow();
  stored.m_timeE = stored.m_timeF = entry.GetTime();
  entry.SetStoredProgram(stored);
  entry.SetTitle(Sjis(entry.GetTime().Format("%Y/%m/%d %H:%M") + " " + name + " - ") +
                 station.GetIndexTitle(program));
  entry.MakeFileName();
  entry.Save();
  m_history.AddString(Utf8(entry.GetTitle()).c_str());
  m_list.Append(entry);
  // New entries go to the end, so the limit is kept by dropping from the front, in both lists at
  // once to keep the indexes parallel.
  while (m_list.GetCount() > CCapProgramIndex::kMaxEntries) {
    m_list.DeleteAt(0);
    m_history.DeleteString(0);
  }
}

void CSavedDataDlg::RegisterSavedFile(const CString& file, BOOL show) {
  CCapProgramIndex entry;
  if (!entry.SetFileName(file)) return;
  entry.Load();
  m_list.Append(entry);
  m_history.AddString(Utf8(entry.GetTitle()).c_str());
  if (show) SelectEntry(m_history.GetCount() - 1);
}

void CSavedDataDlg::DeleteSelected(BOOL ask) {
  const int i = m_history.GetCurSel();
  CCapProgramIndex* entry = m_list.Entry(i);
  if (!entry) return;
  char text[512];
  // The title is read before the deletion, since DeleteAt may leave `entry` dangling.
  std::snprintf(text, sizeof text, LoadText(2258).c_str(), Utf8(entry->GetTitle()).c_str());
  if (ask && ShowMessage(m_hWnd, text, MB_OKCANCEL) != IDOK) return;
  m_history.DeleteString(i);
  m_list.DeleteAt(i);
  const int count = m_history.GetCount();
  if (count == 0) {
    ShowEntry(-1);
    return;
  }
  // Selects the entry that moved into the gap, or the new last one: deleting index 4 of 5 selects
  // 3.
  SelectEntry(std::min(i, count - 1));
}

void CSavedDataDlg::OnDelete() { DeleteSelected(TRUE); }

BOOL CSavedDataDlg::SaveText(const CString& path) {
  CFile file;
  if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) {
    ShowMessage(m_hWnd, "ファイルオープンエラー");
    return FALSE;
  }
  try {
    const SjisString& text = m_view.GetText();
    file.Write(text.data(), static_cast<UINT>(text.size()));
    file.Close();
  } catch (const CFileException&) {
    ShowMessage(m_hWnd, "ファイルリードエラー");
    return FALSE;
  }
  return TRUE;
}

void CSavedDataDlg::OnTextSave() {
  CFileDialog dlg(FALSE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  "テキストファイル (*.txt)|*.txt| All Files (*.*) | *.*|", this);
  if (dlg.DoModal() == IDOK) SaveText(dlg.GetPathName());
}

void CSavedDataDlg::OnCopy() { m_view.SendMessage(WM_COPY); }

// Returns the offset of the next match, or -1. A changed text starts from the top, while the same
// text goes on behind the last match. A miss resets the start, so the next call wraps around.
int CSavedDataDlg::FindText(const CString& text) {
  if (text != m_strLastFind) {
    m_nFindStart = 0;
    m_strLastFind = text;
  }
  const SjisString needle = Sjis(text);
  const int found = pagesearch::FindNext(m_view.GetText(), needle, m_nFindStart);
  if (found < 0) {
    m_nFindStart = 0;
    return -1;
  }
  // The focus may still be in the find box, and an edit control without focus normally hides its
  // selection.
  m_view.HideSelection(FALSE, FALSE);
  // Offsets count Shift-JIS bytes, while the control counts characters, so both ends are
  // converted.
  m_view.SetSel(m_view.CharIndex(static_cast<size_t>(found)),
                m_view.CharIndex(static_cast<size_t>(found) + needle.size()));
  m_nFindStart = found + static_cast<int>(needle.size());
  m_scroll.SetScrollPos(m_view.GetFirstVisibleLine());
  return found;
}

void CSavedDataDlg::OnFind() {
  if (!m_pFind) {
    m_pFind = new CFindDlg(this);
    if (!m_pFind->Create()) {
      delete m_pFind;
      m_pFind = nullptr;
      return;
    }
  }
  m_pFind->SetFindText(m_strLastFind);
  m_pFind->ShowWindow(SW_SHOW);
}

// Called from the destructor, OnClose and the posted request; the null check makes repeated calls
// do nothing. The window goes before the object that handles its messages.
void CSavedDataDlg::DestroyFind() {
  if (!m_pFind) return;
  if (m_pFind->GetSafeHwnd()) m_pFind->DestroyWindow();
  delete m_pFind;
  m_pFind = nullptr;
}

LRESULT CSavedDataDlg::OnDestroyFind(WPARAM, LPARAM) {
  DestroyFind();
  return 0;
}

void CSavedDataDlg::OnPageSearch() { RunPageSearch(); }

LRESULT CSavedDataDlg::OnSearchAgain(WPARAM, LPARAM) {
  RunPageSearch();
  return 0;
}

// m_pSearch and m_pResult point at dialogs on this stack frame, and only while their DoModal runs.
// OnClose uses them to end an open dialog, so they must be cleared as soon as it returns.
void CSavedDataDlg::RunPageSearch() {
  if (m_history.GetCount() == 0) return;
  CPageSearchDlg search(this);
  m_pSearch = &search;
  const INT_PTR result = search.DoModal();
  m_pSearch = nullptr;
  if (result != IDOK) return;
  const pagesearch::Parameters p = search.GetSearchParameters();
  const SjisString found = pagesearch::SearchSavedPages(m_list, p);
  if (found.empty()) {
    ShowMessage(m_hWnd, LoadText(2237));
    return;
  }
  CSearchResultDlg dlg(found, p.text, this);
  m_pResult = &dlg;
  dlg.DoModal();
  m_pResult = nullptr;
}

// Measure blanks the view, so the text has to be set again, which also yields the new line count.
// The local copy keeps the argument independent of the view that SetText changes.
void CSavedDataDlg::SetViewFont(const CString& face, int points) {
  m_strFace = face;
  m_nPoints = points;
  m_view.SetViewFont(face, points);
  Measure();
  const SjisString text = m_view.GetText();
  m_nTotalLines = m_view.SetText(text);
  // Layout sets the window size, which would spoil a maximised window.
  if (!::IsZoomed(m_hWnd)) Layout(m_nPages, 0);
}

void CSavedDataDlg::OnSettings() {
  CSavedDataSettingsDlg dlg(this, m_strFace, m_nPoints);
  dlg.DoModal();
}

void CSavedDataDlg::OnHelp() { ShowHelp(m_hWnd, 2000); }

void CSavedDataDlg::OnCapture() {
  CDialog capture(kModule, IDD_PAGE_CAPTURE, m_hWnd);
  capture.DoModal();
}

BOOL CSavedDataDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_hAccel && ::TranslateAccelerator(m_hWnd, m_hAccel, pMsg)) return TRUE;
  // Enter in the history list, or in a child of it such as an edit field, moves on to the next
  // control instead of pressing the default button.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN &&
      (pMsg->hwnd == m_history.m_hWnd || ::GetParent(pMsg->hwnd) == m_history.m_hWnd)) {
    SendMessage(WM_NEXTDLGCTL);
    return TRUE;
  }
  if (m_tips.GetSafeHwnd()) m_tips.RelayEvent(pMsg);
  const BOOL handled = CDialog::PreTranslateMessage(pMsg);
  // The view can also scroll without ScrollByBar, for instance by keyboard, so the bar is brought
  // into line as messages pass through.
  if (m_scroll.GetSafeHwnd()) m_scroll.SetScrollPos(m_view.GetFirstVisibleLine());
  return handled;
}

// Open modal dialogs are ended first, since their DoModal calls return into this object. The
// window is only hidden, not destroyed, and the owner, if there is one, is told by a posted
// message.
void CSavedDataDlg::OnClose() {
  if (m_pResult) m_pResult->EndDialog(IDCANCEL);
  if (m_pSearch) m_pSearch->EndDialog(IDCANCEL);
  DestroyFind();
  m_list.Save();
  ShowWindow(SW_HIDE);
  if (m_hOwner) ::PostMessage(m_hOwner, kSavedDataClosedMessage, 0, 0);
}
