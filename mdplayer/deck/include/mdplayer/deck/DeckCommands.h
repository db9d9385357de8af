// The deck's commands that need an answer, as "write, then wait until the answer has been
// taken in": each operation arms its wait, writes its frame and waits (time-out in ms
// first; INFINITE waits without limit) while the answers arrive on the thread that pumps
// the link. Several operations share one wait where one answer serves them.
//
// A refusal of the deck (40 03) ends every pending wait: the operation then fails, except
// remote on and off and the two synchronisation switches, which count it as done. The port
// server's closing notice fails every pending wait; Cancel fails them and every later one.
#pragma once

#include <atomic>

#include "mdplayer/deck/DeckProtocol.h"
#include "mdplayer/deck/DeckWait.h"

class CDeckCommands : public CDeckProtocol {
 public:
  CDeckCommands();
  ~CDeckCommands() override;

  bool ReadName(DWORD timeout);
  bool ReadDiscTitle0(DWORD timeout);
  bool ReadDiscTitle1(DWORD timeout);
  bool ReadTrackTitle0(DWORD timeout, int n);
  bool ReadTrackTitle1(DWORD timeout, int n);
  bool ReadToc(DWORD timeout, int n);
  bool WriteDiscTitleFirst0(DWORD timeout, const std::string& text);
  bool WriteDiscTitleFirst2(DWORD timeout, const std::string& text);
  bool WriteDiscTitleNextWait(DWORD timeout, int i, const std::string& text);
  bool EraseTrackWait(DWORD timeout, int n);
  bool DivideStartWait(DWORD timeout);
  bool CombineSelectWait(DWORD timeout, int a, int b);
  bool ReadStatus(DWORD timeout);
  bool MoveTrackWait(DWORD timeout, int from, int to);
  bool CombineWait(DWORD timeout, int a, int b);
  bool DivideExecuteWait(DWORD timeout);
  bool WriteTrackTitleFirst0(DWORD timeout, int n, const std::string& text);
  bool WriteTrackTitleFirst2(DWORD timeout, int n, const std::string& text);
  bool WriteTrackTitleNextWait(DWORD timeout, int i, const std::string& text);
  bool ReadTrackTime(DWORD timeout, int a, int n);
  bool ABEraseStartWait(DWORD timeout);
  bool ABEraseMoveAWait(DWORD timeout, int n);
  bool ABEraseSetAWait(DWORD timeout);
  bool ABEraseNearBWait(DWORD timeout);
  bool ABEraseMoveBWait(DWORD timeout, int n);
  bool ABEraseSetBWait(DWORD timeout);
  bool ReadRemainTime(DWORD timeout, int n);
  bool EraseAllWait(DWORD timeout);
  bool SyncSwitch1OffWait(DWORD timeout);
  bool SyncSwitch1OnWait(DWORD timeout);
  bool SyncSwitch2OffWait(DWORD timeout);
  bool SyncSwitch2OnWait(DWORD timeout);
  // Ended by the port server's lock-state frame for the deck showing remote mode held
  // (on) or let go (off); other lock notices end nothing.
  bool RemoteOnWait(DWORD timeout);
  bool RemoteOffWait(DWORD timeout);
  bool RecordWait(DWORD timeout);
  bool PauseWait(DWORD timeout);
  bool Command0206Wait(DWORD timeout);
  bool StopWait(DWORD timeout);
  bool StopWaitToc(DWORD timeout);
  bool EjectWait(DWORD timeout);
  bool ReadTitleSpace0(DWORD timeout, int n);
  bool ReadTitleSpace1(DWORD timeout, int n);
  bool PowerOffWait(DWORD timeout);

  // Fails every pending wait and every later one (the controller is stopping).
  void Cancel();

  void Reset() override;

  void OnTrackTitleNext(const CDeckAnswer& a) override;
  void OnTrackTitleFirst(const CDeckAnswer& a) override;
  void OnDiscTitleNext(const CDeckAnswer& a) override;
  void OnDiscTitleFirst(const CDeckAnswer& a) override;
  void OnRefused(const CDeckAnswer& a) override;
  void OnDone92(const CDeckAnswer& a) override;
  void OnDone91(const CDeckAnswer& a) override;
  void OnEditDone(const CDeckAnswer& a) override;
  void OnDone8C(const CDeckAnswer& a) override;
  void OnDone8B(const CDeckAnswer& a) override;
  void OnDone8A(const CDeckAnswer& a) override;
  void OnDone89(const CDeckAnswer& a) override;
  void OnTitleWritten(const CDeckAnswer& a) override;
  void OnNoTrackTitle(const CDeckAnswer& a) override;
  void OnNoDiscTitle(const CDeckAnswer& a) override;
  void OnTrackTime(const CDeckAnswer& a) override;
  void OnToc(const CDeckAnswer& a) override;
  void OnRemainTime(const CDeckAnswer& a) override;
  void OnName(const CDeckAnswer& a) override;
  void OnStatus(const CDeckAnswer& a) override;
  void OnPowerAnswer(const CDeckAnswer& a) override;
  void OnSyncSwitch1On(const CDeckAnswer& a) override;
  void OnSyncSwitch1Off(const CDeckAnswer& a) override;
  void OnSyncSwitch2Off(const CDeckAnswer& a) override;
  void OnSyncSwitch2On(const CDeckAnswer& a) override;
  void OnRemoteAnswer(const CDeckAnswer& a) override;
  void OnRecordPaused(const CDeckAnswer& a) override;
  void OnRecording(const CDeckAnswer& a) override;
  void OnStopped(const CDeckAnswer& a) override;
  void OnEjected(const CDeckAnswer& a) override;
  void OnTitleSpace0(const CDeckAnswer& a) override;
  void OnTitleSpace1(const CDeckAnswer& a) override;
  void OnPowerOff(const CDeckAnswer& a) override;
  void OnServerClosing(const CDeckAnswer& a) override;

 private:
  // The waits; operations on one line of the command table share one.
  enum Slot {
    kName,
    kDiscTitle,
    kTrackTitle,
    kToc,  // ReadToc, Command0206Wait, StopWaitToc
    kDiscTitleWrite,
    kErase,
    kDivideStart,
    kCombineSelect,
    kStatus,
    kMove,
    kCombine,
    kDivideExecute,
    kTrackTitleWrite,
    kTrackTime,
    kABStart,
    kABMoveA,
    kABSetA,
    kABNearB,
    kABMoveB,
    kABSetB,
    kRemainTime,
    kEraseAll,
    kSyncSwitch1,
    kSyncSwitch2,
    kRemote,
    kRecord,
    kPause,
    kStop,
    kEject,
    kTitleSpace,
    kPowerOff,
    kSlots
  };
  // Arms the slot, writes with `send`, waits; true when answered (or refused, for the
  // operations that count a refusal as done).
  template <class Writer>
  bool Run(Slot slot, DWORD timeout, Writer send);
  void End(Slot slot, CDeckWait::Outcome outcome = CDeckWait::kAnswered) {
    m_waits[slot].End(outcome);
  }
  void EndAll(CDeckWait::Outcome outcome);

  CDeckWait m_waits[kSlots];
  std::atomic<bool> m_cancelled{false};
  std::atomic<int> m_remoteWanted{-1};  // 1 remote on awaited, 0 off
};
