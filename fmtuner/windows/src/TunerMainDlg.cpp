/*
 * Drives the main tuner window: its preset list, manual and preset tuning, the page area, MD
 * recording, sound and the status strip. The state that counts lives in the tuner reached through
 * GetTuner; the dialog keeps copies for display and changes them after the tuner has accepted a
 * request. In manual mode many button handlers first pass the typed frequency through
 * CheckFrequency, and a changed station closes the program windows and returns to display mode 0.
 * SwitchMode moves between mode 0 (tuning), 1 (two lines) and 2 (four lines). The controller
 * pointer must be set before the window is created.
 */
#include "TunerMainDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "DialogBoxes.h"
#include "ProgramDlg.h"
#include "RadioDeskApp.h"
#include "RadioDeskResources.h"
#include "TunerControllerDlg.h"
#include "common/RegistryKey.h"
#include "fmtuner/RadioDeskNames.h"
#include "fmtuner/Tuner.h"
#include "platform/classlib/ddx.h"
#include "platform/controls/menu.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"
#include "uilibrary/painters.h"
#include "uilibrary/uilibrary.h"

using namespace radiodesk;

namespace {

// The format must consume exactly one double. Output longer than 63 characters is cut, since
// snprintf keeps within the buffer and terminates it.
CString Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A frequency brought to one decimal as the entry shows it.
float OneDecimal(float mhz) { return static_cast<float>(std::atof(Format("%3.1f", mhz).c_str())); }

// Indexed directly by the notice type in OnMDRecNotify, so the order is fixed and the length must
// match its 0 to 5 check. Slot 0 is a filler: type 0 is a progress notice and returns before the
// table is read.
constexpr const char* kMDTexts[] = {
    "",
    "MDプレーヤーにディスクが入っていませんでした。\n録音を開始するにはディスクを入れ、録音ボタンを"
    "押してください。",
    "MD プレーヤーに挿入されたディスクが録音禁止になっています。\n",
    "MD プレーヤーに挿入されたディスクの録音可能残量がありません",
    "MDプレーヤーが正しく動作しませんでした。\nエラーコード　：　４",
    "MD プレーヤーに挿入されたディスクの録音可能残量がありません",
};

}  // namespace

// ---- CPresetComboBox ----

void CPresetComboBox::Attach(CTunerControllerDlg* controller, int l, int t, int r, int b) {
  // Stored before Fill runs, because Fill reaches the tuner through this pointer and does nothing
  // without it.
  m_pController = controller;
  ::SetWindowPos(m_hWnd, HWND_TOP, l, t, r - l, b - t, 0);
  Fill();
}

// Rebuilds the list from a copy of the area and shows it in preset mode or hides it in manual
// mode. Callers that change the tuning mode must therefore do so before calling this.
void CPresetComboBox::Fill() {
  CTuner* tuner = m_pController ? m_pController->GetTuner() : nullptr;
  if (!tuner) return;
  ResetContent();
  const int current = tuner->GetStation().GetPresetIndex();
  const CAreaPreset area = tuner->GetAreaCopy();
  // Item 0 stays chosen when the current preset is not among the listed ones. With an empty list
  // the selection ends up as -1, which the callers allow for.
  int select = 0;
  for (int i = 0; i < area.GetPresetCount(); ++i) {
    CPreset preset;
    area.GetPreset(i, preset);
    // A frequency of 0 marks an unused slot. Skipping it makes list positions differ from preset
    // indexes: with slots 0 and 2 in use, the list has two items, and slot 2 is not at position 2.
    if (preset.GetFrequency() == 0.0f) continue;
    const int item = AddString(preset.GetName().c_str());
    SetItemData(item, static_cast<DWORD_PTR>(i));
    if (i == current) select = item;
  }
  SetCurSel(select);
  ShowWindow(tuner->IsPresetMode() ? SW_SHOW : SW_HIDE);
  Invalidate();
}

// ---- CTunerMainDlg ----

BEGIN_MESSAGE_MAP(CTunerMainDlg, CTunerWindow)
ON_WM_CLOSE()
ON_WM_TIMER()
ON_WM_VSCROLL()
ON_WM_INITMENUPOPUP()
ON_BN_CLICKED(1023, &CTunerMainDlg::OnPlus)
ON_BN_CLICKED(1019, &CTunerMainDlg::OnMinus)
ON_CBN_SELCHANGE(1043, &CTunerMainDlg::OnPresetChange)
ON_BN_CLICKED(1006, &CTunerMainDlg::OnFmData)
ON_BN_CLICKED(1011, &CTunerMainDlg::OnRecord)
ON_BN_CLICKED(1013, &CTunerMainDlg::OnStop)
ON_BN_CLICKED(1029, &CTunerMainDlg::OnMute)
ON_BN_CLICKED(1026, &CTunerMainDlg::OnVolumeDown)
ON_BN_CLICKED(1031, &CTunerMainDlg::OnVolumeUp)
ON_BN_CLICKED(1032, &CTunerMainDlg::OnVolumeWindow)
ON_BN_CLICKED(1009, &CTunerMainDlg::OnQuickTimer)
ON_BN_CLICKED(1004, &CTunerMainDlg::OnSaveData)
ON_COMMAND(3005, &CTunerMainDlg::SetManualMode)
ON_COMMAND(3006, &CTunerMainDlg::SetPresetMode)
ON_COMMAND(3030, &CTunerMainDlg::OnStereo)
ON_COMMAND(3031, &CTunerMainDlg::OnMono)
ON_COMMAND(3032, &CTunerMainDlg::OnRegisterPreset)
ON_COMMAND(3033, &CTunerMainDlg::OnPresetSettings)
ON_COMMAND(3034, &CTunerMainDlg::OnMDSettings)
ON_COMMAND(3035, &CTunerMainDlg::OnExit)
ON_COMMAND(3036, &CTunerMainDlg::OnTwoLine)
ON_COMMAND(3045, &CTunerMainDlg::OnTicker)
ON_COMMAND(3040, &CTunerMainDlg::OnMultiWindow)
ON_COMMAND(3055, &CTunerMainDlg::OnArrange)
ON_COMMAND(3037, &CTunerMainDlg::OnAutoPage)
ON_COMMAND(3022, &CTunerMainDlg::OnShowSaved)
ON_COMMAND(3038, &CTunerMainDlg::OnDisplaySettings)
ON_COMMAND(3039, &CTunerMainDlg::OnAlwaysOnTop)
ON_COMMAND(4001, &CTunerMainDlg::OnAddBookmark)
ON_COMMAND(4002, &CTunerMainDlg::OnEditBookmarks)
ON_COMMAND(4003, &CTunerMainDlg::OnHelp)
ON_COMMAND(3041, &CTunerMainDlg::OnAbout)
ON_COMMAND(3003, &CTunerMainDlg::OnIgnore)
ON_COMMAND(3004, &CTunerMainDlg::OnIgnore)
ON_COMMAND_RANGE(3500, 3999, &CTunerMainDlg::OnProgramCommand)
ON_COMMAND(4000, &CTunerMainDlg::OnEndPageArea)
ON_COMMAND_RANGE(4100, 4119, &CTunerMainDlg::OnBookmark)
ON_MESSAGE(kScanUpMessage, &CTunerMainDlg::OnScanUpMessage)
ON_MESSAGE(kScanDownMessage, &CTunerMainDlg::OnScanDownMessage)
ON_MESSAGE(kSignalLevelMessage, &CTunerMainDlg::OnSignal)
ON_MESSAGE(kPageCompleteMessage, &CTunerMainDlg::OnPageComplete)
ON_MESSAGE(kRebuildBookmarkMenuMessage, &CTunerMainDlg::OnRebuildBookmarks)
ON_MESSAGE(kAlwaysOnTopMessage, &CTunerMainDlg::OnTopMost)
ON_MESSAGE(WM_HELP, &CTunerMainDlg::OnHelpMessage)
END_MESSAGE_MAP()

CTunerMainDlg::CTunerMainDlg() : CTunerWindow(IDD_MAIN) {
  // The text button object is created when the button skin object could be, so a failure of the
  // first leaves both absent.
  if (m_skin.CreateDispatch(outside::uilibrary::kProgIdButtonSkin))
    m_text.CreateDispatch(outside::uilibrary::kProgIdTextButton);
  // 10 points at 96 dpi: 10 * 96 / 72 is 13 in integer arithmetic, and the minus sign makes it the
  // character height rather than the cell height.
  m_hFont = ::CreateFont(-(10 * 96 / 72), 0, 0, 0, 500, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                         OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                         "ＭＳ Ｐゴシック");
}

CTunerMainDlg::~CTunerMainDlg() { m_commands.clear(); }

BOOL CTunerMainDlg::Create(CWnd* parent) {
  return CDialog::Create(parent ? parent->m_hWnd : nullptr);
}

// Copies the controller's settings into the members and derives the auto-page period and the two
// colours from them. Nothing is repainted or moved here, so a visible window still needs its
// layout and colours applied.
void CTunerMainDlg::TakeDisplaySettings() {
  if (!m_pController) return;
  m_bShowHeader = m_pController->GetShowHeader();
  m_nScrollSpeed = m_pController->GetScrollSpeed();
  m_nAutoPagePeriod = CTunerControllerDlg::AutoPagePeriod(m_nScrollSpeed);
  const ColorPair colors = BaseColors(m_pController->GetBaseColor());
  m_clrBack = colors.back;
  m_clrLine = colors.line;
}

// With program windows in use the main window carries no page area, so it reports mode 0 whatever
// mode the base class holds. Code that needs the underlying mode has to call the base version, as
// OnTwoLine does.
int CTunerMainDlg::DisplayMode() const {
  if (m_bMultiWindow) return 0;
  return CTunerWindow::DisplayMode();
}

void CTunerMainDlg::SetDisplayMode(int mode) {
  if (CTuner* tuner = GetTuner()) tuner->SetDisplayMode(mode);
}

// Runs for both directions of UpdateData: it binds the controls to their ids, then moves the
// frequency between the entry and m_fFrequency.
void CTunerMainDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, 1047, m_frequency);
  DDX_Control(pDX, 1043, m_presets);
  DDX_Control(pDX, 1023, m_plus);
  DDX_Control(pDX, 1019, m_minus);
  DDX_Control(pDX, 1006, m_fmData);
  DDX_Control(pDX, 1013, m_stop);
  DDX_Control(pDX, 1011, m_record);
  DDX_Control(pDX, 1029, m_mute);
  DDX_Control(pDX, 1026, m_volDown);
  DDX_Control(pDX, 1031, m_volUp);
  DDX_Control(pDX, 1032, m_vol);
  DDX_Control(pDX, 1009, m_quick);
  DDX_Control(pDX, 1004, m_save);
  DDX_Control(pDX, 1090, m_digits);
  DDX_Control(pDX, 1109, m_mhz);
  for (auto& [id, label] : m_labels) DDX_Control(pDX, id, *label);
  DDX_Control(pDX, 1089, m_animation);
  DDX_Control(pDX, 1094, m_signal);
  DDX_Control(pDX, 1125, m_sound);
  DDX_Control(pDX, 1126, m_muteIcon);
  DDX_Control(pDX, 1129, m_autoPage);
  DDX_Control(pDX, 1128, m_elapsed);
  DDX_Control(pDX, 1095, m_mdTime);
  DDX_Control(pDX, 1097, m_volumeBar);
  DDX_Control(pDX, 1079, m_scroll);
  DDX_Control(pDX, 1127, m_frame);
  // The entry shows one decimal ("%3.1f"), and reads back as a number.
  if (pDX->m_bSaveAndValidate) {
    CString text;
    GetDlgItemText(1047, text);
    // atof gives 0 for empty or non-numeric text. CheckFrequency then turns that down by its range
    // test, given a lowest frequency above 0.
    m_fFrequency = static_cast<float>(std::atof(text.c_str()));
  } else {
    SetDlgItemText(1047, Format("%3.1f", m_fFrequency).c_str());
  }
}

BOOL CTunerMainDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CTuner* tuner = GetTuner();
  m_hIcon = ::LoadIcon(kModule, MAKEINTRESOURCE(IDI_TUNER));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  if (HMENU menu = ::LoadMenu(kModule, IDR_MAIN_MENU)) ::SetMenu(m_hWnd, menu);
  m_labels.push_back({1090, &m_digits});
  m_labels.push_back({1109, &m_mhz});
  // The controller is used without a null test from here on, while the tuner is tested; creating
  // the window before the controller is set would crash here.
  m_bTwoLine = m_pController->GetTwoLine();
  m_bShowHeader = m_pController->GetShowHeader();
  SetDisplayMode(0);

  // Volume positions run from 0 to 31 and the bar shows half of that, so 31 / 2 = 15 fills it.
  m_volumeBar.SetMaximum(15);
  m_volumeBar.SetLevel(m_nVolume / 2);
  m_signal.SetImage(IDB_SIGNAL0);
  m_signal.SetMask(IDB_SIGNAL0);
  m_animation.SetImage(IDB_IDLE);
  m_animation.SetMask(IDB_IDLE_MASK);
  // Hovering over plus or minus reports back to this window as a scan message, which ends in
  // ScanUp or ScanDown. ButtonRowLayout switches the hover on and off with the display mode.
  m_plus.SetHoverTarget(this, kScanUpMessage, 0);
  m_minus.SetHoverTarget(this, kScanDownMessage, 0);
  for (CWnd* w : std::initializer_list<CWnd*>{this, &m_presets, GetDlgItem(4162), &m_fmData,
                                              &m_quick, &m_save, &m_vol})
    if (w && w->GetSafeHwnd()) w->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);

  m_fFrequency = tuner ? tuner->GetFrequency() : 0.0f;
  // A tuner that reports 0 has no frequency yet; the entry then starts at the bottom of the band
  // instead of showing 0.0.
  if (m_fFrequency == 0.0f && tuner) m_fFrequency = tuner->GetLowestFrequency();
  m_frequency.SetWindowText(Format("%3.1f", m_fFrequency).c_str());
  m_frequency.AttachToController(m_pController, 10, 8, 108, 28);
  Place(4162, 112, 8, 32, 20, tuner && tuner->IsManualMode());
  m_presets.Attach(m_pController, 10, 8, 134, 160);
  m_mdTime.SetOptions(TRUE, TRUE);
  m_elapsed.SetOptions(FALSE, TRUE);
  m_elapsed.SetOptions(FALSE, FALSE);

  const std::pair<CButton*, LONG> skinned[] = {
      {&m_plus, 0x60004}, {&m_minus, 0x60005}, {&m_record, 0x10003}, {&m_stop, 0x10004},
      {&m_mute, 0x60008}, {&m_volUp, 0x60004}, {&m_volDown, 0x60005}};
  // h runs on through both loops, so the array order decides the handle index: record is 2 and
  // stop is 3, which the calls below and the recording methods rely on. Add new buttons at the
  // end, and keep m_skinHandles large enough for the eleven used here.
  int h = 0;
  for (const auto& [button, kind] : skinned)
    m_skin.Invoke1Five(static_cast<LONG>(HandleToDword(button->m_hWnd)), 1536, 1024, 128, kind,
                       &m_skinHandles[h++]);
  const std::pair<CButton*, LONG> texts[] = {
      {&m_vol, 1536}, {&m_fmData, 1536}, {&m_quick, 1538}, {&m_save, 1538}};
  for (const auto& [button, style] : texts)
    m_text.Invoke1Five(static_cast<LONG>(HandleToDword(button->m_hWnd)), style, 0x20000, 0x50001,
                       255, &m_skinHandles[h++]);
  m_skin.Invoke2One(m_skinHandles[2], 1);
  m_skin.Invoke2One(m_skinHandles[3], 1);

  // IsMuted returns whether the state could be read and puts the state itself in the argument. A
  // failed read is shown as unmuted.
  int muted = 0;
  if (tuner && tuner->IsMuted(muted) && muted == 1)
    m_muteIcon.ShowMuted();
  else
    m_muteIcon.ShowUnmuted();
  int position = 15;
  // A failed read or a negative position leaves m_nVolume at its earlier value; larger positions
  // are held to 31, the top of the range the volume buttons use.
  if (tuner && tuner->GetVolumePosition(position) && position >= 0)
    m_nVolume = std::min(position, 31);
  if (tuner && tuner->IsStereo())
    m_sound.ShowStereo();
  else
    m_sound.ShowMono();

  ApplyLayout();
  UpdateMenuChecks();
  ApplyColors();
  ResizeClient(326, 196);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // Needs the preset list already filled by Attach, because in preset mode it takes the station
  // name from the list's selection.
  UpdateTuningRow(tuner && tuner->IsManualMode());

  m_hAccel = ::LoadAccelerators(kModule, IDR_MAIN_ACCEL);
  BuildBookmarkMenu();
  m_tips.Create(this);
  const std::pair<CWnd*, UINT> tips[] = {
      {&m_fmData, 2000},    {&m_vol, 2001},  {&m_volUp, 2002}, {&m_volDown, 2003},
      {&m_record, 2004},    {&m_stop, 2005}, {&m_mute, 2006},  {&m_presets, 2007},
      {&m_frequency, 2008}, {&m_plus, 2009}, {&m_minus, 2016}, {&m_scroll, 2017},
      {&m_quick, 2018},     {&m_save, 2019}};
  for (const auto& [control, id] : tips) m_tips.AddTool(control, LoadText(id).c_str());
  m_tips.Activate(TRUE);
  if (tuner) {
    // Cleared before the thread starts, so that a stop request left from earlier is not in force
    // when reception begins.
    tuner->SetStopFlag(FALSE);
    tuner->StartReceptionThread();
  }

  m_nProgram = kNoProgram;
  if (tuner) {
    tuner->GetStation().GetProgram(m_nProgram, m_program);
    // The page numbers and the change count are all read from the one copy in m_program, so they
    // describe the same state of the program even while reception goes on.
    m_nTotal = m_program.GetLastPageNumber();
    m_nPage = m_program.GetFirstPageNumber();
    m_nChangeCount = m_program.GetChangeCount();
    m_nIndexChangeCount = tuner->GetStation().GetIndexChangeCount();
  }
  UpdatePageText();
  // Stays disabled until RebuildProgramMenu manages to build a menu. The animation check on the
  // timer also reads this state: a disabled button means there is no program to choose yet.
  m_fmData.EnableWindow(FALSE);
  SetTimer(kAnimationCheckTimer, 1000);
  ShowWindow(SW_SHOW);
  return TRUE;
}

// Brings the menu into line with the tuner and the members. It is called after a change has been
// made, since it reads the current values and does not take them as arguments.
void CTunerMainDlg::UpdateMenuChecks() {
  CMenu* menu = GetMenu();
  CTuner* tuner = GetTuner();
  if (!menu || !tuner) return;
  menu->CheckMenuRadioItem(3005, 3006, tuner->IsManualMode() ? 3005 : 3006, MF_BYCOMMAND);
  menu->CheckMenuRadioItem(3030, 3031, tuner->IsStereo() ? 3030 : 3031, MF_BYCOMMAND);
  menu->CheckMenuItem(3040, MF_BYCOMMAND | (m_bMultiWindow ? MF_CHECKED : MF_UNCHECKED));
  menu->CheckMenuItem(3037, MF_BYCOMMAND | (m_bAutoPage ? MF_CHECKED : MF_UNCHECKED));
  menu->CheckMenuItem(3039, MF_BYCOMMAND | (IsAlwaysOnTop() ? MF_CHECKED : MF_UNCHECKED));
  // This item changes its wording with the line setting instead of carrying a check mark.
  menu->ModifyMenu(3036, MF_BYCOMMAND | MF_STRING, 3036,
                   LoadText(m_bTwoLine ? 2070 : 2069).c_str());
  // The ticker can be chosen in the two-line display with a program menu present. While program
  // windows are in use DisplayMode gives 0, so the item is grayed.
  menu->EnableMenuItem(
      3045, MF_BYCOMMAND | (DisplayMode() == 1 && HasProgramMenu() ? MF_ENABLED : MF_GRAYED));
  DrawMenuBar();
}

void CTunerMainDlg::ApplyLayout() {
  ButtonRowLayout();
  PageAreaLayout();
}

void CTunerMainDlg::ButtonRowLayout() {
  const int mode = DisplayMode();
  const bool header = m_bShowHeader;
  // The rows follow the bottom of the page area. Without the header, mode 1 moves up by 22 (132 to
  // 110) and mode 2 by 36 (190 to 154), the same amounts SwitchMode takes off the client height.
  // The separator lies 26 and the text row 33 below this row, so change these tables together with
  // SwitchMode, PageAreaLayout and SetStatusMode.
  const int row = mode == 0 ? 132 : mode == 1 ? (header ? 132 : 110) : (header ? 190 : 154);
  const int text_row = mode == 0 ? 165 : mode == 1 ? (header ? 165 : 143) : (header ? 223 : 187);
  const int separator = mode == 0 ? 158 : mode == 1 ? (header ? 158 : 136) : (header ? 216 : 180);
  Place(1013, 10, row, 24, 20);
  Place(1011, 34, row, 42, 20);
  Place(1029, 204, row, 24, 20);
  Place(1026, 228, row, 22, 20);
  Place(1032, 250, row, 44, 20);
  Place(1031, 294, row, 22, 20);
  Place(1009, 111, text_row, 104, 25);
  Place(1004, 219, text_row, 98, 25);
  Place(1106, 10, separator, 306, 2);
  Place(1105, 10, 0, 306, 2);
  Hide(1024);
  // Quick timer and save act on the program and page being shown, so they are disabled in mode 0,
  // where there is no page area.
  m_quick.EnableWindow(mode != 0);
  m_save.EnableWindow(mode != 0);
  if (mode == 0) {
    Place(1019, 144, 8, 22, 20);
    Place(1023, 166, 8, 22, 20);
    Place(1006, 209, 8, 104, 19);
  }
  // Scanning by hover is limited to the tuning display; with a page open, passing over the buttons
  // must not start a scan that would close it.
  m_plus.EnableHover(mode == 0);
  m_minus.EnableHover(mode == 0);
}

// Places the controls between the menu and the button row for the current mode, then settles the
// status strip and the scroll bar. It sets positions and visibility from scratch, so it can be
// repeated at any time.
void CTunerMainDlg::PageAreaLayout() {
  CTuner* tuner = GetTuner();
  const int mode = DisplayMode();
  const bool header = m_bShowHeader;
  const bool manual = tuner && tuner->IsManualMode();
  Hide(1093);
  Hide(1024);
  if (mode == 0) {
    // In mode 0 the entry and the preset list share the same corner of the window; the tuning mode
    // decides which of the two is seen.
    m_frequency.UpdateVisibility();
    Place(4162, 112, 8, 32, 20, manual);
    m_presets.ShowWindow(manual ? SW_HIDE : SW_SHOW);
    for (int id : {1084, 1086, 1087, 1102, 1099, 1101, 1085, 1079, 1088}) Hide(id);
    Place(1089, 31, 42, 72, 12, FALSE);
    Place(1103, 31, 56, 250, 1);
    Place(1104, 31, 116, 250, 1);
    Place(1094, 252, 42, 24, 12);
    Place(1091, 31, 64, 247, 16);
    Place(1081, 31, 86, 120, 30);
    Place(1090, 154, 86, 88, 30);
    // A little wider than its 38 pixels: "MHz" in the 14-point face needs them.
    Place(1109, 240, 86, 46, 30);
    Place(1082, 10, 34, 304, 92);
    m_mhz.SetText(LoadText(2024));
    // The digits and the MHz label sit at the same height but use different size codes, so they
    // are aligned on the baseline to read as one line.
    for (CTextLabel* l : {&m_station, &m_digits, &m_mhz, &m_preset}) {
      l->SetFaceName("ＭＳ Ｐゴシック");
      l->SetAlignment(TA_BASELINE);
    }
    m_station.SetSizeCode(4);
    m_digits.SetSizeCode(5);
    m_mhz.SetSizeCode(6);
    m_preset.SetSizeCode(4);
  } else {
    for (int id : {1090, 1109, 1081, 1104, 1097, 1093, 1095, 1024}) Hide(id);
    // Mode 2 differs from mode 1 by a second pair of text lines and, with the header on, the extra
    // row 1102.
    const bool four = mode == 2;
    Place(1089, 31, 42, 72, 12);
    Place(1091, 103, 42, 112, 12);
    Place(1085, 211, 42, 42, 12);  // a little wider: " 3/12 " in the 8-point face
    Place(1094, 252, 42, 24, 12);
    Place(1103, 31, 56, 247, 1);
    Place(1084, 32, 60, 247, 20, header);
    // Without the header the text takes over its place at 62. The lines of a pair are 18 apart: 78
    // and 96 with four lines and a header, 82 and 100 with two, 62 and 80 without a header.
    Place(1086, 32, header ? (four ? 78 : 82) : 62, 247, 20);
    Place(1087, 32, header ? (four ? 96 : 100) : 80, 247, 20);
    Place(1102, 32, 122, 247, 20, four && header);
    Place(1099, 32, header ? 140 : 108, 247, 20, four);
    Place(1101, 32, header ? 158 : 126, 247, 20, four);
    if (four)
      Place(1079, 296, 35, 17, header ? 148 : 112);
    else
      Place(1079, 296, 37, 17, header ? 90 : 68);
    // The panel shrinks with the header by 36 in four-line mode (150 to 114) and by 22 in two-line
    // mode (92 to 70), matching the shift of the rows beneath it.
    if (four)
      Place(1082, 10, 34, 304, header ? 150 : 114);
    else
      Place(1082, 10, 36, 304, header ? 92 : 70);
    for (CTextLabel* l : {&m_station, &m_counter}) {
      l->SetFaceName("ＭＳ Ｐゴシック");
      l->SetSizeCode(3);
      l->SetAlignment(0);
    }
  }
  // z-order: the panel lies beneath the labels.
  if (HWND panel = ::GetDlgItem(m_hWnd, 1082))
    ::SetWindowPos(panel, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Recording takes precedence over auto-paging, and auto-paging counts only while a page area is
  // open.
  const int status = tuner && tuner->IsMDRecording() ? 4 : (m_bAutoPage && mode != 0 ? 3 : 1);
  // While the quick timer runs, its strip must survive a change of layout, so the status mode is
  // left alone.
  if (!m_bQuickBusy) SetStatusMode(status);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  // SIF_PAGE alone sets the thumb size to one page and leaves the range and the position as they
  // were.
  info.fMask = SIF_PAGE;
  info.nPage = 1;
  m_scroll.SetScrollInfo(&info);
}

// Redraws the strip beside the buttons: 2 shows the volume bar, 4 the MD time, 5 the quick timer's
// elapsed time, and other values the mute icon. The mode is remembered, so callers can pass
// m_nStatusMode again to refresh the strip.
void CTunerMainDlg::SetStatusMode(int mode) {
  CTuner* tuner = GetTuner();
  m_nStatusMode = mode;
  const int dm = DisplayMode();
  const bool header = m_bShowHeader;
  const int y = dm == 0 ? 132 : dm == 1 ? (header ? 132 : 110) : (header ? 190 : 154);
  // The fields overlap (the MD time covers 116 to 202, the mute icon 182 to 200), so the competing
  // ones are hidden first and the switch below shows those that belong to the mode.
  Place(1126, 182, y + 1, 18, 18, FALSE);
  Place(1129, 117, y + 1, 28, 18, FALSE);
  Place(1128, 153, y + 1, 48, 18, FALSE);
  Place(1125, 79, y + 1, 36, 18, TRUE);
  Place(1095, 116, y + 1, 86, 18, FALSE);
  Place(1097, 140, y + 1, 61, 18, FALSE);
  Place(1127, 77, y + 1, 126, 18);
  Place(1083, 76, y, 128, 20);
  // Decided by the setting and the display mode, not by the status mode, so the auto-page icon
  // also appears beside the volume bar.
  const bool auto_icon = dm != 0 && m_bAutoPage;
  if (auto_icon) m_autoPage.ShowAutoPage();
  switch (mode) {
    case 2:
      m_volumeBar.SetLevel(m_nVolume / 2);
      Place(1097, 140, y + 1, 61, 18, TRUE);
      Place(1129, 117, y + 1, 28, 18, auto_icon);
      break;
    case 4: Place(1095, 116, y + 1, 86, 18, TRUE); break;
    case 5: Place(1128, 153, y + 1, 48, 18, TRUE); break;
    // Modes 1 and 3 come here and draw the same thing. The mute state is asked of the tuner
    // afresh, so a change made outside this window shows up on the next refresh.
    default: {
      int muted = 0;
      if (tuner && tuner->IsMuted(muted) && muted == 1)
        m_muteIcon.ShowMuted();
      else
        m_muteIcon.ShowUnmuted();
      Place(1126, 182, y + 1, 18, 18, TRUE);
      Place(1129, 117, y + 1, 28, 18, auto_icon);
      break;
    }
  }
  if (tuner && tuner->IsStereo())
    m_sound.ShowStereo();
  else
    m_sound.ShowMono();
  // The panel lies beneath the strip.
  if (HWND panel = ::GetDlgItem(m_hWnd, 1083))
    ::SetWindowPos(panel, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Moving and restacking the fields can leave old pixels where they overlap, so the whole strip
  // is repainted.
  for (int id : {1126, 1129, 1128, 1125, 1095, 1097, 1127, 1083})
    if (HWND item = ::GetDlgItem(m_hWnd, id)) ::InvalidateRect(item, nullptr, TRUE);
}

// Refreshes the labels without tuning. Manual mode shows the entry's value rounded and held within
// the band; preset mode shows the selected station and adopts its frequency.
void CTunerMainDlg::UpdateTuningRow(BOOL manual) {
  CTuner* tuner = GetTuner();
  if (!tuner) return;
  if (manual) {
    m_fFrequency = std::clamp(OneDecimal(m_fFrequency), tuner->GetLowestFrequency(),
                              tuner->GetHighestFrequency());
    m_digits.SetText(Format("%3.1f", m_fFrequency));
    m_preset.SetText("");
    m_station.SetText(DisplayMode() == 0 ? CString() : Format("FM %3.1f MHz", m_fFrequency));
  } else {
    const int item = m_presets.GetCurSel();
    CString text;
    if (item >= 0) m_presets.GetLBText(item, text);
    const CAreaPreset area = tuner->GetAreaCopy();
    int index = item;
    // The list omits unused slots, so the selected text is matched by name to find the preset and
    // its frequency. The first used slot with that name is taken.
    for (int i = 0; i < area.GetPresetCount(); ++i) {
      CPreset p;
      area.GetPreset(i, p);
      if (p.GetFrequency() != 0.0f && p.GetName() == text) {
        index = i;
        m_fFrequency = p.GetFrequency();
        break;
      }
    }
    m_digits.SetText(Format("%3.1f", m_fFrequency));
    m_station.SetText(text);
    char label[32];
    std::snprintf(label, sizeof label, "Preset %d", index + 1);
    m_preset.SetText(label);
  }
}

// ---- tuning ----

BOOL CTunerMainDlg::CheckFrequency() {
  // Takes over what was typed in the entry before another action goes ahead. TRUE means the entry
  // holds a valid frequency and the tuner is on it or was asked to tune to it. FALSE also comes
  // back in preset mode, so callers test for manual mode first.
  CTuner* tuner = GetTuner();
  if (!tuner) return FALSE;
  UpdateData(TRUE);
  if (tuner->IsPresetMode()) return FALSE;
  // Rounded before the range test, so the test sees the value that would be tuned: 80.04 counts as
  // 80.0.
  const float value = OneDecimal(m_fFrequency);
  const float low = tuner->GetLowestFrequency(), high = tuner->GetHighestFrequency();
  if (value >= low && value <= high) {
    // Compared in tenths, not as floats. With the tuner at 80.0, a typed 80.04 is no change and
    // TuneFrequency is not called; calling it would close the program windows and the page area
    // although the station is the same.
    if (CTuner::Tenths(value) != CTuner::Tenths(tuner->GetFrequency())) TuneFrequency(value);
    // Writes the number back in its one-decimal form, so 80.04 in the entry becomes 80.0.
    UpdateData(FALSE);
    return TRUE;
  }
  char text[160];
  std::snprintf(text, sizeof text, "周波数は %3.1f～%3.1fの範囲で指定してください\n",
                static_cast<double>(low), static_cast<double>(high));
  ShowMessage(m_hWnd, text);
  // Focus goes back with the whole text selected, so the next typing replaces the refused number.
  m_frequency.SetFocus();
  m_frequency.SetSel(0, -1);
  return FALSE;
}

// Sets the mode first, because ApplyLayout and UpdateMenuChecks read it back through DisplayMode.
// Calling it with the current mode is a way to apply a changed header setting, since the client
// height depends on both.
void CTunerMainDlg::SwitchMode(int mode) {
  SetDisplayMode(mode);
  ResizeClient(326, mode == 0   ? 196
                    : mode == 1 ? (m_bShowHeader ? 196 : 174)
                                : (m_bShowHeader ? 254 : 218));
  ApplyLayout();
  UpdateMenuChecks();
}

BOOL CTunerMainDlg::TuneFrequency(float mhz) {
  CTuner* tuner = GetTuner();
  if (!tuner) return FALSE;
  // Values past either end of the band are held to the limit, so a step up from the highest
  // frequency tunes the highest again.
  mhz = std::clamp(OneDecimal(mhz), tuner->GetLowestFrequency(), tuner->GetHighestFrequency());
  // A refusal leaves the displayed frequency, the page area and the program windows untouched.
  if (!tuner->SetFrequency(mhz)) return FALSE;
  m_fFrequency = mhz;
  // Open program windows and the page area belong to the station being left, so both are closed
  // once the new frequency is accepted.
  m_pController->CloseProgramWindows();
  if (DisplayMode() != 0) SwitchMode(0);
  m_digits.SetText(Format("%3.1f", mhz));
  m_preset.SetText("");
  m_station.SetText("");
  m_line1.Invalidate();
  m_line2.Invalidate();
  UpdateData(FALSE);
  return TRUE;
}

// The index is a position in the list, not a preset number. The item's text is looked up in the
// area to find the preset that the tuner has to be given.
BOOL CTunerMainDlg::SelectPreset(int index) {
  CTuner* tuner = GetTuner();
  // Rejects -1 as well, which is what TuneUp passes for an empty list.
  if (!tuner || index < 0 || index >= m_presets.GetCount()) return FALSE;
  CString text;
  m_presets.GetLBText(index, text);
  const CAreaPreset area = tuner->GetAreaCopy();
  int preset = index;
  float mhz = 0.0f;
  for (int i = 0; i < area.GetPresetCount(); ++i) {
    CPreset p;
    area.GetPreset(i, p);
    if (p.GetFrequency() != 0.0f && p.GetName() == text) {
      preset = i;
      break;
    }
  }
  // The list selection and the labels are changed after this succeeds, so a refusal leaves the
  // display on the old station.
  if (!tuner->SelectPreset(preset)) return FALSE;
  CPreset p;
  if (area.GetPreset(preset, p)) mhz = p.GetFrequency();
  m_presets.SetCurSel(index);
  m_digits.SetText(Format("%3.1f", mhz));
  m_station.SetText(text);
  char label[32];
  std::snprintf(label, sizeof label, "Preset %d", index + 1);
  m_preset.SetText(label);
  m_fFrequency = mhz;
  m_pController->CloseProgramWindows();
  if (DisplayMode() != 0) SwitchMode(0);
  return TRUE;
}

BOOL CTunerMainDlg::SelectPresetIndex(int index) {
  // Choosing the current item again does nothing, which keeps its open pages from being closed by
  // a needless retune.
  if (index < 0 || index == m_presets.GetCurSel()) return FALSE;
  UpdateData(TRUE);
  return SelectPreset(index);
}

void CTunerMainDlg::OnPlus() { TuneUp(); }
void CTunerMainDlg::OnMinus() { TuneDown(); }

void CTunerMainDlg::TuneUp() {
  CTuner* tuner = GetTuner();
  if (!tuner) return;
  if (tuner->IsManualMode()) {
    // A number typed but not yet confirmed is tuned first and the step starts from there: with
    // 82.5 in the entry and the tuner at 80.0, the result is 82.6.
    if (!CheckFrequency()) return;
    // Adding 0.1f is not exact in binary; TuneFrequency rounds to one decimal, so repeated steps
    // do not build up an error.
    TuneFrequency(m_fFrequency + 0.1f);
  } else {
    // Stops at the last item instead of wrapping. With no items this gives -1, which SelectPreset
    // turns down.
    SelectPreset(std::min(m_presets.GetCurSel() + 1, m_presets.GetCount() - 1));
  }
}

void CTunerMainDlg::TuneDown() {
  CTuner* tuner = GetTuner();
  if (!tuner) return;
  if (tuner->IsManualMode()) {
    if (!CheckFrequency()) return;
    TuneFrequency(m_fFrequency - 0.1f);
  } else {
    // Stops at the first item; an absent selection (-1) also leads to item 0.
    SelectPreset(std::max(m_presets.GetCurSel() - 1, 0));
  }
}

void CTunerMainDlg::OnPresetChange() { SelectPreset(m_presets.GetCurSel()); }

void CTunerMainDlg::ScanUp() {
  // Scanning applies to manual mode. The first argument is the direction: 1 here for up, 2 in
  // ScanDown.
  if (CTuner* tuner = GetTuner(); tuner && tuner->IsManualMode()) tuner->AutoScan(1, 1, 0);
}

void CTunerMainDlg::ScanDown() {
  if (CTuner* tuner = GetTuner(); tuner && tuner->IsManualMode()) tuner->AutoScan(2, 1, 0);
}

LRESULT CTunerMainDlg::OnScanUpMessage(WPARAM, LPARAM) {
  ScanUp();
  return 0;
}

LRESULT CTunerMainDlg::OnScanDownMessage(WPARAM, LPARAM) {
  ScanDown();
  return 0;
}

void CTunerMainDlg::OnAutoScanNotify(int code, int frequency) {
  CTuner* tuner = GetTuner();
  if (!tuner) return;
  // Bits 8 to 11 of the code tell the kind of notice; the rest is ignored. The frequency comes in
  // tenths of a megahertz, so 825 is 82.5.
  switch (code & 0xF00) {
    // A position passed on the way: the display follows, but the scan stays marked as running
    // because ClearAutoScan is not called.
    case 0x400: TuneFrequency(static_cast<float>(frequency) * 0.1f); break;
    case 0x100:
    case 0x200: {
      tuner->ClearAutoScan();
      float mhz = 0.0f;
      // For these two endings the frequency in the notice is not used; the driver is asked where
      // the tuner stands, and its error text is shown if it cannot tell and has one.
      if (tuner->GetTunerDLL().GetCurrentFrequency(mhz))
        TuneFrequency(mhz);
      else if (CString text; tuner->GetTunerDLL().GetErrorText(text))
        ShowMessage(m_hWnd, text, MB_OK | MB_ICONQUESTION);
      break;
    }
    default:
      tuner->ClearAutoScan();
      TuneFrequency(static_cast<float>(frequency) * 0.1f);
      break;
  }
}

void CTunerMainDlg::SetManualMode() {
  CTuner* tuner = GetTuner();
  if (!tuner || tuner->IsManualMode()) return;
  // The area keeps the frequency for manual tuning. It replaces m_fFrequency, which at this point
  // holds the preset's frequency.
  m_fFrequency = tuner->GetAreaCopy().GetCurrentFrequency();
  // Must come before the lines below: Fill reads the tuning mode to decide whether the preset list
  // is hidden.
  tuner->SetTuningMode(0);
  m_frequency.UpdateVisibility();
  m_presets.Fill();
  Place(4162, 112, 8, 32, 20, TRUE);
  TuneFrequency(m_fFrequency);
  UpdateMenuChecks();
  UpdateData(FALSE);
}

void CTunerMainDlg::SetPresetMode() {
  CTuner* tuner = GetTuner();
  if (!tuner || tuner->IsPresetMode()) return;
  // Set first, so that Fill shows the list and picks the current preset, whose position is then
  // tuned below.
  tuner->SetTuningMode(1);
  m_frequency.UpdateVisibility();
  m_presets.Fill();
  Hide(4162);
  SelectPreset(std::max(m_presets.GetCurSel(), 0));
  UpdateMenuChecks();
  UpdateData(FALSE);
}

// ---- sound, volume, mute ----

void CTunerMainDlg::OnStereo() {
  CTuner* tuner = GetTuner();
  // If the tuner refuses, the menu and the icon keep showing the old mode.
  if (!tuner || !tuner->SetStereo()) return;
  UpdateMenuChecks();
  // Passing the current mode again leaves the strip as it is and refreshes the stereo icon.
  SetStatusMode(m_nStatusMode);
}

void CTunerMainDlg::OnMono() {
  CTuner* tuner = GetTuner();
  if (!tuner || !tuner->SetMono()) return;
  UpdateMenuChecks();
  SetStatusMode(m_nStatusMode);
}

void CTunerMainDlg::ToggleSoundMode() {
  CTuner* tuner = GetTuner();
  if (!tuner) return;
  if (tuner->IsStereo())
    OnMono();
  else
    OnStereo();
}

void CTunerMainDlg::OnVolumeDown() {
  CTuner* tuner = GetTuner();
  if (!tuner || (tuner->IsManualMode() && !CheckFrequency())) return;
  m_nVolume = std::max(m_nVolume - 1, 0);
  // Restarting the timer under the same id puts off its end, so the volume bar stays until two
  // seconds after the last press.
  SetTimer(kVolumeTimer, 2000);
  SetStatusMode(2);
  // The position is sent after the bar has been updated and keeps to 0 to 31; at either end the
  // same value is sent again.
  tuner->SetVolumePosition(m_nVolume);
}

void CTunerMainDlg::OnVolumeUp() {
  CTuner* tuner = GetTuner();
  if (!tuner) return;
  if (tuner->IsManualMode() && !CheckFrequency()) return;
  m_nVolume = std::min(m_nVolume + 1, 31);
  SetTimer(kVolumeTimer, 2000);
  SetStatusMode(2);
  tuner->SetVolumePosition(m_nVolume);
}

// Shows a volume that was set elsewhere, so nothing is sent to the tuner. The value is taken as
// given and should lie within 0 to 31.
void CTunerMainDlg::ShowVolume(int volume) {
  m_nVolume = volume;
  SetStatusMode(2);
  SetTimer(kVolumeTimer, 2000);
}

void CTunerMainDlg::OnMute() { ToggleMute(); }

void CTunerMainDlg::ToggleMute() {
  CTuner* tuner = GetTuner();
  if (!tuner) return;
  if (tuner->IsManualMode() && !CheckFrequency()) return;
  int muted = 0;
  // If the state cannot be read there is nothing to reverse, so neither the icon nor the tuner is
  // touched.
  if (!tuner->IsMuted(muted)) return;
  if (muted == 1) {
    m_muteIcon.ShowUnmuted();
    tuner->SetMute(FALSE);
  } else {
    m_muteIcon.ShowMuted();
    tuner->SetMute(TRUE);
  }
  // Comes after SetMute because SetStatusMode reads the mute state again. The volume bar (2) and
  // the MD time (4) are left in place, as the mute icon is hidden there.
  if (m_nStatusMode == 1 || m_nStatusMode == 3 || m_nStatusMode == 5) SetStatusMode(m_nStatusMode);
}

void CTunerMainDlg::OnMixerChange() {
  if (m_nStatusMode == 1 || m_nStatusMode == 3 || m_nStatusMode == 5) SetStatusMode(m_nStatusMode);
}

void CTunerMainDlg::OnVolumeWindow() {
  CTuner* tuner = GetTuner();
  if (tuner && tuner->IsManualMode() && !CheckFrequency()) return;
  RECT r;
  // Screen coordinates of the button; its lower left corner is passed as the place for the volume
  // window.
  m_vol.GetWindowRect(&r);
  m_pController->OpenVolumeWindow(r.left, r.bottom);
}

LRESULT CTunerMainDlg::OnSignal(WPARAM, LPARAM) {
  CTuner* tuner = GetTuner();
  if (!tuner) return 0;
  // The level selects one of four consecutive pictures starting at IDB_SIGNAL0, so a value outside
  // 0 to 3 would load an unrelated resource.
  const int level = std::clamp(tuner->GetSignalLevel(), 0, 3);
  // Redrawing is limited to real changes, since the notice may repeat the same level.
  if (level != m_nSignal) {
    m_nSignal = level;
    m_signal.SetImage(IDB_SIGNAL0 + static_cast<UINT>(level));
    m_signal.SetMask(IDB_SIGNAL0 + static_cast<UINT>(level));
    m_signal.Invalidate();
  }
  return 0;
}

void CTunerMainDlg::LockTuning(BOOL lock) {
  for (CWnd* w : std::initializer_list<CWnd*>{&m_frequency, &m_presets, &m_plus, &m_minus})
    w->EnableWindow(!lock);
}

// ---- recording to MD ----

void CTunerMainDlg::StartRecording() {
  CTuner* tuner = GetTuner();
  if (!tuner) return;
  if (tuner->IsManualMode() && !CheckFrequency()) return;
  if (tuner->IsMDRecording()) return;
  // Handle 2 is the record button. It takes its recording look before the request and gets the
  // normal one back if the request fails.
  m_skin.Invoke2One(m_skinHandles[2], 2);
  if (!tuner->StartMDRec()) {
    m_skin.Invoke2One(m_skinHandles[2], 1);
    return;
  }
  m_stop.EnableWindow(TRUE);
  m_mdTime.SetSeconds(tuner->GetMDRecTime());
  // Gives the player ten seconds to report. The first progress or error notice stops the timer; if
  // none comes, OnTimer ends the recording with a message.
  SetTimer(kMDAnswerTimer, 10000);
  m_bRecording = TRUE;
  SetStatusMode(4);
}

void CTunerMainDlg::StopRecording(BOOL) {
  CTuner* tuner = GetTuner();
  if (!tuner) return;
  if (tuner->IsManualMode() && !CheckFrequency()) return;
  if (!tuner->IsMDRecording()) return;
  if (tuner->StopMDRec()) m_skin.Invoke2One(m_skinHandles[2], 1);
  // Stopped here so that the wait for an answer cannot expire later and report a recording that
  // has already ended.
  KillTimer(kMDAnswerTimer);
  m_bRecording = FALSE;
  SetStatusMode(1);
}

void CTunerMainDlg::OnRecord() { StartRecording(); }
void CTunerMainDlg::OnStop() { StopRecording(); }

void CTunerMainDlg::StopRecordingWith(const char* text) {
  // Stops before the message box opens; otherwise recording would go on until the user closed the
  // box.
  StopRecording();
  ShowMessage(m_hWnd, text, MB_OK | MB_ICONERROR);
}

void CTunerMainDlg::OnMDRecNotify(int type, int value) {
  CTuner* tuner = GetTuner();
  // Unknown notices, and progress while nothing records, change nothing.
  if (type < 0 || type > 5 || !tuner) return;
  if (type == 0) {
    // A late progress notice after the end of a recording must not alter the time display.
    if (!tuner->IsMDRecording()) return;
    // An answer has come, so the wait is over. It is not started again, which means the ten
    // seconds cover the start of a recording and not later gaps between notices.
    KillTimer(kMDAnswerTimer);
    m_mdTime.SetMinutesSeconds(value);
    return;
  }
  KillTimer(kMDAnswerTimer);
  // Type is 1 to 5 here because of the range check and the return above, so the table index is
  // valid.
  StopRecordingWith(kMDTexts[type]);
}

void CTunerMainDlg::OnMDSettings() {
  CTuner* tuner = GetTuner();
  if (!tuner) return;
  CMDRecSettingsDlg dlg(this);
  // The dialog works on values handed to it, and they return to the tuner after OK alone;
  // cancelling changes nothing.
  dlg.SetSaveInfo(tuner->GetSaveInfo());
  dlg.SetShowSaved(tuner->GetShowSaved());
  dlg.SetStartPlayer(tuner->GetStartMDPlayer());
  if (dlg.DoModal() != IDOK) return;
  tuner->SetSaveInfo(dlg.GetSaveInfo());
  tuner->SetShowSaved(dlg.GetShowSaved());
  tuner->SetStartMDPlayer(dlg.GetStartPlayer());
}

// ---- saving ----

void CTunerMainDlg::OnSaveData() {
  CTuner* tuner = GetTuner();
  if (tuner && tuner->IsManualMode() && !CheckFrequency()) return;
  // Passes the current program and page, whereas the menu command OnShowSaved passes -1 to open
  // the window without a particular program.
  m_pController->ShowSavedData(m_nProgram, m_nPage);
}

void CTunerMainDlg::OnShowSaved() { m_pController->ShowSavedData(-1, 0); }

void CTunerMainDlg::OnQuickTimer() {
  CTuner* tuner = GetTuner();
  if (!tuner) return;
  if (tuner->IsManualMode() && !CheckFrequency()) return;
  CQuickTimerDlg dlg(this);
  dlg.SetOwner(this);
  dlg.SetTuner(tuner);
  dlg.SetProgramNumber(m_nProgram);
  dlg.SetMinutes(m_nQuickMinutes);
  // The result is not used: the dialog is given its owner and the tuner beforehand and has to act
  // through them.
  dlg.DoModal();
}

// ---- the page area ----

void CTunerMainDlg::RebuildProgramMenu() {
  // With a single window in mode 0 there is no page area to end. With program windows in use the
  // entry stays available although DisplayMode is 0, because OnEndPageArea then closes those
  // windows. While the quick timer is busy it is grayed in both cases.
  const BOOL gray_end = !m_bMultiWindow && DisplayMode() == 0;
  const BOOL built = BuildProgramPopup(gray_end || m_bQuickBusy);
  m_fmData.EnableWindow(built);
  UpdateMenuChecks();
}

void CTunerMainDlg::ShowProgramMenu() { OnFmData(); }

void CTunerMainDlg::OnFmData() {
  CTuner* tuner = GetTuner();
  if (tuner && tuner->IsManualMode() && !CheckFrequency()) return;
  // Rebuilt on each opening, so the list matches the programs received by now and m_commands
  // matches the ids in the popup.
  RebuildProgramMenu();
  if (!HasProgramMenu()) return;
  HMENU popup = ::GetSubMenu(m_programMenu, 0);
  ::CheckMenuItem(popup, 3040, MF_BYCOMMAND | (m_bMultiWindow ? MF_CHECKED : MF_UNCHECKED));
  RECT r;
  m_fmData.GetWindowRect(&r);
  ::TrackPopupMenu(popup, TPM_CENTERALIGN, (r.left + r.right) / 2, r.bottom, 0, m_hWnd, nullptr);
}

void CTunerMainDlg::OnProgramCommand(UINT id) { OpenProgram(id); }

void CTunerMainDlg::OpenProgram(UINT command) {
  CTuner* tuner = GetTuner();
  if (!tuner) return;
  // Menu ids carry no program number themselves; m_commands, filled when the menu was built, gives
  // the program behind an id. An id from an older menu that is no longer listed is ignored.
  const auto it = std::find_if(m_commands.begin(), m_commands.end(),
                               [&](const ProgramMenuCommand& c) { return c.id == command; });
  if (it == m_commands.end()) return;
  CProgram copy;
  // Works on a copy, and a program without pages is not opened, since there would be nothing to
  // show.
  if (!tuner->GetStation().GetProgram(it->program, copy) || copy.GetPageCount() == 0) return;
  // With program windows in use the main window records the choice, opens a separate window for it
  // and keeps its own tuning display.
  if (m_bMultiWindow) {
    m_program = copy;
    m_nProgram = it->program;
    m_nPage = copy.GetLastPageNumber();
    if (CMenu* menu = GetMenu()) menu->EnableMenuItem(3045, MF_BYCOMMAND | MF_GRAYED);
    OpenProgramWindow();
    return;
  }
  if (DisplayMode() == 0) {
    // The line setting decides the first mode: two lines give 1, four lines give 2. An already
    // open page area keeps its mode and merely changes program.
    SetDisplayMode(m_bTwoLine ? 1 : 2);
    SwitchMode(DisplayMode());
    if (tuner->IsManualMode()) m_station.SetText(Format("FM %3.1f MHz", tuner->GetFrequency()));
  }
  UpdateData(FALSE);
  TakeProgram(it->program);
  UpdatePageText();
  UpdateMenuChecks();
}

void CTunerMainDlg::OpenProgramWindow() {
  CTuner* tuner = GetTuner();
  if (!tuner) return;
  // The new window takes over as viewer of this program, so the main window is removed first. If
  // the controller returns no window, no viewer is added.
  tuner->GetStation().RemoveViewer(m_nProgram, m_hWnd);
  CProgramDlg* window = m_pController->OpenProgramWindow(m_nProgram, m_bTwoLine);
  if (window) tuner->GetStation().AddViewer(m_nProgram, window->m_hWnd);
  ResizeClient(326, 196);
  if (tuner->IsManualMode()) {
    m_station.SetText("");
    m_digits.SetText(Format("%3.1f", m_fFrequency));
  }
  ApplyLayout();
}

void CTunerMainDlg::OnEndPageArea() {
  CTuner* tuner = GetTuner();
  if (m_bMultiWindow) {
    // Closes the windows but leaves the multi-window setting on, so the next program chosen opens
    // in a window again.
    m_pController->CloseProgramWindows();
    return;
  }
  if (DisplayMode() == 0) return;
  SwitchMode(0);
  if (tuner && tuner->IsManualMode()) {
    m_station.SetText("");
    m_digits.SetText(Format("%3.1f", m_fFrequency));
  }
}

void CTunerMainDlg::OnTwoLine() {
  m_bTwoLine = !m_bTwoLine;
  // Asks the base class, because the override would answer 0 while program windows are in use.
  const int mode = CTunerWindow::DisplayMode();
  if (m_bTwoLine && mode == 2) {
    SwitchMode(1);
  } else if (!m_bTwoLine && mode == 1) {
    // The four-line display starts on an odd page, so from page 4 it steps back to 3. Odd pages
    // and page 1 stay where they are.
    if (m_nPage > 1 && m_nPage % 2 == 0) --m_nPage;
    SwitchMode(2);
  }
  ApplyLayout();
  UpdatePageText();
  m_pController->SetTwoLine(m_bTwoLine);
  UpdateMenuChecks();
}

void CTunerMainDlg::OnTicker() { m_pController->OpenTicker(m_nProgram); }

void CTunerMainDlg::OnMultiWindow() {
  // Switched first, since DisplayMode, and through it the layout below, depends on this flag.
  m_bMultiWindow = !m_bMultiWindow;
  if (!m_bMultiWindow) {
    m_pController->CloseProgramWindows();
    SetDisplayMode(0);
    m_nProgram = kNoProgram;
    ResizeClient(326, 196);
    ApplyLayout();
  } else {
    CTuner* tuner = GetTuner();
    // A result above 0 means the current program has a page, so it moves straight into a window of
    // its own.
    if (tuner && tuner->GetStation().GetNextPage(m_nProgram, 0) > 0) OpenProgramWindow();
    ResizeClient(326, 196);
    ApplyLayout();
  }
  if (CMenu* menu = GetMenu()) menu->EnableMenuItem(3045, MF_BYCOMMAND | MF_GRAYED);
  UpdateMenuChecks();
}

void CTunerMainDlg::OnArrange() {
  // Sent, not posted, so the arranging has finished before this window takes the foreground back.
  m_pController->SendMessage(kArrangeProgramsMessage);
  SetForegroundWindow();
}

void CTunerMainDlg::OnAutoPage() {
  m_bAutoPage = !m_bAutoPage;
  if (m_bAutoPage) {
    SetTimer(kAutoPageTimer, m_nAutoPagePeriod);
    SetStatusMode(3);
  } else {
    KillTimer(kAutoPageTimer);
    SetStatusMode(1);
  }
  // Posted after the local change, so the controller learns the new state without this handler
  // waiting for it.
  m_pController->PostMessage(kAutoPageMessage, m_bAutoPage ? 1 : 0);
  UpdateMenuChecks();
}

void CTunerMainDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  // Messages from another scroll bar, or from none, go on to the default handling.
  if (bar && bar->m_hWnd == m_scroll.m_hWnd)
    ScrollPages(code, pos);
  else
    Default();
}

LRESULT CTunerMainDlg::OnPageComplete(WPARAM w, LPARAM) {
  // The message carries the program number in its first parameter.
  OnProgramUpdate(static_cast<int>(w));
  return 0;
}

// ---- settings ----

void CTunerMainDlg::OnDisplaySettings() {
  CDisplaySettingsDlg dlg(m_pController, this);
  if (dlg.DoModal() != IDOK) return;
  const int color = dlg.GetBaseColor();
  if (dlg.GetScrollSpeed() != m_nScrollSpeed) {
    m_nScrollSpeed = dlg.GetScrollSpeed();
    m_nAutoPagePeriod = CTunerControllerDlg::AutoPagePeriod(m_nScrollSpeed);
    // The timer runs while auto-paging is on; setting it again under the same id replaces the old
    // period at once. When it is off, the new period waits for the next start.
    if (m_bAutoPage) SetTimer(kAutoPageTimer, m_nAutoPagePeriod);
  }
  if (dlg.IsShowHeader() != m_bShowHeader) {
    m_bShowHeader = dlg.IsShowHeader();
    // The mode stays the same, but its height and rows depend on the header.
    SwitchMode(DisplayMode());
  }
  const ColorPair colors = BaseColors(color);
  m_clrBack = colors.back;
  m_clrLine = colors.line;
  ApplyColors();
  Invalidate();
  // The controller gets the values so that other windows can read them, and the section settings
  // below keep them for the next start.
  m_pController->SetDisplaySettings(m_bShowHeader, m_nScrollSpeed, color);
  CSectionSettings fm(kSection);
  fm.WriteDword(kScrollSpeedValue, static_cast<DWORD>(m_nScrollSpeed));
  fm.WriteDword(kShowHeaderValue, m_bShowHeader ? 1 : 0);
  fm.WriteDword(kBaseColorValue, static_cast<DWORD>(color));
}

void CTunerMainDlg::OnAlwaysOnTop() {
  SetAlwaysOnTop(!IsAlwaysOnTop());
  // Here the setting is changed and announced; the window itself is raised or lowered in OnTopMost
  // when the message arrives.
  if (CTuner* tuner = GetTuner()) tuner->PostAlwaysOnTop();
}

LRESULT CTunerMainDlg::OnTopMost(WPARAM, LPARAM) {
  if (CMenu* menu = GetMenu())
    menu->CheckMenuItem(3039, MF_BYCOMMAND | (IsAlwaysOnTop() ? MF_CHECKED : MF_UNCHECKED));
  SetTopMost(IsAlwaysOnTop());
  return 0;
}

void CTunerMainDlg::OnRegisterPreset() {
  CTuner* tuner = GetTuner();
  if (!tuner) return;
  CRegisterPresetDlg dlg(tuner->GetAreaCopy(), this, &tuner->GetTunerDLL());
  if (dlg.DoModal() != IDOK) return;
  // The dialog edits a copy of the area, and this is where it takes effect. The list is filled
  // again afterwards because names and used slots may have changed.
  tuner->SetArea(dlg.GetArea());
  m_presets.Fill();
}

void CTunerMainDlg::OnPresetSettings() {
  // 1 means the picker changed the area; other results leave the list as it is.
  if (m_pController->RunStationPicker() == 1) m_presets.Fill();
}

// Exit and the close box both ask the controller to close, since it owns the windows of the
// program. Posting lets this handler return before that begins.
void CTunerMainDlg::OnExit() { m_pController->PostMessage(WM_CLOSE); }
void CTunerMainDlg::OnClose() { m_pController->PostMessage(WM_CLOSE); }

void CTunerMainDlg::OnHelp() { ShowHelp(m_hWnd, 0); }

LRESULT CTunerMainDlg::OnHelpMessage(WPARAM, LPARAM) {
  OnHelp();
  return TRUE;
}

void CTunerMainDlg::OnAbout() {
  CAboutDlg about(this);
  about.DoModal();
}

void CTunerMainDlg::OnAddBookmark() { AddBookmark(); }
void CTunerMainDlg::OnEditBookmarks() { EditBookmarks(); }
void CTunerMainDlg::OnBookmark(UINT id) {
  SelectBookmark(static_cast<int>(id - kFirstBookmarkCommand));
}

LRESULT CTunerMainDlg::OnRebuildBookmarks(WPARAM, LPARAM) {
  BuildBookmarkMenu();
  return 0;
}

void CTunerMainDlg::SelectBookmark(int index) {
  CTuner* tuner = GetTuner();
  // Changing the station would disturb a running quick timer, so bookmarks are ignored meanwhile.
  if (!tuner || m_bQuickBusy) return;
  CBookmarkList list;
  tuner->GetBookmarks(list);
  const CBookmark* b = list.GetAt(index);
  if (!b) return;
  if (tuner->IsPresetMode()) {
    // When the tuner is already on the bookmarked frequency, no preset is selected, and an open
    // page area is not closed for nothing.
    if (CTuner::Tenths(b->GetFrequency()) != CTuner::Tenths(tuner->GetFrequency())) {
      const CAreaPreset area = tuner->GetAreaCopy();
      CPreset at;
      CString station = b->GetStationName();
      // A bookmark remembers its preset by index and name. If the slot no longer carries that
      // name, the presets are searched by frequency instead and the name found there replaces the
      // remembered one.
      if (!area.GetPreset(b->GetPresetIndex(), at) || at.GetName() != station) {
        ShowMessage(m_hWnd, "プリセット情報が更新されています。");
        bool found = false;
        for (const CPreset& p : area.Presets())
          if (CTuner::Tenths(p.GetFrequency()) == CTuner::Tenths(b->GetFrequency())) {
            station = p.GetName();
            found = true;
            break;
          }
        if (!found) {
          ShowMessage(m_hWnd, "プリセット情報がありません。");
          return;
        }
      }
      // Searched by name because the list leaves out unused slots, so the preset index cannot
      // serve as a list position.
      const int item = m_presets.FindStringExact(-1, station.c_str());
      if (item >= 0) SelectPreset(item);
    }
  } else if (CTuner::Tenths(b->GetFrequency()) != CTuner::Tenths(tuner->GetFrequency())) {
    TuneFrequency(b->GetFrequency());
  }
  // The rebuild fills m_commands for the current station, which the loop below needs. If the
  // bookmarked program is not among them, the station is selected and no program opens.
  RebuildProgramMenu();
  for (const ProgramMenuCommand& c : m_commands)
    if (c.program == b->GetProgramNumber()) {
      OpenProgram(c.id);
      return;
    }
}

// ---- timers, keys, menus ----

void CTunerMainDlg::StopAnimation() {
  KillTimer(kAnimationTimer);
  m_animation.SetImage(IDB_IDLE);
  m_animation.SetMask(IDB_IDLE_MASK);
  m_animation.Invalidate();
  // In mode 0 the animation field shows nothing when idle, while the page modes keep the idle
  // picture in view. PageAreaLayout follows the same rule.
  if (DisplayMode() == 0) m_animation.ShowWindow(SW_HIDE);
  m_bAnimating = FALSE;
}

void CTunerMainDlg::OnTimer(UINT_PTR id) {
  CTuner* tuner = GetTuner();
  switch (id) {
    case kAutoPageTimer: AutoPageStep(); break;
    case kResumeTimer:
      // A one-time timer: it turns the page once and then hands over to the regular auto-page
      // timer, if that is still wanted.
      KillTimer(kResumeTimer);
      AutoPageStep();
      if (m_bAutoPage) SetTimer(kAutoPageTimer, m_nAutoPagePeriod);
      break;
    case kMDAnswerTimer:
      KillTimer(kMDAnswerTimer);
      StopRecordingWith("MD プレーヤーからの応答がありません。\n　録音を停止します。");
      break;
    case kVolumeTimer:
      KillTimer(kVolumeTimer);
      // The volume bar gives way to what was running beneath it, in order of precedence:
      // recording, quick timer, auto-paging, then the plain strip.
      SetStatusMode(tuner && tuner->IsMDRecording() ? 4
                    : m_bQuickBusy                  ? 5
                    : m_bAutoPage && DisplayMode()  ? 3
                                                    : 1);
      break;
    case kQuickEndTimer: EndQuickTimer(); break;
    case kQuickMinuteTimer:
      // Counts by timer ticks of one minute, so the elapsed time is not taken from the clock.
      m_nElapsed += 60;
      m_elapsed.SetSeconds(m_nElapsed);
      break;
    case kAnimationTimer:
      // Steps through consecutive picture ids and goes back to the first after the last, so the
      // pictures must stay numbered without gaps.
      m_nFrame = m_nFrame >= IDB_ANIMATION_LAST ? IDB_ANIMATION0 : m_nFrame + 1;
      m_animation.SetImage(m_nFrame);
      m_animation.SetMask(IDB_ANIMATION_MASK);
      m_animation.Invalidate(FALSE);
      break;
    case kAnimationCheckTimer:
      if (!tuner) break;
      if (!m_bAnimating) {
        // The animation means that data is coming in but no program can be chosen yet. It
        // therefore starts while the FM data button is disabled and ends once the button is
        // enabled or the data stops.
        if (tuner->IsDataArriving() && !m_bQuickBusy && !m_fmData.IsWindowEnabled()) {
          m_animation.ShowWindow(SW_SHOW);
          m_nFrame = IDB_ANIMATION0;
          m_animation.SetImage(m_nFrame);
          m_animation.SetMask(IDB_ANIMATION_MASK);
          m_animation.Invalidate();
          SetTimer(kAnimationTimer, 100);
          m_bAnimating = TRUE;
        }
      } else if (!tuner->IsDataArriving() || m_fmData.IsWindowEnabled()) {
        StopAnimation();
      }
      break;
    default: break;
  }
  Default();
}

BOOL CTunerMainDlg::PreTranslateMessage(MSG* pMsg) {
  if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) &&
      pMsg->wParam == VK_RETURN) {
    if (pMsg->hwnd == m_frequency.m_hWnd) {
      // Enter confirms the entry and moves to the next control; after a refused number the focus
      // stays. TRUE is returned in both cases, so the dialog does not also treat the key as a
      // press of its default button.
      if (CheckFrequency()) SendMessage(WM_NEXTDLGCTL);
      return TRUE;
    }
    // The parent test covers the edit field inside the combo box, which receives the key instead
    // of the combo box itself.
    if (pMsg->hwnd == m_presets.m_hWnd || ::GetParent(pMsg->hwnd) == m_presets.m_hWnd) {
      SendMessage(WM_NEXTDLGCTL);
      return TRUE;
    }
  }
  // Tried before the base class, so that the dialog's own key handling does not take a shortcut
  // first.
  if (m_hAccel && ::TranslateAccelerator(m_hWnd, m_hAccel, pMsg)) return TRUE;
  if (m_tips.GetSafeHwnd()) m_tips.RelayEvent(pMsg);
  return CDialog::PreTranslateMessage(pMsg);
}

void CTunerMainDlg::OnInitMenuPopup(CMenu* menu, UINT index, BOOL system) {
  Default();
  // Ordinary menus are kept up to date by UpdateMenuChecks; just the system menu needs work when
  // it opens.
  if (!system) return;
  if (CMenu* sys = GetSystemMenu(FALSE)) {
    // Restore is offered while minimized and minimize otherwise. Size and maximize stay gray,
    // because the layout uses fixed positions for a client size chosen by SwitchMode.
    const BOOL iconic = IsIconic();
    sys->EnableMenuItem(SC_RESTORE, MF_BYCOMMAND | (iconic ? MF_ENABLED : MF_GRAYED));
    sys->EnableMenuItem(SC_MINIMIZE, MF_BYCOMMAND | (iconic ? MF_GRAYED : MF_ENABLED));
    sys->EnableMenuItem(SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
    sys->EnableMenuItem(SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
  }
}
