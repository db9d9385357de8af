// The controller's worker operations: what each does on its thread and which event it
// reports.
#include <algorithm>
#include <functional>

#include "mdplayer/deck/DeckController.h"
#include "platform/kernel.h"

namespace {

constexpr int kFirstPacket = 14;
constexpr int kNextPacket = 16;
constexpr int kDiscTitleLimit = 1785;

}  // namespace

// ---- Reading ----------------------------------------------------------------------------

bool CDeckController::StartReadName() {
  return Launch(true, [this](Turn&) { Md(kMdReadName, m_commands->ReadName(kAnswerTimeout)); });
}

// The second set is asked for only when m_secondSet is on and the first answered; with it off, the
// first answer alone decides.
bool CDeckController::ReadDiscTitlesWork() {
  bool ok = m_commands->ReadDiscTitle0(kAnswerTimeout);
  if (ok && m_secondSet) ok = m_commands->ReadDiscTitle1(kAnswerTimeout);
  return ok;
}

bool CDeckController::StartReadDiscTitles() {
  return Launch(true, [this](Turn&) { Md(kMdReadDiscTitles, ReadDiscTitlesWork()); });
}

// Rebuilds the track records from the deck: contents first, then titles and length of each track
// in turn. A failed request ends the run with a 0 event and no read-end progress, leaving the new
// records in the model as far as they were filled.
void CDeckController::ReadDiscWork() {
  int count = 0;
  // The records are made afresh: whatever the model held (records a recording appended,
  // an earlier disc) goes first.
  if (!m_commands->ReadToc(kAnswerTimeout, 1) || !m_model->GetTrackCount(count)) {
    Md(kMdReadDisc, 0);
    return;
  }
  // The count was fetched above because this sets it to 0; AppendTracks then brings it back up.
  m_model->DeleteAllTracks();
  // Refuses a count beyond kMaxTracks, with the old records already gone.
  if (!m_model->AppendTracks(count)) {
    Md(kMdReadDisc, 0);
    return;
  }
  Progress(kProgressReadBegin, 0);
  for (int i = 1; i <= count; ++i) {
    Progress(kProgressReadingTrack, i);
    bool ok = m_commands->ReadTrackTitle0(kAnswerTimeout, i);
    if (ok && m_secondSet) ok = m_commands->ReadTrackTitle1(kAnswerTimeout, i);
    if (ok) ok = m_commands->ReadTrackTime(kAnswerTimeout, 1, i);
    if (!ok) {
      Md(kMdReadDisc, 0);
      return;
    }
    // Whole percent, rounded down: with three tracks 33, 66 and 100.
    Progress(kProgressTrackRead, 100 * i / count);
  }
  Progress(kProgressReadEnd, 0);
  Md(kMdReadDisc, 1);
}

bool CDeckController::StartReadDisc() {
  return Launch(true, [this](Turn&) { ReadDiscWork(); });
}

// Capacity is total plus remaining time in the model, so the remaining time is requested first and
// the sum waits for the contents read to succeed.
void CDeckController::ReadCapacityWork() {
  m_commands->ReadRemainTime(kAnswerTimeout, 1);
  if (m_commands->ReadToc(kAnswerTimeout, 1)) m_model->ComputeCapacity();
}

// One launch covers the whole sequence, so its parts run in this order. The title and disc reads
// report for themselves, a failed part does not stop those after it, and RemoteOffWait is called
// at the end either way.
bool CDeckController::StartReadAll() {
  return Launch(true, [this](Turn&) {
    m_commands->RemoteOnWait(kAnswerTimeout);
    ReadCapacityWork();
    Md(kMdReadDiscTitles, ReadDiscTitlesWork());
    ReadDiscWork();
    m_commands->RemoteOffWait(kAnswerTimeout);
  });
}

// The event carries 1 in any case: it marks the end of the reread, not its success.
bool CDeckController::StartReread() {
  return Launch(true, [this](Turn&) {
    m_commands->RemoteOnWait(kAnswerTimeout);
    ReadCapacityWork();
    m_commands->RemoteOffWait(kAnswerTimeout);
    Md(kMdReread, 1);
  });
}

bool CDeckController::StartReadStatus() {
  return Launch(true, [this](Turn&) { Md(kMdReadStatus, m_commands->ReadStatus(kStatusTimeout)); });
}

// Stops at the first track whose read fails. With from above to, no track is read and the event
// reports success.
bool CDeckController::StartReadTrackTimes(int from, int to) {
  if (from < 1 || to < 1) return false;
  return Launch(true, [this, from, to](Turn&) {
    bool ok = true;
    for (int n = from; n <= to && ok; ++n) ok = m_commands->ReadTrackTime(kAnswerTimeout, 1, n);
    Md(kMdReadTrackTimes, ok);
  });
}

// ---- Titles -----------------------------------------------------------------------------

bool CDeckController::TitleEquals(bool disc, int set, int track, const std::string& title) const {
  if (disc)
    return set == 0 ? m_model->EqualsDiscAsciiTitle(title) : m_model->EqualsDiscSecondTitle(title);
  std::string now;
  // Track 5 is record 4 in the model. The title is fetched and compared here because the model's
  // own track comparison would also make that track the target of AppendTrackTitle.
  const bool held = set == 0 ? m_model->GetTrackAsciiTitle(track - 1, now)
                             : m_model->GetTrackSecondTitle(track - 1, now);
  return held && now == title;
}

void CDeckController::StoreTitle(bool disc, int set, int track, const std::string& title) {
  if (disc) {
    if (set == 0)
      m_model->SetDiscAsciiTitle(title);
    else
      m_model->SetDiscSecondTitle(title);
  } else if (set == 0) {
    m_model->SetTrackAsciiTitle(track - 1, title);
  } else {
    m_model->SetTrackSecondTitle(track - 1, title);
  }
}

// Sends a title as numbered packets and stops at the first that fails. The set is chosen by the
// first packet's command alone; the following ones carry just their number, starting at 2, and
// their piece.
bool CDeckController::WritePackets(bool disc, int set, int track, const std::string& title,
                                   bool pause) {
  const int length = static_cast<int>(title.size());
  const int interval = m_interval;
  const auto first = title.substr(0, kFirstPacket);
  bool ok;
  if (disc)
    ok = set == 0 ? m_commands->WriteDiscTitleFirst0(kAnswerTimeout, first)
                  : m_commands->WriteDiscTitleFirst2(kAnswerTimeout, first);
  else
    ok = set == 0 ? m_commands->WriteTrackTitleFirst0(kAnswerTimeout, track, first)
                  : m_commands->WriteTrackTitleFirst2(kAnswerTimeout, track, first);
  if (!ok) return false;
  // A title of 14 characters or more goes on in packets of 16; one that ends exactly at a
  // packet's end is closed by an all-zero packet.
  for (int r = length - kFirstPacket, i = 2; r >= 0; ++i, r -= kNextPacket) {
    if (pause && interval > 0) Sleep(static_cast<DWORD>(interval));
    // r is what remains to be sent. For 40 characters: 14 go first, then r is 26 and packet 2
    // takes 16 from offset 14, then r is 10 and packet 3 takes 10 from offset 30. For 30
    // characters r reaches 0 after packet 2, and packet 3 goes out empty.
    const std::string piece =
        r == 0 ? std::string() : title.substr(static_cast<size_t>(length - r), kNextPacket);
    ok = disc ? m_commands->WriteDiscTitleNextWait(kAnswerTimeout, i, piece)
              : m_commands->WriteTrackTitleNextWait(kAnswerTimeout, i, piece);
    if (!ok || r == 0) break;
  }
  return ok;
}

// Returns 0 when the track already has this title, with nothing sent and no event; 1 when written;
// 2 when the free space is unknown or too small or a packet fails. Disc titles are sent without
// comparing.
int CDeckController::WriteTitleWork(bool disc, int set, int track, const std::string& title) {
  const int interval = m_interval;
  const int threshold = m_noIntervalLength;
  if (!disc && TitleEquals(false, set, track, title)) return 0;
  m_commands->RemoteOnWait(kAnswerTimeout);
  int result = 2;
  const int n = disc ? 0 : track;
  // Without a free count from the deck nothing is written.
  const bool asked = set == 0 ? m_commands->ReadTitleSpace0(kAnswerTimeout, n)
                              : m_commands->ReadTitleSpace1(kAnswerTimeout, n);
  int free = 0;
  // The write commands use sets 0 and 2, the free counts 0 and 1, so the number is mapped here.
  if (asked && m_model->GetFreeCharacters(set == 0 ? 0 : 1, free)) {
    if (disc) free = std::min(free, kDiscTitleLimit);
    const int length = static_cast<int>(title.size());
    if (length <= free) {
      // The pause goes to one place only: a title below the threshold waits once before its first
      // packet, one at or above it waits between packets inside WritePackets.
      const bool long_title = length >= threshold;
      if (!long_title && interval > 0) Sleep(static_cast<DWORD>(interval));
      if (WritePackets(disc, set, track, title, long_title)) {
        result = 1;
        StoreTitle(disc, set, track, title);
      }
    }
  }
  Md(disc ? kMdWriteDiscTitle : kMdWriteTrackTitle, result);
  m_commands->RemoteOffWait(kAnswerTimeout);
  return result;
}

bool CDeckController::StartWriteDiscTitle0(const std::string& title) {
  return Launch(true, [this, title](Turn&) { WriteTitleWork(true, 0, 0, title); });
}

bool CDeckController::StartWriteDiscTitle2(const std::string& title) {
  return Launch(true, [this, title](Turn&) { WriteTitleWork(true, 2, 0, title); });
}

bool CDeckController::StartWriteTrackTitle0(int track, const std::string& title) {
  if (!m_record.SetTitleWrite(track)) return false;
  return Launch(true, [this, track, title](Turn&) {
    // WriteTitleWork sends no event when it returns 0, so the unchanged title is reported here.
    if (WriteTitleWork(false, 0, track, title) == 0) Md(kMdWriteTrackTitle, 0);
  });
}

bool CDeckController::StartWriteTrackTitle2(int track, const std::string& title) {
  if (!m_record.SetTitleWrite(track)) return false;
  return Launch(true, [this, track, title](Turn&) {
    if (WriteTitleWork(false, 2, track, title) == 0) Md(kMdWriteTrackTitle, 0);
  });
}

// Writes set 0, then set 2, skipping a title that is already held. A failure returns at once, so a
// first title that went through stays stored while the second is untouched. No free space is asked
// for and no pause is made.
bool CDeckController::WriteBothSetsWork(bool disc, int track, const std::string& ascii,
                                        const std::string& second) {
  for (const auto& [set, title] : {std::pair<int, const std::string&>{0, ascii}, {2, second}}) {
    if (TitleEquals(disc, set, track, title)) continue;
    if (!WritePackets(disc, set, track, title, false)) return false;
    StoreTitle(disc, set, track, title);
  }
  return true;
}

bool CDeckController::StartWriteTrackTitles(int track, const std::string& ascii,
                                            const std::string& second) {
  if (!m_record.SetTitleWrite(track)) return false;
  return Launch(true, [this, track, ascii, second](Turn&) {
    Md(kMdWriteTrackTitle, WriteBothSetsWork(false, track, ascii, second) ? 1 : 2);
  });
}

bool CDeckController::StartWriteDiscTitles(const std::string& ascii, const std::string& second) {
  return Launch(true, [this, ascii, second](Turn&) {
    Md(kMdWriteDiscTitle, WriteBothSetsWork(true, 0, ascii, second));
  });
}

// The title event carries 1 in any case; the true result, 0 for unchanged, 1 for written and 2 for
// failed, goes back to the caller, which hands it to SyncRec.
int CDeckController::SyncWriteTitleWork(int set, int track, const std::string& title) {
  int result = 0;
  if (!TitleEquals(false, set, track, title)) {
    result = 2;
    if (WritePackets(false, set, track, title, false)) {
      result = 1;
      StoreTitle(false, set, track, title);
    }
  }
  Md(kMdWriteTrackTitle, 1);
  return result;
}

bool CDeckController::StartSyncWriteTrackTitle2(int track, const std::string& title) {
  if (!m_record.SetTitleWrite(track)) return false;
  return Launch(true,
                [this, track, title](Turn&) { SyncRec(14, SyncWriteTitleWork(2, track, title)); });
}

bool CDeckController::StartSyncWriteTrackTitle0(int track, const std::string& title) {
  if (!m_record.SetTitleWrite(track)) return false;
  return Launch(true,
                [this, track, title](Turn&) { SyncRec(13, SyncWriteTitleWork(0, track, title)); });
}

// ---- Editing ----------------------------------------------------------------------------

bool CDeckController::StartEraseTracks(const std::vector<int>& tracks) {
  if (std::any_of(tracks.begin(), tracks.end(), [](int t) { return t < 1 || t > 255; }) ||
      !m_record.SetErase(tracks))
    return false;
  // Highest first, each once: the numbers of the tracks still to go stay as they were.
  std::vector<int> order = tracks;
  std::sort(order.begin(), order.end(), std::greater<>());
  // unique drops only equal neighbours, hence the sort first: 2, 5, 3, 5 becomes 5, 3, 2.
  order.erase(std::unique(order.begin(), order.end()), order.end());
  return Launch(true, [this, order](Turn&) {
    m_commands->RemoteOnWait(kAnswerTimeout);
    Progress(kProgressEraseBegin, 0);
    const int count = static_cast<int>(order.size());
    int done = 0;
    for (int track : order) {
      Progress(kProgressErasingTrack, track);
      if (!m_commands->EraseTrackWait(kEraseTimeout, track)) break;
      ++done;
      Progress(kProgressTrackErased, 100 * done / count);
    }
    // The model loses exactly the tracks the deck erased.
    for (int k = 0; k < done; ++k) m_model->DeleteTrack(order[static_cast<size_t>(k)] - 1);
    if (done == count) Progress(kProgressEraseEnd, 0);
    Md(kMdEraseTracks, done == count);
    m_commands->RemoteOffWait(kAnswerTimeout);
  });
}

bool CDeckController::StartEraseAll() {
  return Launch(true, [this](Turn&) {
    const bool erased = m_commands->EraseAllWait(kEraseTimeout);
    // Reset also sets the track count back to unknown, so GetTrackCount fails until a count is set
    // or records are appended.
    if (erased) m_model->Reset();
    Md(kMdEraseAll, erased);
  });
}

// A gap right before or right behind the track would leave it in place, so both are refused.
bool CDeckController::StartMoveTrack(int from, int to) {
  if (from < 1 || to < 1 || to == from || to == from + 1 || !m_record.SetMove(from, to))
    return false;
  // The list names a gap; the deck takes the track's final position.
  const int position = from < to ? to - 1 : to;
  return Launch(true, [this, from, position](Turn&) {
    // Moving track 2 to gap 5 gives position 4; moving track 5 to gap 2 gives position 2.
    bool ok = m_commands->MoveTrackWait(kAnswerTimeout, from, position);
    if (ok) ok = m_model->MoveTrack(from - 1, position - 1);
    Md(kMdMoveTrack, ok);
  });
}

// First half of a division: the current track is noted in m_record and RemoteOnWait called.
// StartDivideExecute finishes the work and calls RemoteOffWait.
bool CDeckController::StartDivide() {
  const int track = CurrentTrack();
  if (track < 1 || !m_record.SetDivide(track)) return false;
  return Launch(true, [this](Turn&) {
    m_commands->RemoteOnWait(kAnswerTimeout);
    Md(kMdDivideStart, m_commands->DivideStartWait(kAnswerTimeout));
  });
}

bool CDeckController::StartDivideExecute() {
  return Launch(true, [this](Turn&) {
    bool ok = m_commands->DivideExecuteWait(kAnswerTimeout);
    int n = 0;
    if (ok && m_record.PeekDivide(n)) {
      // The new record goes in behind track n, so both halves, n and n + 1, need their length read
      // again.
      ok = m_model->DivideTrack(n - 1);
      m_commands->ReadTrackTime(kAnswerTimeout, 1, n);
      m_commands->ReadTrackTime(kAnswerTimeout, 1, n + 1);
    }
    Md(kMdDivideExecute, ok);
    m_commands->RemoteOffWait(kAnswerTimeout);
  });
}

// RemoteOnWait is not undone here; StartCombine ends with RemoteOffWait, so the two belong
// together.
bool CDeckController::StartCombineSelect(int a, int b) {
  return Launch(true, [this, a, b](Turn&) {
    m_commands->RemoteOnWait(kAnswerTimeout);
    Md(kMdCombineSelect, m_commands->CombineSelectWait(kAnswerTimeout, a, b));
  });
}

bool CDeckController::StartCombine(int a, int b) {
  if (!m_record.SetCombine(a, b)) return false;
  return Launch(true, [this, a, b](Turn&) {
    bool ok = m_commands->CombineWait(kAnswerTimeout, a, b);
    // The model drops b and keeps a. Combining 2 with 5 then rereads the time of track 2;
    // combining 5 with 2 rereads track 4.
    if (ok) ok = m_model->CombineTracks(a - 1, b - 1);
    // The joined track keeps the first one's record; it stands one place earlier when the
    // dropped track was before it.
    if (ok) m_commands->ReadTrackTime(kAnswerTimeout, 1, a < b ? a : a - 1);
    Md(kMdCombine, ok);
    m_commands->RemoteOffWait(kAnswerTimeout);
  });
}

// Opens the A-B sequence and leaves remote control on for the steps that follow; StartABEraseSetB
// calls RemoteOffWait, also when its command fails.
bool CDeckController::StartABErase() {
  return Launch(true, [this](Turn&) {
    m_commands->RemoteOnWait(kAnswerTimeout);
    Md(kMdABEraseStart, m_commands->ABEraseStartWait(kAnswerTimeout));
  });
}

bool CDeckController::StartABEraseSetA() {
  return Launch(true,
                [this](Turn&) { Md(kMdABEraseSetA, m_commands->ABEraseSetAWait(kAnswerTimeout)); });
}

bool CDeckController::StartABEraseMoveA(int n) {
  return Launch(true, [this, n](Turn&) {
    Md(kMdABEraseMoveA, m_commands->ABEraseMoveAWait(kAnswerTimeout, n));
  });
}

bool CDeckController::StartABEraseNearB() {
  return Launch(
      true, [this](Turn&) { Md(kMdABEraseNearB, m_commands->ABEraseNearBWait(kAnswerTimeout)); });
}

bool CDeckController::StartABEraseSetB() {
  // Taken before the launch and captured, so the length read back belongs to the track noted in
  // m_record even if the current track moves on.
  const int track = CurrentTrack();
  if (track < 1 || !m_record.SetABErase(track)) return false;
  return Launch(true, [this, track](Turn&) {
    const bool ok = m_commands->ABEraseSetBWait(kAnswerTimeout);
    if (ok) m_commands->ReadTrackTime(kAnswerTimeout, 1, track);
    Md(kMdABEraseSetB, ok);
    m_commands->RemoteOffWait(kAnswerTimeout);
  });
}

bool CDeckController::StartABEraseMoveB(int n) {
  return Launch(true, [this, n](Turn&) {
    Md(kMdABEraseMoveB, m_commands->ABEraseMoveBWait(kAnswerTimeout, n));
  });
}

// ---- Transport --------------------------------------------------------------------------

bool CDeckController::StartStop() {
  return Launch(true, [this](Turn&) { Md(kMdStop, m_commands->StopWait(kAnswerTimeout)); });
}

bool CDeckController::StartEject() {
  return Launch(true, [this](Turn&) { Md(kMdEject, m_commands->EjectWait(kAnswerTimeout)); });
}

bool CDeckController::StartPowerOff() {
  return Launch(true, [this](Turn&) { Md(kMdPowerOff, m_commands->PowerOffWait(kAnswerTimeout)); });
}

// ---- Recording bookkeeping (on the pumping thread) --------------------------------------

void CDeckController::OnRecordingStarted() {
  if (!m_model) return;
  m_recMarker = 0;
  // A recording opens with one track, so the count starts at 1 and one record is appended;
  // OnRecordingTrackAdded adds to both.
  m_recTracks = 1;
  if (m_model->AppendTracks(1)) Md(kMdRecordingTrack, 1);
}

void CDeckController::OnRecordingTrackAdded() {
  if (!m_model || m_recMarker != 0) return;
  ++m_recTracks;
  if (m_model->AppendTracks(1)) Md(kMdRecordingTrack, 1);
}

void CDeckController::OnRecordingEnded() {
  if (!m_model || m_recMarker != 0) return;
  int count = 0;
  // The exchange takes the count and clears it in one step, so a second end finds 0 and starts no
  // read. With 10 tracks in the model and 3 recorded, tracks 8 to 10 are read; max keeps the start
  // at 1 when more were counted than the model holds.
  const int recorded = m_recTracks.exchange(0);
  if (recorded > 0 && m_model->GetTrackCount(count) && count >= 1)
    StartReadTrackTimes(std::max(1, count - recorded + 1), count);
}

void CDeckController::ResetDiscModel() {
  if (m_model) m_model->Reset();
}

// ---- Synchronised recording -------------------------------------------------------------

bool CDeckController::StartSync1(int device) {
  return Launch(true, [this, device](Turn& turn) {
    bool ok = m_commands->RemoteOnWait(kAnswerTimeout);
    // The command stands left of the && so that it is sent even after an earlier failure, while ok
    // stays false once a step has failed.
    ok = m_commands->SyncSwitch1OnWait(kAnswerTimeout) && ok;
    ok = m_commands->SyncSwitch2OnWait(kAnswerTimeout) && ok;
    turn.Release();  // the bar's start takes its time: the deck is free meanwhile
    ok = m_bar->LockAndWait(kBarLockTimeout, device) && ok;
    SyncRec(1, ok);
  });
}

// Undoes StartSync1 on the deck in reverse order, then unlocks the bar after giving up the turn.
bool CDeckController::StartSync2(int device) {
  return Launch(true, [this, device](Turn& turn) {
    bool ok = m_commands->SyncSwitch2OffWait(kAnswerTimeout);
    ok = m_commands->SyncSwitch1OffWait(kAnswerTimeout) && ok;
    ok = m_commands->RemoteOffWait(kAnswerTimeout) && ok;
    turn.Release();
    ok = m_bar->Unlock(0, device) && ok;
    SyncRec(2, ok);
  });
}

// The number given to SyncRec tells which step ended; from here to StartSync8 it matches the
// method's number.
bool CDeckController::StartSync3() {
  return Launch(true, [this](Turn&) { SyncRec(3, m_commands->RecordWait(kAnswerTimeout)); });
}

bool CDeckController::StartSync4() {
  return Launch(true, [this](Turn&) { SyncRec(4, m_commands->PauseWait(kAnswerTimeout)); });
}

bool CDeckController::StartSync5() {
  return Launch(true, [this](Turn&) { SyncRec(5, m_commands->Command0206Wait(kAnswerTimeout)); });
}

// Passes false to Launch, as StartSync7 does: both talk to the bar alone and send the deck no
// command. They pass INFINITE, so no time limit is set.
bool CDeckController::StartSync6(long a, short b, int x) {
  return Launch(false, [this, a, b, x](Turn&) {
    // The port server takes no such frame; the bar learns its source by the play request.
    m_bar->SendOrvexCommand81(x);
    SyncRec(6, m_bar->PlayPauseAndWait(INFINITE, a, b));
  });
}

bool CDeckController::StartSync7() {
  return Launch(false, [this](Turn&) { SyncRec(7, m_bar->PauseAndWait(INFINITE)); });
}

bool CDeckController::StartSync8() {
  return Launch(true, [this](Turn&) { SyncRec(8, m_commands->StopWait(kAnswerTimeout)); });
}

bool CDeckController::StartSyncTitleSpace0(int n) {
  return Launch(true,
                [this, n](Turn&) { SyncRec(12, m_commands->ReadTitleSpace0(kAnswerTimeout, n)); });
}

bool CDeckController::StartSyncTitleSpace1(int n) {
  return Launch(true,
                [this, n](Turn&) { SyncRec(12, m_commands->ReadTitleSpace1(kAnswerTimeout, n)); });
}

// Without a bar this and the two calls below answer false.
bool CDeckController::ReleaseBar() { return m_bar && m_bar->SendOrvexStop(); }

bool CDeckController::IsBarReleased() const { return m_bar && m_bar->IsReleased(); }

bool CDeckController::UnlockBar(int device) { return m_bar && m_bar->Unlock(0, device); }
