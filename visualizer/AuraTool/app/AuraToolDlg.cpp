/*
 * Builds the settings utility's dialogs in code as DialogTemplate values and runs them modally
 * from a main dialog of buttons. Each small dialog reads the stored settings in OnInitDialog,
 * keeps a working copy in its members while the sliders move, and writes that copy back only in
 * OnOK, so Cancel leaves the stored values alone. The slider helpers must run after
 * CDialog::OnInitDialog, since they look controls up by id in a live window. InitInstance ties it
 * together: the whole run of the program is one DoModal call.
 */
#include "AuraToolDlg.h"

#include <mutex>

#include "AuraToolResources.h"
#include "SettingSheet.h"
#include "common/SingleInstance.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/menu.h"
#include "platform/com/com.h"
#include "platform/controls/button.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/dialog.h"
#include "platform/controls/static.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/resources.h"
#include "platform/shell/system.h"
#include "platform/ui.h"
#include "visualizer/names.h"

namespace auratool {

namespace {

constexpr const char* kMutexName = visualizer::kAuraToolMutex;
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kSlider = TBS_HORZ | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

// A string missing from the module comes back as empty text, so callers must cope with that; the
// About menu item, for one, is then left out.
std::string String(unsigned id) { return platform::res::find_string(kModule, id).value_or(""); }

DialogTemplate MainTemplate() {
  DialogTemplate t;
  t.caption = "AuraTool";
  // This is the one dialog here that can be minimized, which is why CAuraToolDlg::OnPaint has an
  // icon case.
  t.style = kDialogStyle | WS_MINIMIZEBOX;
  t.cx = 132;
  t.cy = 146;
  const struct {
    int id;
    const char* text;
  } buttons[] = {{kLaunchButton, "Launch \"Auralight\""},
                 {kSheetButton, "Change Settings"},
                 {kResolutionButton, "Change Resolution"},
                 {kColorButton, "Change Analyzer Color"},
                 {kResponsivenessButton, "Change Responsiveness"},
                 {kDefaultButton, "Set Default Value"},
                 {kQuitButton, "Quit"}};
  int y = 7;
  for (const auto& b : buttons) {
    t.items.push_back({b.id, "Button", b.text, kButton, 0, 7, y, 118, 14});
    // A wider step after the default button sets Quit apart: the first six buttons start at 7, 25,
    // 43, 61, 79 and 97, and Quit at 123 instead of 115.
    y += b.id == kDefaultButton ? 26 : 18;
  }
  return t;
}

DialogTemplate ResolutionTemplate() {
  DialogTemplate t;
  t.caption = "Change Resolution";
  t.style = kDialogStyle;
  t.cx = 186;
  t.cy = 66;
  // Labels take the id -1 because no code looks them up; only controls that are read or answered
  // need an id of their own.
  t.items = {{-1, "Static", "Low", SS_LEFT, 0, 7, 12, 24, 8},
             {kResolutionSlider, "msctls_trackbar32", "", TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP, 0,
              32, 8, 118, 18},
             {-1, "Static", "High", SS_LEFT, 0, 154, 12, 24, 8},
             {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 73, 44, 50, 14},
             {IDCANCEL, "Button", "Cancel", kButton, 0, 129, 44, 50, 14}};
  return t;
}

DialogTemplate ColorTemplate() {
  DialogTemplate t;
  t.caption = "Change Analyzer Color";
  t.style = kDialogStyle;
  t.cx = 232;
  t.cy = 262;
  // Each group is 46 units high and starts 48 below the last. The first, at 4, has its sliders at
  // 15, 26 and 37; after five groups y is 244, the row where OK and Cancel are placed. Another
  // group would need those buttons and the dialog's height moved.
  int y = 4;
  for (const ColorGroup& g : kColorGroups) {
    t.items.push_back({-1, "Button", g.title, BS_GROUPBOX, 0, 7, y, 218, 46});
    int row = y + 11;
    for (int id : {g.red, g.green, g.blue}) {
      t.items.push_back({id, "msctls_trackbar32", "", kSlider, 0, 14, row, 150, 11});
      row += 11;
    }
    t.items.push_back({g.swatch, "Static", "", SS_LEFT | WS_BORDER, 0, 172, y + 12, 44, 30});
    y += 48;
  }
  t.items.push_back({IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 119, 244, 50, 14});
  t.items.push_back({IDCANCEL, "Button", "Cancel", kButton, 0, 175, 244, 50, 14});
  return t;
}

DialogTemplate ResponsivenessTemplate() {
  DialogTemplate t;
  t.caption = "Change Responsiveness";
  t.style = kDialogStyle;
  t.cx = 206;
  t.cy = 110;
  t.items = {{-1, "Button", "Responsiveness", BS_GROUPBOX, 0, 7, 4, 192, 36},
             {-1, "Static", "Sharp", SS_LEFT, 0, 14, 20, 26, 8},
             {kThresholdSlider, "msctls_trackbar32", "", TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP, 0,
              42, 15, 122, 18},
             {-1, "Static", "Dull", SS_LEFT, 0, 168, 20, 26, 8},
             {-1, "Button", "Frequency", BS_GROUPBOX, 0, 7, 44, 192, 36},
             {-1, "Static", "Low", SS_LEFT, 0, 14, 60, 26, 8},
             {kFrequencySlider, "msctls_trackbar32", "", TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP, 0,
              42, 55, 122, 18},
             {-1, "Static", "High", SS_LEFT, 0, 168, 60, 26, 8},
             {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 93, 88, 50, 14},
             {IDCANCEL, "Button", "Cancel", kButton, 0, 149, 88, 50, 14}};
  return t;
}

DialogTemplate AboutTemplate() {
  DialogTemplate t;
  t.caption = String(kAboutCaptionString);
  t.style = kDialogStyle;
  t.cx = 180;
  t.cy = 58;
  // For an SS_ICON control the text names an icon resource, here number 128, not words to show.
  // OnSysCommand selects the module it is loaded from.
  t.items = {{-1, "Static", "#128", SS_ICON, 0, 8, 8, 21, 20},
             {-1, "Static", "AuraTool Version 1.0", SS_LEFT, 0, 36, 10, 136, 8},
             {-1, "Static", "Settings of Auralight", SS_LEFT, 0, 36, 24, 136, 8},
             {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 123, 38, 50, 14}};
  return t;
}

// The range goes in before the position because the trackbar clamps a position to its current
// range: with the default 0 to 100, a colour value of 200 would end up at 100. MAKELONG packs both
// limits into 16-bit halves, so they must fit a signed 16-bit number. A tick of 0 leaves the tick
// spacing alone.
void SetSlider(HWND dialog, int id, int min, int max, int pos, int tick = 0) {
  HWND slider = ::GetDlgItem(dialog, id);
  ::SendMessage(slider, TBM_SETRANGE, TRUE, MAKELONG(min, max));
  if (tick) ::SendMessage(slider, TBM_SETTICFREQ, WPARAM(tick), 0);
  ::SendMessage(slider, TBM_SETPOS, TRUE, pos);
}
int SliderPos(HWND dialog, int id) {
  return int(::SendMessage(::GetDlgItem(dialog, id), TBM_GETPOS, 0, 0));
}

}  // namespace

void RestartNotice(HWND owner) {
  if (VisualizerWindow() != 0)
    ::MessageBox(owner, String(kRestartString).c_str(), "AuraTool", MB_OK);
}

// ---- picture size --------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CResolutionDlg, CDialog)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CAnalyzerColorDlg, CDialog)
ON_WM_HSCROLL()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CResponsivenessDlg, CDialog)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CAuraToolDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_BN_CLICKED(kLaunchButton, &CAuraToolDlg::OnLaunch)
ON_BN_CLICKED(kSheetButton, &CAuraToolDlg::OnSheet)
ON_BN_CLICKED(kResolutionButton, &CAuraToolDlg::OnResolution)
ON_BN_CLICKED(kColorButton, &CAuraToolDlg::OnColor)
ON_BN_CLICKED(kResponsivenessButton, &CAuraToolDlg::OnResponsiveness)
ON_BN_CLICKED(kDefaultButton, &CAuraToolDlg::OnDefault)
ON_BN_CLICKED(kQuitButton, &CAuraToolDlg::OnQuit)
END_MESSAGE_MAP()

CResolutionDlg::CResolutionDlg(CWnd* parent)
    : CDialog(ResolutionTemplate(), parent ? parent->m_hWnd : nullptr) {}

BOOL CResolutionDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_opened = ReadPictureSize();
  // If the stored size is not exactly the one its slider position stands for, m_current differs
  // from m_opened from the start, and OK then writes the slider's size even though nothing was
  // moved.
  const int position = ResolutionPosition(m_opened);
  m_current = ResolutionSize(position);
  SetSlider(m_hWnd, kResolutionSlider, 0, 2, position, 1);
  return TRUE;
}

void CResolutionDlg::OnHScroll(UINT, UINT, CScrollBar* bar) {
  if (!bar || bar->m_hWnd != ::GetDlgItem(m_hWnd, kResolutionSlider)) {
    Default();
    return;
  }
  m_current = ResolutionSize(SliderPos(m_hWnd, kResolutionSlider));
}

void CResolutionDlg::OnOK() {
  // Sizes are compared rather than movements, so a slider moved away and back to its starting size
  // causes no write and no notice.
  if (m_current.width != m_opened.width || m_current.height != m_opened.height) {
    WritePictureSize(m_current);
    RestartNotice(m_hWnd);
  }
  EndDialog(IDOK);
}

// ---- analyzer colours ----------------------------------------------------------------

CAnalyzerColorDlg::CAnalyzerColorDlg(CWnd* parent)
    : CDialog(ColorTemplate(), parent ? parent->m_hWnd : nullptr) {}

BOOL CAnalyzerColorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_colors = ReadColors();
  // Colours and groups are matched by index here, in OnHScroll and in OnCtlColor, so kColorGroups
  // must keep the order that ReadColors and WriteColors use.
  for (size_t i = 0; i < m_colors.size(); ++i) {
    const ColorGroup& g = kColorGroups[i];
    SetSlider(m_hWnd, g.red, 0, 255, int(GetRValue(m_colors[i])));
    SetSlider(m_hWnd, g.green, 0, 255, int(GetGValue(m_colors[i])));
    SetSlider(m_hWnd, g.blue, 0, 255, int(GetBValue(m_colors[i])));
  }
  return TRUE;
}

// Every slider is read again whichever one moved, which saves mapping the bar to its group and
// channel. The window is then invalidated so that the swatches ask OnCtlColor for their new
// brushes.
void CAnalyzerColorDlg::OnHScroll(UINT, UINT, CScrollBar*) {
  for (size_t i = 0; i < m_colors.size(); ++i) {
    const ColorGroup& g = kColorGroups[i];
    m_colors[i] =
        RGB(SliderPos(m_hWnd, g.red), SliderPos(m_hWnd, g.green), SliderPos(m_hWnd, g.blue));
  }
  m_changed = true;
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Each swatch in its colour.
HBRUSH CAnalyzerColorDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
  if (kind == CTLCOLOR_STATIC && wnd) {
    const int id = ::GetDlgCtrlID(wnd->m_hWnd);
    for (size_t i = 0; i < m_colors.size(); ++i) {
      // Labels, group boxes and sliders can ask for a brush too; an id that matches no swatch
      // falls through to the default handling.
      if (kColorGroups[i].swatch != id) continue;
      ::SetDCBrushColor(dc->m_hDC, m_colors[i]);
      // The stock DC brush takes its colour from the device context, so one brush serves all
      // swatches and there is nothing to create or delete as colours change.
      return static_cast<HBRUSH>(::GetStockObject(DC_BRUSH));
    }
  }
  return reinterpret_cast<HBRUSH>(Default());
}

void CAnalyzerColorDlg::OnOK() {
  if (m_changed) {
    WriteColors(m_colors);
    RestartNotice(m_hWnd);
  }
  EndDialog(IDOK);
}

// ---- responsiveness ------------------------------------------------------------------

CResponsivenessDlg::CResponsivenessDlg(CWnd* parent)
    : CDialog(ResponsivenessTemplate(), parent ? parent->m_hWnd : nullptr) {}

BOOL CResponsivenessDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_values = ReadResponsiveness();
  // Left is "Sharp" at -500, right is "Dull" at 200, with a tick every 10 steps. The frequency
  // slider below has four positions, 0 to 3.
  SetSlider(m_hWnd, kThresholdSlider, -500, 200, m_values.threshold, 10);
  SetSlider(m_hWnd, kFrequencySlider, 0, 3, m_values.frequency, 1);
  return TRUE;
}

// Both values are taken from the sliders on any movement. Until then m_values holds exactly what
// was read, even if a stored value lies outside its slider's range.
void CResponsivenessDlg::OnHScroll(UINT, UINT, CScrollBar*) {
  m_values.threshold = SliderPos(m_hWnd, kThresholdSlider);
  m_values.frequency = SliderPos(m_hWnd, kFrequencySlider);
  m_changed = true;
}

void CResponsivenessDlg::OnOK() {
  if (m_changed) {
    WriteResponsiveness(m_values);
    RestartNotice(m_hWnd);
  }
  EndDialog(IDOK);
}

// ---- main dialog ---------------------------------------------------------------------

CAuraToolDlg::CAuraToolDlg() : CDialog(MainTemplate()) {}

BOOL CAuraToolDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const std::string about = String(kAboutItemString);
  // FALSE asks for the window's own copy of the system menu, which may be changed; TRUE would
  // restore the standard one. Without a menu or a text, the separator is left out as well.
  if (CMenu* system = GetSystemMenu(FALSE); system && !about.empty()) {
    system->AppendMenu(MF_SEPARATOR);
    system->AppendMenu(MF_STRING, kAboutCommand, about.c_str());
  }
  m_icon.Set(m_hWnd, kModule, kIconId);
  return TRUE;
}

void CAuraToolDlg::OnSysCommand(UINT id, LPARAM) {
  // Windows uses the low four bits of a system command itself, so they are masked off before
  // comparing; kAboutCommand must therefore have them clear. Other commands, such as move and
  // close, go on to the default handling.
  if ((id & 0xFFF0) != kAboutCommand) {
    Default();
    return;
  }
  platform::res::ModuleScope own(kModule);  // the box's icon is the program's
  CDialog(AboutTemplate(), m_hWnd).DoModal();
}

void CAuraToolDlg::OnPaint() {
  // When no icon was drawn, Default must run so that the paint request is completed; otherwise
  // Windows would keep sending it.
  if (!m_icon.PaintIfMinimized(m_hWnd)) Default();
}

void CAuraToolDlg::OnSheet() { CSettingPropertySheet(this).DoModal(); }

// The temporary dialog lives until DoModal returns, and its result can be ignored because the
// dialog's own OnOK does the writing.
void CAuraToolDlg::OnResolution() { CResolutionDlg(this).DoModal(); }

void CAuraToolDlg::OnColor() { CAnalyzerColorDlg(this).DoModal(); }

void CAuraToolDlg::OnResponsiveness() { CResponsivenessDlg(this).DoModal(); }

void CAuraToolDlg::OnDefault() {
  // Anything but OK, including closing the box, leaves the settings untouched.
  if (::MessageBox(m_hWnd, String(kResetString).c_str(), "AuraTool", MB_OKCANCEL) != IDOK) return;
  ResetToInstalledValues();
  RestartNotice(m_hWnd);
}

// Returns FALSE on every path, so the framework ends the program instead of entering its main
// message loop; the dialog has run its own by then. The instance object stays in scope until the
// return, covering the dialog's whole life.
BOOL CAuraToolApp::InitInstance() {
  const CSingleInstance instance(kMutexName);
  if (!instance.First()) return FALSE;  // another copy runs: end without a word
  CoInitialize(nullptr);
  GreetUILibrary("Orvex");  // nothing depends on its answer
  {
    // The inner block destroys the dialog before CoUninitialize runs, and m_pMainWnd is cleared
    // first so that it never points to a destroyed object.
    CAuraToolDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
  }
  CoUninitialize();
  return FALSE;
}

}  // namespace auratool
