// The main window's edit commands: Move, Delete and All Erase confirmed in modal windows,
// Separate, Combine and A-B Erase steered from their own windows while the deck is in an
// edit mode, and the deck's answers to them.
#include <algorithm>

#include "DeckPlayerDlg.h"
#include "DeckPlayerResources.h"
#include "EditSteps.h"
#include "LabelTexts.h"
#include "labels/select_label.h"
#include "mdplayer/deck/DeckController.h"
#include "platform/controls/listview.h"
#include "platform/controls/menu.h"
#include "platform/kernel/library.h"
#include "platform/kernel/objects.h"
#include "platform/registry.h"
#include "platform/shell/help.h"
#include "platform/shell_notify.h"
#include "platform/text.h"

namespace deckplayer {

// Without a controller or unit the answer is a silent false. Otherwise a refusal shows its message
// here, which is why the commands ask this after the quiet IsAllowed and then simply return.
bool CRIDezareDlg::EditAllowed() {
  if (!m_pController || !m_pController->Unit()) return false;
  CDeckUnitState* unit = m_pController->Unit();
  int playMode = 0;
  unit->GetPlayMode(playMode);
  switch (EditRefusal(unit->PeekPlayState(), playMode)) {
    case kMsgEditInShuffle: m_message.EditInShuffle(); return false;
    case kMsgEditInProgram: m_message.EditInProgram(); return false;
    default: return true;
  }
}

// Each search starts after the row just found, so the rows come out ascending; OnCombine and
// EraseQueuedRows rely on that order.
std::vector<int> CRIDezareDlg::SelectedRows() {
  std::vector<int> rows;
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0;
       row = m_list.GetNextItem(row, LVNI_SELECTED))
    rows.push_back(row);
  return rows;
}

void CRIDezareDlg::Retire(std::unique_ptr<CEditWindow> window) {
  if (window) m_retired.push_back(std::move(window));
}

// ---- Commands ------------------------------------------------------------------------------

void CRIDezareDlg::OnMove() {
  if (!m_pController || !IsAllowed(Command::kMove, Facts()) || !EditAllowed()) return;
  const std::vector<int> rows = SelectedRows();
  int count = 0;
  if (rows.size() != 1 || !m_pController->Model() || !m_pController->Model()->GetTrackCount(count))
    return;
  // List rows count from 0, the deck's tracks from 1.
  const int track = rows[0] + 1;
  CMoveDialog dialog(track, track, this);
  int position = 0;
  if (dialog.DoModal() != IDOK || !dialog.GetTargetPosition(&position)) return;
  // The chosen position is turned into the gap that the deck's move takes; when there is no such
  // gap nothing is sent.
  if (const std::optional<int> gap = MoveGapFor(track, position, count))
    m_pController->StartMoveTrack(track, *gap);
}

void CRIDezareDlg::OnDivide() {
  if (!m_pController || !IsAllowed(Command::kDivide, Facts()) || !EditAllowed()) return;
  // A window already open is brought forward, and the deck is not asked to start the edit a second
  // time.
  if (m_pSeparateWnd && m_pSeparateWnd->IsOpen()) {
    m_pSeparateWnd->Activate();
    return;
  }
  // The mode does not change yet and no window opens: both wait for kMdDivideStart in OnEditEvent.
  m_pController->StartDivide();
}

void CRIDezareDlg::OnABErase() {
  // Not offered for the built-in unit; otherwise the command follows the rule for Separate.
  if (!m_pController || m_bInternalMd || !IsAllowed(Command::kDivide, Facts()) || !EditAllowed())
    return;
  if (m_pABEraseWnd && m_pABEraseWnd->IsOpen()) {
    m_pABEraseWnd->Activate();
    return;
  }
  m_pController->StartABErase();
}

void CRIDezareDlg::OnCombine() {
  if (!m_pController || !IsAllowed(Command::kCombine, Facts()) || !EditAllowed()) return;
  const std::vector<int> rows = SelectedRows();
  if (rows.size() != 2) return;
  if (m_pCombineWnd && m_pCombineWnd->IsOpen()) {
    m_pCombineWnd->Activate();
    return;
  }
  const int first = rows[0] + 1, second = rows[1] + 1;
  // Unlike Separate and A-B Erase, this edit does not wait for the deck's answer: the mode, the
  // selection and the window follow one another here.
  m_nMode = kModeCombining;
  UpdateControls();
  m_pController->StartCombineSelect(first, second);
  m_pCombineWnd = std::make_unique<CCombineDialog>(first, second, this, this);
  if (!m_pCombineWnd->Open()) {
    m_pCombineWnd.reset();
    // With no window to steer the edit, the deck is taken out of it again and the mode goes back
    // to ready.
    CancelEdit();
  }
}

void CRIDezareDlg::OnErase() {
  if (!m_pController || !IsAllowed(Command::kErase, Facts()) || !EditAllowed()) return;
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  // While a queue is being prepared the rows may be queued contents, which are removed from the
  // list without the deck.
  if (m_nMode == kModeDubbingList) {
    EraseQueuedRows(rows);
    return;
  }
  if (CDialog(kDeleteTemplate, this).DoModal() != IDOK) return;
  std::vector<int> tracks;
  for (int row : rows) tracks.push_back(row + 1);
  m_pController->StartEraseTracks(tracks);
}

// Queued rows only: the disc's own tracks are not erased while dubbing is prepared.
void CRIDezareDlg::EraseQueuedRows(const std::vector<int>& rows) {
  // One disc track in the selection refuses the whole command. With a base of 5, selecting rows 4
  // and 6 removes nothing, although row 6 is queued.
  if (std::any_of(rows.begin(), rows.end(), [&](int row) { return row < m_nDubBase; })) {
    m_message.DeleteInDubbing();
    return;
  }
  if (CDialog(kDeleteTemplate, this).DoModal() != IDOK) return;
  // Removal goes from the last row to the first so that the entries still to go keep their
  // numbers. With a base of 5, rows 6 and 8 are entries 1 and 3; taking 1 out first would turn 3
  // into 2.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    m_dubbingList.RemoveTracks(*row - m_nDubBase, 1);
  int left = 0;
  m_dubbingList.GetTrackCount(&left);
  // Removing the last entry ends the dubbing preparation, so the refresh below is skipped.
  if (left == 0) {
    EndDubbing();
    return;
  }
  FillTrackList();
  UpdateControls();
  ::InvalidateRect(m_usage.m_hWnd, nullptr, FALSE);
}

void CRIDezareDlg::OnEraseAll() {
  if (!m_pController || !IsAllowed(Command::kEraseAll, Facts()) || !EditAllowed()) return;
  if (CDialog(kEraseAllTemplate, this).DoModal() == IDOK) m_pController->StartEraseAll();
}

void CRIDezareDlg::OnPlaySelected() {
  DeckFacts f = Facts();
  const std::vector<int> rows = SelectedRows();
  if (!m_pController || rows.empty() || !IsAllowed(Command::kContextPlay, f)) return;
  // With several rows selected, the topmost one is played.
  m_pController->PlayTrack(1, rows[0] + 1);
}

void CRIDezareDlg::OnListDoubleClick(NMHDR*, LRESULT* result) {
  *result = 0;
  OnPlaySelected();
}

void CRIDezareDlg::OnListDispInfo(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
  // Just the icon is supplied on request here; other requests are left unanswered.
  if (!(info->item.mask & LVIF_IMAGE)) return;
  int discTracks = 0;
  // With a queue in the list, rows from m_nDubBase on are queued contents, so the base serves as
  // the disc's track count in place of the model's.
  if (m_nMode == kModeDubbingList || m_nMode == kModeDubbing)
    discTracks = m_nDubBase;
  else if (m_pController && m_pController->Model())
    m_pController->Model()->GetTrackCount(discTracks);
  const int state =
      m_pController && m_pController->Unit() ? m_pController->Unit()->PeekPlayState() : -1;
  const int row = info->item.iItem;
  int icon = TrackIconOf(row, m_nCurrentTrack, m_nMode, discTracks, state, m_bBlink);
  // For the current track a negative icon means that the last one shown stays, so each icon given
  // to this row is remembered. The track number counts from 1, the row from 0.
  if (row == m_nCurrentTrack - 1) {
    if (icon < 0) icon = m_nLastCurrentIcon;
    m_nLastCurrentIcon = icon;
  }
  info->item.iImage = icon;
}

void CRIDezareDlg::OnListItemChanged(NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // The old and new states are compared bit by bit, so a change of focus alone does not refresh
  // the commands.
  if (change && (change->uChanged & LVIF_STATE) != 0 &&
      ((change->uOldState ^ change->uNewState) & LVIS_SELECTED) != 0)
    UpdateControls();
}

void CRIDezareDlg::OnContextMenu(CWnd* window, CPoint point) {
  if (!window || window->m_hWnd != m_list.m_hWnd) return;
  HMENU menu = LoadMenu(nullptr, kContextMenu);
  HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
  if (!popup) {
    if (menu) DestroyMenu(menu);
    return;
  }
  // OnABErase does nothing for the built-in unit, so its item is taken out rather than greyed.
  if (m_bInternalMd) DeleteMenu(popup, kCmdABErase, MF_BYCOMMAND);
  const DeckFacts f = Facts();
  const std::vector<int> rows = SelectedRows();
  // The first selected row decides: in a queue it must be a queued one, with a base of 5 row 5 or
  // later; otherwise the deck must be ready and the disc writable.
  const bool rename = m_nMode == kModeDubbingList
                          ? !rows.empty() && rows[0] >= m_nDubBase
                          : m_nMode == kModeReady && f.writable && !rows.empty();
  auto item = [&](UINT id, bool on) { EnableMenuItem(popup, id, on ? MF_ENABLED : MF_GRAYED); };
  item(kCmdPlaySelected, IsAllowed(Command::kContextPlay, f));
  item(kCmdModifyName, rename);
  item(kCmdMove, IsAllowed(Command::kMove, f));
  item(kCmdDivide, IsAllowed(Command::kDivide, f));
  item(kCmdCombine, IsAllowed(Command::kCombine, f));
  item(kCmdABErase, IsAllowed(Command::kDivide, f));
  item(kCmdErase, IsAllowed(Command::kErase, f));
  // A menu opened from the keyboard comes with the point (-1, -1); it is then placed just inside
  // the list's top left corner.
  if (point.x == -1 && point.y == -1) {
    RECT r{};
    ::GetWindowRect(m_list.m_hWnd, &r);
    point = CPoint(r.left + 5, r.top + 5);
  }
  // The choice reaches this window as an ordinary command. The call returns once the popup has
  // closed, and destroying the menu takes its popup along.
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
  DestroyMenu(menu);
}

void CRIDezareDlg::OnModifyName() {
  if (!SelectedRows().empty()) m_list.EditSelectedTitle();
}

void CRIDezareDlg::OnLabelPrint() {
  CMDDiscModel* model = m_pController ? m_pController->Model() : nullptr;
  int count = 0;
  if (!model || !IsAllowed(Command::kLabelPrint, Facts()) || !model->GetTrackCount(count)) return;
  std::vector<LabelTrack> tracks;
  for (int i = 0; i < count; ++i) {
    LabelTrack t;
    t.title = TitleOfTrack(i);
    // A length the model cannot give is marked with -1 in both fields, and the track still goes on
    // the label.
    if (!model->GetTrackLength(i, t.minutes, t.seconds)) t.minutes = t.seconds = -1;
    tracks.push_back(t);
  }
  const std::optional<LabelTexts> texts = MakeLabelTexts(tracks);
  if (!texts) return;
  char name[2048] = {};
  ::GetDlgItemText(m_hWnd, kDiscName, name, sizeof name);
  run_label_maker("", name, "", texts->titles.c_str(), texts->orders.c_str(),
                  texts->lengths.c_str(), 1);
}

void CRIDezareDlg::OnHelp() {
  if (m_strHelpFile.IsEmpty()) return;
  platform::shell::CallHtmlHelp(m_hWnd, m_strHelpFile, HH_HELP_CONTEXT, m_nHelpTopic);
}

// ---- Titles ------------------------------------------------------------------------------------

std::string CRIDezareDlg::ToDiscText(const std::string& typed) const {
  const std::string cp932 = platform::text::utf8_to_cp932(typed);
  std::string out;
  // Mode 1 is the wide title set; every other value is converted for the ASCII set.
  if (m_nTextMode == 1)
    m_converter.ToDiscWide(cp932, &out);
  else
    m_converter.ToDiscAscii(cp932, &out);
  return out;
}

bool CRIDezareDlg::CanEditTitle(int row) {
  if (row < 0) return false;
  // In a queue the disc's own rows and the entries before m_nDubIndex are locked. With a base of 5
  // and index 0, row 5 is the first that can be edited.
  if (m_nMode == kModeDubbingList) return row >= m_nDubBase + m_nDubIndex;
  const DeckFacts f = Facts();
  return m_nMode == kModeReady && f.powerOn && f.disc && f.writable && row < f.trackCount;
}

bool CRIDezareDlg::GetRowTitle(int row, std::string* title) {
  if (m_nMode == kModeDubbingList && row >= m_nDubBase) {
    std::string held;
    const int entry = row - m_nDubBase;
    // The title is filled in even when the entry cannot be read; the return value tells the two
    // cases apart.
    const bool ok = m_nTextMode == 1 ? m_dubbingList.GetTrackWideTitle(entry, &held)
                                     : m_dubbingList.GetTrackDiscTitle(entry, &held);
    *title = platform::text::cp932_to_utf8(held);
    return ok;
  }
  *title = TitleOfTrack(row);
  return true;
}

bool CRIDezareDlg::CheckTitleText(const std::string& title) {
  if (m_nTextMode == 1) return true;
  // The test is made on the CP932 form, since the length of a character in UTF-8 does not show
  // whether it takes two bytes on the disc.
  const std::string cp932 = platform::text::utf8_to_cp932(title);
  for (size_t i = 0; i < cp932.size(); ++i)
    if (IsDoubleByteAt(cp932, i)) {
      m_message.MultiByteInAscii();
      return false;
    }
  return true;
}

void CRIDezareDlg::WriteRowTitle(int row, const std::string& title) {
  const std::string converted = ToDiscText(title);
  if (m_nMode == kModeDubbingList) {
    const int entry = row - m_nDubBase;
    if (m_nTextMode == 1)
      m_dubbingList.SetTrackWideTitle(entry, converted);
    else
      m_dubbingList.SetTrackDiscTitle(entry, converted);
    // The entry is read back so that the row shows the converted text, which may differ from what
    // was typed.
    std::string held;
    GetRowTitle(row, &held);
    m_list.SetItemText(row, 1, held.c_str());
    return;
  }
  if (!m_pController) return;
  // One track title at a time: the one before ends first.
  HCURSOR before = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
  // The event is signalled while no title write is pending; it is cleared before the start so that
  // an early answer is not lost.
  WaitFor(m_hTrackTitleDone);
  ResetEvent(m_hTrackTitleDone);
  const bool started = m_nTextMode == 1 ? m_pController->StartWriteTrackTitle2(row + 1, converted)
                                        : m_pController->StartWriteTrackTitle0(row + 1, converted);
  ::SetCursor(before);
  // A write that did not start brings no answer, so the event is set here, or the next title would
  // wait for it in vain. The row goes back to the title the disc holds.
  if (!started) {
    SetEvent(m_hTrackTitleDone);
    m_list.SetItemText(row, 1, TitleOfTrack(row).c_str());
  }
}

void CRIDezareDlg::OnDiscNameKillFocus() {
  if (!m_pController) {
    RefreshDiscName();
    return;
  }
  // The mode also keeps a second loss of focus out while a name is being written, as the mode is
  // then kModeWritingDiscName.
  if (m_nMode != kModeReady || !m_pController->Model()) return;
  char buffer[2048] = {};
  ::GetDlgItemText(m_hWnd, kDiscName, buffer, sizeof buffer);
  const std::string typed = buffer;
  const std::string now = m_nTextMode == 1 ? m_pController->Model()->GetDiscSecondTitle()
                                           : m_pController->Model()->GetDiscAsciiTitle();
  // An unchanged name ends here, before the play mode is checked, so merely leaving the field
  // brings up no message.
  if (platform::text::utf8_to_cp932(typed) == now) return;
  if (!EditAllowed()) {
    RefreshDiscName();
    return;
  }
  HWND edit = ::GetDlgItem(m_hWnd, kDiscName);
  // The typed text stays in the field, selected, so that the user can correct it; a refusal by the
  // play mode above restores the disc's name instead.
  if (!CheckTitleText(typed)) {
    ::SetFocus(edit);
    ::SendMessage(edit, EM_SETSEL, 0, -1);
    return;
  }
  // Cleared before the write starts: clearing it afterwards could wipe out an answer that had
  // already come, and the wait below would miss it.
  ResetEvent(m_hDiscTitleDone);
  m_nMode = kModeWritingDiscName;
  UpdateControls();
  ::EnableWindow(edit, FALSE);
  // The field shows the name as converted for the disc, not as typed.
  const std::string converted = ToDiscText(typed);
  ::SetDlgItemText(m_hWnd, kDiscName, platform::text::cp932_to_utf8(converted).c_str());
  const bool started = m_nTextMode == 1 ? m_pController->StartWriteDiscTitle2(converted)
                                        : m_pController->StartWriteDiscTitle0(converted);
  if (started) WaitFor(m_hDiscTitleDone);
  // The window may be destroyed during the wait, and then there is nothing left to update.
  if (!m_hWnd) return;
  m_nMode = kModeReady;
  UpdateControls();
  // The field holds a name that was not written, so the disc's own is shown again.
  if (!started) RefreshDiscName();
}

void CRIDezareDlg::MoveByDrag(int from, int to) {
  if (!EditAllowed()) return;
  if (m_nMode == kModeDubbingList) {
    // Both numbers count from 1 over the whole list. With a base of 5, moving 7 to 9 gives entry 1
    // and gap 3; the disc's last track, 5, gives -1 and is refused.
    const int entry = from - m_nDubBase - 1, gap = to - m_nDubBase - 1;
    if (entry < m_nDubIndex || gap < m_nDubIndex) return;
    if (m_dubbingList.MoveTrack(entry, gap)) FillTrackList();
    return;
  }
  if (m_nMode == kModeReady && m_pController) m_pController->StartMoveTrack(from, to);
}

// ---- What the edit windows ask -----------------------------------------------------------------

void CRIDezareDlg::CancelEdit() {
  if (m_pController) m_pController->CancelEdit();
  m_nMode = kModeReady;
  UpdateControls();
}

// Changes the window's mode but sends nothing to the deck, unlike CancelEdit.
void CRIDezareDlg::EndEdit() {
  m_nMode = kModeReady;
  UpdateControls();
}

// Moving the window out leaves the member null, so the next edit can make a new one while the
// closing object lives on in m_retired.
void CRIDezareDlg::DivideDialogClosed() { Retire(std::move(m_pSeparateWnd)); }
void CRIDezareDlg::CombineDialogClosed() { Retire(std::move(m_pCombineWnd)); }
void CRIDezareDlg::ABEraseDialogClosed() { Retire(std::move(m_pABEraseWnd)); }

void CRIDezareDlg::AdjustDividePoint(int offset) {
  if (m_pController) m_pController->DivideAdjust(offset);
}

void CRIDezareDlg::ExecuteDivide() {
  if (m_pController) m_pController->StartDivideExecute();
  // The mode is ready again before the deck has answered; the list is refilled when
  // kMdDivideExecute arrives.
  m_nMode = kModeReady;
  UpdateControls();
}

void CRIDezareDlg::PreviewCombine(int first, int second) {
  if (m_pController) m_pController->CombineSelect(first, second);
}

// As with Separate, the mode does not wait for the answer; kMdCombine later reports a failure and
// refills the list.
void CRIDezareDlg::ExecuteCombine(int first, int second) {
  if (m_pController) m_pController->StartCombine(first, second);
  m_nMode = kModeReady;
  UpdateControls();
}

void CRIDezareDlg::AdjustPointA(int offset) {
  if (m_pController) m_pController->StartABEraseMoveA(offset);
}

void CRIDezareDlg::AdjustPointB(int offset) {
  if (m_pController) m_pController->StartABEraseMoveB(offset);
}

// Asks the deck and leaves the mode alone: the window moves to its second step when kMdABEraseSetA
// arrives, and SetNearPointB leads to the third in the same way.
void CRIDezareDlg::SetPointA() {
  if (m_pController) m_pController->StartABEraseSetA();
}

void CRIDezareDlg::SetNearPointB() {
  if (m_pController) m_pController->StartABEraseNearB();
}

void CRIDezareDlg::SetPointB() {
  if (m_pController) m_pController->StartABEraseSetB();
}

// ---- The deck's answers -------------------------------------------------------------------------

void CRIDezareDlg::OnEditEvent(int code, LPARAM result) {
  CDeckOperationRecord& record = m_pController->OperationRecord();
  int a = 0, b = 0;
  std::vector<int> tracks;
  switch (code) {
    case kMdEraseTracks:
      record.TakeErase(tracks);
      if (result == 0) m_message.CannotDelete();
      // The list is refilled on failure as well, so that it shows what the disc really holds.
      FillTrackList();
      break;
    case kMdDivideStart:
      // A repeated start answer leaves the open window and the mode as they are.
      if (m_pSeparateWnd && m_pSeparateWnd->IsOpen()) break;
      m_nMode = kModeDividing;
      UpdateControls();
      m_pSeparateWnd = std::make_unique<CSeparateDialog>(this, this);
      m_pSeparateWnd->SetSkins(EditSkins());
      // The deck is already in its edit mode at this point, so a window that fails to open must
      // cancel the edit as well.
      if (!m_pSeparateWnd->Open()) {
        m_pSeparateWnd.reset();
        CancelEdit();
      }
      break;
    case kMdMoveTrack:
      record.TakeMove(a, b);
      if (result == 0) m_message.CannotMove();
      FillTrackList();
      break;
    case kMdCombine:
      record.TakeCombine(a, b);
      if (result == 0) m_message.CannotCombine();
      FillTrackList();
      break;
    case kMdDivideExecute:
      record.TakeDivide(a);
      FillTrackList();
      break;
    case kMdABEraseStart:
      if (m_pABEraseWnd && m_pABEraseWnd->IsOpen()) break;
      m_nMode = kModeABErasing;
      UpdateControls();
      m_pABEraseWnd = std::make_unique<CABEraseDialog>(this, this);
      m_pABEraseWnd->SetSkins(EditSkins());
      if (!m_pABEraseWnd->Open()) {
        m_pABEraseWnd.reset();
        CancelEdit();
        break;
      }
      m_pABEraseWnd->ShowStep1();
      break;
    case kMdABEraseSetA:
      // An answer that comes after the window was closed is dropped; otherwise the mode would go
      // back to an edit that nobody can steer.
      if (!m_pABEraseWnd || !m_pABEraseWnd->IsOpen()) break;
      m_nMode = kModeABPointA;
      UpdateControls();
      m_pABEraseWnd->ShowStep2();
      break;
    case kMdABEraseNearB:
      if (!m_pABEraseWnd || !m_pABEraseWnd->IsOpen()) break;
      // Leaves the point A mode and returns to the one set when the edit began.
      m_nMode = kModeABErasing;
      UpdateControls();
      m_pABEraseWnd->ShowStep3();
      break;
    case kMdABEraseSetB:
      record.TakeABErase(a);
      if (result == 0) m_message.CannotABErase();
      FillTrackList();
      break;
    default: break;
  }
  // The cases that end with a break meet here, so the commands follow the refilled list and the
  // current mode.
  UpdateControls();
}

}  // namespace deckplayer
