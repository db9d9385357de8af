// The MD player's single entry point to the deck. It owns the bus link, the waiting
// command layer, the bar link, the deck's state mirror and the disc model; the main window
// calls it for everything the user does and hears the results as three registered window
// messages, the unit events, sent (blocking) from the worker that did the work.
//
// Every operation that needs the deck's answers runs on a worker thread of its own. Deck
// operations take turns in the order they were started: one holds the deck from its first
// frame to its last answer, so remote brackets and title packets of two operations never
// interleave; waits for the bar hold no turn. A deck answer that does not come fails its
// wait after 10 s (30 s for erases), the port server's end fails it at once, and Shutdown
// fails every wait and joins the workers before anything is deleted.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mdplayer/deck/DeckBusLink.h"
#include "mdplayer/deck/DeckCommands.h"
#include "mdplayer/deck/DeckUnitState.h"
#include "mdplayer/deck/MDDiscModel.h"
#include "mdplayer/deck/OrvexLink.h"
#include "platform/ui.h"

class CWnd;

// The unit events: wParam an operation code, a progress step or a recording step; lParam
// its result (1 success, 0 failure unless a code says otherwise) or value.
constexpr const char* kUnitMdMessage = "WM_VIRTUAL_UNIT_MD";
constexpr const char* kUnitProgressMessage = "WM_VIRTUAL_UNIT_PROGRESS";
constexpr const char* kUnitQvMessage = "WM_VIRTUAL_UNIT_QV";  // registered, never sent
constexpr const char* kUnitSyncRecMessage = "WM_VIRTUAL_UNIT_SYNCREC";

// Operation codes of "WM_VIRTUAL_UNIT_MD".
enum DeckMdCode {
  kMdReadName = 1,
  kMdReadDiscTitles = 2,
  kMdWriteDiscTitle = 3,  // 0 unchanged, 1 written, 2 failed
  kMdReadDisc = 4,
  kMdEraseTracks = 5,
  kMdDivideStart = 6,
  kMdCombineSelect = 7,
  kMdReadStatus = 8,
  kMdMoveTrack = 9,
  kMdCombine = 10,
  kMdDivideExecute = 11,
  kMdWriteTrackTitle = 12,  // 0 unchanged, 1 written, 2 failed
  kMdRecordingTrack = 13,
  kMdReadTrackTimes = 15,
  kMdABEraseStart = 16,
  kMdABEraseSetA = 17,
  kMdABEraseMoveA = 18,
  kMdABEraseNearB = 19,
  kMdABEraseSetB = 20,
  kMdABEraseMoveB = 21,
  kMdEraseAll = 22,
  kMdStop = 23,
  kMdReread = 24,
  kMdEject = 25,
  kMdPowerOff = 26,
};

// Steps of "WM_VIRTUAL_UNIT_PROGRESS" (lParam: 0, the track, or the percentage done).
enum DeckProgressStep {
  kProgressReadBegin = 1,
  kProgressReadEnd = 2,
  kProgressTrackRead = 3,
  kProgressReadingTrack = 4,
  kProgressEraseBegin = 8,
  kProgressEraseEnd = 9,
  kProgressTrackErased = 10,
  kProgressErasingTrack = 11,
};

// Remembers what the window asked for last, so that it can update its track list when
// the result arrives. A taker answers only for the kind held, then marks it taken (0).
class CDeckOperationRecord {
 public:
  enum Kind { kNone = -1, kTaken = 0, kErase, kDivide, kCombine, kMove, kABErase, kTitleWrite };

  int GetKind() const;
  bool SetErase(const std::vector<int>& tracks);  // at least one, every track 1 or more
  bool SetDivide(int track);
  bool SetCombine(int a, int b);
  bool SetMove(int from, int to);
  bool SetABErase(int track);
  bool SetTitleWrite(int track);
  bool TakeErase(std::vector<int>& tracks);
  int PeekEraseCount() const;  // 0 unless an erase is held
  bool TakeDivide(int& track);
  bool PeekDivide(int& track) const;
  bool TakeCombine(int& a, int& b);
  bool TakeMove(int& from, int& to);
  bool TakeABErase(int& track);
  bool TakeTitleWrite(int& track);

 private:
  bool Take(Kind kind);
  mutable std::mutex m_mu;
  int m_kind = kNone;
  std::vector<int> m_tracks;
  int m_a = 0, m_b = 0;
};

class CDeckController : public CDeckUnitOwner {
 public:
  // A deck answer that does not come fails its wait after this long; erases get longer.
  static constexpr DWORD kAnswerTimeout = 10000;
  static constexpr DWORD kEraseTimeout = 30000;
  static constexpr DWORD kStatusTimeout = 5000;
  // The bar must start and enter record mode within this time.
  static constexpr DWORD kBarLockTimeout = 30000;

  explicit CDeckController(const CDeckBusCalls& calls = PortCallerCalls());
  ~CDeckController() override;
  CDeckController(const CDeckController&) = delete;
  CDeckController& operator=(const CDeckController&) = delete;

  // ---- Life ----
  // Connects (the built-in unit's port with `openPort`) and makes the parts; the deck's
  // answers are taken for `address` ('G', or 'H' for "MD2"). False, with nothing left
  // behind, when it cannot; refused while started.
  bool Start(int address, bool openPort);
  // Fails every wait, joins the workers (serving the events they are sending meanwhile
  // when called on the owner window's thread), then deletes the parts. Not to be called
  // from inside the handler of a unit event (its worker waits for that handler to return).
  void Shutdown();
  bool IsStarted() const;
  // Once.
  bool SetOwnerWindow(CWnd* window);
  void SetSecondTitleSet(bool on) { m_secondSet = on; }
  bool GetSecondTitleSet() const { return m_secondSet; }
  bool SetTitlePacketInterval(int ms);
  int GetTitlePacketInterval() const { return m_interval; }
  bool SetTitleLengthNoInterval(int characters);
  int GetTitleLengthNoInterval() const { return m_noIntervalLength; }

  // ---- Plain sends (caller's thread, no waiting) ----
  bool PowerOn();
  bool Play();
  bool Stop();
  bool Pause();
  bool Next();
  bool Previous();
  bool Record();
  bool FastRewind();
  bool FastForward();
  bool SearchEnd();
  bool PlayTrack(int a, int n);
  bool RequestTrackReport() override;
  bool DivideAdjust(int n);
  bool CombineSelect(int a, int b);
  // EditCancel then RemoteOff; true only when both were written.
  bool CancelEdit();
  // Hands one received frame to its sink (the window's 55 ms timer calls it).
  bool PumpFrame();

  // ---- Queries (caller's thread) ----
  // The parts themselves (null before Start); their getters answer as documented there.
  CDeckUnitState* Unit() { return m_unit.get(); }
  CMDDiscModel* Model() { return m_model.get(); }
  CDeckOperationRecord& OperationRecord() { return m_record; }
  bool HasDisc() const;
  bool IsTocReady() const;
  bool IsWritable() const;
  // Minutes and seconds, seconds carried at 60; the position is the unit's track and its
  // time into the track.
  bool GetElapsedInDisc(int& track, int& minutes, int& seconds) const;
  bool GetRemainingInDisc(int& minutes, int& seconds) const;
  bool GetRemainingInTrack(int& minutes, int& seconds) const;
  // The total recorded time and the capacity (total + recordable). While the capacity's
  // minutes are below 3, 160 minutes are added to the capacity, and to the total when
  // also the unit is not in stereo and the tracks add up to more than 2 minutes.
  bool GetDiscTotalTime(int& minutes, int& seconds) const;
  bool GetDiscCapacity(int& minutes, int& seconds) const;

  // ---- Worker operations: true once started, false when their arguments are refused ----
  virtual bool StartReadName();
  virtual bool StartReadDiscTitles();
  virtual bool StartReadDisc();
  virtual bool StartWriteDiscTitle0(const std::string& title);
  virtual bool StartWriteDiscTitle2(const std::string& title);
  // Erases the listed tracks (1-based), highest first, each once.
  virtual bool StartEraseTracks(const std::vector<int>& tracks);
  virtual bool StartDivide();
  virtual bool StartCombineSelect(int a, int b);
  virtual bool StartReadStatus();
  bool StartReadAll() override;
  // Moves track `from` into the gap `to` of the list (1-based; the gap before track `to`,
  // or after the last track for count + 1). Refused for a gap next to the track itself.
  virtual bool StartMoveTrack(int from, int to);
  virtual bool StartCombine(int a, int b);
  virtual bool StartDivideExecute();
  virtual bool StartWriteTrackTitles(int track, const std::string& ascii,
                                     const std::string& second);
  virtual bool StartWriteDiscTitles(const std::string& ascii, const std::string& second);
  virtual bool StartReadTrackTimes(int from, int to);
  virtual bool StartABErase();
  virtual bool StartABEraseSetA();
  virtual bool StartABEraseMoveA(int n);
  virtual bool StartABEraseNearB();
  virtual bool StartABEraseSetB();
  virtual bool StartABEraseMoveB(int n);
  virtual bool StartEraseAll();
  virtual bool StartWriteTrackTitle0(int track, const std::string& title);
  virtual bool StartWriteTrackTitle2(int track, const std::string& title);
  virtual bool StartStop();
  bool StartReread() override;
  virtual bool StartEject();
  virtual bool StartPowerOff();
  // Recording bookkeeping (the unit state calls these on the pumping thread).
  void OnRecordingStarted() override;
  void OnRecordingTrackAdded() override;
  void OnRecordingEnded() override;
  void ResetDiscModel() override;
  // The steps of a synchronised recording.
  virtual bool StartSync1(int device);
  virtual bool StartSync2(int device);
  virtual bool StartSync3();
  virtual bool StartSync4();
  virtual bool StartSync5();
  virtual bool StartSync6(long a, short b, int x);
  virtual bool StartSync7();
  virtual bool StartSync8();
  virtual bool StartSyncWriteTrackTitle2(int track, const std::string& title);
  virtual bool StartSyncWriteTrackTitle0(int track, const std::string& title);
  bool ReleaseBar();
  bool IsBarReleased() const;
  bool UnlockBar(int device);
  virtual bool StartSyncTitleSpace0(int n);
  virtual bool StartSyncTitleSpace1(int n);

 private:
  // A worker's turn at the deck.
  class Turn {
   public:
    Turn(CDeckController& c, bool deck, uint64_t ticket) : m_c(c), m_held(deck), m_ticket(ticket) {}
    bool Wait();
    // Lets the next deck operation go (a worker that goes on to wait for the bar).
    void Release();

   private:
    CDeckController& m_c;
    bool m_held;
    uint64_t m_ticket;
  };
  struct Worker {
    std::thread thread;
    bool done = false;
  };
  // Starts `work` on a thread of its own; `deck` takes a turn at the deck (in the order
  // of the calls) before it runs. False when stopping or not started.
  bool Launch(bool deck, std::function<void(Turn&)> work);
  void ReapLocked();
  bool WaitTurn(uint64_t ticket);
  void ReleaseTurn(uint64_t ticket);
  void Notify(UINT message, int code, int value);
  void Md(int code, int result) { Notify(m_msgMd, code, result); }
  void Progress(int step, int value) { Notify(m_msgProgress, step, value); }
  void SyncRec(int step, int result) { Notify(m_msgSyncRec, step, result); }
  void DeleteParts();

  // The work of the workers (on their threads).
  bool ReadDiscTitlesWork();
  void ReadDiscWork();
  void ReadCapacityWork();
  // One title written with its space check and pauses: 0 unchanged, 1 written, 2 failed.
  int WriteTitleWork(bool disc, int set, int track, const std::string& title);
  // The packets of a title, without space check or pause; false at the first failure.
  bool WritePackets(bool disc, int set, int track, const std::string& title, bool pause);
  // Writes each set whose title differs from the model's; false at the first failure.
  bool WriteBothSetsWork(bool disc, int track, const std::string& ascii, const std::string& second);
  int SyncWriteTitleWork(int set, int track, const std::string& title);
  bool TitleEquals(bool disc, int set, int track, const std::string& title) const;
  void StoreTitle(bool disc, int set, int track, const std::string& title);
  int CurrentTrack() const;

  const CDeckBusCalls m_calls;
  std::unique_ptr<CDeckBusLink> m_link;
  std::unique_ptr<CDeckCommands> m_commands;
  std::unique_ptr<CMDDiscModel> m_model;
  std::unique_ptr<CDeckUnitState> m_unit;
  std::unique_ptr<COrvexLinkSync> m_bar;
  std::atomic<HWND> m_owner{nullptr};
  CDeckOperationRecord m_record;
  std::atomic<int> m_recMarker{-1};
  std::atomic<int> m_recTracks{0};
  std::atomic<bool> m_secondSet{true};
  std::atomic<int> m_interval{150};
  std::atomic<int> m_noIntervalLength{256};
  UINT m_msgMd = 0, m_msgProgress = 0, m_msgQv = 0, m_msgSyncRec = 0;

  mutable std::mutex m_workMu;
  std::condition_variable m_workCv;
  std::list<Worker> m_workers;
  bool m_stopping = false;
  uint64_t m_nextTicket = 0;
  uint64_t m_serving = 0;
};
