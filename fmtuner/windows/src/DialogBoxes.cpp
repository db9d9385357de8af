/*
 * Implements the tuner's modal dialogs for the quick timer, the recording settings, the display
 * settings and the registering of a preset. The quick timer dialog passes its choices to its
 * owner, while the two settings dialogs leave theirs in their members. The preset dialog edits a
 * private copy of the area, sends its first eight presets to the tuner and then saves the copy to
 * the preset file. Controls are filled from numbered text resources, so control and text numbers
 * are paired in small tables or by a common offset.
 */
#include "DialogBoxes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "RadioDeskResources.h"
#include "TunerControllerDlg.h"
#include "TunerWindow.h"
#include "common/RegistryKey.h"
#include "fmtuner/FMTunerDLL.h"
#include "fmtuner/RadioDeskNames.h"
#include "fmtuner/Tuner.h"
#include "platform/classlib/ddx.h"
#include "platform/controls/menu.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"

using namespace radiodesk;

namespace {

// `format` must take exactly one double; a result over 63 characters is cut.
CString Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void SetText(CWnd* dlg, int id, UINT string) { dlg->SetDlgItemText(id, LoadText(string).c_str()); }

// Does nothing when the dialog lacks the control.
void Enable(CWnd* dlg, int id, BOOL on) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->EnableWindow(on);
}

// Places a control in client pixels. The z-order is left alone because it is also the tab order.
void Move(CWnd* dlg, int id, int x, int y, int w, int h) {
  if (HWND item = ::GetDlgItem(dlg->m_hWnd, id))
    ::SetWindowPos(item, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void AddTip(CToolTipCtrl& tips, CWnd* dlg, int id, UINT string) {
  if (CWnd* w = dlg->GetDlgItem(id)) tips.AddTool(w, LoadText(string).c_str());
}

}  // namespace

// ---- CQuickTimerDlg ----

BEGIN_MESSAGE_MAP(CQuickTimerDlg, CDialog)
ON_BN_CLICKED(1036, &CQuickTimerDlg::OnInterrupt)
ON_BN_CLICKED(1040, &CQuickTimerDlg::OnHelp)
ON_MESSAGE(WM_HELP, &CQuickTimerDlg::OnHelpMessage)
END_MESSAGE_MAP()

CQuickTimerDlg::CQuickTimerDlg(CWnd* parent)
    : CDialog(kModule, IDD_QUICK_TIMER, parent ? parent->m_hWnd : nullptr) {}

BOOL CQuickTimerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // One dialog serves two states: with a timer running it can be interrupted, otherwise a new one
  // can be set up. Without an owner it counts as not running.
  const BOOL running = m_pOwner && m_pOwner->IsQuickTimerBusy();
  if (m_pTuner) {
    SetDlgItemText(4130, Format("%.1f", m_pTuner->GetFrequency()).c_str());
    CString name = m_pTuner->GetStationName();
    name += " - ";
    // The program name is held in code page 932 and must be converted before it joins the UTF-8
    // text.
    name += platform::text::cp932_to_utf8(m_pTuner->GetStation().GetProgramName(m_nProgram));
    SetDlgItemText(4133, name.c_str());
  }
  SetDlgItemText(4135, std::to_string(m_nMinutes).c_str());
  SetWindowText(LoadText(2205).c_str());
  const std::pair<int, UINT> texts[] = {{4129, 2206},     {4131, 2207}, {4132, 2208}, {4134, 2209},
                                        {4138, 2210},     {4137, 2215}, {IDOK, 2211}, {1036, 2212},
                                        {IDCANCEL, 2213}, {1040, 2214}};
  for (const auto& [id, string] : texts) SetText(this, id, string);
  Enable(this, 4130, FALSE);
  CheckDlgButton(4137, running ? BST_CHECKED : BST_UNCHECKED);
  // A running timer locks the input fields and the start button and frees the interrupt button; an
  // idle one does the reverse.
  Enable(this, 4137, !running);
  Enable(this, IDOK, !running);
  Enable(this, 1036, running);
  for (int id : {4133, 4135, 4136}) Enable(this, id, !running);
  if (!running) {
    // The range goes first because the up-down control limits a position to its current range.
    SendDlgItemMessage(4136, UDM_SETRANGE32, 0, 100);
    SendDlgItemMessage(4136, UDM_SETPOS32, 0, m_nMinutes);
  }
  m_tips.Create(this);
  const std::pair<int, UINT> tips[] = {{4136, 2216}, {4135, 2217}, {4133, 2218},
                                       {4130, 2219}, {4137, 2220}, {1036, 2221},
                                       {1040, 2222}, {IDOK, 2223}, {IDCANCEL, 2224}};
  for (const auto& [id, string] : tips) AddTip(m_tips, this, id, string);
  m_tips.Activate(TRUE);
  return TRUE;
}

BOOL CQuickTimerDlg::PreTranslateMessage(MSG* pMsg) {
  // Messages may come before the tip control exists, and it shows tips only for mouse messages
  // relayed to it.
  if (m_tips.GetSafeHwnd()) m_tips.RelayEvent(pMsg);
  return CDialog::PreTranslateMessage(pMsg);
}

// Starts the timer through the owner. Bad input gives a warning and leaves the dialog open for
// another try.
void CQuickTimerDlg::OnOK() {
  BOOL ok = FALSE;
  // Read as signed, so "-5" arrives as -5 and is refused below; empty or non-numeric text clears
  // `ok`. The up-down range does not bind typed text, so 150 is accepted.
  const int minutes = static_cast<int>(GetDlgItemInt(4135, &ok, TRUE));
  // A time-out must lie ahead: zero and negative minutes are refused alike.
  if (!ok || minutes <= 0) {
    ShowMessage(m_hWnd, LoadText(2250), MB_OK | MB_ICONWARNING);
    return;
  }
  const BOOL show = IsDlgButtonChecked(4137) == BST_CHECKED;
  if (m_pOwner) m_pOwner->StartQuickTimer(1, show, m_nProgram, minutes);
  EndDialog(IDOK);
}

// Ends with IDOK just as a start does, so the dialog result does not tell the two apart.
void CQuickTimerDlg::OnInterrupt() {
  if (m_pOwner) m_pOwner->EndQuickTimer();
  EndDialog(IDOK);
}

void CQuickTimerDlg::OnHelp() { ShowHelp(m_hWnd, 1010); }

// Treats the system's help request like the help button; TRUE marks it as handled.
LRESULT CQuickTimerDlg::OnHelpMessage(WPARAM, LPARAM) {
  OnHelp();
  return TRUE;
}

// ---- CMDRecSettingsDlg ----

BEGIN_MESSAGE_MAP(CMDRecSettingsDlg, CDialog)
ON_BN_CLICKED(4122, &CMDRecSettingsDlg::OnSaveInfoClicked)
END_MESSAGE_MAP()

CMDRecSettingsDlg::CMDRecSettingsDlg(CWnd* parent)
    : CDialog(kModule, IDD_MD_SETTINGS, parent ? parent->m_hWnd : nullptr) {}

// UpdateData(TRUE) copies the check boxes into these members and UpdateData(FALSE) copies them
// back.
void CMDRecSettingsDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, 4122, m_bSaveInfo);
  DDX_Check(pDX, 4123, m_bShowSaved);
  DDX_Check(pDX, 4124, m_bStartPlayer);
}

BOOL CMDRecSettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Box 4123 depends on 4122. The base call has already put the members into the boxes, so the
  // member can decide here.
  Enable(this, 4123, m_bSaveInfo);
  return TRUE;
}

void CMDRecSettingsDlg::OnSaveInfoClicked() {
  // Fetches the new state of the box first; without it the old m_bSaveInfo would decide the
  // enabling.
  UpdateData(TRUE);
  Enable(this, 4123, m_bSaveInfo);
}

void CMDRecSettingsDlg::OnOK() {
  UpdateData(TRUE);
  // Box 4123 may still be ticked while disabled. Clearing its member ensures that OK never yields
  // m_bShowSaved without m_bSaveInfo.
  if (!m_bSaveInfo) m_bShowSaved = FALSE;
  UpdateData(FALSE);
  EndDialog(IDOK);
}

// ---- CDisplaySettingsDlg ----

BEGIN_MESSAGE_MAP(CDisplaySettingsDlg, CDialog)
ON_COMMAND_RANGE(4146, 4153, &CDisplaySettingsDlg::OnColor)
ON_BN_CLICKED(1112, &CDisplaySettingsDlg::OnHeader)
ON_WM_TIMER()
ON_WM_HSCROLL()
END_MESSAGE_MAP()

CDisplaySettingsDlg::CDisplaySettingsDlg(CTunerControllerDlg* controller, CWnd* parent)
    : CDialog(kModule, IDD_DISPLAY_SETTINGS, parent ? parent->m_hWnd : nullptr) {
  // Starts from the controller's present settings. m_nPrevious equals m_nColor, so the first
  // OnColor call releases and presses the same button.
  if (controller) {
    m_bShowHeader = controller->GetShowHeader();
    m_nColor = m_nPrevious = controller->GetBaseColor();
    m_nSpeed = controller->GetScrollSpeed();
  }
}

// Ties the label and slider members to their controls. This happens in the base OnInitDialog, so
// they must not be used before that call.
void CDisplaySettingsDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, 4157, m_bottom);
  DDX_Control(pDX, 4156, m_middle);
  DDX_Control(pDX, 4155, m_top);
  DDX_Control(pDX, 4145, m_slider);
  DDX_Check(pDX, 1112, m_bShowHeader);
}

BOOL CDisplaySettingsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_tips.Create(this);
  AddTip(m_tips, this, IDOK, 2143);
  AddTip(m_tips, this, IDCANCEL, 2144);
  AddTip(m_tips, this, 1112, 2145);
  AddTip(m_tips, this, 1020, 2183);
  // Button and tip numbers run in parallel: the third colour has button 4148 and tip 2186.
  for (int i = 0; i < 8; ++i) AddTip(m_tips, this, 4146 + i, 2184 + static_cast<UINT>(i));
  AddTip(m_tips, this, 4145, 2192);
  m_tips.Activate(TRUE);
  m_slider.SetRange(0, 3);
  m_slider.SetPos(m_nSpeed);
  // Indexed by colour, not in resource order: colour 0 on button 4146 shows 1241, and colour 5 on
  // button 4151 shows 1236.
  static constexpr UINT kBitmaps[] = {1241, 1237, 1238, 1239, 1240, 1236, 1242, 1243};
  for (int i = 0; i < 8; ++i) {
    m_bitmaps[i] = ::LoadBitmap(kModule, MAKEINTRESOURCE(kBitmaps[i]));
    // The button uses the bitmap without owning it, so the handle is kept in m_bitmaps.
    SendDlgItemMessage(4146 + i, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_bitmaps[i]));
  }
  for (CTextLabel* l : {&m_top, &m_middle, &m_bottom}) l->SetSizeCode(0, 10);
  // Goes through the click handler so that the current colour's button appears pressed and the
  // labels are coloured; colour 3 gives button 4149.
  OnColor(4146 + static_cast<UINT>(m_nColor));
  ShowPreview();
  SetTimer(1029, CTunerControllerDlg::AutoPagePeriod(m_nSpeed));
  return TRUE;
}

BOOL CDisplaySettingsDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_tips.GetSafeHwnd()) m_tips.RelayEvent(pMsg);
  return CDialog::PreTranslateMessage(pMsg);
}

// Makes eight push buttons act as one group. The old button is released before the new one is
// pressed; in the other order, clicking the current colour again would leave it released.
void CDisplaySettingsDlg::OnColor(UINT id) {
  SendDlgItemMessage(4146 + m_nPrevious, BM_SETSTATE, FALSE);
  SendDlgItemMessage(static_cast<int>(id), BM_SETSTATE, TRUE);
  m_nColor = m_nPrevious = static_cast<int>(id - 4146);
  for (CTextLabel* l : {&m_top, &m_middle, &m_bottom}) {
    l->SetColors(RGB(0, 0, 0), BaseColors(m_nColor).back);
    l->Invalidate();
  }
}

// Shows one of two sample pages. Without the header its line is dropped and the other two move up:
// page 1 changes from 2230, 2232, 2234 to 2232, 2234, with the bottom label hidden.
void CDisplaySettingsDlg::ShowPreview() {
  const bool first = m_nPage == 1;
  if (m_bShowHeader) {
    m_bottom.ShowWindow(SW_SHOW);
    m_top.SetText(LoadText(first ? 2230 : 2231));
    m_middle.SetText(LoadText(first ? 2232 : 2233));
    m_bottom.SetText(LoadText(first ? 2234 : 2235));
  } else {
    m_bottom.ShowWindow(SW_HIDE);
    m_top.SetText(LoadText(first ? 2232 : 2233));
    m_middle.SetText(LoadText(first ? 2234 : 2235));
  }
}

void CDisplaySettingsDlg::OnHeader() {
  // Read straight from the box, since no UpdateData call has refreshed the member yet.
  m_bShowHeader = IsDlgButtonChecked(1112) == BST_CHECKED;
  ShowPreview();
}

void CDisplaySettingsDlg::OnTimer(UINT_PTR id) {
  if (id == 1029) {
    // Alternates the pages at the chosen speed, so the preview shows the effect of the slider.
    m_nPage = m_nPage == 1 ? 2 : 1;
    ShowPreview();
  }
  Default();
}

void CDisplaySettingsDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  // Scroll messages from other controls also arrive here and are left to the default handling.
  if (!bar || bar->m_hWnd != m_slider.m_hWnd) {
    Default();
    return;
  }
  // The speed is stepped here and held within 0 to 3, so another step right at 3 stays at 3. `pos`
  // carries a position only for the two thumb codes; other codes, such as the end of scrolling,
  // leave the speed alone.
  switch (code) {
    case SB_LINELEFT:
    case SB_PAGELEFT: m_nSpeed = std::max(m_nSpeed - 1, 0); break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT: m_nSpeed = std::min(m_nSpeed + 1, 3); break;
    case SB_LEFT: m_nSpeed = 0; break;
    case SB_RIGHT: m_nSpeed = 3; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: m_nSpeed = std::clamp(static_cast<int>(pos), 0, 3); break;
    default: break;
  }
  // Setting a timer with the same number replaces the running one, so the new period applies from
  // now.
  SetTimer(1029, CTunerControllerDlg::AutoPagePeriod(m_nSpeed));
}

// ---- CRegisterPresetDlg ----

BEGIN_MESSAGE_MAP(CRegisterPresetDlg, CDialog)
ON_EN_CHANGE(1071, &CRegisterPresetDlg::OnNameChange)
ON_NOTIFY(NM_CLICK, 1074, &CRegisterPresetDlg::OnListClick)
ON_NOTIFY(LVN_KEYDOWN, 1074, &CRegisterPresetDlg::OnListKey)
ON_BN_CLICKED(9, &CRegisterPresetDlg::OnHelp)
END_MESSAGE_MAP()

CRegisterPresetDlg::CRegisterPresetDlg(const CAreaPreset& area, CWnd* parent, CFMTunerDLL* tuner)
    : CDialog(kModule, IDD_REGISTER_PRESET, parent ? parent->m_hWnd : nullptr),
      m_area(area),
      m_pTuner(tuner) {
  int channel = 0;
  float mhz = 0.0f;
  // Channels count from 1 and presets from 0, so channel 3 is preset 2. Channel 0 means no preset
  // is in use, and then the tuned frequency is taken with no name proposed.
  if (tuner && tuner->GetCurrentPresetChannel(channel) && channel != 0) {
    m_area.SetCurrent(channel - 1);
    m_area.GetCurrentName(m_strName);
    m_fFrequency = m_area.GetCurrentFrequency();
  } else if (tuner && tuner->GetCurrentFrequency(mhz)) {
    m_fFrequency = mhz;
  }
}

BOOL CRegisterPresetDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Attaches m_list to the control, which must happen before the columns and rows are added.
  m_list.SubclassDlgItem(1074, this);
  m_tips.Create(this);
  AddTip(m_tips, this, 1071, 2010);
  AddTip(m_tips, this, 1074, 2011);
  AddTip(m_tips, this, IDOK, 2015);
  AddTip(m_tips, this, IDCANCEL, 2013);
  AddTip(m_tips, this, 9, 2014);
  m_tips.Activate(TRUE);
  const std::pair<int, UINT> texts[] = {{1065, 2053}, {1068, 2054}, {1069, 2055},     {1072, 2056},
                                        {1073, 2057}, {IDOK, 2058}, {IDCANCEL, 2038}, {9, 2039}};
  for (const auto& [id, string] : texts) SetText(this, id, string);
  // Limits what the user types to 30 characters; text set by the program is not cut by it.
  SendDlgItemMessage(1071, EM_LIMITTEXT, 30);
  SetDlgItemText(1071, m_strName.c_str());
  SetDlgItemText(1067, Format("%.1f", m_fFrequency).c_str());
  // The frame height is the window height less the client height; adding 270 gives a client area
  // 270 high whatever the frame. With 300 outside and 272 inside, the new height is 298.
  RECT window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 400, (window.bottom - window.top) - client.bottom + 270,
                 SWP_NOMOVE | SWP_NOZORDER);
  Move(this, 1065, 10, 176, 270, 84);
  Move(this, 1068, 22, 198, 64, 22);
  Move(this, 1067, 92, 198, 48, 22);
  Move(this, 1069, 146, 198, 48, 22);
  Move(this, 1072, 22, 226, 64, 22);
  Move(this, 1071, 92, 226, 176, 22);
  Move(this, 1073, 10, 10, 112, 22);
  Move(this, 1074, 10, 38, 270, 132);
  Move(this, 9, 300, 66, 80, 22);
  Move(this, IDCANCEL, 300, 38, 80, 22);
  Move(this, IDOK, 300, 10, 80, 22);
  m_list.SetFullRowSel(TRUE);
  const UINT titles[] = {2050, 2051, 2052};
  // Pixels added to each title's width to leave room for the row contents.
  const int extra[] = {16, 40, 80};
  for (int c = 0; c < 3; ++c) {
    const CString title = LoadText(titles[c]);
    m_list.InsertColumn(c, title.c_str(), LVCFMT_LEFT,
                        m_list.GetStringWidth(title.c_str()) + extra[c]);
  }
  int first = -1;
  // Builds eight rows even if the area has fewer presets; a missing preset is shown as a free
  // slot.
  for (int i = 0; i < 8; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%d.", i + 1);
    m_list.InsertItem(i, number);
    CPreset preset;
    const bool registered = m_area.GetPreset(i, preset) && preset.IsRegistered();
    if (registered) {
      if (first < 0) first = i;
      char text[64];
      std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(preset.GetFrequency()),
                    LoadText(2042).c_str());
      m_list.SetItemText(i, 1, text);
      m_list.SetItemText(i, 2, preset.GetName().c_str());
    } else {
      m_list.SetItemText(i, 1, LoadText(2043).c_str());
      m_list.SetItemText(i, 2, "");
    }
  }
  SetWindowText(LoadText(2060).c_str());
  // Preselects the first registered slot, or the first row when there is none. This also replaces
  // the current preset chosen in the constructor, whose name and frequency have already been
  // taken.
  SelectRow(first < 0 ? 0 : first);
  m_list.SetFocus();
  GetDlgItem(IDOK)->SetFocus();
  UpdateOk();
  // FALSE because the focus has been set by hand.
  return FALSE;
}

BOOL CRegisterPresetDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_tips.GetSafeHwnd()) m_tips.RelayEvent(pMsg);
  return CDialog::PreTranslateMessage(pMsg);
}

// Keeps m_nRow, the highlighted row and the area's current preset in step, so row changes should
// go through here. Rows outside 0 to 7 are brought to the nearest end.
void CRegisterPresetDlg::SelectRow(int row) {
  row = std::clamp(row, 0, 7);
  m_nRow = row;
  m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_area.SetCurrent(row);
  UpdateOk();
}

// A name is required, so OK is available only while the edit box holds text.
void CRegisterPresetDlg::UpdateOk() {
  CString name;
  GetDlgItemText(1071, name);
  Enable(this, IDOK, !name.empty());
}

void CRegisterPresetDlg::OnNameChange() { UpdateOk(); }

void CRegisterPresetDlg::OnListClick(NMHDR*, LRESULT*) {
  const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  // A click can leave no row selected; the previous choice then stands.
  if (row >= 0) SelectRow(row);
}

void CRegisterPresetDlg::OnListKey(NMHDR* hdr, LRESULT*) {
  const auto* key = reinterpret_cast<NMLVKEYDOWN*>(hdr);
  const WORD vk = key->wVKey;
  if (vk == VK_UP) SelectRow(std::max(m_nRow - 1, 0));
  if (vk == VK_DOWN) SelectRow(std::min(m_nRow + 1, 7));
  // Digits choose a slot directly: '3' gives row 2, and so does 3 on the number pad, as 0x63 -
  // 0x61 is 2.
  if (vk >= '1' && vk <= '8') SelectRow(vk - '1');
  constexpr WORD kNumpad1 = 0x61, kNumpad8 = 0x68;
  if (vk >= kNumpad1 && vk <= kNumpad8) SelectRow(vk - kNumpad1);
}

// Works in a fixed order: check the name, confirm overwriting, change the area copy, write the
// tuner, save the file. A step that fails or is refused returns early with the dialog still open.
void CRegisterPresetDlg::OnOK() {
  if (m_nRow < 0) return;
  m_area.SetCurrent(m_nRow);
  GetDlgItemText(1071, m_strName);
  if (m_strName.empty()) {
    ShowMessage(m_hWnd, LoadText(2037));
    GetDlgItem(1071)->SetFocus();
    return;
  }
  // Asks before replacing a slot that already has a name; the second button, No, is the default.
  CString current;
  if (m_area.GetCurrentName(current) && !current.empty() &&
      ShowMessage(m_hWnd, LoadText(2259), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return;
  // The old frequencies must go first because adding appends. The new one then lands at index 0,
  // the index selected below.
  m_area.ClearCurrentFrequencies();
  m_area.SetCurrentName(m_strName);
  m_area.AddCurrentFrequency(m_fFrequency);
  m_area.SetCurrentSelectedIndex(0);
  // Sends the eight slots, not just the changed one; channel c takes preset c - 1. A missing
  // preset goes out as an empty name with frequency 0. Without a tuner the loop stops at channel
  // 1.
  for (int c = 1; c <= 8; ++c) {
    CPreset preset;
    m_area.GetPreset(c - 1, preset);
    if (!m_pTuner || !m_pTuner->SetPresetChannel(c, preset.GetFrequency(), preset.GetName())) {
      char text[128];
      // The resource text is the format and must take one int, the channel that failed.
      std::snprintf(text, sizeof text, LoadText(2062).c_str(), c);
      ShowMessage(m_hWnd, text);
      return;
    }
  }
  CString path = kDefaultPresetFile;
  CRegistryKey(kZentaroMaker, kPresetFamily, kPresetSection).ReadString(kPresetFileValue, path);
  // The file is written only after the tuner has accepted the eight channels, and IDOK is returned
  // only when both have succeeded.
  if (!m_area.Save(path.c_str())) {
    ShowMessage(m_hWnd, LoadText(2061));
    return;
  }
  EndDialog(IDOK);
}

void CRegisterPresetDlg::OnHelp() { ShowHelp(m_hWnd, 1110); }
