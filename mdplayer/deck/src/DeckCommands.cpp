/*
 * Turns the deck protocol's requests into blocking calls. Each operation names a wait slot and
 * hands Run the request that writes its frame; Run arms the slot, sends, and blocks until a hook
 * for the deck's answer ends that slot or the time runs out. The hooks run where the link's frames
 * are dispatched, so an operation must be called on another thread, or its answer cannot arrive
 * while it waits. Some slots serve several operations that expect the same answer, and two of
 * those must not run at once.
 */
#include "mdplayer/deck/DeckCommands.h"

namespace {

// The last text byte of a title packet: 0 when the title ends with this packet.
bool ends_title(const CDeckAnswer& a) { return a.Byte(22) == 0 || !a.Has(22); }

}  // namespace

CDeckCommands::CDeckCommands() = default;

CDeckCommands::~CDeckCommands() { Cancel(); }

void CDeckCommands::Reset() {
  CDeckProtocol::Reset();
  // A cancel is lasting: until the flag is cleared here, a Run still sends its frame, but its wait
  // is already over and it returns false.
  m_cancelled = false;
}

template <class Writer>
bool CDeckCommands::Run(Slot slot, DWORD timeout, Writer send) {
  CDeckWait& w = m_waits[slot];
  w.Arm(m_cancelled);
  if (!send()) {
    // Nothing was sent, so no answer is due. Ending the wait and collecting it with a zero
    // time-out disarms the slot, so a stray answer finds nothing to end.
    w.End(CDeckWait::kAnswered);
    w.Wait(0);
    return false;
  }
  switch (w.Wait(timeout)) {
    case CDeckWait::kAnswered: return true;
    // A refusal counts as success for remote mode and the two switches and as failure for every
    // other slot: a refused RemoteOnWait returns true, a refused EraseTrackWait false.
    case CDeckWait::kRefused:
      return slot == kRemote || slot == kSyncSwitch1 || slot == kSyncSwitch2;
    default: return false;
  }
}

void CDeckCommands::EndAll(CDeckWait::Outcome outcome) {
  for (CDeckWait& w : m_waits) w.End(outcome);
}

void CDeckCommands::Cancel() {
  // Set before the waits are ended: an operation that arms its slot after EndAll has passed it
  // sees the flag and does not block.
  m_cancelled = true;
  EndAll(CDeckWait::kCancelled);
}

// ---- Operations -------------------------------------------------------------------------

bool CDeckCommands::ReadName(DWORD t) {
  return Run(kName, t, [&] { return RequestName(); });
}
bool CDeckCommands::ReadDiscTitle0(DWORD t) {
  return Run(kDiscTitle, t, [&] { return RequestDiscTitle(0); });
}
bool CDeckCommands::ReadDiscTitle1(DWORD t) {
  return Run(kDiscTitle, t, [&] { return RequestDiscTitle(1); });
}
bool CDeckCommands::ReadTrackTitle0(DWORD t, int n) {
  return Run(kTrackTitle, t, [&] { return RequestTrackTitle(n, 0); });
}
bool CDeckCommands::ReadTrackTitle1(DWORD t, int n) {
  return Run(kTrackTitle, t, [&] { return RequestTrackTitle(n, 1); });
}
bool CDeckCommands::ReadToc(DWORD t, int n) {
  return Run(kToc, t, [&] { return RequestToc(n); });
}
bool CDeckCommands::WriteDiscTitleFirst0(DWORD t, const std::string& text) {
  return Run(kDiscTitleWrite, t, [&] { return WriteDiscTitleFirst(0, text); });
}
bool CDeckCommands::WriteDiscTitleFirst2(DWORD t, const std::string& text) {
  return Run(kDiscTitleWrite, t, [&] { return WriteDiscTitleFirst(2, text); });
}
bool CDeckCommands::WriteDiscTitleNextWait(DWORD t, int i, const std::string& text) {
  return Run(kDiscTitleWrite, t, [&] { return WriteDiscTitleNext(i, text); });
}
bool CDeckCommands::EraseTrackWait(DWORD t, int n) {
  return Run(kErase, t, [&] { return EraseTrack(n); });
}
bool CDeckCommands::DivideStartWait(DWORD t) {
  return Run(kDivideStart, t, [&] { return DivideStart(); });
}
bool CDeckCommands::CombineSelectWait(DWORD t, int a, int b) {
  return Run(kCombineSelect, t, [&] { return CombineSelect(a, b); });
}
bool CDeckCommands::ReadStatus(DWORD t) {
  return Run(kStatus, t, [&] { return RequestStatus(); });
}
bool CDeckCommands::MoveTrackWait(DWORD t, int from, int to) {
  return Run(kMove, t, [&] { return MoveTrack(from, to); });
}
bool CDeckCommands::CombineWait(DWORD t, int a, int b) {
  return Run(kCombine, t, [&] { return Combine(a, b); });
}
bool CDeckCommands::DivideExecuteWait(DWORD t) {
  return Run(kDivideExecute, t, [&] { return DivideExecute(); });
}
bool CDeckCommands::WriteTrackTitleFirst0(DWORD t, int n, const std::string& text) {
  return Run(kTrackTitleWrite, t, [&] { return WriteTrackTitleFirst(n, 0, text); });
}
bool CDeckCommands::WriteTrackTitleFirst2(DWORD t, int n, const std::string& text) {
  return Run(kTrackTitleWrite, t, [&] { return WriteTrackTitleFirst(n, 2, text); });
}
bool CDeckCommands::WriteTrackTitleNextWait(DWORD t, int i, const std::string& text) {
  return Run(kTrackTitleWrite, t, [&] { return WriteTrackTitleNext(i, text); });
}
bool CDeckCommands::ReadTrackTime(DWORD t, int a, int n) {
  return Run(kTrackTime, t, [&] { return RequestTrackTime(a, n); });
}
bool CDeckCommands::ABEraseStartWait(DWORD t) {
  return Run(kABStart, t, [&] { return ABEraseStart(); });
}
bool CDeckCommands::ABEraseMoveAWait(DWORD t, int n) {
  return Run(kABMoveA, t, [&] { return ABEraseMoveA(n); });
}
bool CDeckCommands::ABEraseSetAWait(DWORD t) {
  return Run(kABSetA, t, [&] { return ABEraseSetA(); });
}
bool CDeckCommands::ABEraseNearBWait(DWORD t) {
  return Run(kABNearB, t, [&] { return ABEraseNearB(); });
}
bool CDeckCommands::ABEraseMoveBWait(DWORD t, int n) {
  return Run(kABMoveB, t, [&] { return ABEraseMoveB(n); });
}
bool CDeckCommands::ABEraseSetBWait(DWORD t) {
  return Run(kABSetB, t, [&] { return ABEraseSetB(); });
}
bool CDeckCommands::ReadRemainTime(DWORD t, int n) {
  return Run(kRemainTime, t, [&] { return RequestRemainTime(n); });
}
bool CDeckCommands::EraseAllWait(DWORD t) {
  return Run(kEraseAll, t, [&] { return EraseTrack(0); });
}
bool CDeckCommands::SyncSwitch1OffWait(DWORD t) {
  return Run(kSyncSwitch1, t, [&] { return SyncSwitch1Off(); });
}
bool CDeckCommands::SyncSwitch1OnWait(DWORD t) {
  return Run(kSyncSwitch1, t, [&] { return SyncSwitch1On(); });
}
bool CDeckCommands::SyncSwitch2OffWait(DWORD t) {
  return Run(kSyncSwitch2, t, [&] { return SyncSwitch2Off(); });
}
bool CDeckCommands::SyncSwitch2OnWait(DWORD t) {
  return Run(kSyncSwitch2, t, [&] { return SyncSwitch2On(); });
}
bool CDeckCommands::RemoteOnWait(DWORD t) {
  // Noted before the frame goes out, because OnRemoteAnswer compares the deck's lock flags with it
  // and the answer may come at once.
  m_remoteWanted = 1;
  return Run(kRemote, t, [&] { return RemoteOn(); });
}
bool CDeckCommands::RemoteOffWait(DWORD t) {
  m_remoteWanted = 0;
  return Run(kRemote, t, [&] { return RemoteOff(); });
}
// Ends with the recording-paused report, so the deck is not yet recording when this returns true;
// PauseWait is the one that waits for the recording report.
bool CDeckCommands::RecordWait(DWORD t) {
  return Run(kRecord, t, [&] { return Record(); });
}
bool CDeckCommands::PauseWait(DWORD t) {
  return Run(kPause, t, [&] { return Pause(); });
}
bool CDeckCommands::Command0206Wait(DWORD t) {
  return Run(kToc, t, [&] { return Command0206(); });
}
bool CDeckCommands::StopWait(DWORD t) {
  return Run(kStop, t, [&] { return Stop(); });
}
// Sends the same request as StopWait but lasts until a table of contents arrives; the stopped
// report alone does not end it.
bool CDeckCommands::StopWaitToc(DWORD t) {
  return Run(kToc, t, [&] { return Stop(); });
}
bool CDeckCommands::EjectWait(DWORD t) {
  return Run(kEject, t, [&] { return Eject(); });
}
bool CDeckCommands::ReadTitleSpace0(DWORD t, int n) {
  return Run(kTitleSpace, t, [&] { return RequestTitleSpace(0, n); });
}
bool CDeckCommands::ReadTitleSpace1(DWORD t, int n) {
  return Run(kTitleSpace, t, [&] { return RequestTitleSpace(1, n); });
}
// Either a power answer or a power-off report ends this wait.
bool CDeckCommands::PowerOffWait(DWORD t) {
  return Run(kPowerOff, t, [&] { return PowerOff(); });
}

// ---- Hooks: the base's work, then the waits the answer ends ----------------------------

void CDeckCommands::OnTrackTitleNext(const CDeckAnswer& a) {
  // The base works first and the wait ends last, so a woken operation finds this answer already
  // taken in.
  CDeckProtocol::OnTrackTitleNext(a);
  // Text in byte 22 leaves the wait armed, since more of the title follows. One Run thus covers
  // all packets of a long title within its single time-out.
  if (ends_title(a)) End(kTrackTitle);
}
void CDeckCommands::OnTrackTitleFirst(const CDeckAnswer& a) {
  CDeckProtocol::OnTrackTitleFirst(a);
  if (ends_title(a)) End(kTrackTitle);
}
void CDeckCommands::OnDiscTitleNext(const CDeckAnswer& a) {
  CDeckProtocol::OnDiscTitleNext(a);
  if (ends_title(a)) End(kDiscTitle);
}
void CDeckCommands::OnDiscTitleFirst(const CDeckAnswer& a) {
  CDeckProtocol::OnDiscTitleFirst(a);
  if (ends_title(a)) End(kDiscTitle);
}
void CDeckCommands::OnRefused(const CDeckAnswer& a) {
  CDeckProtocol::OnRefused(a);
  // A refusal is not matched to a slot, so it ends every armed wait, including that of an
  // operation running beside the refused one.
  EndAll(CDeckWait::kRefused);
}
void CDeckCommands::OnDone92(const CDeckAnswer&) {
  End(kABNearB);
  End(kABMoveB);
}
void CDeckCommands::OnDone91(const CDeckAnswer&) {
  End(kABStart);
  End(kABMoveA);
}
void CDeckCommands::OnEditDone(const CDeckAnswer&) {
  // The same answer closes all seven edits, so one must finish before another is sent; otherwise
  // the answer to the first would end both waits.
  for (Slot s : {kErase, kMove, kCombine, kDivideExecute, kABSetA, kABSetB, kEraseAll}) End(s);
}
void CDeckCommands::OnDone8C(const CDeckAnswer&) { End(kCombineSelect); }
void CDeckCommands::OnDone8B(const CDeckAnswer&) { End(kDivideStart); }
void CDeckCommands::OnDone8A(const CDeckAnswer&) { End(kTrackTime); }
void CDeckCommands::OnDone89(const CDeckAnswer&) {}
// Serves disc and track titles, first packets and later ones. Each written packet has a Run of its
// own and waits for its own answer, unlike a read, where one Run spans the whole title.
void CDeckCommands::OnTitleWritten(const CDeckAnswer&) {
  End(kDiscTitleWrite);
  End(kTrackTitleWrite);
}
// No title packet follows this answer, so without this end the read of an untitled track would run
// to its time-out.
void CDeckCommands::OnNoTrackTitle(const CDeckAnswer&) { End(kTrackTitle); }
void CDeckCommands::OnNoDiscTitle(const CDeckAnswer&) { End(kDiscTitle); }
void CDeckCommands::OnTrackTime(const CDeckAnswer& a) {
  CDeckProtocol::OnTrackTime(a);
  End(kTrackTime);
}
void CDeckCommands::OnToc(const CDeckAnswer& a) {
  CDeckProtocol::OnToc(a);
  End(kToc);
}
void CDeckCommands::OnRemainTime(const CDeckAnswer& a) {
  CDeckProtocol::OnRemainTime(a);
  End(kRemainTime);
}
void CDeckCommands::OnName(const CDeckAnswer& a) {
  CDeckProtocol::OnName(a);
  End(kName);
}
void CDeckCommands::OnStatus(const CDeckAnswer& a) {
  CDeckProtocol::OnStatus(a);
  End(kStatus);
}
void CDeckCommands::OnPowerAnswer(const CDeckAnswer& a) {
  CDeckProtocol::OnPowerAnswer(a);
  End(kPowerOff);
}
void CDeckCommands::OnSyncSwitch1On(const CDeckAnswer& a) {
  CDeckProtocol::OnSyncSwitch1On(a);
  End(kSyncSwitch1);
}
void CDeckCommands::OnSyncSwitch1Off(const CDeckAnswer& a) {
  CDeckProtocol::OnSyncSwitch1Off(a);
  End(kSyncSwitch1);
}
void CDeckCommands::OnSyncSwitch2Off(const CDeckAnswer& a) {
  CDeckProtocol::OnSyncSwitch2Off(a);
  End(kSyncSwitch2);
}
void CDeckCommands::OnSyncSwitch2On(const CDeckAnswer& a) {
  CDeckProtocol::OnSyncSwitch2On(a);
  End(kSyncSwitch2);
}
void CDeckCommands::OnRemoteAnswer(const CDeckAnswer& a) {
  // Byte 4 holds the deck's lock flags at the port server; bit 1 is remote mode held.
  const int held = (a.Byte(4) & 0x02) ? 1 : 0;
  // An answer with the other state leaves the wait pending. With 0x03 in byte 4, held is 1, which
  // ends RemoteOnWait but not RemoteOffWait; with 0x01 it is 0 and the reverse holds.
  if (held == m_remoteWanted.load()) End(kRemote);
}
void CDeckCommands::OnRecordPaused(const CDeckAnswer& a) {
  CDeckProtocol::OnRecordPaused(a);
  End(kRecord);
}
void CDeckCommands::OnRecording(const CDeckAnswer& a) {
  CDeckProtocol::OnRecording(a);
  End(kPause);
}
void CDeckCommands::OnStopped(const CDeckAnswer& a) {
  CDeckProtocol::OnStopped(a);
  End(kStop);
}
void CDeckCommands::OnEjected(const CDeckAnswer& a) {
  CDeckProtocol::OnEjected(a);
  End(kEject);
}
void CDeckCommands::OnTitleSpace0(const CDeckAnswer& a) {
  CDeckProtocol::OnTitleSpace0(a);
  End(kTitleSpace);
}
void CDeckCommands::OnTitleSpace1(const CDeckAnswer& a) {
  CDeckProtocol::OnTitleSpace1(a);
  End(kTitleSpace);
}
void CDeckCommands::OnPowerOff(const CDeckAnswer& a) {
  CDeckProtocol::OnPowerOff(a);
  End(kPowerOff);
}
// No deck answer is expected once the port server goes, so every armed wait fails now instead of
// running to its time-out.
void CDeckCommands::OnServerClosing(const CDeckAnswer&) { EndAll(CDeckWait::kServerClosed); }
