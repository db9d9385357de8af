/*
 * Keeps what is known of one changer and carries each request from the caller's command to the
 * event that ends it. Commands check their arguments, then run the current state object under the
 * write lock. Answers come in at OnNormalAnswer, OnLongAnswer and OnErrorAnswer under the answer
 * lock, update disc, track and model, move the state and complete the registered request. A
 * request consists of a named mutex, a record pointer, an expected code and a time-out, and there
 * is one at a time. Where both locks are needed, the answer lock is taken before the write lock.
 */
#include "devicelink/ChangerDevice.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <thread>

#include "ChangerText.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace changer = devicelink::changer;
namespace bus = devicelink::bus;

namespace {

// Tells TimeoutFired which handler ends a request of this code. 0x2060 counts as long, so the
// time-outs of the media key steps, which carry that code, reach LongAnswer.
bool IsLongCode(unsigned c) {
  switch (c) {
    case 0x2022:
    case 0x2023:
    case 0x2040:
    case 0x2042:
    case 0x2046:
    case 0x2060:
    case 0x2063:
    case 0x2064: return true;
    default: return c >= 0x2048 && c <= 0x204D;
  }
}

// A CD-Text or memo text grows at most this far (raw bytes); a longer one is unusable.
constexpr size_t kMaxText = 1024;

using platform::CriticalSectionLock;

}  // namespace

// Must give a separate heap object for each number, because the destructor deletes every slot.
CChangerState* MakeChangerState(int number);  // ChangerStates.cpp

CChangerDevice::CChangerDevice(int changer, ChangerEventCallback callback, void* context,
                               ChangerBus* bus)
    : m_bus(bus), m_changer(changer), m_callback(callback), m_context(context) {
  InitializeCriticalSection(&m_callbackLock);
  // The names are built from the changer number alone, for example "__CD2_SEEKPLAY_MUTEX__", so
  // every program that drives changer 2 meets the same mutex.
  m_seekMutexName.Format("__CD%d_SEEKPLAY_MUTEX__", changer);
  m_requestMutexName.Format("__CD%d_MUTEX__", changer);
  for (int i = 1; i <= 21; ++i) m_states[i] = MakeChangerState(i);
  // The device starts as powered off; the power-on answer 0x0102 moves it from there to stop.
  m_current = m_states[kPowerOff];
  InitializeCriticalSection(&m_writeLock);
  InitializeCriticalSection(&m_answerLock);
  InitializeCriticalSection(&m_timeoutLock);
}

// The order matters: requests and timers end first, then the state objects go, and the locks last,
// since a running callback still uses both.
CChangerDevice::~CChangerDevice() {
  EndRequest();
  EndDelayedWrite();
  // A time-out or delayed write that has already fired may still be running: the device
  // goes only after it.
  platform::kernel::timer_queue().cancel_all(this);
  ReleaseSeekMutex();
  for (auto*& s : m_states) {
    delete s;
    s = nullptr;
  }
  DeleteCriticalSection(&m_timeoutLock);
  DeleteCriticalSection(&m_answerLock);
  DeleteCriticalSection(&m_writeLock);
  DeleteCriticalSection(&m_callbackLock);
}

int CChangerDevice::IsIdle() {
  const CString& n = m_current->Name();
  return n == "stop" || n == "powerOff" ? 1 : 0;
}

// Copies the name under the write lock, so that a state change on another thread cannot swap
// m_current in between.
CString CChangerDevice::GetStatName() {
  CriticalSectionLock g(m_writeLock);
  return m_current->Name();
}

// A capacity of 0 stays 0 even when converted, and the range checks read it as "no known limit". A
// raw[2] of 100 that came converted gives 300.
int CChangerDevice::Capacity() const {
  int cap = m_model.raw[2];
  if (cap && m_model.converted) cap += 200;
  return cap;
}

void CChangerDevice::SetCallback(ChangerEventCallback cb, void* context) {
  CriticalSectionLock g(m_callbackLock);
  m_callback = cb;
  m_context = context;
}

// The callback runs with the callback lock held, so SetCallback on another thread returns only
// after a running callback has finished. Changer 2 with code 0x2020 gives the event word
// 0x00022020.
void CChangerDevice::Notify(unsigned code, const unsigned char* data) {
  CriticalSectionLock g(m_callbackLock);
  if (m_callback) m_callback((static_cast<unsigned>(m_changer) << 16) | code, data, m_context);
}

// Sends the value most significant byte first: 0x01020304 becomes 1, 2, 3, 4. The bytes live on
// the stack, so the receiver must copy what it wants to keep.
void CChangerDevice::NotifyValue(unsigned code, uint32_t value) {
  unsigned char b[4] = {static_cast<unsigned char>(value >> 24),
                        static_cast<unsigned char>(value >> 16),
                        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  Notify(code, b);
}

void CChangerDevice::ChangeState(int number) {
  CriticalSectionLock g(m_writeLock);
  if (number < 1 || number > 21) return;
  // Entering the state that is already current runs neither OnLeave nor OnEnter; the state gets
  // OnSameState instead.
  if (m_current->Number() == number) {
    m_current->OnSameState(*this);
    return;
  }
  CChangerState* old = m_current;
  // The old state is still current while OnLeave runs, and the new one is already current when
  // OnEnter runs and learns where it came from.
  old->OnLeave(*this);
  m_current = m_states[number];
  m_current->OnEnter(*this, old->Number());
}

// ---- commands -------------------------------------------------------------------------

void CChangerDevice::RemoteOffAtClose() {
  // Writes the frame directly, past the state object, and only if remote control is on. The digit
  // completes the address byte: changer 3 gives 43, the hex code of 'C'.
  if (!m_remote) return;
  CString s;
  s.Format("8107054%d1002FF", m_changer);
  WriteAscii(s);
}

// Body of a simple command: the check comes before the lock, and its code is returned unchanged.
// The macro returns from the enclosing method, so nothing may follow it there.
#define STATE_OP(expr)                  \
  do {                                  \
    if (int c = Checked()) return c;    \
    CriticalSectionLock g(m_writeLock); \
    return m_current->expr;             \
  } while (0)

int CChangerDevice::RemoteOn(int on) { STATE_OP(RemoteOn(*this, on)); }
int CChangerDevice::PowerOn(int on) { STATE_OP(PowerOn(*this, on)); }
int CChangerDevice::Pause(int on) { STATE_OP(Pause(*this, on)); }
int CChangerDevice::REW(int on) { STATE_OP(REW(*this, on)); }
int CChangerDevice::FF(int on) { STATE_OP(FF(*this, on)); }
int CChangerDevice::Prev() { STATE_OP(Prev(*this)); }
int CChangerDevice::Next() { STATE_OP(Next(*this)); }
int CChangerDevice::PeakSearch() { STATE_OP(PeakSearch(*this)); }
int CChangerDevice::FadeOut(int s) { STATE_OP(FadeOut(*this, s)); }
int CChangerDevice::FadeIn(int s) { STATE_OP(FadeIn(*this, s)); }
int CChangerDevice::StatusReq() { STATE_OP(StatusReq(*this)); }
int CChangerDevice::DiscDataReq() { STATE_OP(DiscDataReq(*this)); }

// Runs without Checked, unlike the commands above, so the model can be asked for where they would
// return early.
int CChangerDevice::ModelReq() {
  CriticalSectionLock g(m_writeLock);
  return m_current->ModelReq(*this);
}

// Goes straight to the bus and leaves the state object out; the write lock still keeps it apart
// from other commands.
int CChangerDevice::LockDevice(int lock) {
  if (int c = Checked()) return c;
  CriticalSectionLock g(m_writeLock);
  return m_bus->LockDev(Address(), lock);
}

int CChangerDevice::CheckLock(unsigned char& state) {
  if (int c = Checked()) return c;
  CriticalSectionLock g(m_writeLock);
  return m_bus->CheckLock(Address(), state);
}

// Disc 0 means the current disc, so a track without a disc needs one to be known. With a capacity
// of 200, disc 201 gives kOutOfRange for Play but kNotPossibleNow for PauseAt.
int CChangerDevice::PlayChecks(int track, int disc, bool pauseAt) {
  if (track < 0 || disc < 0) return changer::kOutOfRange;
  if (m_currentDisc == 0 && disc == 0 && track != 0) return changer::kNotPossibleNow;
  const int cap = Capacity();
  if (cap && disc > cap) return pauseAt ? changer::kNotPossibleNow : changer::kOutOfRange;
  return 0;
}

// Stricter than PlayChecks: track 0 is refused, and disc 0 always needs a known current disc.
int CChangerDevice::OneTrackChecks(int track, int disc) {
  if (track < 1 || disc < 0) return changer::kOutOfRange;
  if (m_currentDisc == 0 && disc == 0) return changer::kNotPossibleNow;
  const int cap = Capacity();
  if (cap && disc > cap) return changer::kOutOfRange;
  return 0;
}

int CChangerDevice::Play(int track, int disc) {
  if (int c = Checked()) return c;
  if (int c = PlayChecks(track, disc, false)) return c;
  CriticalSectionLock g(m_writeLock);
  return m_current->Play(*this, track, disc);
}

int CChangerDevice::PauseAt(int track, int disc) {
  if (int c = Checked()) return c;
  if (int c = PlayChecks(track, disc, true)) return c;
  CriticalSectionLock g(m_writeLock);
  return m_current->PauseAt(*this, track, disc);
}

int CChangerDevice::OneTrackPlay(int track, int disc, int flag) {
  if (int c = Checked()) return c;
  if (int c = OneTrackChecks(track, disc)) return c;
  CriticalSectionLock g(m_writeLock);
  // Set under the same lock as the command and before it, so the state object finds the flag that
  // belongs to this call.
  m_oneTrackFlag = flag;
  return m_current->OneTrackPlay(*this, track, disc);
}

int CChangerDevice::OneTrackPause(int track, int disc, int flag) {
  if (int c = Checked()) return c;
  if (int c = OneTrackChecks(track, disc)) return c;
  CriticalSectionLock g(m_writeLock);
  m_oneTrackFlag = flag;
  return m_current->OneTrackPause(*this, track, disc);
}

void CChangerDevice::ReleaseSeekMutex() {
  if (!m_seekMutex) return;
  ReleaseMutex(m_seekMutex);
  // Closing the handle frees the name. SeekPlay goes by whether the name exists, so other programs
  // stay shut out until this is done.
  CloseHandle(m_seekMutex);
  m_seekMutex = nullptr;
}

int CChangerDevice::SeekPlay(int minutes, int seconds) {
  if (int c = Checked()) return c;
  // Minutes may not pass 255, because they fill a single byte of the target word.
  if ((minutes == 0 && seconds == 0) || minutes > 255 || seconds > 60 || minutes < 0 || seconds < 0)
    return changer::kOutOfRange;
  if (m_currentTrack == 0) return changer::kNotPossibleNow;
  CriticalSectionLock g(m_writeLock);
  bool took = false;
  // A mutex left from an earlier seek of this device is used again; `took` records whether this
  // call made it and so may give it back on failure.
  if (!m_seekMutex) {
    HANDLE m = CreateMutexA(nullptr, FALSE, m_seekMutexName.c_str());
    if (!m) return changer::kNotPossibleNow;
    // An existing name means that another holder is seeking on this changer, so the call fails at
    // once and does not wait.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(m);
      return changer::kNotPossibleNow;
    }
    WaitForSingleObject(m, INFINITE);
    m_seekMutex = m;
    took = true;
  }
  // Track in the top byte, minutes in bits 8..15, seconds in bits 0..7: track 2 at 1:30 is
  // 0x0200011E. m_position from the 0x2050 answer is packed the same way, so the two compare
  // directly.
  const uint32_t target = (static_cast<uint32_t>(m_currentTrack) << 24) |
                          (static_cast<uint32_t>(minutes) << 8) | static_cast<uint32_t>(seconds);
  // With m_position at track 2, 3:50 (0x02000332), a target of 3:47 (0x0200032F) still passes and
  // 3:48 is refused. A position of 0 means none is known, and the test is skipped.
  if (m_position != 0 && static_cast<int32_t>(m_position - 3) < static_cast<int32_t>(target)) {
    if (took) ReleaseSeekMutex();
    return changer::kOutOfRange;
  }
  m_seekTarget = target;
  const int r = m_current->SeekPlay(*this);
  // A seek the state refuses gives the mutex back at once, so that other programs can
  // seek on this changer.
  if (r != 0 && took && m_current->Number() != kSearch) ReleaseSeekMutex();
  return r;
}

int CChangerDevice::Stop(int closeWhenIdle) {
  if (int c = Checked()) return c;
  int r;
  {
    // The answer lock before the write lock, in the order an answer takes them: an answer
    // holding its lock and waiting for the write lock must not meet a stop holding the
    // write lock and waiting for the answer lock.
    CriticalSectionLock a(m_answerLock);
    CriticalSectionLock g(m_writeLock);
    // The waiting caller gets its completion event with a null record before the state stops;
    // EndRequest then clears what is left without sending another event.
    if (m_requestMutex.load()) Complete(m_expected, nullptr);
    EndRequest();
    r = m_current->Stop(*this);
  }
  // Done after both locks are released. Its result is dropped, so the caller sees only the result
  // of the stop.
  if (closeWhenIdle) RemoteOn(0);
  return r;
}

// ---- record requests --------------------------------------------------------------------

template <class F>
int CChangerDevice::Request(void* record, unsigned code, unsigned ms, F op) {
  // A quick refusal for a request of this device; the named mutex below also covers other
  // processes.
  if (m_requestMutex.load()) return changer::kRequestPending;
  // The named mutex marks a pending request on this changer number in the whole system:
  // its mere existence makes a second requester fail rather than wait.
  HANDLE m = CreateMutexA(nullptr, FALSE, m_requestMutexName.c_str());
  if (!m) return changer::kRequestMutexFailed;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(m);
    return changer::kRequestPending;
  }
  {
    // A record still registered without a mutex means its owner has not let go of it, so it must
    // not be overwritten.
    CriticalSectionLock a(m_answerLock);
    if (m_record) {
      CloseHandle(m);
      return changer::kRecordRegistered;
    }
    m_requestMutex = m;
  }
  int r;
  {
    // Record and code are set before the command goes out, with the answer lock held throughout.
    // An answer that arrives at once waits for the lock and then finds everything in place.
    CriticalSectionLock a(m_answerLock);
    CriticalSectionLock g(m_writeLock);
    m_record = record;
    m_expected = code;
    m_textSequence = 0;
    m_textRaw.clear();
    r = op();
    // The time-out starts only once the command has been accepted; a refused one is cleaned up
    // below without an event.
    if (r == 0) StartTimeout(code, ms);
  }
  if (r != 0) EndRequest();
  return r;
}

// Ends a request silently, where Complete sends the event. The exchange hands the handle to one
// caller only, so calling this after Complete, or twice, closes nothing a second time.
void CChangerDevice::EndRequest() {
  CancelTimeout();
  CriticalSectionLock a(m_answerLock);
  m_record = nullptr;
  m_expected = 0;
  m_textSequence = 0;
  if (HANDLE m = m_requestMutex.exchange(nullptr)) CloseHandle(m);
}

// Completion: the event of `code` with the record's address (8 bytes, 0 when unusable).
void CChangerDevice::Complete(unsigned code, void* record) {
  // The caller holds the answer lock. All request fields are cleared before the event goes out, so
  // the receiver, running on this same thread, does not meet the old request.
  CancelTimeout();
  m_textSequence = 0;
  m_expected = 0;
  m_record = nullptr;
  unsigned char b[8];
  uint64_t v = reinterpret_cast<uintptr_t>(record);
  // Fills from the last byte backwards: address 0x12345678 becomes 0, 0, 0, 0, 12, 34, 56, 78 in
  // hex.
  for (int i = 7; i >= 0; --i, v >>= 8) b[i] = static_cast<unsigned char>(v);
  // The request has ended when its event comes, so the receiver may start the next one.
  if (HANDLE m = m_requestMutex.exchange(nullptr)) CloseHandle(m);
  Notify(code, b);
}

// The record is registered by its address and filled when the answer comes, so the caller's object
// must stay alive until the completion event. This holds for all record requests below.
int CChangerDevice::ModelNameReq(CString* name) {
  if (int c = Checked()) return c;
  return Request(name, 0x2022, 5000, [&] { return m_current->ModelNameReq(*this); });
}

int CChangerDevice::TocReq(CIndexCharData* record) {
  if (int c = Checked()) return c;
  // A non-zero key step means that GetMediaKey is using the contents and track-time answers, which
  // another request would disturb.
  if (m_keyStep != 0 || m_currentDisc == 0) return changer::kNotPossibleNow;
  // Copied once, so the request names the disc that was checked even if an answer changes
  // m_currentDisc meanwhile.
  const int disc = m_currentDisc;
  return Request(record, 0x2060, 5000, [&] { return m_current->TocReq(*this, disc); });
}

int CChangerDevice::PosReq(CIndexCharData* record) {
  if (int c = Checked()) return c;
  if (m_keyStep != 0 || m_currentDisc == 0) return changer::kNotPossibleNow;
  const int disc = m_currentDisc;
  return Request(record, 0x2063, 5000, [&] { return m_current->PosReq(*this, disc); });
}

int CChangerDevice::IsrcReq(CIndexCharData* record) {
  if (int c = Checked()) return c;
  if (m_keyStep != 0 || m_currentTrack == 0) return changer::kNotPossibleNow;
  return Request(record, 0x2064, 5000, [&] { return m_current->IsrcReq(*this); });
}

int CChangerDevice::TextLangReq(CIndexCharData* record) {
  if (int c = Checked()) return c;
  return Request(record, 0x2023, 5000, [&] { return m_current->TextLangReq(*this); });
}

int CChangerDevice::MemoReq(CTextStringData* record, int kind, int disc, int characterMode) {
  if (int c = Checked()) return c;
  if (!(m_model.value & 1)) return changer::kFeatureMissing;
  // Kind 1 works only on the current disc, with 0 standing for it; kinds 2 and 3 need an explicit
  // number.
  if (kind == 1) {
    if (m_currentDisc == 0) return changer::kNotPossibleNow;
    if (disc == 0)
      disc = m_currentDisc;
    else if (disc != m_currentDisc)
      return changer::kNotPossibleNow;
  } else if (kind == 2 || kind == 3) {
    if (disc == 0) return changer::kOutOfRange;
  } else {
    return changer::kOutOfRange;
  }
  const unsigned code = kind == 1 ? 0x2040 : kind == 2 ? 0x2046 : 0x2042;
  return Request(record, code, 10000, [&] {
    // The record is emptied only when the request has won its mutex, so a call refused before that
    // leaves the caller's old contents alone.
    record->index = 0;
    record->charset = record->second = 0;
    record->text.clear();
    // Kept for the answer: LongAnswer decodes the memo bytes by this mode.
    m_memoMode = characterMode;
    return m_current->MemoReq(*this, kind, disc);
  });
}

int CChangerDevice::TextReq(CTextStringData* record, int kind, int index) {
  if (int c = Checked()) return c;
  if (kind == 1) {
    if (m_currentDisc == 0) return changer::kNotPossibleNow;
    if (index == 0)
      index = m_currentDisc;
    else if (index != m_currentDisc)
      return changer::kNotPossibleNow;
  } else if (kind == 2) {
    if (index == 0) return changer::kOutOfRange;
  } else if (kind != 3) {
    return changer::kOutOfRange;
  }
  // These are the codes of the first text frame. Later frames come under the code plus one, so
  // kind 2 starts with 0x204A and goes on with 0x204B.
  const unsigned code = kind == 1 ? 0x2048 : kind == 2 ? 0x204A : 0x204C;
  return Request(record, code, 10000, [&] { return m_current->TextReq(*this, kind, index); });
}

int CChangerDevice::SetTextLangNoWait(unsigned char language) {
  if (int c = Checked()) return c;
  if (!(m_model.value & 0x20)) return changer::kFeatureMissing;
  int r = Request(nullptr, 0, 0, [&] { return m_current->SetTextLang(*this, language); });
  EndRequest();
  return r;
}

int CChangerDevice::SetTextLang(unsigned char language, unsigned ms) {
  if (int c = Checked()) return c;
  if (!(m_model.value & 0x20)) return changer::kFeatureMissing;
  // Cleared before the request goes out, because the acknowledgement can arrive before the wait
  // begins.
  m_textLangAnswered = false;
  // The changer acknowledges the language with its text-language answer (0x2023), or
  // with the set-language code itself; either ends the wait.
  int r = Request(nullptr, 0x2023, ms ? ms : 5000,
                  [&] { return m_current->SetTextLang(*this, language); });
  if (r != 0) return r;
  PumpUntil([&] { return m_textLangAnswered.load(); }, ms);
  r = m_textLangAnswered ? 0 : changer::kTimedOut;
  m_textLangAnswered = false;
  // The acknowledgement only sets the flag and does not complete the request, so time-out and
  // mutex are given up here.
  EndRequest();
  return r;
}

// Shared by TrackTimeReq and the media key steps. It does not test m_keyStep, since the key steps
// call it while that is set.
int CChangerDevice::RequestTrackTime(int track) {
  if (m_currentDisc == 0) return changer::kNotPossibleNow;
  if (track < 1) return changer::kOutOfRange;
  CriticalSectionLock g(m_writeLock);
  return m_current->TrackTimeReq(*this, track, m_currentDisc);
}

int CChangerDevice::TrackTimeReq(int track) {
  if (int c = Checked()) return c;
  if (m_keyStep != 0) return changer::kNotPossibleNow;
  return RequestTrackTime(track);
}

// Sends nothing to the changer; it only decides whether 0x2051 answers are passed on as events.
int CChangerDevice::ElapsedTimeReq(int on) {
  m_elapsedTime = on;
  return 0;
}

int CChangerDevice::MemoSetReq(const CString& memo, int kind, int index) {
  if (int c = Checked()) return c;
  if (!(m_model.value & 1)) return changer::kFeatureMissing;
  if (kind == 1) {
    if (m_currentDisc == 0) return changer::kNotPossibleNow;
    if (index == 0)
      index = m_currentDisc;
    else if (index != m_currentDisc)
      return changer::kNotPossibleNow;
  } else if (kind == 2 || kind == 3) {
    // Here 0 stands for the current track, while MemoReq refuses 0 for these kinds.
    if (index == 0) {
      if (m_currentTrack == 0) return changer::kNotPossibleNow;
      index = m_currentTrack;
    }
  } else {
    return changer::kOutOfRange;
  }
  CriticalSectionLock g(m_writeLock);
  return m_current->MemoSetReq(*this, memo, kind, index);
}

// ---- synchronous calls -----------------------------------------------------------------

void CChangerDevice::PumpUntil(const std::function<bool()>& done, unsigned ms) {
  // Callers must hold neither the answer nor the write lock here, or the answer they wait for
  // could not be handled. A limit of 0 means no limit.
  const uint64_t start = platform::clock().now_ms();
  for (;;) {
    MSG msg;
    // Messages are dispatched during the wait, so a window on the calling thread keeps working and
    // can receive what a callback posts.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    // Tested before the limit, so a result that came in during the last pause still counts.
    if (done()) return;
    if (ms != 0 && platform::clock().now_ms() - start >= ms) return;
    // A short pause between polls keeps the wait from taking a whole core.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int CChangerDevice::GetModel(CCbModelData& model, unsigned ms) {
  model.SetBytes(nullptr, 0);
  int r;
  {
    CriticalSectionLock g(m_writeLock);
    r = m_current->ModelReq(*this);
  }
  if (r != 0) {
    // A failed request still hands out the model known from before. A locked device then counts as
    // success; other codes are returned along with the filled model.
    if (m_modelKnown) {
      model.Assign(m_model);
      return r == bus::kDeviceLocked ? 0 : r;
    }
    return r;
  }
  // A model already known is not waited for. A limit of 0 becomes 1 ms here, because PumpUntil
  // would take 0 as endless.
  if (!m_modelKnown) PumpUntil([&] { return m_modelKnown.load(); }, ms ? ms : 1);
  if (!m_modelKnown) return changer::kTimedOut;
  CriticalSectionLock a(m_answerLock);
  model.Assign(m_model);
  return 0;
}

int CChangerDevice::GetMediaKey(CString* key, unsigned ms) {
  if (int c = Checked()) return c;
  if (m_currentDisc == 0) return changer::kNotPossibleNow;
  if (m_record) return changer::kRecordRegistered;
  key->clear();
  // Registered as the request's record although it lives on this stack, so the request must have
  // ended before the method returns.
  CIndexCharData own;
  {
    CriticalSectionLock a(m_answerLock);
    m_mediaKey = key;
    // Steps 1 to 5 name the track whose time is awaited, 0 means finished or idle, and a negative
    // step is the error code. Set before the request, since the answer may come at once.
    m_keyStep = 1;
  }
  const int disc = m_currentDisc;
  int r = Request(&own, 0x2060, 5000, [&] { return m_current->TocReq(*this, disc); });
  if (r != 0) {
    CriticalSectionLock a(m_answerLock);
    m_keyStep = 0;
    m_mediaKey = nullptr;
    return r;
  }
  PumpUntil([&] { return m_keyStep.load() <= 0; }, ms);
  {
    CriticalSectionLock a(m_answerLock);
    // Turning an unfinished step negative under the lock stops MediaKeyTrack from adding to the
    // caller's string.
    if (m_keyStep > 0) m_keyStep = changer::kTimedOut;
    r = m_keyStep;
    m_keyStep = 0;
    m_mediaKey = nullptr;
  }
  EndRequest();
  return r;
}

// ---- time-out -------------------------------------------------------------------------

int CChangerDevice::StartTimeout(unsigned code, unsigned ms) {
  // Held while scheduling, so a callback that fires at once waits until m_timeout and the
  // generation are stored.
  CriticalSectionLock g(m_timeoutLock);
  if (m_timeout) return changer::kTimedOut;
  const uint64_t gen = ++m_generation;
  try {
    m_timeout = platform::kernel::timer_queue().schedule(
        ms, [this, gen, code] { TimeoutFired(gen, code); }, this);
  } catch (const std::exception&) {  // no memory, or no thread for the queue
    return changer::kTimedOut;
  }
  return 0;
}

// Never waits for the callback: one that has fired finds its request ended by its
// generation and gives up, so an answer handled under the answer lock can cancel a
// time-out whose callback waits for that lock.
void CChangerDevice::CancelTimeout() {
  CriticalSectionLock g(m_timeoutLock);
  if (!m_timeout) return;
  platform::kernel::timer_queue().cancel(m_timeout);
  m_timeout = 0;
}

void CChangerDevice::TimeoutFired(uint64_t generation, unsigned code) {
  ++m_timeoutsFired;
  CriticalSectionLock a(m_answerLock);
  {
    CriticalSectionLock g(m_timeoutLock);
    // A zero handle means cancelled; another generation means a newer time-out has replaced this
    // one. If number 7 fires while an answer cancels it and starts number 8, number 7 gives up
    // here.
    if (!m_timeout || m_generation != generation) return;
    m_timeout = 0;
  }
  if (IsLongCode(code)) {
    // The zero length byte makes LongAnswer see an empty payload.
    static const unsigned char empty[32] = {};
    LongAnswer(code, empty, false, true);
  } else {
    NormalAnswer(code, 0, false, true);
  }
}

// ---- delayed write ----------------------------------------------------------------------

int CChangerDevice::DelayedWrite(unsigned ms, const unsigned char* frame) {
  CriticalSectionLock g(m_writeLock);
  // There is one slot for a delayed frame; a second write is refused and the waiting one is kept.
  if (m_delayed) return changer::kDelayedWriteWaiting;
  std::memset(m_delayedFrame, 0, sizeof m_delayedFrame);
  // The frame's second byte is its length. At most 32 bytes are copied, and the rest of the buffer
  // stays zero.
  std::memcpy(m_delayedFrame, frame, static_cast<size_t>(frame[1] <= 32 ? frame[1] : 32));
  const uint64_t gen = ++m_delayedGeneration;
  try {
    m_delayed = platform::kernel::timer_queue().schedule(
        ms, [this, gen] { DelayedWriteDue(gen); }, this);
  } catch (const std::exception&) {  // nothing will be written
    return changer::kDelayedWriteWaiting;
  }
  return 0;
}

// Never waits for the callback: one that has fired and waits for the write lock finds
// its write ended by its generation.
void CChangerDevice::EndDelayedWrite() {
  CriticalSectionLock g(m_writeLock);
  if (!m_delayed) return;
  platform::kernel::timer_queue().cancel(m_delayed);
  m_delayed = 0;
}

void CChangerDevice::DelayedWriteDue(uint64_t generation) {
  CriticalSectionLock w(m_writeLock);
  if (!m_delayed || m_delayedGeneration != generation) return;
  // Cleared before the write, so the slot is free again whatever the write returns.
  m_delayed = 0;
  if (m_bus->WriteCom(m_delayedFrame) != 0) ChangeState(kError);
}

// ---- answers ------------------------------------------------------------------------------

void CChangerDevice::OnNormalAnswer(unsigned code, long value, bool converted) {
  m_answered = true;
  CriticalSectionLock a(m_answerLock);
  NormalAnswer(code, value, converted, false);
}

void CChangerDevice::OnLongAnswer(unsigned code, const unsigned char* frame, bool converted) {
  m_answered = true;
  CriticalSectionLock a(m_answerLock);
  LongAnswer(code, frame, converted, false);
}

void CChangerDevice::NormalAnswer(unsigned code, long lvalue, bool converted, bool synthetic) {
  const uint32_t v = static_cast<uint32_t>(lvalue);
  const uint8_t b0 = v >> 24, b1 = (v >> 16) & 0xFF, b2 = (v >> 8) & 0xFF, b3 = v & 0xFF;
  // Disc numbers of a converted answer start 200 higher: byte 0x64 means disc 300.
  const int plus = converted ? 200 : 0;
  auto state_answer = [&] {
    CriticalSectionLock g(m_writeLock);
    m_current->OnAnswer(*this, code, lvalue);
  };
  if (synthetic) {
    // A time-out's empty answer only ends what waits for it; it tells nothing of the changer.
    if (m_requestMutex.load() && m_expected == code) Complete(code, m_record);
    return;
  }
  switch (code) {
    case 0x0102:
      // Only a changer held as powered off moves to stop; a repeated power-on answer leaves any
      // other state as it is.
      if (m_current->Number() == kPowerOff) ChangeState(kStop);
      NotifyValue(code, v);
      return;
    case 0x0103:
      ChangeState(kPowerOff);
      NotifyValue(code, v);
      return;
    case 0x0201:
    case 0x0202:
    case 0x0203: state_answer(); return;
    case 0x0240:
    case 0x0241:
      // Disc and track are cleared first, so the state object already sees no disc when it handles
      // the answer.
      m_currentDisc = 0;
      m_currentTrack = 0;
      state_answer();
      return;
    case 0x2010: {
      m_model.SetValue(v, converted ? 1 : 0);
      // Set after the model itself, because GetModel stops waiting as soon as it sees this flag.
      m_modelKnown = true;
      CCbModelData m;
      m.Assign(m_model);
      Notify(code, m.raw);
      return;
    }
    case 0x2020: {
      m_currentDisc = b2 + plus;
      m_currentTrack = b3;
      if (b0 & 0x10)
        ChangeState(kPowerOff);
      else
        state_answer();
      const int disc = m_currentDisc;
      // The disc takes two bytes, since it can pass 255: disc 300 goes out as 0x01, 0x2C.
      unsigned char blk[8] = {
          b0, b1, static_cast<uint8_t>(disc >> 8), static_cast<uint8_t>(disc), b3, 0, 0, 0};
      Notify(code, blk);
      return;
    }
    case 0x2021:
    case 0x2081:
    case 0x2093: NotifyValue(code, v); return;
    case 0x2050: {
      m_currentDisc = b0 + plus;
      m_currentTrack = b1;
      // Packed the way SeekPlay builds its target.
      m_position = (static_cast<uint32_t>(b1) << 24) | (static_cast<uint32_t>(b2) << 8) | b3;
      const int disc = m_currentDisc;
      unsigned char blk[8] = {
          static_cast<uint8_t>(disc >> 8), static_cast<uint8_t>(disc), b1, b2, b3, 0, 0, 0};
      Notify(code, blk);
      state_answer();
      return;
    }
    case 0x2051:
      m_currentTrack = b0;
      state_answer();
      // Track and state follow every elapsed-time answer; only the event depends on the switch.
      if (m_elapsedTime) NotifyValue(code, v);
      return;
    case 0x2062: {
      // While a key is being built, track times feed the key and cause no event.
      if (m_keyStep != 0) {
        MediaKeyTrack(lvalue);
        return;
      }
      m_currentDisc = b0 + plus;
      m_lastTrackTime = (static_cast<uint32_t>(b1) << 24) | (static_cast<uint32_t>(b2) << 8) | b3;
      const int disc = m_currentDisc;
      unsigned char blk[8] = {
          static_cast<uint8_t>(disc >> 8), static_cast<uint8_t>(disc), b1, b2, b3, 0, 0, 0};
      Notify(code, blk);
      return;
    }
    case 0x2080:
    case 0x2082:
      NotifyValue(code, v);
      state_answer();
      return;
    case 0x2084: return;
    case 0x2085:
    case 0x2089:
    case 0x208A:
    case 0x208B:
    case 0x208C:
    case 0x208D:
    case 0x208E:
    case 0x208F:
    case 0x2096:
    case 0x2097:
    case 0x2098:
    case 0x2099:
      // These codes end the pending request as unusable, and the event goes out under the
      // request's own code, not the one received.
      if (m_requestMutex.load()) {
        const unsigned expected = m_expected;
        m_record = nullptr;
        Complete(expected, nullptr);
      } else {
        m_record = nullptr;
      }
      return;
    case 0x2095:
      m_currentDisc = b3 + plus;
      NotifyValue(code, v);
      return;
    default: state_answer(); NotifyValue(code, v);
  }
}

void CChangerDevice::MediaKeyTrack(long lvalue) {
  const uint32_t v = static_cast<uint32_t>(lvalue);
  const int s = m_keyStep;
  if (s <= 0 || !m_mediaKey) return;
  if (!m_record) {
    m_keyStep = changer::kRecordRegistered;
    return;
  }
  const int track = (v >> 16) & 0xFF;
  // A time for another track is not used; the needed track is asked for again and the step stays
  // the same.
  if (track != s) {
    if (RequestTrackTime(s) != 0) m_keyStep = changer::kMediaKeyBroken;
    return;
  }
  CString part;
  // Minutes and seconds as two hex digits each: 4:32 adds "0420".
  part.Format("%02x%02x", (v >> 8) & 0xFF, v & 0xFF);
  *m_mediaKey += part;
  const CString& k = *m_mediaKey;
  auto hexval = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
  // The first two key digits hold the number of the last track to add. With "03", step 3 is the
  // last and three groups of "0000" follow; step 5 adds one group. Either way the key has 32
  // digits: 8 from the contents and six groups of 4.
  if (s == 5 || (k.size() >= 2 && k[0] == '0' && hexval(k[1]) == s)) {
    for (int i = s; i <= 5; ++i) *m_mediaKey += "0000";
    m_keyStep = 0;
    return;
  }
  m_keyStep = s + 1;
  // Each step has its own time-out, so a slow changer still gets its key.
  CancelTimeout();
  // Carries the code of the registered request, so a time-out goes to LongAnswer, which marks the
  // key as broken.
  StartTimeout(0x2060, 5000);
  if (RequestTrackTime(s + 1) != 0) m_keyStep = changer::kMediaKeyBroken;
}

void CChangerDevice::LongAnswer(unsigned code, const unsigned char* frame, bool converted,
                                bool synthetic) {
  const int plus = converted ? 200 : 0;
  // The routing copied at most 25 bytes; the payload never reaches past them.
  int end = frame[1] ? frame[1] - 1 : 0;
  if (end > 25) end = 25;
  const unsigned char* p = frame + 6;
  // The payload starts at byte 6, and the frame's last byte does not belong to it: a length of 12
  // gives end 11 and 5 payload bytes.
  const int n = end > 6 ? end - 6 : 0;
  // Reading past the payload gives 0, so a short answer reads as if padded with zeros.
  auto at = [&](int i) -> uint8_t { return i < n ? p[i] : 0; };

  // A real table of contents names the disc in the changer; a time-out's empty answer
  // does not, and leaves the current disc as it was.
  if (code == 0x2060 && !synthetic && n > 0) m_currentDisc = at(0) + plus;
  // Nobody is waiting, so the answer is dropped after the current disc has been taken from it.
  if (!m_requestMutex.load()) {
    m_record = nullptr;
    m_expected = 0;
    return;
  }
  if (synthetic && m_keyStep != 0) {
    m_keyStep = changer::kMediaKeyBroken;
    return;
  }
  if (code != m_expected || !m_record) {
    // A text-language answer nobody asked for must not end a request for something else.
    if (code == 0x2023 && code != m_expected) return;
    if (code == 0x2023 && m_expected == 0x2023 && !m_record) {
      m_textLangAnswered = true;  // the acknowledgement SetTextLang waits for
      return;
    }
    if (m_keyStep != 0) {
      m_keyStep = changer::kMediaKeyBroken;
      return;
    }
    // Any other unexpected long answer ends the pending request as unusable under the code it
    // waited for.
    Complete(m_expected, nullptr);
    return;
  }
  void* rec = m_record;
  switch (code) {
    case 0x2022: {
      std::string raw;
      for (int i = 0; i < n && p[i]; ++i) raw.push_back(static_cast<char>(p[i]));
      *static_cast<CString*>(rec) = platform::text::cp932_to_utf8(raw);
      Complete(code, rec);
      return;
    }
    case 0x2023:
    case 0x2063:
    case 0x2064: {
      auto* r = static_cast<CIndexCharData*>(rec);
      if (code == 0x2023) m_textLangAnswered = true;
      r->index = static_cast<uint32_t>(at(0) + (n > 0 ? plus : 0));
      std::memset(r->bytes, 0, sizeof r->bytes);
      int k = 0;
      // At most 15 bytes are taken, so the sixteenth always has room for the closing zero.
      for (int i = 1; i < n && k < 15; ++i) r->bytes[k++] = p[i];
      r->bytes[k] = 0;
      Complete(code, rec);
      return;
    }
    case 0x2040:
    case 0x2042:
    case 0x2046: {
      // Every memo answer fills the text record the request registered.
      auto* r = static_cast<CTextStringData*>(rec);
      // Only the number in a 0x2040 answer gets the 200 added; for the other two kinds it is used
      // as it came.
      r->index = static_cast<uint32_t>(at(0) + (code == 0x2040 && n > 0 ? plus : 0));
      std::string raw;
      for (int i = 1; i < n; ++i) stackerlink::append_memo(raw, p[i], m_memoMode == 1);
      r->text = platform::text::cp932_to_utf8(raw);
      Complete(code, rec);
      return;
    }
    case 0x2048:
    case 0x204A:
    case 0x204C: {
      auto* r = static_cast<CTextStringData*>(rec);
      r->index = static_cast<uint32_t>(at(0) + (n > 0 ? plus : 0));
      // The character set comes only in the first frame and is kept for decoding the later ones.
      r->charset = m_textCharset = at(1);
      r->second = at(2);
      r->text.clear();
      m_textRaw.clear();
      if (n == 0) {
        Complete(code, rec);
        return;
      }
      TextPart(code, p, 3, n, rec);
      // If TextPart found the end, Complete has cleared m_expected. Otherwise the next frame must
      // come under the following code and carry sequence number 2.
      if (m_expected == code) {
        m_expected = code + 1;
        m_textSequence = 2;
      }
      return;
    }
    case 0x2049:
    case 0x204B:
    case 0x204D: {
      auto* r = static_cast<CTextStringData*>(rec);
      // A gap, a repeat or an empty frame makes the whole text unusable, so the part gathered so
      // far is thrown away.
      if (at(0) != m_textSequence || n == 0) {
        r->text.clear();
        m_textRaw.clear();
        Complete(code, nullptr);
        return;
      }
      // The code of the first frame is passed on, so a text of several frames completes under the
      // code it was requested with.
      TextPart(code - 1, p, 1, n, rec);
      if (m_expected == code) ++m_textSequence;
      return;
    }
    case 0x2060: {
      auto* r = static_cast<CIndexCharData*>(rec);
      const int step = m_keyStep;
      if (step == 0) {
        r->index = static_cast<uint32_t>(m_currentDisc);
        for (int i = 0; i < 5; ++i) r->bytes[i] = at(i + 1);
        Complete(code, rec);
      } else if (step == 1 && m_mediaKey && m_mediaKey->empty()) {
        // The record (payload bytes 1..5) counts up to its first zero byte, as the key
        // of the same disc in a drive does, so both name the disc alike.
        uint8_t rec5[5];
        bool ended = false;
        for (int i = 0; i < 5; ++i) {
          // Once a zero byte is met, everything after it counts as zero: 1, 3, 0, 45, 10 becomes
          // 1, 3, 0, 0, 0, and the key starts "03000000".
          ended = ended || at(i + 1) == 0;
          rec5[i] = ended ? 0 : at(i + 1);
        }
        CString k;
        k.Format("%02x%02x%02x%02x", rec5[1], rec5[2], rec5[3], rec5[4]);
        *m_mediaKey = k;
        CancelTimeout();
        StartTimeout(0x2060, 5000);
        if (RequestTrackTime(1) != 0) m_keyStep = changer::kMediaKeyBroken;
      } else {
        // A second table of contents while the key is already under way breaks the key.
        m_keyStep = changer::kMediaKeyBroken;
      }
      return;
    }
    default: Complete(m_expected, nullptr);
  }
}

// Decodes CD-Text bytes p[from..n) onto the text; a zero byte ends the text and completes
// the request under `first`. A text longer than kMaxText is unusable.
void CChangerDevice::TextPart(unsigned first, const unsigned char* p, int from, int n, void* rec) {
  auto* r = static_cast<CTextStringData*>(rec);
  for (int i = from; i < n; ++i) {
    if (p[i] == 0) {
      r->text = platform::text::cp932_to_utf8(m_textRaw);
      m_textRaw.clear();
      Complete(first, rec);
      return;
    }
    stackerlink::append_cdtext(m_textRaw, p[i], m_textCharset);
  }
  // Tested once per frame, so the buffer can pass the limit by part of one frame before the text
  // is given up.
  if (m_textRaw.size() > kMaxText) {
    r->text.clear();
    m_textRaw.clear();
    Complete(m_expected, nullptr);
    return;
  }
  // The text is decoded anew from all raw bytes so far, so a two-byte character split between
  // frames comes out right once its second half is there.
  r->text = platform::text::cp932_to_utf8(m_textRaw);
}

void CChangerDevice::OnErrorAnswer(int code) {
  m_answered = true;
  CriticalSectionLock a(m_answerLock);
  // While a key is being built, the error only marks it as broken, which ends the wait in
  // GetMediaKey; no event is sent and the state is not told.
  if (m_keyStep != 0) {
    m_keyStep = changer::kMediaKeyBroken;
    return;
  }
  {
    CriticalSectionLock g(m_writeLock);
    if (m_record && m_requestMutex.load() && m_expected) Complete(m_expected, nullptr);
    EndRequest();
    // 0x4002 ends the request and is reported like the others, but the state object does not get
    // it.
    if (code != 0x4002) m_current->OnError(*this, code);
  }
  NotifyValue(static_cast<unsigned>(code), 0xFFFFFFFFu);
}
