/*
 * Runs a window that shows the pages of one program of the tuned station. OnInitDialog places the
 * window, attaches its controls and takes the first page; after that, messages, menu commands and
 * timers change the program, page or display mode and then refresh layout and text. The auto-page
 * and quick-timer flags are shared by the layout, the status line and the menus, which behave
 * differently while the quick timer is busy. The window is registered with the station as a viewer
 * of its program, so it must sign off before it changes program or closes, and the object deletes
 * itself once its window is gone.
 */
#include "ProgramDlg.h"

#include <algorithm>
#include <cstdio>

#include "DialogBoxes.h"
#include "RadioDeskApp.h"
#include "RadioDeskResources.h"
#include "TunerControllerDlg.h"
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

// The id ranges limit what the menus can reach: 500 program commands from 3500 and 20 bookmarks
// from 4100. A menu item numbered beyond them would not arrive at its handler.
BEGIN_MESSAGE_MAP(CProgramDlg, CTunerWindow)
ON_WM_CLOSE()
ON_WM_TIMER()
ON_WM_VSCROLL()
ON_COMMAND(3042, &CProgramDlg::OnCloseCommand)
ON_BN_CLICKED(1006, &CProgramDlg::OnProgramPopup)
ON_COMMAND_RANGE(3500, 3999, &CProgramDlg::OnProgramCommand)
ON_COMMAND(4000, &CProgramDlg::OnEndPageArea)
ON_BN_CLICKED(1004, &CProgramDlg::OnSaveData)
ON_BN_CLICKED(1009, &CProgramDlg::OnQuickTimer)
ON_COMMAND(4001, &CProgramDlg::OnAddBookmark)
ON_COMMAND(4002, &CProgramDlg::OnEditBookmarks)
ON_COMMAND_RANGE(4100, 4119, &CProgramDlg::OnBookmark)
ON_COMMAND(4003, &CProgramDlg::OnHelp)
ON_MESSAGE(WM_HELP, &CProgramDlg::OnHelpMessage)
ON_MESSAGE(kSignalLevelMessage, &CProgramDlg::OnSignal)
ON_MESSAGE(kPageCompleteMessage, &CProgramDlg::OnPageComplete)
ON_MESSAGE(kTwoLinesChangedMessage, &CProgramDlg::OnTwoLineChanged)
ON_MESSAGE(kRebuildBookmarkMenuMessage, &CProgramDlg::OnRebuildBookmarks)
ON_MESSAGE(kAlwaysOnTopMessage, &CProgramDlg::OnTopMost)
END_MESSAGE_MAP()

CProgramDlg::CProgramDlg() : CTunerWindow(IDD_PROGRAM) {
  // Created here so that it is ready when OnInitDialog calls it for the two buttons.
  m_text.CreateDispatch(outside::uilibrary::kProgIdTextButton);
}

BOOL CProgramDlg::Create(CWnd* parent) {
  return CDialog::Create(parent ? parent->m_hWnd : nullptr);
}

void CProgramDlg::SetDisplayPreference(BOOL two_line) {
  // Exactly 1 chooses mode 1; other values, even nonzero ones, choose mode 2.
  if (CTuner* tuner = GetTuner()) tuner->SetDisplayMode(two_line == 1 ? 1 : 2);
}

// Copies the controller's settings into the window without redrawing; the caller follows up, as
// SetBaseColor does with ApplyColors. Without a controller the present values stay.
void CProgramDlg::TakeDisplaySettings() {
  if (!m_pController) return;
  m_bShowHeader = m_pController->GetShowHeader();
  m_nScrollSpeed = m_pController->GetScrollSpeed();
  m_nAutoPagePeriod = CTunerControllerDlg::AutoPagePeriod(m_nScrollSpeed);
  const ColorPair colors = BaseColors(m_pController->GetBaseColor());
  m_clrBack = colors.back;
  m_clrLine = colors.line;
}

void CProgramDlg::SetAutoPage(int speed, BOOL on) {
  // The window follows the auto-page setting it is given.
  m_nScrollSpeed = speed;
  m_nAutoPagePeriod = CTunerControllerDlg::AutoPagePeriod(speed);
  m_bAutoPage = on;
  // The timer is stopped in both cases: switching off must leave none running, and switching on
  // must start with the new period.
  KillTimer(kAutoPageTimer);
  if (on) SetTimer(kAutoPageTimer, m_nAutoPagePeriod);
  // While the quick timer is busy the status line is left alone. Otherwise mode 3 stands for auto
  // paging and mode 1 for none.
  if (m_hWnd && !m_bQuickBusy) SetStatusMode(m_bAutoPage ? 3 : 1);
}

void CProgramDlg::SetShowHeader() {
  if (m_pController) m_bShowHeader = m_pController->GetShowHeader();
  Layout();
}

void CProgramDlg::SetBaseColor() {
  TakeDisplaySettings();
  ApplyColors();
}

// OnInitDialog and Layout both size the window from here, so they agree. The header adds 36 pixels
// with four lines and 22 with two; the button positions in Layout depend on these heights.
int CProgramDlg::ClientHeight() const {
  return IsFourLine() ? (m_bShowHeader ? 192 : 156) : (m_bShowHeader ? 134 : 112);
}

// Walks the cascade from the start for each window, so ordinal 0 lands on (50, 50). On a 1024 by
// 768 screen with a frame of 6 by 45 and a client height of 192, ordinal 9 is at (500, 500); the
// next step would go past the bottom, so ordinal 10 starts a new column at (100, 50), and the
// column after it starts at x 150.
POINT CProgramDlg::CascadePosition(int ordinal, int screen_w, int screen_h, SIZE frame,
                                   int client_h) {
  int x = 0, y = 0, column = 100;
  for (int i = 0; i <= ordinal; ++i) {
    // The test looks one step ahead: the extra 50 is the next offset, and 376 is the client width
    // of 326 plus that offset.
    if (screen_h < frame.cy + client_h + y + 50 || screen_w < x + frame.cx + 376) {
      y = 50;
      x = column;
      column += 50;
    } else {
      x += 50;
      y += 50;
    }
  }
  return {x, y};
}

void CProgramDlg::DoDataExchange(CDataExchange* pDX) {
  for (auto& [id, label] : m_labels) DDX_Control(pDX, id, *label);
  DDX_Control(pDX, 1089, m_animation);
  DDX_Control(pDX, 1094, m_signal);
  DDX_Control(pDX, 1129, m_autoPage);
  DDX_Control(pDX, 1128, m_elapsed);
  DDX_Control(pDX, 1127, m_frame);
  DDX_Control(pDX, 1079, m_scroll);
  DDX_Control(pDX, 1009, m_quick);
  DDX_Control(pDX, 1004, m_save);
}

BOOL CProgramDlg::OnInitDialog() {
  // In MFC the base call runs DoDataExchange, which attaches the control members, so nothing that
  // uses them may move above it.
  CDialog::OnInitDialog();
  CTuner* tuner = GetTuner();
  // The menu has to be in place before the window is measured below, since the menu bar takes up
  // part of the frame height.
  if (HMENU menu = ::LoadMenu(kModule, IDR_PROGRAM_MENU)) ::SetMenu(m_hWnd, menu);
  // The height comes to -13: 10 points at 96 dots per inch, in whole numbers. A negative height
  // asks for the character height without the internal leading.
  m_hFont = ::CreateFont(-(10 * 96 / 72), 0, 0, 0, 500, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                         OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                         "ＭＳ Ｐゴシック");
  for (CWnd* w : std::initializer_list<CWnd*>{this, &m_quick, &m_save})
    w->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);
  m_animation.SetImage(IDB_IDLE);
  m_animation.SetMask(IDB_IDLE_MASK);
  // Placed by its ordinal, sized for its layout.
  RECT window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // What the window has beyond its client area: borders, caption and menu bar. The client
  // rectangle starts at 0, so its right and bottom are its size.
  const SIZE frame{(window.right - window.left) - client.right,
                   (window.bottom - window.top) - client.bottom};
  RECT desktop;
  ::GetWindowRect(::GetDesktopWindow(), &desktop);
  const POINT at = CascadePosition(m_nOrdinal, desktop.right - desktop.left,
                                   desktop.bottom - desktop.top, frame, ClientHeight());
  ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, frame.cx + 326, frame.cy + ClientHeight(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
  ApplyColors();
  m_elapsed.SetOptions(FALSE, FALSE);
  m_text.Invoke1Five(static_cast<LONG>(HandleToDword(m_quick.m_hWnd)), 1538, 0x20000, 0x50001, 255,
                     &m_skinHandles[0]);
  m_text.Invoke1Five(static_cast<LONG>(HandleToDword(m_save.m_hWnd)), 1538, 0x20000, 0x50001, 255,
                     &m_skinHandles[1]);
  BuildBookmarkMenu();
  m_tips.Create(this);
  m_tips.AddTool(&m_quick, LoadText(2146).c_str());
  m_tips.AddTool(&m_save, LoadText(2147).c_str());
  m_tips.AddTool(&m_scroll, LoadText(2148).c_str());
  m_tips.Activate(TRUE);
  if (tuner) {
    CBroadcastingStation& station = tuner->GetStation();
    station.GetProgram(m_nProgram, m_program);
    m_nTotal = station.GetLastPageNumber(m_nProgram);
    // Asking for the page after 0 gives the first one there is; elsewhere in this window a result
    // of 0 or less counts as no page.
    m_nPage = station.GetNextPage(m_nProgram, 0);
    // Four lines start on an odd page, so an even one is moved back: 4 becomes 3.
    if (IsFourLine() && m_nPage > 1 && m_nPage % 2 == 0) --m_nPage;
    m_nChangeCount = m_program.GetChangeCount();
    m_nIndexChangeCount = station.GetIndexChangeCount();
    UpdatePageText();
    RebuildProgramMenu();
    // The title is Shift-JIS text and must be converted before it goes to the window.
    SetWindowText(platform::text::cp932_to_utf8(station.GetIndexTitle(m_nProgram)).c_str());
    if (tuner->IsPresetMode()) {
      CString name;
      // With no current preset, GetCurrentName leaves the name empty and the label shows nothing.
      tuner->GetAreaCopy().GetCurrentName(name);
      m_station.SetText(name);
    } else {
      char text[32];
      // A frequency of 80 is shown as "FM 80.0 MHz".
      std::snprintf(text, sizeof text, "FM %3.1f MHz", static_cast<double>(tuner->GetFrequency()));
      m_station.SetText(text);
    }
  }
  // Shown last, so that the window first appears in its final place and already filled.
  ShowWindow(SW_SHOW);
  return TRUE;
}

// Can be called at any time after a change of header or line count, and does nothing before the
// window exists. It may change m_nPage, so callers that show text call UpdatePageText afterwards.
void CProgramDlg::Layout() {
  if (!m_hWnd) return;
  const bool four = IsFourLine();
  const bool header = m_bShowHeader;
  // A change from two lines to four can come while an even page is showing, so the rule for odd
  // pages is applied again here.
  if (four && m_nPage > 1 && m_nPage % 2 == 0) --m_nPage;
  ResizeClient(326, ClientHeight());
  Place(1089, 31, 18, 72, 12);
  Place(1091, 103, 18, 112, 12);
  Place(1085, 211, 18, 42, 12);  // a little wider: " 3/12 " in the 8-point face
  Place(1103, 31, 34, 247, 1);
  for (int id : {1094, 1081, 1093, 1088, 1104}) Hide(id);
  Place(1084, 32, 36, 247, 20, header);
  Place(1086, 32, header ? (four ? 54 : 58) : 38, 247, 20);
  Place(1087, 32, header ? (four ? 72 : 76) : 56, 247, 20);
  Place(1102, 32, 98, 247, 20, four && header);
  Place(1099, 32, header ? 116 : 84, 247, 20, four);
  Place(1101, 32, header ? 134 : 102, 247, 20, four);
  if (four) {
    Place(1079, 296, header ? 9 : 11, 17, header ? 148 : 112);
    Place(1082, 10, header ? 8 : 10, 304, header ? 150 : 114);
  } else {
    Place(1079, 296, header ? 11 : 13, 17, header ? 90 : 68);
    Place(1082, 10, header ? 10 : 12, 304, header ? 92 : 70);
  }
  // The buttons are 25 high and end one pixel above the client height in all four cases, for
  // example 166 + 25 = 191 of 192. Change these numbers together with ClientHeight.
  const int buttons = four ? (header ? 166 : 130) : (header ? 108 : 86);
  Place(1009, 111, buttons, 104, 25);
  Place(1004, 219, buttons, 98, 25);
  Place(1105, 10, 0, 306, 2);
  for (CTextLabel* l : {&m_station, &m_counter}) {
    l->SetFaceName("ＭＳ Ｐゴシック");
    l->SetSizeCode(3);
  }
  // The panel lies under the labels and the scroll bar, so it goes to the bottom of the Z order;
  // otherwise it could cover them.
  if (HWND panel = ::GetDlgItem(m_hWnd, 1082))
    ::SetWindowPos(panel, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!m_bQuickBusy) SetStatusMode(m_bAutoPage ? 3 : 1);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  // Sets just the page size; the range and position of the scroll bar stay as they are.
  info.fMask = SIF_PAGE;
  info.nPage = 1;
  m_scroll.SetScrollInfo(&info);
}

void CProgramDlg::SetStatusMode(int mode) {
  if (!m_hWnd) return;
  const bool four = IsFourLine();
  // The status line starts two pixels below the top of the buttons in each of the four layouts, so
  // it has to move with them.
  const int y = four ? (m_bShowHeader ? 168 : 132) : (m_bShowHeader ? 110 : 88);
  Place(1083, 10, y, 96, 20);
  Place(1127, 11, y + 1, 94, 18);
  // Mode 5 shows the elapsed time in place of the auto-page sign. In other modes the sign appears
  // for mode 3, and also whenever auto paging is on.
  const bool elapsed = mode == 5;
  if (!elapsed && m_bAutoPage) m_autoPage.ShowAutoPage();
  Place(1129, 15, y + 1, 28, 18, !elapsed && (mode == 3 || m_bAutoPage));
  Place(1128, 50, y + 1, 48, 18, elapsed);
  if (HWND panel = ::GetDlgItem(m_hWnd, 1083))
    ::SetWindowPos(panel, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Builds the station's program tree for the menu bar and then the separate popup of the program
// button. A station with no index entries leaves the popup as it was.
void CProgramDlg::RebuildProgramMenu() {
  CMenu* bar = GetMenu();
  CTuner* tuner = GetTuner();
  if (!bar || !tuner) return;
  // The menu bar's item at position 1 becomes the station's program tree.
  HMENU tree = ::CreatePopupMenu();
  std::vector<CProgramIndex> entries;
  std::vector<bool> enabled;
  CBroadcastingStation& station = tuner->GetStation();
  for (int i = 0; i < station.GetIndexSize(); ++i) {
    CProgramIndex entry;
    station.GetIndexEntry(i, entry);
    // The two lists run in step, one flag for each entry. A program is enabled when the station
    // holds it and at least one of its pages has arrived.
    enabled.push_back(station.HasProgram(entry.m_nProgramNumber) &&
                      station.GetNextPage(entry.m_nProgramNumber, 0) > 0);
    entries.push_back(entry);
  }
  m_commands = FillProgramMenu(tree, entries, enabled);
  const CString title = LoadText(2073);
  // A busy quick timer leaves a grayed item without a submenu, so the tree belongs to no menu and
  // must be destroyed here. Otherwise the menu bar takes ownership of it. ModifyMenu destroys the
  // submenu it replaces, so repeated rebuilding does not pile up menus.
  if (m_bQuickBusy) {
    ::DestroyMenu(tree);
    ::ModifyMenu(*bar, 1, MF_BYPOSITION | MF_STRING | MF_GRAYED, 3056, title.c_str());
  } else {
    ::ModifyMenu(*bar, 1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(tree),
                 title.c_str());
  }
  // Windows does not show a changed menu bar until it is redrawn.
  DrawMenuBar();
  if (station.GetIndexSize() > 0) {
    // The command table is put back afterwards, so that OnProgramCommand keeps looking up the ids
    // given to the menu bar's tree.
    const std::vector<ProgramMenuCommand> kept = m_commands;
    BuildProgramPopup(DisplayMode() == 0 || m_bQuickBusy);
    m_commands = kept;
  }
}

void CProgramDlg::OnProgramPopup() {
  if (!HasProgramMenu()) return;
  POINT at;
  ::GetCursorPos(&at);
  ::TrackPopupMenu(::GetSubMenu(m_programMenu, 0), TPM_CENTERALIGN, at.x, at.y, 0, m_hWnd, nullptr);
}

void CProgramDlg::OnProgramCommand(UINT id) {
  const auto it = std::find_if(m_commands.begin(), m_commands.end(),
                               [&](const ProgramMenuCommand& c) { return c.id == id; });
  // Programs are found through the table made with the menu, not worked out from the id; an id
  // that is not in it is ignored.
  if (it == m_commands.end()) return;
  CTuner* tuner = GetTuner();
  // The window must sign off under its old program number, so this comes before TakeProgram.
  if (tuner) tuner->GetStation().RemoveViewer(m_nProgram, m_hWnd);
  if (!TakeProgram(it->program)) return;
  UpdatePageText();
  if (tuner)
    SetWindowText(
        platform::text::cp932_to_utf8(tuner->GetStation().GetIndexTitle(m_nProgram)).c_str());
}

void CProgramDlg::SelectBookmark(int index) {
  CTuner* tuner = GetTuner();
  if (!tuner || m_bQuickBusy) return;
  CBookmarkList list;
  tuner->GetBookmarks(list);
  const CBookmark* b = list.GetAt(index);
  // Nothing happens for an index with no bookmark or for a program with no page yet, so the
  // present program stays on show.
  if (!b || tuner->GetStation().GetNextPage(b->GetProgramNumber(), 0) <= 0) return;
  tuner->GetStation().RemoveViewer(m_nProgram, m_hWnd);
  TakeProgram(b->GetProgramNumber());
  // Layout may step back from an even page, so the text is refreshed after it, not before.
  Layout();
  UpdatePageText();
}

void CProgramDlg::OnEndPageArea() { m_pController->CloseProgramWindows(); }

void CProgramDlg::OnSaveData() { m_pController->ShowSavedData(m_nProgram, m_nPage); }

void CProgramDlg::OnQuickTimer() {
  CQuickTimerDlg dlg(this);
  dlg.SetOwner(this);
  dlg.SetTuner(GetTuner());
  dlg.SetProgramNumber(m_nProgram);
  dlg.SetMinutes(m_nQuickMinutes);
  // DoModal returns only when the dialog is closed, so the tuner, program and minutes have to be
  // handed over beforehand.
  dlg.DoModal();
}

void CProgramDlg::OnHelp() { ShowHelp(m_hWnd, 1001, kProgramHelpSection); }

LRESULT CProgramDlg::OnHelpMessage(WPARAM, LPARAM) {
  OnHelp();
  return TRUE;
}

// The menu command goes through WM_CLOSE, so the check for running saves in OnClose applies to it
// too.
void CProgramDlg::OnCloseCommand() { SendMessage(WM_CLOSE); }

// While data is still being saved the window refuses to close and tells the user. Otherwise it
// signs off from the station and the controller first, because DestroyWindow leads to
// PostNcDestroy, which deletes this object; no member may be used after that call.
void CProgramDlg::OnClose() {
  CTuner* tuner = GetTuner();
  if (tuner && tuner->GetRunningSaves() > 0) {
    ShowMessage(m_hWnd, LoadText(2227));
    return;
  }
  if (tuner) tuner->GetStation().RemoveViewer(m_nProgram, m_hWnd);
  if (m_pController) m_pController->ProgramWindowClosed(this);
  DestroyWindow();
}

// The window owns itself, so it must be created with new and not deleted by anyone else.
void CProgramDlg::PostNcDestroy() { delete this; }

void CProgramDlg::OnTimer(UINT_PTR id) {
  switch (id) {
    case kAutoPageTimer: AutoPageStep(); break;
    case kResumeTimer:
      // This timer fires once: it makes one step and then hands over to the regular auto-page
      // timer, if auto paging is still on.
      KillTimer(kResumeTimer);
      AutoPageStep();
      if (m_bAutoPage) SetTimer(kAutoPageTimer, m_nAutoPagePeriod);
      break;
    case kQuickEndTimer:
      EndQuickTimer();
      // The menu looks different while the quick timer is busy, so it is built again after the
      // end.
      RebuildProgramMenu();
      break;
    case kQuickMinuteTimer:
      // Time is counted in ticks of one minute, not read from a clock: after three ticks 180
      // seconds are shown.
      m_nElapsed += 60;
      m_elapsed.SetSeconds(m_nElapsed);
      break;
    default: break;
  }
  Default();
}

void CProgramDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  // The page scroll bar is recognised by its window handle; messages from anything else get the
  // default handling.
  if (bar && bar->m_hWnd == m_scroll.m_hWnd)
    ScrollPages(code, pos);
  else
    Default();
}

LRESULT CProgramDlg::OnSignal(WPARAM, LPARAM) { return 0; }

LRESULT CProgramDlg::OnPageComplete(WPARAM w, LPARAM) {
  OnProgramUpdate(static_cast<int>(w));
  return 0;
}

LRESULT CProgramDlg::OnTwoLineChanged(WPARAM, LPARAM) {
  // The mode is set first, then the layout, and the text comes last because Layout may change the
  // page.
  if (CTuner* tuner = GetTuner()) tuner->SetDisplayMode(m_pController->GetTwoLine() ? 1 : 2);
  Layout();
  UpdatePageText();
  return 0;
}

LRESULT CProgramDlg::OnRebuildBookmarks(WPARAM, LPARAM) {
  BuildBookmarkMenu();
  return 0;
}

LRESULT CProgramDlg::OnTopMost(WPARAM, LPARAM) {
  SetTopMost(IsAlwaysOnTop());
  return 0;
}

BOOL CProgramDlg::PreTranslateMessage(MSG* pMsg) {
  // Tool tips need to see mouse messages before they are dispatched. The handle is tested because
  // messages can arrive before OnInitDialog has created the tips.
  if (m_tips.GetSafeHwnd()) m_tips.RelayEvent(pMsg);
  return CDialog::PreTranslateMessage(pMsg);
}
