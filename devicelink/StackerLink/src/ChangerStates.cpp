/*
 * Drives a disc changer over a control bus as a state machine. Commands go out as byte frames
 * built by the CChangerState routines, and answers come back through OnAnswer, where the current
 * state object acts on the code, ignores it or passes it to the shared CChangerState::OnAnswer. A
 * play or pause request usually passes through a change or "pre" state that waits for a confirming
 * answer before the steady state is entered. The states keep little of their own: the wanted disc
 * and track, the one-track and remote modes and the scan counter live in CChangerDevice. Because
 * entry code reads those fields, a routine has to set them before it calls ChangeState.
 */
#include <cstring>

#include "devicelink/ChangerDevice.h"

namespace changer = devicelink::changer;

namespace {
// Packs two decimal digits into one byte, so 42 becomes 0x42. Anything outside 0 to 99 becomes 0.
uint8_t to_bcd(int n) {
  return n >= 100 || n < 0 ? 0 : static_cast<uint8_t>(((n / 10) << 4) | (n % 10));
}
}  // namespace

// ---- shared routines ----------------------------------------------------------------------

int CChangerState::WriteFrame(CChangerDevice& d, const uint8_t* frame, int len, bool errorOnFail) {
  std::memcpy(m_frame, frame, static_cast<size_t>(len));
  m_frameLen = len;
  const int r = d.WriteCom(m_frame);
  if (r != 0 && errorOnFail) d.ChangeState(kError);
  return r;
}

// Byte 1 of a frame is its total length including the closing 0xFF, so it must change whenever
// bytes are added or removed.
int CChangerState::Write7(CChangerDevice& d, uint8_t hi, uint8_t lo) {
  const uint8_t f[7] = {0x81, 0x07, 0x05, d.Address(), hi, lo, 0xFF};
  return WriteFrame(d, f, 7);
}

int CChangerState::Write8(CChangerDevice& d, uint8_t hi, uint8_t lo, uint8_t p) {
  const uint8_t f[8] = {0x81, 0x08, 0x05, d.Address(), hi, lo, p, 0xFF};
  return WriteFrame(d, f, 8);
}

// Addresses discs above 200, which use the Upper() address and are numbered from 1 again: disc 201
// is sent as 1. The result must fit one byte, so n may run from 201 to 455.
int CChangerState::WriteUpper7(CChangerDevice& d, uint8_t op, int n) {
  const uint8_t f[7] = {0x81, 0x07, 0x07, d.Upper(), op, static_cast<uint8_t>(n - 200), 0xFF};
  return WriteFrame(d, f, 7);
}

void CChangerState::WritePrep(CChangerDevice& d) {
  const uint8_t f[6] = {0x81, 0x06, 0x05, d.Address(), 0x00, 0xFF};
  WriteFrame(d, f, 6, false);
}

void CChangerState::EndDelayedWrite(CChangerDevice& d) { d.EndDelayedWrite(); }
void CChangerState::SetOneTrack(CChangerDevice& d) { d.m_oneTrackMode = 1; }
// Sends the notice only while one-track mode is on, so calling this again does not report the end
// twice.
void CChangerState::EndOneTrack(CChangerDevice& d) {
  if (d.m_oneTrackMode == 1) {
    d.NotifyValue(0x2083, 0);
    d.m_oneTrackMode = 0;
  }
}
void CChangerState::ClearPlayback(CChangerDevice& d, bool forgetTrack) {
  d.m_counter = 0;
  d.m_pauseResume = 0;
  EndOneTrack(d);
  if (forgetTrack) d.m_trackOfInterest = 0;
  d.m_position = 0;
}

// Leaves the frame in m_frame and returns its length. Discs up to 200 take nine bytes with a
// binary track number; higher discs take eight, with a BCD track. Disc 215, track 42, paused gives
// 81 08 07, the Upper() address, 51 0F 42 FF.
int CChangerState::BuildPlayFrame(CChangerDevice& d, int disc, int track, bool pause) {
  if (disc <= 200) {
    const uint8_t f[9] = {0x81,
                          0x09,
                          0x05,
                          d.Address(),
                          0x03,
                          static_cast<uint8_t>(pause ? 0x43 : 0x42),
                          static_cast<uint8_t>(disc),
                          static_cast<uint8_t>(track),
                          0xFF};
    std::memcpy(m_frame, f, 9);
    return 9;
  }
  const uint8_t f[8] = {0x81,
                        0x08,
                        0x07,
                        d.Upper(),
                        static_cast<uint8_t>(pause ? 0x51 : 0x50),
                        static_cast<uint8_t>(disc - 200),
                        to_bcd(track),
                        0xFF};
  std::memcpy(m_frame, f, 8);
  return 8;
}

int CChangerState::WritePlayFrame(CChangerDevice& d, int disc, int track, bool pause) {
  uint8_t f[9];
  const int len = BuildPlayFrame(d, disc, track, pause);
  // WriteFrame copies its argument into m_frame, so the frame is moved to a local buffer first;
  // passing m_frame itself would make that memcpy overlap its own source.
  std::memcpy(f, m_frame, static_cast<size_t>(len));
  return WriteFrame(d, f, len);
}

// Builds the frame from m_requestedDisc and m_trackOfInterest, not from arguments, so both must
// already hold the new target when a state arms this on entry.
void CChangerState::DelayPlayFrame(CChangerDevice& d, unsigned ms, bool pause) {
  uint8_t f[9];
  const int len = BuildPlayFrame(d, d.m_requestedDisc, d.m_trackOfInterest, pause);
  std::memcpy(f, m_frame, static_cast<size_t>(len));
  d.DelayedWrite(ms, f);
}

// For another disc this sends 02 02 first and then asks for the disc with track 0. The real track
// is only stored here; CChangeState sends it once 0x2082 has arrived.
int CChangerState::SendGoTo(CChangerDevice& d, int disc, int track, bool pause, bool otherDisc) {
  if (otherDisc) {
    if (int r = Write7(d, 0x02, 0x02)) return r;
  }
  if (int r = WritePlayFrame(d, disc, otherDisc ? 0 : track, pause)) return r;
  // Stored only after the writes have succeeded, so a failed request leaves the earlier target in
  // place.
  d.m_requestedDisc = disc;
  d.m_trackOfInterest = static_cast<uint8_t>(track);
  return 0;
}

int CChangerState::SendPause(CChangerDevice& d, int on) {
  WritePrep(d);
  const uint8_t f[7] = {0x81, 0x07, 0x05, d.Address(), 0x02, static_cast<uint8_t>(on ? 0x03 : 0x06),
                        0xFF};
  return WriteFrame(d, f, 7, false);
}

// Track and disc both 0 means play on from the current place. Disc 0 with a track means the
// current disc. With disc 3 loaded, track 4 on disc 7 sends 02 02, then disc 7 with track 0,
// stores 7 and 4, and enters kChange2Play.
int CChangerState::PlayDisc(CChangerDevice& d, int track, int disc) {
  WritePrep(d);
  if (track == 0 && disc == 0) {
    if (int r = Write7(d, 0x02, 0x01)) return r;
    // The pre-play states build their delayed frame from these two fields on entry, so they are
    // set before ChangeState.
    d.m_requestedDisc = d.m_currentDisc;
    d.m_trackOfInterest = static_cast<uint8_t>(d.m_currentTrack.load());
    d.ChangeState(d.m_oneTrackMode ? kPreTrackPlay : kPrePlay);
    return 0;
  }
  const int target = disc ? disc : d.m_currentDisc.load();
  const int current = d.m_currentDisc;
  // Naming the current disc without a track leaves nothing to change or play: the notice is sent
  // at once and the changer is stopped.
  if (target == current && track == 0) {
    d.NotifyValue(0xA081, 0);
    return Stop(d);
  }
  if (int r = SendGoTo(d, target, track, false, target != current)) return r;
  if (target != current)
    d.ChangeState(kChange2Play);
  else if (d.m_oneTrackMode) {
    // Makes kPreTrackPlay disregard 0x2051 answers and wait for 0x2050 before it accepts the track
    // as started.
    d.m_sameDisc = 1;
    d.ChangeState(kPreTrackPlay);
  } else
    d.ChangeState(kPrePlay);
  return 0;
}

// Follows the same disc and track rules as PlayDisc but sends the pausing form of the play frame,
// and ends in kPrePause or kChange2Pause.
int CChangerState::PauseAtRoutine(CChangerDevice& d, int track, int disc) {
  if (track == 0 && disc == 0) return Pause(d, 0);
  WritePrep(d);
  const int target = disc ? disc : d.m_currentDisc.load();
  const int current = d.m_currentDisc;
  if (target == current && track == 0) {
    d.NotifyValue(0xA081, 0);
    return Stop(d);
  }
  if (target != current) d.m_pauseResume = 0;
  if (int r = SendGoTo(d, target, track, true, target != current)) return r;
  d.ChangeState(target == current ? kPrePause : kChange2Pause);
  return 0;
}

// Only prepares the scan. A zero mode sends 02 06 and enters a fast pre-scan state, which waits
// for 0x0203; a nonzero mode sends 02 01 and enters a slow one, which waits for 0x0201. The
// pre-scan state then sends the scan command itself.
int CChangerState::BeginScan(CChangerDevice& d, int mode, bool forward) {
  WritePrep(d);
  if (int r = Write7(d, 0x02, static_cast<uint8_t>(mode ? 0x01 : 0x06))) return r;
  d.ChangeState(mode ? (forward ? kPreSlowFF : kPreSlowRew) : (forward ? kPreFF : kPreRew));
  return 0;
}

int CChangerState::StepTrack(CChangerDevice& d, bool forward) {
  if (int r = Write7(d, 0x02, static_cast<uint8_t>(forward ? 0x16 : 0x15))) return r;
  const int r = SetPositionReports(d, 1);
  EndOneTrack(d);
  // 0xFF marks the track as not yet known. CheckTrackEnd replaces it with m_currentTrack at the
  // next answer it sees, so the step is not mistaken for the end of the track.
  d.m_trackOfInterest = 0xFF;
  if (r != 0) {
    d.ChangeState(kError);
    return r;
  }
  if (m_number == kStop) return r;
  return StatusReq(d);
}

int CChangerState::SendOneTrackMode(CChangerDevice& d) {
  if (!d.m_remote) return changer::kNotPossibleNow;
  return Write7(d, 0x02, 0x81);
}

// The memo-write frame; its length byte counts the end byte, so the end byte reaches
// the bus.
int CChangerState::SendMemo(CChangerDevice& d, const CString& memo, int kind, int index) {
  uint8_t f[32] = {};
  int len;
  if (kind == 1 && index > 200) {
    f[0] = 0x81;
    f[2] = 0x07;
    f[3] = d.Upper();
    f[4] = 0x80;
    f[5] = static_cast<uint8_t>(index - 200);
    for (size_t i = 0; i < 14 && i < memo.size(); ++i) f[6 + i] = static_cast<uint8_t>(memo[i]);
    f[20] = 0xFF;
    len = 21;
  } else {
    f[0] = 0x81;
    f[2] = 0x05;
    f[3] = d.Address();
    f[4] = 0x20;
    f[5] = static_cast<uint8_t>(kind == 1 ? 0x70 : kind == 2 ? 0x72 : 0x71);
    f[6] = static_cast<uint8_t>(index);
    for (size_t i = 0; i < 13 && i < memo.size(); ++i) f[7 + i] = static_cast<uint8_t>(memo[i]);
    f[21] = 0xFF;
    len = 22;
  }
  f[1] = static_cast<uint8_t>(len);
  return WriteFrame(d, f, len);
}

// Decides whether an answer means that the wanted track is over. Outside one-track mode it mostly
// lets m_trackOfInterest follow the current track. In one-track mode with track 5 wanted and 6
// reported, it stops if m_oneTrackFlag is 0; otherwise it pauses, leaves one-track mode, takes 6
// as the new track and returns 1. A nonzero result tells the caller not to pass the answer on.
int CChangerState::CheckTrackEnd(CChangerDevice& d, unsigned code, bool rewinding) {
  if (d.m_trackOfInterest == 0xFF) {
    d.m_trackOfInterest = static_cast<uint8_t>(d.m_currentTrack.load());
    return 0;
  }
  if (d.m_currentTrack == 0) return Stop(d);
  bool ended = false;
  // Rewinding past the start of track 1 gives no lower track number to compare, so this case is
  // caught by its code, and it applies outside one-track mode too.
  if (code == 0x2050 && rewinding && d.m_currentTrack == 1 && d.m_trackOfInterest == 1)
    ended = true;
  else if (!d.m_oneTrackMode) {
    d.m_trackOfInterest = static_cast<uint8_t>(d.m_currentTrack.load());
    return 0;
  } else if (d.m_remote && (code == 0x0203 || code == 0x2083))
    ended = true;
  else if (d.m_trackOfInterest == d.m_currentTrack)
    return 0;
  (void)ended;
  if (d.m_oneTrackFlag == 0) return Stop(d);
  Pause(d, 0);
  EndOneTrack(d);
  d.m_trackOfInterest = static_cast<uint8_t>(d.m_currentTrack.load());
  d.m_position = 0;
  return 1;
}

// ---- defaults -------------------------------------------------------------------------------

void CChangerState::OnEnter(CChangerDevice& d, int) { d.m_counter = 0; }
// Ends any delayed frame so that one armed by this state does not go out during the next. A state
// that overrides OnLeave has to do this itself.
void CChangerState::OnLeave(CChangerDevice& d) { EndDelayedWrite(d); }
void CChangerState::OnError(CChangerDevice& d, int) { d.ChangeState(kError); }

int CChangerState::RemoteOn(CChangerDevice& d, int on) {
  const int r = Write7(d, 0x10, static_cast<uint8_t>(on ? 0x01 : 0x02));
  // Changed only after a successful write, since several states choose their path by m_remote.
  if (r == 0) d.m_remote = on ? 1 : 0;
  return r;
}

int CChangerState::PowerOn(CChangerDevice& d, int on) {
  return Write7(d, 0x01, static_cast<uint8_t>(on ? 0x02 : 0x03));
}

int CChangerState::Play(CChangerDevice& d, int track, int disc) {
  // Play with neither track nor disc keeps one-track mode, so resuming a single paused track still
  // ends after that track.
  if (track || disc) EndOneTrack(d);
  return PlayDisc(d, track, disc);
}

int CChangerState::OneTrackPlay(CChangerDevice& d, int track, int disc) {
  SetOneTrack(d);
  return PlayDisc(d, track, disc);
}

int CChangerState::PauseAt(CChangerDevice& d, int track, int disc) {
  return PauseAtRoutine(d, track, disc);
}

int CChangerState::Pause(CChangerDevice& d, int on) {
  const int r = SendPause(d, on);
  d.ChangeState(r ? kError : kPrePause);
  return r;
}

// Clears m_pauseResume, whereas CPauseState's override sets it. The flag later decides whether
// kPreTrackPlay turns position reports on at 0x0201.
int CChangerState::OneTrackPause(CChangerDevice& d, int track, int disc) {
  d.m_pauseResume = 0;
  SetOneTrack(d);
  return PauseAt(d, track, disc);
}

int CChangerState::Stop(CChangerDevice& d) {
  const uint8_t f[7] = {0x81, 0x07, 0x05, d.Address(), 0x02, 0x02, 0xFF};
  // WriteFrame is told not to enter kError here, so the single ChangeState below picks either
  // kError or kStop.
  const int r = WriteFrame(d, f, 7, false);
  d.ChangeState(r ? kError : kStop);
  d.m_requestedDisc = d.m_currentDisc;
  d.m_trackOfInterest = 0;
  return r;
}

int CChangerState::TocReq(CChangerDevice& d, int disc) {
  if (disc <= 200) return Write8(d, 0x20, 0x44, static_cast<uint8_t>(disc));
  return WriteUpper7(d, 0x44, disc);
}

int CChangerState::PosReq(CChangerDevice& d, int disc) {
  if (disc <= 200) return Write8(d, 0x20, 0x50, static_cast<uint8_t>(disc));
  return WriteUpper7(d, 0x63, disc);
}

int CChangerState::MemoReq(CChangerDevice& d, int kind, int disc) {
  if (kind == 1 && disc > 200) return WriteUpper7(d, 0x40, disc);
  return Write8(d, 0x20,
                static_cast<uint8_t>(kind == 1   ? 0x40
                                     : kind == 2 ? 0x46
                                                 : 0x42),
                static_cast<uint8_t>(disc));
}

int CChangerState::SetTextLang(CChangerDevice& d, unsigned char language) {
  return Write8(d, 0x20, 0x24, language);
}

int CChangerState::TextReq(CChangerDevice& d, int kind, int index) {
  if (kind == 1 && index > 200) return WriteUpper7(d, 0x48, index);
  return Write8(d, 0x20,
                static_cast<uint8_t>(kind == 1   ? 0x48
                                     : kind == 2 ? 0x4A
                                                 : 0x4C),
                static_cast<uint8_t>(index));
}

int CChangerState::TrackTimeReq(CChangerDevice& d, int track, int disc) {
  if (disc <= 200) {
    const uint8_t f[9] = {0x81,
                          0x09,
                          0x05,
                          d.Address(),
                          0x20,
                          0x45,
                          static_cast<uint8_t>(disc),
                          static_cast<uint8_t>(track),
                          0xFF};
    return WriteFrame(d, f, 9);
  }
  const uint8_t f[8] = {
      0x81, 0x08, 0x07, d.Upper(), 0x45, static_cast<uint8_t>(disc - 200), to_bcd(track), 0xFF};
  return WriteFrame(d, f, 8);
}

// Does not change the state on failure; callers test the result and choose the state themselves.
int CChangerState::SetPositionReports(CChangerDevice& d, int on) {
  const uint8_t f[7] = {0x81, 0x07, 0x05, d.Address(), 0x07, static_cast<uint8_t>(on ? 0x10 : 0x11),
                        0xFF};
  return WriteFrame(d, f, 7, false);
}

// Picks the state that fits a changer found playing. One-track mode with remote on goes through
// kPreTrackPlay, which still has to send the one-track command; the other paths turn position
// reports on first.
void CChangerState::AsPlaying(CChangerDevice& d) {
  if (!d.m_oneTrackMode) {
    d.ChangeState(SetPositionReports(d, 1) ? kError : kPlay);
  } else if (d.m_remote) {
    d.ChangeState(kPreTrackPlay);
  } else {
    d.ChangeState(SetPositionReports(d, 1) ? kError : kOneTrackPlay);
  }
}

// The fallback for answers a state does not handle itself. It changes state without regard to
// pending work, so waiting states filter out codes that would pull them away too early.
void CChangerState::OnAnswer(CChangerDevice& d, unsigned code, long lvalue) {
  const uint32_t v = static_cast<uint32_t>(lvalue);
  switch (code) {
    case 0x0201: AsPlaying(d); return;
    case 0x0202: d.ChangeState(kStop); return;
    case 0x0203: d.ChangeState(kPause); return;
    case 0x0240:
    case 0x0241: d.ChangeState(kOpen); return;
    case 0x2020:
      // The low four bits of the top byte carry the status: 0x01000000 gives 1, playing. Playing
      // and paused are acted on only from states that do not already expect them, so a status
      // answer does not disturb a scan or a pre-play state.
      switch ((v >> 24) & 0x0F) {
        case 0: d.ChangeState(kStop); return;
        case 1:
          if (m_number == kPowerOff || m_number == kPause || m_number == kStop ||
              m_number == kOpen || m_number == kError) {
            // Read before AsPlaying, because a failed write in there enters kError, whose entry
            // code ends one-track mode.
            const bool pre = d.m_oneTrackMode && d.m_remote;
            AsPlaying(d);
            if (!pre && SetPositionReports(d, 1)) d.ChangeState(kError);
          }
          return;
        case 2:
          if (m_number == kPowerOff || m_number == kStop || m_number == kOpen || m_number == kError)
            d.ChangeState(kPause);
          return;
        case 3: d.ChangeState(kOpen); return;
        default: return;
      }
    case 0x2050:
      if (SetPositionReports(d, 1)) d.ChangeState(kError);
      return;
    case 0x2080:
    case 0x209A: d.ChangeState(kError); return;
    default: return;
  }
}

// ---- the states ------------------------------------------------------------------------------

namespace {

// Defines an override that refuses a command without sending anything. __VA_OPT__ adds the comma
// only when there are further parameters, so REFUSE(Prev) and REFUSE(TocReq, int) both expand
// correctly.
#define REFUSE(op, ...) \
  int op(CChangerDevice& __VA_OPT__(, ) __VA_ARGS__) override { return changer::kNotPossibleNow; }

// A state in which the changer can tell nothing about its discs: remote mode may only be
// turned off, and scanning, stepping and the disc requests are refused.
class CUnavailableState : public CChangerState {
 public:
  using CChangerState::CChangerState;
  int RemoteOn(CChangerDevice& d, int on) override {
    return on ? changer::kNotPossibleNow : CChangerState::RemoteOn(d, 0);
  }
  // clang-format off
  REFUSE(REW, int)
  REFUSE(FF, int)
  REFUSE(Prev)
  REFUSE(Next)
  REFUSE(DiscDataReq)
  REFUSE(TocReq, int)
  REFUSE(MemoReq, int, int)
  REFUSE(TextReq, int, int)
  REFUSE(TrackTimeReq, int, int)
  // clang-format on
};

class CPowerOffState : public CUnavailableState {
 public:
  using CUnavailableState::CUnavailableState;
  void OnEnter(CChangerDevice& d, int) override {
    d.m_remote = 0;
    ClearPlayback(d, true);
  }
  // Errors are ignored here so that they do not move the machine from kPowerOff to kError.
  void OnError(CChangerDevice&, int) override {}
  // clang-format off
  REFUSE(Play, int, int)
  REFUSE(OneTrackPlay, int, int)
  REFUSE(PauseAt, int, int)
  REFUSE(Pause, int)
  // clang-format on
};

// Shares the refusals of the power-off state but brings back the normal error handling, which that
// class switches off.
class COpenState : public CPowerOffState {
 public:
  using CPowerOffState::CPowerOffState;
  void OnEnter(CChangerDevice& d, int) override {
    // Unlike power-off, this keeps m_trackOfInterest and leaves m_remote alone.
    ClearPlayback(d, false);
    d.NotifyValue(0x0240, 0);
  }
  void OnError(CChangerDevice& d, int c) override { CChangerState::OnError(d, c); }
  void OnAnswer(CChangerDevice& d, unsigned code, long v) override {
    if (code == 0x0202) return;
    if (code == 0x2082) Stop(d);
    CChangerState::OnAnswer(d, code, v);
  }
};

class CErrorState : public CUnavailableState {
 public:
  using CUnavailableState::CUnavailableState;
  void OnEnter(CChangerDevice& d, int) override {
    ClearPlayback(d, true);
    d.m_currentDisc = 0;
    WritePrep(d);
    CString s;
    // With changer number 1 this gives 810705412020FF, seven bytes as the length byte 07 says.
    // Changer() must therefore be a single digit. An answer with code 0x2020 can then lead out of
    // kError through the shared OnAnswer.
    s.Format("8107054%d2020FF", d.Changer());
    if (d.WriteAscii(s) != 0) {
      // If that write fails too, 02 02 is tried without checking its result, and the failure is
      // reported as 0x8000.
      s.Format("8107054%d0202FF", d.Changer());
      d.WriteAscii(s);
      d.NotifyValue(0x8000, 0xFFFFFFFFu);
    }
  }
};

class CPlayState : public CChangerState {
 public:
  using CChangerState::CChangerState;
  void OnEnter(CChangerDevice& d, int) override {
    d.m_counter = 0;
    d.m_pauseResume = 0;
    d.NotifyValue(0x0201, 0);
  }
  int SeekPlay(CChangerDevice& d) override {
    d.ChangeState(kSearch);
    return 0;
  }
  int FadeOut(CChangerDevice& d, int s) override {
    return Write8(d, 0x02, 0x86, static_cast<uint8_t>(s));
  }
  int IsrcReq(CChangerDevice& d) override { return Write7(d, 0x20, 0x51); }
};

class COneTrackPlayState : public CPlayState {
 public:
  using CPlayState::CPlayState;
  void OnEnter(CChangerDevice& d, int p) override {
    CPlayState::OnEnter(d, p);
    if (d.m_remote) SendOneTrackMode(d);
  }
  void OnAnswer(CChangerDevice& d, unsigned code, long v) override {
    if (!d.m_oneTrackMode) {
      Stop(d);
      return;
    }
    // Passing 0x0201 on would run AsPlaying, which with remote on would fall back to
    // kPreTrackPlay.
    if (code == 0x0201) return;
    if (d.m_remote && code == 0x2020) return;
    // Handled before CheckTrackEnd, which with remote on takes 0x2083 as the end of the track.
    // Reports and the one-track command are sent again instead.
    if (d.m_remote && code == 0x2083) {
      const int r = SetPositionReports(d, 1);
      if (r == 0)
        SendOneTrackMode(d);
      else
        d.ChangeState(kError);
      return;
    }
    if (CheckTrackEnd(d, code, false) == 0) CChangerState::OnAnswer(d, code, v);
  }
};

// One class serves four states; m_slow and m_rew tell them apart. Fast scans fall back to kPause
// and slow scans to a playing state when they are broken off by a step or by turning remote off.
class CScanState : public CChangerState {  // ff, slowFF, rew, slowREW
 public:
  CScanState(const char* n, int num, bool slow, bool rewinding)
      : CChangerState(n, num), m_slow(slow), m_rew(rewinding) {}
  void OnAnswer(CChangerDevice& d, unsigned code, long lv) override {
    const uint32_t v = static_cast<uint32_t>(lv);
    if (m_slow && code == 0x0201) return;
    // In one-track mode a rewind halts shortly before the start of the track: below 5 seconds when
    // slow, below 20 when fast. A fast rewind reporting 0:19 is paused at the start of the current
    // track, while 0:20 carries on.
    if (m_rew && code == 0x2051 && d.m_oneTrackMode && ((v >> 8) & 0xFF) == 0 &&
        (v & 0xFF) < (m_slow ? 5u : 0x14u)) {
      PauseAtRoutine(d, d.m_currentTrack, 0);
      return;
    }
    if (CheckTrackEnd(d, code, m_rew) == 0) CChangerState::OnAnswer(d, code, lv);
  }
  int RemoteOn(CChangerDevice& d, int on) override {
    const int r = CChangerState::RemoteOn(d, on);
    if (r != 0 || on) return r;
    WritePrep(d);
    if (!m_slow) {
      d.ChangeState(kPause);
      return r;
    }
    const int p = SetPositionReports(d, 1);
    d.ChangeState(p ? kError : d.m_oneTrackMode ? kOneTrackPlay : kPlay);
    return p;
  }
  int OneTrackPlay(CChangerDevice& d, int t, int disc) override {
    return d.m_remote ? CChangerState::OneTrackPlay(d, t, disc) : changer::kNotPossibleNow;
  }
  int Pause(CChangerDevice& d, int on) override {
    if (m_slow) return CChangerState::Pause(d, on);
    const int r = SendPause(d, 0);
    d.ChangeState(r ? kError : kPrePause);
    return r;
  }
  int Prev(CChangerDevice& d) override { return Step(d, false); }
  int Next(CChangerDevice& d) override { return Step(d, true); }

 private:
  int Step(CChangerDevice& d, bool fwd) {
    const int r = StepTrack(d, fwd);
    if (r == 0) d.ChangeState(m_slow ? kPlay : kPause);
    return r;
  }
  bool m_slow, m_rew;
};

class CPauseState : public CChangerState {
 public:
  using CChangerState::CChangerState;
  void OnEnter(CChangerDevice& d, int) override {
    d.m_counter = 0;
    d.NotifyValue(0x0203, 0);
  }
  void OnAnswer(CChangerDevice& d, unsigned code, long v) override {
    if (code == 0x2083) {
      if (d.m_oneTrackFlag == 0)
        Stop(d);
      else {
        EndOneTrack(d);
        d.m_trackOfInterest = 0;
        d.m_position = 0;
      }
      return;
    }
    CChangerState::OnAnswer(d, code, v);
  }
  int SeekPlay(CChangerDevice& d) override {
    const int r = PlayDisc(d, 0, 0);
    // PlayDisc has already entered a pre-play state, so this second change moves on to kSearch.
    // The entry to kSearch then arms its own delayed frame.
    if (r == 0) d.ChangeState(kSearch);
    return r;
  }
  // A nonzero argument resumes: it sends 02 03 and waits in a pre-play state for playback to be
  // confirmed. Zero sends 02 06 and goes to kPrePause.
  int Pause(CChangerDevice& d, int on) override {
    const int r = SendPause(d, on);
    if (r) return r;
    d.ChangeState(on ? (d.m_oneTrackMode ? kPreTrackPlay : kPrePlay) : kPrePause);
    return 0;
  }
  int OneTrackPause(CChangerDevice& d, int t, int disc) override {
    d.m_pauseResume = 1;
    SetOneTrack(d);
    return PauseAtRoutine(d, t, disc);
  }
  int FadeIn(CChangerDevice& d, int s) override {
    return Write8(d, 0x02, 0x87, static_cast<uint8_t>(s));
  }
  int IsrcReq(CChangerDevice& d) override { return Write7(d, 0x20, 0x51); }
};

class CStopState : public CChangerState {
 public:
  using CChangerState::CChangerState;
  void OnEnter(CChangerDevice& d, int) override {
    ClearPlayback(d, true);
    d.NotifyValue(0x0202, 0);
  }
  // clang-format off
  REFUSE(REW, int)
  REFUSE(FF, int)
  // clang-format on
  int PeakSearch(CChangerDevice& d) override { return Write7(d, 0x02, 0x83); }
  int MemoSetReq(CChangerDevice& d, const CString& memo, int kind, int index) override {
    return SendMemo(d, memo, kind, index);
  }
};

// Waits for a disc exchange. Most commands are refused meanwhile, because a new target would
// overwrite the requested disc and track that the second step needs.
class CChangeState : public CChangerState {  // change2play, change2pause
 public:
  CChangeState(const char* n, int num, bool pause) : CChangerState(n, num), m_pause(pause) {}
  void OnEnter(CChangerDevice& d, int) override {
    d.m_counter = 0;
    // If nothing ends the wait within 30 seconds, the play frame is sent with the wanted track in
    // it.
    DelayPlayFrame(d, 30000, m_pause);
    // Indexed by the bool, so play uses entry 0 and pause entry 1. The flag stays set unless
    // 0x2080 arrives, and OnLeave sends 0xA081 while it is set.
    d.m_retry[m_pause] = 1;
  }
  void OnSameState(CChangerDevice& d) override {
    EndDelayedWrite(d);
    OnEnter(d, m_number);
  }
  void OnLeave(CChangerDevice& d) override {
    EndDelayedWrite(d);
    if (d.m_retry[m_pause]) d.NotifyValue(0xA081, 0);
  }
  void OnAnswer(CChangerDevice& d, unsigned code, long v) override {
    if (code == 0x2080) {
      // Cleared before ChangeState, so that OnLeave does not send 0xA081 for a failed exchange.
      d.m_retry[m_pause] = 0;
      d.ChangeState(kError);
      return;
    }
    // The disc is in place. If only a disc was asked for, the wanted track is 0 and the changer is
    // stopped; otherwise 02 02 and a play frame with the stored track complete the request.
    if (code == 0x2082) {
      d.m_currentDisc = d.m_requestedDisc;
      if (d.m_trackOfInterest == 0) {
        Stop(d);
        return;
      }
      if (Write7(d, 0x02, 0x02)) return;
      if (WritePlayFrame(d, d.m_requestedDisc, d.m_trackOfInterest, m_pause)) return;
      d.ChangeState(m_pause ? kPrePause : d.m_oneTrackMode ? kPreTrackPlay : kPrePlay);
      return;
    }
    if (!m_pause && (code == 0x0201 || code == 0x2050 || code == 0x2051)) {
      if (d.m_requestedDisc == d.m_currentDisc) {
        // The disc is already right but another track is playing, so the 0x2082 step is run by
        // hand. That branch comes first in this method, so the call goes only one level deep.
        if (d.m_trackOfInterest != d.m_currentTrack)
          OnAnswer(d, 0x2082, v);
        else
          d.ChangeState(d.m_oneTrackMode ? kPreTrackPlay : kPrePlay);
      }
      return;
    }
    // A 0x0202 is to be expected after the 02 02 that SendGoTo sends. Passing it on would enter
    // kStop and drop the pending request, as would a 0x2020 with status 0.
    if (code == 0x0202 || code == 0x2020 || (m_pause && (code == 0x0203 || code == 0x2051))) return;
    CChangerState::OnAnswer(d, code, v);
  }
  int RemoteOn(CChangerDevice&, int) override { return changer::kNotPossibleNow; }
  // clang-format off
  REFUSE(Play, int, int)
  REFUSE(OneTrackPlay, int, int)
  REFUSE(PauseAt, int, int)
  REFUSE(Pause, int)
  REFUSE(REW, int)
  REFUSE(FF, int)
  REFUSE(Prev)
  REFUSE(Next)
  REFUSE(StatusReq)
  REFUSE(DiscDataReq)
  REFUSE(TocReq, int)
  REFUSE(MemoReq, int, int)
  REFUSE(TextReq, int, int)
  REFUSE(TrackTimeReq, int, int)
  // clang-format on

 private:
  bool m_pause;
};

// Waits for proof that playback has begun. m_track selects the one-track variant, and each variant
// goes to kError if m_oneTrackMode does not match it.
class CPrePlayState : public CChangerState {
 public:
  CPrePlayState(const char* n, int num, bool track) : CChangerState(n, num), m_track(track) {}
  void OnEnter(CChangerDevice& d, int previous) override {
    d.m_counter = 0;
    // m_pauseResume counts only when coming straight from kPause; a leftover value from elsewhere
    // is dropped.
    if (m_track && previous != kPause) d.m_pauseResume = 0;
    DelayPlayFrame(d, 7000, false);
  }
  void OnSameState(CChangerDevice& d) override {
    // Leaving and entering again cancels the old delayed frame and arms one for the new target.
    // The state passes its own number as the previous one, so the flags start afresh.
    OnLeave(d);
    OnEnter(d, m_number);
  }
  void OnLeave(CChangerDevice& d) override {
    EndDelayedWrite(d);
    if (m_track) d.m_pauseResume = d.m_sameDisc = 0;
  }
  void OnAnswer(CChangerDevice& d, unsigned code, long v) override {
    if (!m_track) {
      if (d.m_oneTrackMode) {
        d.ChangeState(kError);
        return;
      }
      if (code == 0x2020 || code == 0x0202) return;
      if (code == 0x0201) {
        if (SetPositionReports(d, 1)) d.ChangeState(kError);
        return;
      }
      // 0x0201 alone only switches position reports on. The first 0x2051 is what moves the machine
      // to kPlay.
      if (code == 0x2051) {
        d.ChangeState(kPlay);
        return;
      }
      CChangerState::OnAnswer(d, code, v);
      return;
    }
    if (!d.m_oneTrackMode) {
      d.ChangeState(kError);
      return;
    }
    if (code == 0x2020 || code == 0x0202) return;
    if (code == 0x0201) {
      if (d.m_pauseResume) {
        d.m_pauseResume = 0;
        if (SetPositionReports(d, 1)) d.ChangeState(kError);
      }
      return;
    }
    if (code == 0x2051 || code == 0x2050) {
      if (code == 0x2050) {
        if (d.m_currentTrack != 0 && CheckTrackEnd(d, 0x2050, false)) return;
        if (SetPositionReports(d, 1)) {
          d.ChangeState(kError);
          return;
        }
      } else if (d.m_sameDisc || d.m_trackOfInterest != d.m_currentTrack) {
        return;
      }
      if (d.m_remote) {
        if (SendOneTrackMode(d) == 0) d.ChangeState(kOneTrackPlay);
      } else {
        d.ChangeState(kOneTrackPlay);
      }
      return;
    }
    CChangerState::OnAnswer(d, code, v);
  }
  // clang-format off
  REFUSE(Prev)
  REFUSE(Next)
  // clang-format on
  int SeekPlay(CChangerDevice& d) override {
    const int r = PlayDisc(d, 0, 0);
    if (r == 0) d.ChangeState(kSearch);
    return r;
  }

 private:
  bool m_track;
};

// Second half of BeginScan: waits for the awaited answer, sends 02 with m_lo and enters m_next.
// Position reports are switched on last, so a failure there moves on from m_next to kError.
class CPreScanState : public CChangerState {
 public:
  CPreScanState(const char* n, int num, unsigned awaited, uint8_t lo, int next)
      : CChangerState(n, num), m_awaited(awaited), m_lo(lo), m_next(next) {}
  void OnAnswer(CChangerDevice& d, unsigned code, long v) override {
    if (code == m_awaited) {
      if (Write7(d, 0x02, m_lo)) return;
      d.ChangeState(m_next);
      if (SetPositionReports(d, 1)) d.ChangeState(kError);
      return;
    }
    // Position reports may still come in from before the scan and say nothing about readiness.
    if (code == 0x2051) return;
    CChangerState::OnAnswer(d, code, v);
  }
  // clang-format off
  REFUSE(Prev)
  REFUSE(Next)
  // clang-format on

 private:
  unsigned m_awaited;
  uint8_t m_lo;
  int m_next;
};

class CPrePauseState : public CChangerState {
 public:
  using CChangerState::CChangerState;
  void OnAnswer(CChangerDevice& d, unsigned code, long v) override {
    if (code == 0x0203 || code == 0x2050)
      d.ChangeState(kPause);
    else if (code == 0x2051 || code == 0x2020 || code == 0x0202)
      return;
    else
      CChangerState::OnAnswer(d, code, v);
  }
};

// Steers towards m_seekTarget, minutes in its second byte and seconds in its lowest, by scanning
// fast or slowly in either direction. m_counter is 0 when idle, negative while a scan waits for
// 0x0201 or 0x0203, and positive once that scan is running.
class CSearchState : public CChangerState {
 public:
  using CChangerState::CChangerState;
  void OnEnter(CChangerDevice& d, int) override {
    d.m_counter = 0;
    if (SetPositionReports(d, 1)) {
      d.ChangeState(kError);
      return;
    }
    Arm(d);
  }
  void OnSameState(CChangerDevice& d) override {
    EndDelayedWrite(d);
    Arm(d);
  }
  void OnLeave(CChangerDevice& d) override {
    EndDelayedWrite(d);
    // Done on leaving, so the mutex is released however the search ends, errors included.
    d.ReleaseSeekMutex();
    d.NotifyValue(0x8201, 0);
    d.m_counter = 0;
  }
  void OnAnswer(CChangerDevice& d, unsigned code, long lv) override {
    const uint32_t v = static_cast<uint32_t>(lv);
    // Each answer restarts the delay, so the 02 01 frame goes out only after 7 seconds without
    // one.
    EndDelayedWrite(d);
    Arm(d);
    if (code == 0x2050) {
      EndSearch(d, (v >> 16) & 0xFF);
      return;
    }
    if (code == 0x0201 || code == 0x0203) {
      // Indexed by scan number: 1 fast forward, 2 slow forward, 3 slow rewind, 4 fast rewind.
      // Entry 0 is a filler, as only negative counters reach the lookup.
      static const uint8_t lo[5] = {0, 0x14, 0x18, 0x17, 0x13};
      if (d.m_counter < 0) {
        const int step = -d.m_counter;
        if (Write7(d, 0x02, lo[step]) == 0) d.m_counter = step;
      }
      return;
    }
    if (code == 0x2051) {
      const int minutes = (v >> 8) & 0xFF, seconds = v & 0xFF;
      const int tm = (d.m_seekTarget >> 8) & 0xFF, ts = d.m_seekTarget & 0xFF;
      const int diff = 60 * (minutes - tm) + (seconds - ts);
      // The target counts as reached from 9 seconds before to 7 after. A report of 0:00 ends the
      // search too, whatever the target.
      if ((minutes == 0 && seconds == 0) || (diff >= -9 && diff <= 7)) {
        EndSearch(d, v >> 24);
        return;
      }
      int want;
      uint8_t lo;
      // Fast scans cover large gaps and slow ones the rest. With target 3:20, a report of 1:50
      // gives -90, so 02 06 is sent and m_counter becomes -1; the next 0x0203 sends 02 14 and
      // makes it 1. At 2:30 the gap is -50, which selects slow scan 2, and at 3:12 it is -8 and
      // the search ends.
      if (diff > 45)
        want = 4, lo = 0x06;
      else if (diff < -75)
        want = 1, lo = 0x06;
      else if (diff >= 8)
        want = 3, lo = 0x01;
      else
        want = 2, lo = 0x01;
      if (d.m_counter == want) return;
      WritePrep(d);
      if (Write7(d, 0x02, lo) == 0) d.m_counter = -want;
      return;
    }
    CChangerState::OnAnswer(d, code, lv);
  }
  // clang-format off
  REFUSE(Prev)
  REFUSE(Next)
  // clang-format on
  int SeekPlay(CChangerDevice& d) override {
    d.ChangeState(kSearch);
    return 0;
  }
  int Pause(CChangerDevice& d, int) override { return CChangerState::Pause(d, 0); }

 private:
  void Arm(CChangerDevice& d) {
    const uint8_t f[7] = {0x81, 0x07, 0x05, d.Address(), 0x02, 0x01, 0xFF};
    d.DelayedWrite(7000, f);
  }
  // Resumes playing when the track is the wanted one or one-track mode is off. Having run into
  // another track in one-track mode, it stops or pauses according to m_oneTrackFlag, as
  // CheckTrackEnd does.
  void EndSearch(CChangerDevice& d, uint32_t track) {
    if (track == 0) {
      Stop(d);
    } else if (track == d.m_trackOfInterest || !d.m_oneTrackMode) {
      PlayDisc(d, 0, 0);
      if (SetPositionReports(d, 1)) d.ChangeState(kError);
    } else if (d.m_oneTrackFlag == 0) {
      Stop(d);
    } else {
      Pause(d, 0);
      EndOneTrack(d);
      d.m_position = 0;
    }
    d.m_counter = 0;
  }
};

}  // namespace

// Returns a new object that the caller owns, or nullptr for an unknown number. The awaited codes
// given to the pre-scan states must match what BeginScan sends: 0x0203 after 02 06 for fast scans,
// 0x0201 after 02 01 for slow ones.
CChangerState* MakeChangerState(int number) {
  switch (number) {
    case kPowerOff: return new CPowerOffState("powerOff", number);
    case kError: return new CErrorState("error", number);
    case kPlay: return new CPlayState("play", number);
    case kOneTrackPlay: return new COneTrackPlayState("1TrackPlay", number);
    case kFF: return new CScanState("ff", number, false, false);
    case kSlowFF: return new CScanState("slowFF", number, true, false);
    case kRew: return new CScanState("rew", number, false, true);
    case kSlowRew: return new CScanState("slowREW", number, true, true);
    case kPause: return new CPauseState("pause", number);
    case kStop: return new CStopState("stop", number);
    case kChange2Play: return new CChangeState("change2play", number, false);
    case kChange2Pause: return new CChangeState("change2pause", number, true);
    case kPrePlay: return new CPrePlayState("prePlay", number, false);
    case kPreTrackPlay: return new CPrePlayState("preTrackPlay", number, true);
    case kPreFF: return new CPreScanState("preFF", number, 0x0203, 0x14, kFF);
    case kPreSlowFF: return new CPreScanState("preSlowFF", number, 0x0201, 0x18, kSlowFF);
    case kPreRew: return new CPreScanState("preREW", number, 0x0203, 0x13, kRew);
    case kPreSlowRew: return new CPreScanState("preSlowREW", number, 0x0201, 0x17, kSlowRew);
    case kPrePause: return new CPrePauseState("prePause", number);
    case kSearch: return new CSearchState("search", number);
    case kOpen: return new COpenState("open", number);
    default: return nullptr;
  }
}
