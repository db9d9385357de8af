// CChangerDevice: what the PC knows of one CD changer (number 1..3, address 'A'..'C'):
// whether it answered, its model, current disc and track, position, the disc and track
// the last play or pause asked for, its flags; its state machine (21 states, one
// current); at most one pending record request (the caller's record, a time-out worker
// and the system-wide mutex "__CD%d_MUTEX__"). Inside StackerLink; tests reach it
// through CStackerLink::Device or build one over a ChangerBus of their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "devicelink/Codes.h"
#include "devicelink/StackerLink.h"
#include "platform/kernel.h"

// How a device reaches the bus (the controller hands it its CCommCtrl through this).
class ChangerBus {
 public:
  virtual ~ChangerBus() = default;
  virtual int WriteCom(unsigned char* frame) = 0;  // frame[1] is its length
  virtual int WriteAscii(const CString& hex) = 0;
  virtual int LockDev(unsigned char address, int lock) = 0;
  virtual int CheckLock(unsigned char address, unsigned char& state) = 0;
};

class CChangerDevice;

// The frame (kind 0xB0) that forwards a changer event to the MD player; its length, or
// -2101 for an event without a frame form. Used by CStackerLink::SendEventToMd.
int BuildMdEventFrame(unsigned event, long value, unsigned char out[32]);

// One state of a changer's state machine; the base holds the behaviour every state has
// unless it overrides it.
class CChangerState {
 public:
  CChangerState(const char* name, int number) : m_number(number), m_name(name) {}
  virtual ~CChangerState() = default;
  int Number() const { return m_number; }
  const CString& Name() const { return m_name; }

  virtual void OnEnter(CChangerDevice& d, int previous);
  virtual void OnSameState(CChangerDevice&) {}
  virtual void OnLeave(CChangerDevice& d);
  virtual void OnAnswer(CChangerDevice& d, unsigned code, long value);
  virtual void OnError(CChangerDevice& d, int code);
  virtual int RemoteOn(CChangerDevice& d, int on);
  virtual int PowerOn(CChangerDevice& d, int on);
  virtual int Play(CChangerDevice& d, int track, int disc);
  virtual int OneTrackPlay(CChangerDevice& d, int track, int disc);
  virtual int SeekPlay(CChangerDevice&) { return devicelink::changer::kNotPossibleNow; }
  virtual int PauseAt(CChangerDevice& d, int track, int disc);
  virtual int Pause(CChangerDevice& d, int on);
  virtual int OneTrackPause(CChangerDevice& d, int track, int disc);
  virtual int Stop(CChangerDevice& d);
  virtual int REW(CChangerDevice& d, int mode) { return BeginScan(d, mode, false); }
  virtual int FF(CChangerDevice& d, int mode) { return BeginScan(d, mode, true); }
  virtual int Prev(CChangerDevice& d) { return StepTrack(d, false); }
  virtual int Next(CChangerDevice& d) { return StepTrack(d, true); }
  virtual int PeakSearch(CChangerDevice&) { return devicelink::changer::kNotPossibleNow; }
  virtual int FadeOut(CChangerDevice&, int) { return devicelink::changer::kNotPossibleNow; }
  virtual int FadeIn(CChangerDevice&, int) { return devicelink::changer::kNotPossibleNow; }
  virtual int ModelNameReq(CChangerDevice& d) { return Write7(d, 0x20, 0x22); }
  virtual int ModelReq(CChangerDevice& d) { return Write7(d, 0x20, 0x10); }
  virtual int StatusReq(CChangerDevice& d) { return Write7(d, 0x20, 0x20); }
  virtual int DiscDataReq(CChangerDevice& d) { return Write7(d, 0x20, 0x21); }
  virtual int TocReq(CChangerDevice& d, int disc);
  virtual int PosReq(CChangerDevice& d, int disc);
  virtual int IsrcReq(CChangerDevice&) { return devicelink::changer::kNotPossibleNow; }
  virtual int MemoReq(CChangerDevice& d, int kind, int disc);
  virtual int TextLangReq(CChangerDevice& d) { return Write7(d, 0x20, 0x23); }
  virtual int SetTextLang(CChangerDevice& d, unsigned char language);
  virtual int TextReq(CChangerDevice& d, int kind, int index);
  virtual int TrackTimeReq(CChangerDevice& d, int track, int disc);
  virtual int SetPositionReports(CChangerDevice& d, int on);
  virtual int MemoSetReq(CChangerDevice&, const CString&, int, int) {
    return devicelink::changer::kNotPossibleNow;
  }

 protected:
  // Writes 81 07 05 a hi lo FF; a failed write moves to the error state.
  int Write7(CChangerDevice& d, uint8_t hi, uint8_t lo);
  int Write8(CChangerDevice& d, uint8_t hi, uint8_t lo, uint8_t p);
  // Writes the upper unit's request 81 07 07 u op n-200 FF about disc (or index) n > 200.
  int WriteUpper7(CChangerDevice& d, uint8_t op, int n);
  int WriteFrame(CChangerDevice& d, const uint8_t* frame, int len, bool errorOnFail = true);
  void WritePrep(CChangerDevice& d);
  void EndDelayedWrite(CChangerDevice& d);
  void SetOneTrack(CChangerDevice& d);
  void EndOneTrack(CChangerDevice& d);
  // On entering a state where nothing plays: the counter and the pause-resume mark go
  // back to 0, one-track mode ends and the position is 0 (and the track of interest too
  // when `forgetTrack`).
  void ClearPlayback(CChangerDevice& d, bool forgetTrack);
  int BuildPlayFrame(CChangerDevice& d, int disc, int track, bool pause);
  // Writes the play (or pause) frame of `track` on `disc`.
  int WritePlayFrame(CChangerDevice& d, int disc, int track, bool pause);
  // Arms the delayed write of the play (or pause) frame of the requested disc and track.
  void DelayPlayFrame(CChangerDevice& d, unsigned ms, bool pause);
  // Goes to `track` of `disc` and notes both as requested; another disc than the current
  // one is stopped first and started from its beginning.
  int SendGoTo(CChangerDevice& d, int disc, int track, bool pause, bool otherDisc);
  int SendPause(CChangerDevice& d, int on);
  int PlayDisc(CChangerDevice& d, int track, int disc);
  int PauseAtRoutine(CChangerDevice& d, int track, int disc);
  int BeginScan(CChangerDevice& d, int mode, bool forward);
  int StepTrack(CChangerDevice& d, bool forward);
  int SendOneTrackMode(CChangerDevice& d);
  int SendMemo(CChangerDevice& d, const CString& memo, int kind, int index);
  int CheckTrackEnd(CChangerDevice& d, unsigned code, bool rewinding);
  void AsPlaying(CChangerDevice& d);

  int m_number;
  CString m_name;
  uint8_t m_frame[32] = {0x81, 0x07, 0x05, 0x41, 0x02, 0x01, 0xFF};
  int m_frameLen = 7;
};

enum ChangerStateNumber {
  kPowerOff = 1,
  kError,
  kPlay,
  kOneTrackPlay,
  kFF,
  kSlowFF,
  kRew,
  kSlowRew,
  kPause,
  kStop,
  kChange2Play,
  kChange2Pause,
  kPrePlay,
  kPreTrackPlay,
  kPreFF,
  kPreSlowFF,
  kPreRew,
  kPreSlowRew,
  kPrePause,
  kSearch,
  kOpen
};

class CChangerDevice {
 public:
  CChangerDevice(int changer, ChangerEventCallback callback, void* context, ChangerBus* bus);
  ~CChangerDevice();
  CChangerDevice(const CChangerDevice&) = delete;
  CChangerDevice& operator=(const CChangerDevice&) = delete;

  int IsIdle();
  CString GetStatName();
  void OnNormalAnswer(unsigned code, long value, bool converted);
  void OnLongAnswer(unsigned code, const unsigned char* frame, bool converted);
  void OnErrorAnswer(int code);
  void RemoteOffAtClose();
  int RemoteOn(int on);
  int LockDevice(int lock);
  int CheckLock(unsigned char& state);
  int PowerOn(int on);
  int Play(int track, int disc);
  int OneTrackPlay(int track, int disc, int flag);
  int SeekPlay(int minutes, int seconds);
  int PauseAt(int track, int disc);
  int Pause(int on);
  int OneTrackPause(int track, int disc, int flag);
  int Stop(int closeWhenIdle);
  int REW(int on);
  int FF(int on);
  int Prev();
  int Next();
  int PeakSearch();
  int FadeOut(int seconds);
  int FadeIn(int seconds);
  int ModelNameReq(CString* name);
  int ModelReq();
  int GetModel(CCbModelData& model, unsigned ms);
  int StatusReq();
  int DiscDataReq();
  int TocReq(CIndexCharData* record);
  int PosReq(CIndexCharData* record);
  int IsrcReq(CIndexCharData* record);
  int GetMediaKey(CString* key, unsigned ms);
  int MemoReq(CTextStringData* record, int kind, int disc, int characterMode);
  int TextLangReq(CIndexCharData* record);
  int SetTextLangNoWait(unsigned char language);
  int SetTextLang(unsigned char language, unsigned ms);
  int TextReq(CTextStringData* record, int kind, int index);
  int TrackTimeReq(int track);
  int ElapsedTimeReq(int on);
  int MemoSetReq(const CString& memo, int kind, int index);

  int RequestTrackTime(int track);
  int WriteAscii(const CString& text) { return m_bus->WriteAscii(text); }
  int WriteCom(unsigned char* frame) { return m_bus->WriteCom(frame); }
  int DelayedWrite(unsigned ms, const unsigned char* frame);
  void EndDelayedWrite();
  void ChangeState(int number);
  void Notify(unsigned code, const unsigned char* data);
  void NotifyValue(unsigned code, uint32_t value);
  void SetCallback(ChangerEventCallback cb, void* context);
  int StartTimeout(unsigned code, unsigned ms);
  void CancelTimeout();
  void EndRequest();
  bool SeekMutexHeld() const { return m_seekMutex != nullptr; }
  void ReleaseSeekMutex();

  // Read by the controller and by tests.
  int Changer() const { return m_changer; }
  uint8_t Address() const { return static_cast<uint8_t>(0x40 + m_changer); }
  uint8_t Upper() const { return static_cast<uint8_t>(0x92 + m_changer); }
  bool Answered() const { return m_answered.load(); }
  int CurrentDisc() const { return m_currentDisc; }
  int CurrentTrack() const { return m_currentTrack; }
  int Capacity() const;
  bool ModelKnown() const { return m_modelKnown.load(); }
  const CCbData& Model() const { return m_model; }
  bool RequestPending() const { return m_requestMutex != nullptr; }
  int TimeoutsFired() const { return m_timeoutsFired.load(); }
  CRITICAL_SECTION& AnswerLock() { return m_answerLock; }

  // The state machine's fields (the states read and write them).
  ChangerBus* m_bus;
  int m_changer;
  int m_remote = 0;
  int m_elapsedTime = 0;
  int m_counter = 0;  // the search state's step
  uint32_t m_seekTarget = 0;
  int m_requestedDisc = 0;
  uint8_t m_trackOfInterest = 0;
  int m_memoMode = 0;
  std::atomic<int> m_currentDisc{0};
  std::atomic<int> m_currentTrack{0};
  uint32_t m_position = 0;
  uint32_t m_lastTrackTime =
      0;  // (track << 24) | (minutes << 8) | seconds of the last track time answer
  uint8_t m_oneTrackMode = 0;
  int m_oneTrackFlag = 0;
  // Kept per changer, so that one changer's one-track play never steers another's.
  uint8_t m_pauseResume = 0;
  uint8_t m_sameDisc = 0;
  uint8_t m_retry[2] = {};  // change2play, change2pause

 private:
  friend class CChangerState;
  void DelayedWriteDue(uint64_t generation);
  CChangerState* State() const { return m_current; }
  int Checked() const { return m_answered.load() ? 0 : devicelink::changer::kBadChanger; }
  int PlayChecks(int track, int disc, bool pauseAt);
  int OneTrackChecks(int track, int disc);
  int BeginRequest(void* record, unsigned code, unsigned ms,
                   int (CChangerState::*op)(CChangerDevice&), bool*);
  template <class F>
  int Request(void* record, unsigned code, unsigned ms, F op);
  void Complete(unsigned code, void* record);
  void MediaKeyTrack(long value);
  void PumpUntil(const std::function<bool()>& done, unsigned ms);
  void TimeoutFired(uint64_t generation, unsigned code);
  void NormalAnswer(unsigned code, long value, bool converted, bool synthetic);
  void LongAnswer(unsigned code, const unsigned char* frame, bool converted, bool synthetic);
  void TextPart(unsigned first, const unsigned char* p, int from, int n, void* rec);
  std::string m_textRaw;

  std::atomic<bool> m_answered{false};
  CChangerState* m_states[22] = {};
  CChangerState* m_current = nullptr;
  CRITICAL_SECTION m_callbackLock;
  CRITICAL_SECTION m_writeLock;
  CRITICAL_SECTION m_answerLock;
  CRITICAL_SECTION m_timeoutLock;
  ChangerEventCallback m_callback;
  void* m_context;
  HANDLE m_seekMutex = nullptr;
  CString m_seekMutexName;
  CCbData m_model;
  std::atomic<bool> m_modelKnown{false};
  std::atomic<HANDLE> m_requestMutex{nullptr};
  CString m_requestMutexName;
  void* m_record = nullptr;
  CString* m_mediaKey = nullptr;
  unsigned m_expected = 0;
  uint8_t m_textCharset = 0;
  uint8_t m_textSequence = 0;
  std::atomic<int> m_keyStep{0};
  std::atomic<bool> m_textLangAnswered{false};
  // The pending request's time-out on the process's timer queue (0: none), under the
  // time-out lock; a callback that fired late finds its request ended by the generation.
  uint64_t m_timeout = 0;
  uint64_t m_generation = 0;
  std::atomic<int> m_timeoutsFired{0};
  // The pending delayed write (0: none) and its frame, under the write lock.
  uint64_t m_delayed = 0;
  uint64_t m_delayedGeneration = 0;
  unsigned char m_delayedFrame[32] = {};
};
