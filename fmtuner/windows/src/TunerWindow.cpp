/*
 * Shows one program of the station's data broadcast page by page and keeps the menus and the timed
 * save that go with it. TakeProgram chooses the program; scrolling, the auto-page tick and station
 * updates then move the page, and UpdatePageText turns the result into label text and scroll bar
 * state. A live program is addressed by m_nPosition, counted from 0, while other programs are
 * addressed by the page number m_nPage. The menus are rebuilt from the station's index and the
 * tuner's bookmark list. While a quick timer runs, updates of the shown program also feed
 * m_capture.
 */
#include "TunerWindow.h"

#include <algorithm>
#include <cstdio>

#include "BookmarkDlgs.h"
#include "RadioDeskApp.h"
#include "RadioDeskResources.h"
#include "TunerControllerDlg.h"
#include "common/RegistryKey.h"
#include "fmtuner/RadioDeskNames.h"
#include "fmtuner/Tuner.h"
#include "platform/controls/menu.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"

using namespace radiodesk;

namespace {

// Station text is held in code page 932 and window text in UTF-8, so strings cross between the two
// through this pair.
CString Utf8(const SjisString& s) { return platform::text::cp932_to_utf8(s); }
SjisString Sjis(const CString& s) { return platform::text::utf8_to_cp932(s); }

// The format must take exactly one double. Results longer than 63 characters are cut by snprintf.
CString Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// Page 3 of 12 gives " 3/12 ". A negative announced total gives " 3/-- ", and then `total` is not
// used.
CString PageCounterText(BOOL live, int announced_total, int page, int total) {
  char text[32];
  if (live) return " LIVE ";
  if (announced_total < 0)
    std::snprintf(text, sizeof text, "%2d/-- ", page);
  else
    std::snprintf(text, sizeof text, "%2d/%2d ", page, total);
  return text;
}

// Builds nested popups in one pass over a flat list, using a stack of open menus. With depths 0,
// 1, 1, 0 the first entry goes into `menu`, the next two into a new popup, and the fourth first
// closes that popup onto the first entry. An entry that gets a popup stops being a plain command,
// although its row stays in the returned table.
std::vector<ProgramMenuCommand> FillProgramMenu(HMENU menu,
                                                const std::vector<CProgramIndex>& entries,
                                                const std::vector<bool>& enabled) {
  std::vector<ProgramMenuCommand> table;
  struct Open {
    HMENU menu;
    int level;
  };
  // The bottom of the stack is the caller's menu at the depth of the first entry. It is never
  // popped, because both loops stop at size 1; close_one needs a parent below the popup it takes
  // off.
  std::vector<Open> open{{menu, entries.empty() ? 0 : entries.front().m_nDepth}};
  // A popup that closes hangs on the last item of its parent, with that item's caption.
  auto close_one = [&] {
    const Open child = open.back();
    open.pop_back();
    HMENU parent = open.back().menu;
    const int last = ::GetMenuItemCount(parent) - 1;
    // With no item to hang on, the popup would belong to no menu and nobody would free it, so it
    // is destroyed here.
    if (last < 0) {
      ::DestroyMenu(child.menu);
      return;
    }
    char caption[256] = {};
    ::GetMenuString(parent, last, caption, sizeof caption, MF_BYPOSITION);
    // ModifyMenu replaces all flags of the item, so its grayed state is read first and passed back
    // in.
    const UINT state = ::GetMenuState(parent, last, MF_BYPOSITION) & MF_GRAYED;
    ::ModifyMenu(parent, last, MF_BYPOSITION | MF_POPUP | state,
                 reinterpret_cast<UINT_PTR>(child.menu), caption);
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    const int level = entries[i].m_nDepth;
    // A skipped entry still uses up its number: if entry 4 lies too deep, entry 5 keeps command
    // 3505. Ids therefore match index positions.
    if (level > 5) continue;
    if (level > open.back().level) {
      open.push_back({::CreatePopupMenu(), level});
    } else {
      while (open.size() > 1 && level < open.back().level) close_one();
    }
    const UINT id = CTunerWindow::kFirstProgramCommand + static_cast<UINT>(i);
    // Entries beyond the end of `enabled` count as disabled.
    const bool on = i < enabled.size() && enabled[i];
    ::AppendMenu(open.back().menu, MF_STRING | (on ? 0 : MF_GRAYED), id,
                 Utf8(entries[i].m_strTitle).c_str());
    table.push_back({id, entries[i].m_nProgramNumber});
  }
  while (open.size() > 1) close_one();
  return table;
}

// Ties the control ids of the template to the label members. The pointers refer to members of this
// same object; Label, GetLabelText and ApplyColors all work through this table.
CTunerWindow::CTunerWindow(UINT template_id) : CDialog(kModule, template_id) {
  m_labels = {{1084, &m_title1}, {1086, &m_row1},      {1087, &m_row2},       {1102, &m_title2},
              {1099, &m_row3},   {1101, &m_row4},      {1085, &m_counter},    {1091, &m_station},
              {1081, &m_preset}, {1082, &m_panel},     {1083, &m_stripPanel}, {1103, &m_line1},
              {1104, &m_line2},  {1088, &m_empty1088}, {1093, &m_hidden1093}};
}

CTunerWindow::~CTunerWindow() {
  if (m_hFont) ::DeleteObject(m_hFont);
}

// Null until a controller is set, so callers test the result before they use the station.
CTuner* CTunerWindow::GetTuner() const {
  return m_pController ? m_pController->GetTuner() : nullptr;
}

// Without a tuner the mode is 0, which also keeps AutoPageStep and OnProgramUpdate idle.
int CTunerWindow::DisplayMode() const {
  const CTuner* tuner = GetTuner();
  return tuner ? tuner->GetDisplayMode() : 0;
}

// A reference has to refer to something, so an unknown id yields the title label, and a mistyped
// id would change the title. GetLabelText returns an empty string in that case.
CTextLabel& CTunerWindow::Label(int id) {
  for (auto& [label_id, label] : m_labels)
    if (label_id == id) return *label;
  return m_title1;
}

CString CTunerWindow::GetLabelText(int id) const {
  for (const auto& [label_id, label] : m_labels)
    if (label_id == id) return label->GetText();
  return {};
}

// An id without a control in the dialog is skipped. SWP_NOZORDER leaves the order of the controls,
// and with it the tab order, as it was.
void CTunerWindow::Place(int id, int x, int y, int w, int h, BOOL show) {
  if (HWND item = ::GetDlgItem(m_hWnd, id)) {
    ::SetWindowPos(item, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(item, show ? SW_SHOW : SW_HIDE);
  }
}

void CTunerWindow::Hide(int id) {
  if (HWND item = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(item, SW_HIDE);
}

// SetWindowPos takes outer sizes, so the frame is measured as window minus client and added back.
// A window 316 wide with a client width of 300 has 16 of frame, and asking for 400 sets 416. The
// client rectangle starts at 0,0, so its right and bottom are its size.
void CTunerWindow::ResizeClient(int w, int h) {
  RECT window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  const int frame_w = (window.right - window.left) - client.right;
  const int frame_h = (window.bottom - window.top) - client.bottom;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, w + frame_w, h + frame_h,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The current rectangle is passed back because neither SWP_NOMOVE nor SWP_NOSIZE is given; only
// the z-order changes, and the window is not activated.
void CTunerWindow::SetTopMost(BOOL on) {
  RECT r;
  GetWindowRect(&r);
  ::SetWindowPos(m_hWnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, r.left, r.top, r.right - r.left,
                 r.bottom - r.top, SWP_NOACTIVATE);
}

void CTunerWindow::ApplyColors() {
  for (auto& [id, label] : m_labels) {
    if (id == 1083)
      label->SetColors(RGB(0, 0, 0), RGB(0, 0, 0));
    else if (id == 1103 || id == 1104)
      label->SetColors(m_clrLine, m_clrLine);
    else
      label->SetColors(RGB(0, 0, 0), m_clrBack);
    if (label->GetSafeHwnd()) label->Invalidate();
  }
  m_animation.SetBackColor(m_clrBack);
  m_signal.SetBackColor(m_clrBack);
  if (m_animation.GetSafeHwnd()) m_animation.Invalidate();
  if (m_signal.GetSafeHwnd()) m_signal.Invalidate();
}

// The window's state changes only if the program exists and holds at least one page; on FALSE the
// old program stays shown. The view opens on the last held page. The viewer entry of the previous
// program is not removed here: OnProgramUpdate drops it when that program next reports a change.
BOOL CTunerWindow::TakeProgram(int p) {
  CTuner* tuner = GetTuner();
  if (!tuner) return FALSE;
  CBroadcastingStation& station = tuner->GetStation();
  CProgram copy;
  if (!station.GetProgram(p, copy) || copy.GetPageCount() == 0) return FALSE;
  m_program = copy;
  m_nProgram = p;
  m_nPosition = 0;
  m_nTotal = station.GetLastPageNumber(p);
  m_nPage = station.GetLastPageNumber(p);
  // Both counts are remembered so that OnProgramUpdate can tell a change of the program from a
  // change of the index.
  m_nChangeCount = copy.GetChangeCount();
  m_nIndexChangeCount = station.GetIndexChangeCount();
  station.RemoveViewer(p, m_hWnd);
  station.AddViewer(p, m_hWnd);
  return TRUE;
}

// Sets the scroll bar first, then the text. When there is nothing to show it returns before
// touching the labels, so the previous text stays although the scroll bar and m_nTotal may already
// have moved on.
void CTunerWindow::UpdatePageText() {
  CTuner* tuner = GetTuner();
  if (!tuner || !m_scroll.GetSafeHwnd()) return;
  CBroadcastingStation& station = tuner->GetStation();
  const int p = m_nProgram;
  const bool four = IsFourLine();
  const bool live = m_program.IsLive();
  const int announced = station.GetPageTotal(p);
  int total = announced;
  const int count = station.GetPageCount(p);
  if (count < 1) {
    m_scroll.ShowWindow(SW_HIDE);
  } else if (live) {
    total = count;
    // In the four-line view one position covers two pages: 5 pages give (5 + 1) / 2 - 1 = 2, so
    // positions 0 to 2, the last with one page. In the two-line view the same pages give positions
    // 0 to 4.
    const int max = four ? (count + 1) / 2 - 1 : count - 1;
    // The page count can differ from the last call, so the old position is brought back into range
    // before it is used.
    m_nPosition = std::clamp(m_nPosition, 0, std::max(max, 0));
    m_scroll.SetScrollRange(0, std::max(max, 0), FALSE);
    m_scroll.SetScrollPos(m_nPosition);
    m_scroll.ShowWindow(SW_SHOWNA);
  } else {
    // Without an announced total the highest held page number stands in for it, while the counter
    // still shows "--" because it is given the announced value.
    if (total < 0) total = station.GetLastPageNumber(p);
    const int max = four ? (total + 1) / 2 - 1 : total - 1;
    m_scroll.SetScrollRange(0, std::max(max, 0), FALSE);
    // Page numbers start at 1 and scroll positions at 0. In the four-line view pages 5 and 6 form
    // the third pair: (5 + 1) / 2 - 1 = 2. In the two-line view page 5 is position 4.
    m_scroll.SetScrollPos(four ? (m_nPage + 1) / 2 - 1 : m_nPage - 1);
    m_scroll.ShowWindow(SW_SHOWNA);
    m_counter.Invalidate();
  }
  m_nTotal = total;
  if (total == 0) return;

  CProgram fresh;
  if (live) station.GetProgram(p, fresh);
  int n = m_nPage;
  SjisString title, r1, r2, title2, r3, r4;
  if (live) {
    // Live text is read by position, doubled in the four-line view because each step covers two
    // pages; m_nPage is then taken from n.
    const int at = m_nPosition * (four ? 2 : 1);
    title = fresh.GetTitleAt(at, n);
    r1 = fresh.GetLineAt(at, 1, n);
    r2 = fresh.GetLineAt(at, 2, n);
    m_nPage = n;
  } else {
    title = station.GetPageTitle(p, n);
    r1 = station.GetPageLine(p, n, 1);
    r2 = station.GetPageLine(p, n, 2);
  }
  const CString counter = PageCounterText(live, announced, n, total);
  const SjisString receiving = Sjis("受信中です！");
  if (four) {
    // The lower half shows the page after n. Empty rows there are replaced by a "receiving" text,
    // and when n is the last page the lower half says so instead.
    if (n < total) {
      int next = n + 1;
      if (live) {
        const int at = m_nPosition * 2 + 1;
        title2 = fresh.GetTitleAt(at, next);
        r3 = fresh.GetLineAt(at, 1, next);
        r4 = fresh.GetLineAt(at, 2, next);
      } else {
        title2 = station.GetPageTitle(p, next);
        r3 = station.GetPageLine(p, next, 1);
        r4 = station.GetPageLine(p, next, 2);
      }
      if (r3.empty() && r4.empty()) r3 = receiving;
    } else {
      // An empty last page leaves the labels as they are. Further down, an empty upper page that
      // does have a successor gets the "receiving" text.
      if (r1.empty() && r2.empty()) return;
      r3 = Sjis("最終ページです！");
      title2.clear();
      r4.clear();
    }
    if (r1.empty() && r2.empty()) r1 = receiving;
  } else if (r1.empty() && r2.empty()) {
    return;
  }
  m_counter.SetText(counter);
  m_title1.SetText(Utf8(title));
  m_row1.SetText(Utf8(r1));
  m_row2.SetText(Utf8(r2));
  if (four) {
    m_title2.SetText(Utf8(title2));
    m_row3.SetText(Utf8(r3));
    m_row4.SetText(Utf8(r4));
  }
  m_line1.Invalidate();
  m_line2.Invalidate();
}

// Turns a scroll bar notification into a new page or position and redraws. SB_ENDSCROLL only
// reports that the user let go, so it is ignored.
void CTunerWindow::ScrollPages(UINT code, UINT pos) {
  CTuner* tuner = GetTuner();
  if (!tuner || code == SB_ENDSCROLL) return;
  CBroadcastingStation& station = tuner->GetStation();
  const int p = m_nProgram;
  const bool four = IsFourLine();
  if (m_program.IsLive()) {
    const int count = station.GetPageCount(p);
    const int max = std::max(four ? (count + 1) / 2 - 1 : count - 1, 0);
    switch (code) {
      case SB_LINEUP:
      case SB_PAGEUP: m_nPosition = std::max(m_nPosition - 1, 0); break;
      case SB_LINEDOWN:
      case SB_PAGEDOWN:
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK: m_nPosition = std::min(m_nPosition + 1, max); break;
      case SB_TOP: m_nPosition = 0; break;
      case SB_BOTTOM: m_nPosition = std::clamp(m_nPosition, 0, max); break;
      default: break;
    }
  } else {
    // Pages can be missing from what the station holds, so targets are found with GetNextPage and
    // GetPreviousPage rather than by arithmetic alone. The page after 0 is the first one held.
    const int first = station.GetNextPage(p, 0), last = station.GetLastPageNumber(p);
    int n = m_nPage;
    switch (code) {
      case SB_LINEUP:
      case SB_PAGEUP: {
        const int prev = station.GetPreviousPage(p, n);
        n = prev > 0 ? prev : first;
        break;
      }
      case SB_LINEDOWN:
      case SB_PAGEDOWN: {
        // In the four-line view the lower page is already on screen, so the search starts behind
        // it: from page 3 it looks after 4 and finds 5. With nothing further on, the last page is
        // taken.
        const int next = station.GetNextPage(p, four ? n + 1 : n);
        n = next >= 0 ? next : last;
        break;
      }
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK: {
        const int k = static_cast<int>(pos);
        // Maps thumb position k to a page. In the two-line view k = 2 looks after page 2 and finds
        // 3. In the four-line view it looks after 5 and finds 6, which the rounding below turns
        // into 5; if nothing follows 5, the search goes backwards from 6.
        const int next = station.GetNextPage(p, four ? 2 * (k + 1) - 1 : k);
        n = next >= 0 ? next : station.GetPreviousPage(p, four ? 2 * (k + 1) : k + 1);
        break;
      }
      case SB_TOP: n = first; break;
      case SB_BOTTOM: n = last; break;
      default: break;
    }
    // The upper half of the four-line view takes the odd page of a pair, so page 6 becomes 5 with
    // 6 below it.
    if (four && n > 1 && n % 2 == 0) --n;
    // A lookup that found no page leaves the current one in place.
    if (n > 0) m_nPage = n;
  }
  UpdatePageText();
  // Scrolling by hand suspends automatic page turning. Each further notification starts the five
  // seconds again.
  if (m_bAutoPage) {
    KillTimer(kAutoPageTimer);
    SetTimer(kResumeTimer, 5000);
  }
}

// Moves a live program to its last position and steps other programs to the next held page,
// starting over at the first after the last.
void CTunerWindow::AutoPageStep() {
  CTuner* tuner = GetTuner();
  if (!tuner || DisplayMode() == 0) return;
  CBroadcastingStation& station = tuner->GetStation();
  const int p = m_nProgram;
  const int n = m_nPage;
  if (m_program.IsLive()) {
    const int count = station.GetPageCount(p);
    m_nPosition = std::max(IsFourLine() ? (count + 1) / 2 - 1 : count - 1, 0);
  } else if (IsFourLine()) {
    // From an odd page the search skips its partner: page 3 looks after 4. From an even page it
    // looks after that page itself. An even result is rounded down to the start of its pair.
    int next = station.GetNextPage(p, n % 2 == 1 ? n + 1 : n);
    if (next < 0) next = station.GetNextPage(p, 0);
    if (next > 1 && next % 2 == 0) --next;
    if (next > 0) m_nPage = next;
  } else {
    int next = -1;
    if (station.GetLastPageNumber(p) >= n + 1) next = station.GetNextPage(p, n);
    if (next < 0) next = station.GetNextPage(p, 0);
    if (next > 0) m_nPage = next;
  }
  UpdatePageText();
}

void CTunerWindow::OnProgramUpdate(int program) {
  CTuner* tuner = GetTuner();
  if (!tuner || DisplayMode() == 0) return;
  CBroadcastingStation& station = tuner->GetStation();
  // A report for a program that is no longer shown means the registration is out of date. The
  // shown program is registered again and the reporting one is dropped.
  if (program != m_nProgram) {
    station.RemoveViewer(m_nProgram, m_hWnd);
    station.AddViewer(m_nProgram, m_hWnd);
    station.RemoveViewer(program, m_hWnd);
    return;
  }
  CProgram fresh;
  station.GetProgram(program, fresh);
  // Must run before the code below, which may change m_nPage: the capture takes the page that is
  // on screen now.
  if (m_bQuickBusy) AddPageToCapture();
  if (m_program.IsLive()) {
    const int count = fresh.GetPageCount();
    if (count > 0) {
      if (!IsFourLine() || count % 2 == 0) m_nPosition = std::max(m_nPosition - 1, 0);
      m_program = fresh;
      UpdatePageText();
    }
  } else if (fresh.GetChangeCount() != m_nChangeCount) {
    m_nChangeCount = fresh.GetChangeCount();
    m_program = fresh;
    m_nTotal = station.GetLastPageNumber(program);
    m_nPage = station.GetNextPage(program, 0);
    UpdatePageText();
  }
  if (station.GetIndexChangeCount() != m_nIndexChangeCount) {
    RebuildProgramMenu();
    m_nIndexChangeCount = station.GetIndexChangeCount();
  }
  m_program = fresh;
}

// Throws away the old menu and its command table before anything else, so after FALSE for a
// missing index HasProgramMenu reports no menu. The station is told either way whether a menu is
// shown.
BOOL CTunerWindow::BuildProgramPopup(BOOL gray_end) {
  CTuner* tuner = GetTuner();
  if (!tuner) return FALSE;
  CBroadcastingStation& station = tuner->GetStation();
  m_programMenu.DestroyMenu();
  m_commands.clear();
  if (station.GetIndexSize() == 0) {
    station.SetMenuShown(FALSE);
    return FALSE;
  }
  m_programMenu.Attach(::LoadMenu(kModule, IDR_PROGRAM_POPUP));
  HMENU popup = ::GetSubMenu(m_programMenu, 0);
  if (tuner->GetRunningSaves() > 0) ::EnableMenuItem(popup, 3040, MF_BYCOMMAND | MF_GRAYED);
  std::vector<CProgramIndex> entries;
  std::vector<bool> enabled;
  for (int i = 0; i < station.GetIndexSize(); ++i) {
    CProgramIndex entry;
    station.GetIndexEntry(i, entry);
    // An entry can be chosen only if its program is known and holds a page numbered above 0; other
    // entries appear grayed.
    enabled.push_back(station.HasProgram(entry.m_nProgramNumber) &&
                      station.GetNextPage(entry.m_nProgramNumber, 0) > 0);
    entries.push_back(entry);
  }
  m_commands = FillProgramMenu(popup, entries, enabled);
  ::AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
  ::AppendMenu(popup, MF_STRING | (gray_end ? MF_GRAYED : 0), kEndPageAreaCommand,
               LoadText(2072).c_str());
  station.SetMenuShown(TRUE);
  return TRUE;
}

// ---- bookmarks ----

void CTunerWindow::BuildBookmarkMenu() {
  CTuner* tuner = GetTuner();
  CMenu* bar = GetMenu();
  if (!tuner || !bar) return;
  // Submenu 2 is the third menu. Its first three items are fixed; the rest are deleted at position
  // 3 again and again, since the later items move up after each deletion.
  HMENU menu = ::GetSubMenu(*bar, 2);
  if (!menu) return;
  CBookmarkList list;
  tuner->GetBookmarks(list);
  ::EnableMenuItem(menu, 4002, MF_BYCOMMAND | (list.GetCount() == 0 ? MF_GRAYED : MF_ENABLED));
  ::EnableMenuItem(menu, 4001,
                   MF_BYCOMMAND | (list.GetCount() >= kMaxBookmarks ? MF_GRAYED : MF_ENABLED));
  while (::GetMenuItemCount(menu) > 3) ::DeleteMenu(menu, 3, MF_BYPOSITION);
  // Stopping at kMaxBookmarks keeps the ids within 4100 to 4119.
  for (int i = 0; i < list.GetCount() && i < kMaxBookmarks; ++i)
    ::AppendMenu(menu, MF_STRING, kFirstBookmarkCommand + i, list.GetAt(i)->GetName().c_str());
  DrawMenuBar();
}

CString CTunerWindow::StationName() const {
  CTuner* tuner = GetTuner();
  if (!tuner) return {};
  CString name;
  if (tuner->IsPresetMode()) {
    CAreaPreset area = tuner->GetAreaCopy();
    area.GetCurrentName(name);
  } else {
    name = tuner->GetStationName();
  }
  // A station without a name is called by its frequency, so 80 becomes "80.0 MHz".
  if (name.empty()) name = Format("%3.1f MHz", tuner->GetFrequency());
  return name;
}

void CTunerWindow::AddBookmark() {
  CTuner* tuner = GetTuner();
  // No bookmark is added while a timed save runs.
  if (!tuner || m_bQuickBusy) return;
  CBookmark bookmark;
  bookmark.SetProgramNumber(m_nProgram);
  bookmark.SetPresetIndex(tuner->IsPresetMode() ? tuner->GetAreaCopy().GetCurrent() : 0);
  bookmark.SetStationName(StationName());
  bookmark.SetFrequency(tuner->GetFrequency());
  bookmark.SetProgramName(Utf8(tuner->GetStation().GetIndexTitle(m_nProgram)));
  bookmark.SetIndexPosition(tuner->GetStation().GetIndexPosition(m_nProgram));
  CBookmarkEditDlg dlg(0, this);
  dlg.SetBookmark(bookmark);
  if (dlg.DoModal() != IDOK) return;
  CBookmarkList list;
  // The list is fetched after the dialog closes, so the new bookmark is added to the list as it is
  // then, not as it was when the dialog opened.
  tuner->GetBookmarks(list);
  list.AddTail(dlg.GetBookmark());
  tuner->SetBookmarks(list);
  CString path = kDefaultBookmarkFile;
  CSectionSettings(kSection).ReadString(kBookmarkFileValue, path);
  // A failed save only brings up a message; the tuner already has the new list and keeps it.
  if (!list.Save(path.c_str())) ShowMessage(m_hWnd, LoadText(2091));
  m_pController->PostMessage(kBookmarksChangedMessage);
}

void CTunerWindow::EditBookmarks() {
  CTuner* tuner = GetTuner();
  if (!tuner) return;
  CBookmarkList list;
  // The dialog edits a copy, so leaving it without OK changes nothing.
  tuner->GetBookmarks(list);
  CBookmarkListDlg dlg(this);
  dlg.SetList(list);
  if (dlg.DoModal() != IDOK) return;
  tuner->SetBookmarks(dlg.GetList());
  m_pController->PostMessage(kBookmarksChangedMessage);
}

// ---- quick timer ----

void CTunerWindow::AddPageToCapture() {
  CTuner* tuner = GetTuner();
  CPage page;
  if (tuner && tuner->GetStation().GetPage(m_nProgram, m_nPage, page)) m_capture.AppendPage(page);
}

// Stores the shown program with its index entry and station name, saves that file at once and then
// starts the timers. Returns FALSE without changing anything when there is no tuner or `minutes`
// is not positive.
BOOL CTunerWindow::StartQuickTimer(int a, int b, int program, int minutes) {
  CTuner* tuner = GetTuner();
  if (!tuner || minutes <= 0) return FALSE;
  m_nQuickMinutes = minutes;
  CBroadcastingStation& station = tuner->GetStation();
  m_capture.Clear();
  const CString station_name = StationName();
  CProgram copy;
  station.GetProgram(m_nProgram, copy);
  CProgramIndex entry;
  const int position = station.GetIndexPosition(m_nProgram);
  // A program that is not in the index has a negative position; `entry` then keeps its default
  // contents.
  if (position >= 0) station.GetIndexEntry(position, entry);
  CProgramPreservation stored(copy);
  stored.m_nIndexPositionB = position;
  stored.m_strStationD = station_name;
  stored.m_nPageG = m_nPage;
  m_capture.SetIndex(entry);
  // The stamp has to come before the time is copied into the stored program and written into the
  // title.
  m_capture.StampNow();
  stored.m_timeE = stored.m_timeF = m_capture.GetTime();
  m_capture.SetStoredProgram(stored);
  m_capture.SetTitle(
      Sjis(m_capture.GetTime().Format("%Y/%m/%d %H:%M") + " " + station_name + " - ") +
      station.GetIndexTitle(m_nProgram));
  m_capture.MakeFileName();
  m_capture.Save();
  // Timers count in milliseconds, so 5 minutes become 300000. A second timer ticks every minute
  // for the elapsed display.
  SetTimer(kQuickEndTimer, static_cast<UINT>(minutes) * 60000);
  // From here on OnProgramUpdate adds pages to the capture, and AddBookmark refuses.
  m_bQuickBusy = TRUE;
  m_bShowSavedAfter = b;
  tuner->RegisterSave(a);
  SetStatusMode(5);
  m_nElapsed = 0;
  m_elapsed.SetSeconds(0);
  SetTimer(kQuickMinuteTimer, 60000);
  return TRUE;
}

void CTunerWindow::EndQuickTimer() {
  // Makes a second call harmless: the capture is handed to the controller once per run.
  if (!m_bQuickBusy) return;
  KillTimer(kQuickEndTimer);
  if (CTuner* tuner = GetTuner()) tuner->RegisterSave(0);
  m_bQuickBusy = FALSE;
  if (m_pController) m_pController->AddCapture(m_capture.GetFileName(), m_bShowSavedAfter);
  SetStatusMode(1);
  KillTimer(kQuickMinuteTimer);
}
