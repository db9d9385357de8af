/*
 * Holds the state values of a deck unit under m_mu and turns certain changes into calls on the
 * attached owner. Setters with a range refuse values outside it; for watched values a change
 * raises a flag, which the matching Get lowers while a Peek or a Changed query leaves it up. Owner
 * calls are chosen under the lock but made after it is released, so the owner can read this state
 * back from inside the call. Helpers ending in Locked expect m_mu to be held already.
 */
#include "mdplayer/deck/DeckUnitState.h"

namespace {

// -1 is accepted by each of these range checks, so a setter can store it and a getter will hand it
// out.
bool flag(int v) { return v >= -1 && v <= 1; }
// Accepts -1 to 8, 15 and 16; a value from 9 to 14 is refused and leaves the stored state as it
// was.
bool play_state(int v) { return (v >= -1 && v <= 8) || v == 15 || v == 16; }
bool repeat_mode(int v) { return v >= -1 && v <= 3; }
bool play_mode(int v) { return v >= -1 && v <= 2; }
bool input(int v) { return (v >= -1 && v <= 1) || (v >= 3 && v <= 5); }

}  // namespace

// A second owner is refused rather than replacing the first. The pointer must stay valid while
// setters can run, since they call it after m_mu is released.
bool CDeckUnitState::Attach(CDeckUnitOwner* owner) {
  std::lock_guard lk(m_mu);
  if (!owner || m_owner) return false;
  m_owner = owner;
  return true;
}

// The changed flag is raised here but not lowered, so a value going from 1 to 0 and back to 1
// still shows as changed until Take is called. Without flagged the value is stored silently.
bool CDeckUnitState::Store(Field& f, int v, bool valid, bool flagged) {
  if (!valid) return false;
  std::lock_guard lk(m_mu);
  if (flagged && f.value != v) f.changed = true;
  f.value = v;
  return true;
}

// The value is copied and the flag lowered under one lock, so a change stored in between cannot be
// lost. If valid is false, both v and the flag stay untouched.
bool CDeckUnitState::Take(Field& f, int& v, bool valid) {
  std::lock_guard lk(m_mu);
  if (!valid) return false;
  v = f.value;
  f.changed = false;
  return true;
}

bool CDeckUnitState::Peek(const Field& f, int& v, bool valid) const {
  std::lock_guard lk(m_mu);
  if (!valid) return false;
  v = f.value;
  return true;
}

// ---- Plain values -----------------------------------------------------------------------

bool CDeckUnitState::SetReportFlagC(int v) { return Store(m_reportC, v, flag(v), false); }
bool CDeckUnitState::GetReportFlagC(int& v) const {
  return Peek(m_reportC, v, flag(m_reportC.value));
}
bool CDeckUnitState::SetReportFlagB(int v) { return Store(m_reportB, v, flag(v), false); }
bool CDeckUnitState::GetReportFlagB(int& v) const {
  return Peek(m_reportB, v, flag(m_reportB.value));
}
bool CDeckUnitState::SetReportFlagA(int v) { return Store(m_reportA, v, flag(v), false); }
bool CDeckUnitState::GetReportFlagA(int& v) const {
  return Peek(m_reportA, v, flag(m_reportA.value));
}
bool CDeckUnitState::SetReportValue(int v) { return Store(m_reportValue, v, v >= 0, false); }
bool CDeckUnitState::GetReportValue(int& v) const {
  // Zero can be stored but not read: after SetReportValue(0) this returns false and v keeps the
  // caller's value.
  return Peek(m_reportValue, v, m_reportValue.value >= 1);
}
bool CDeckUnitState::SetRemote(int v) { return Store(m_remote, v, flag(v), false); }
bool CDeckUnitState::GetRemote(int& v) const { return Peek(m_remote, v, flag(m_remote.value)); }
bool CDeckUnitState::SetSyncSwitch2(int v) { return Store(m_sync2, v, flag(v), false); }
bool CDeckUnitState::GetSyncSwitch2(int& v) const { return Peek(m_sync2, v, flag(m_sync2.value)); }
bool CDeckUnitState::SetSyncSwitch1(int v) { return Store(m_sync1, v, flag(v), false); }
bool CDeckUnitState::GetSyncSwitch1(int& v) const { return Peek(m_sync1, v, flag(m_sync1.value)); }
bool CDeckUnitState::SetFlag76(int v) { return Store(m_flag76, v, flag(v), false); }
bool CDeckUnitState::GetFlag76(int& v) const { return Peek(m_flag76, v, flag(m_flag76.value)); }
bool CDeckUnitState::SetWritable(int v) { return Store(m_writable, v, flag(v), false); }
bool CDeckUnitState::GetWritable(int& v) const {
  return Peek(m_writable, v, flag(m_writable.value));
}
bool CDeckUnitState::SetFlag86(int v) { return Store(m_flag86, v, flag(v), false); }
bool CDeckUnitState::GetFlag86(int& v) const { return Peek(m_flag86, v, flag(m_flag86.value)); }

// ---- Values with change flags -----------------------------------------------------------

bool CDeckUnitState::NoDiscChanged() const {
  std::lock_guard lk(m_mu);
  return m_noDisc.changed;
}

// Only a change to 1 resets the disc model; repeating 1 or going back to 0 does not. The owner is
// noted inside the block and called after it, when m_mu is free again.
bool CDeckUnitState::SetNoDisc(int v) {
  if (!flag(v)) return false;
  CDeckUnitOwner* owner = nullptr;
  {
    std::lock_guard lk(m_mu);
    if (m_noDisc.value != v) {
      m_noDisc.changed = true;
      if (v == 1) owner = m_owner;
    }
    m_noDisc.value = v;
  }
  if (owner) owner->ResetDiscModel();
  return true;
}

bool CDeckUnitState::GetNoDisc(int& v) { return Take(m_noDisc, v, flag(m_noDisc.value)); }

bool CDeckUnitState::PowerOffChanged() const {
  std::lock_guard lk(m_mu);
  return m_powerOff.changed;
}

// Works like SetNoDisc: the switch to 1 drops what the disc model holds, through the same owner
// call.
bool CDeckUnitState::SetPowerOff(int v) {
  if (!flag(v)) return false;
  CDeckUnitOwner* owner = nullptr;
  {
    std::lock_guard lk(m_mu);
    if (m_powerOff.value != v) {
      m_powerOff.changed = true;
      if (v == 1) owner = m_owner;
    }
    m_powerOff.value = v;
  }
  if (owner) owner->ResetDiscModel();
  return true;
}

bool CDeckUnitState::GetPowerOff(int& v) { return Take(m_powerOff, v, flag(m_powerOff.value)); }

int CDeckUnitState::PeekPowerOff() const {
  std::lock_guard lk(m_mu);
  return m_powerOff.value;
}

bool CDeckUnitState::PlayStateChanged() const {
  std::lock_guard lk(m_mu);
  return m_playState.changed;
}

// Value 4 is the recording state: leaving it calls OnRecordingEnded, entering it
// OnRecordingStarted. One call can do only one of the two, because a repeated 4 is no change.
bool CDeckUnitState::SetPlayState(int v) {
  if (!play_state(v)) return false;
  CDeckUnitOwner* ended = nullptr;
  CDeckUnitOwner* started = nullptr;
  {
    std::lock_guard lk(m_mu);
    const int before = m_playState.value;
    if (v != before) {
      if (before == 4) ended = m_owner;
      m_playState.changed = true;
      m_playState.value = v;
      if (v == 4) started = m_owner;
    }
    // Runs for a repeated 0 as well, so the time is cleared each time 0 is set. The track goes
    // back to 0 too, except straight after state 4: going from 4 to 0 keeps the track number, but
    // a second 0 then clears it, since before is 0 by that time.
    if (m_playState.value == 0) {
      if (before != 4 && m_track != 0) {
        m_track = 0;
        m_positionChanged = true;
      }
      ResetTimeLocked();
    }
  }
  if (ended) ended->OnRecordingEnded();
  if (started) started->OnRecordingStarted();
  return true;
}

bool CDeckUnitState::GetPlayState(int& v) {
  return Take(m_playState, v, play_state(m_playState.value));
}

bool CDeckUnitState::TocReadChanged() const {
  std::lock_guard lk(m_mu);
  return m_tocRead.changed;
}

// A change to 1 makes the owner start reading the disc; a repeated 1 starts no second read.
bool CDeckUnitState::SetTocRead(int v) {
  if (!flag(v)) return false;
  CDeckUnitOwner* owner = nullptr;
  {
    std::lock_guard lk(m_mu);
    if (m_tocRead.value != v) {
      m_tocRead.changed = true;
      if (v == 1) owner = m_owner;
    }
    m_tocRead.value = v;
  }
  if (owner) owner->StartReadAll();
  return true;
}

bool CDeckUnitState::GetTocRead(int& v) { return Take(m_tocRead, v, flag(m_tocRead.value)); }

bool CDeckUnitState::RepeatModeChanged() const {
  std::lock_guard lk(m_mu);
  return m_repeatMode.changed;
}
bool CDeckUnitState::SetRepeatMode(int v) { return Store(m_repeatMode, v, repeat_mode(v)); }
bool CDeckUnitState::GetRepeatMode(int& v) {
  return Take(m_repeatMode, v, repeat_mode(m_repeatMode.value));
}

bool CDeckUnitState::PlayModeChanged() const {
  std::lock_guard lk(m_mu);
  return m_playMode.changed;
}
bool CDeckUnitState::SetPlayMode(int v) { return Store(m_playMode, v, play_mode(v)); }
bool CDeckUnitState::GetPlayMode(int& v) {
  return Take(m_playMode, v, play_mode(m_playMode.value));
}

bool CDeckUnitState::MonoChanged() const {
  std::lock_guard lk(m_mu);
  return m_mono.changed;
}

// The reread depends on the old value, not the new: 0 to 1 or 1 to 0 starts it, while -1 to 1 only
// raises the changed flag.
bool CDeckUnitState::SetMono(int v) {
  if (!flag(v)) return false;
  CDeckUnitOwner* owner = nullptr;
  {
    std::lock_guard lk(m_mu);
    if (m_mono.value != v) {
      m_mono.changed = true;
      // m_mono still holds the old value at this point, so the assignment must stay below.
      if (m_mono.value == 0 || m_mono.value == 1) owner = m_owner;
    }
    m_mono.value = v;
  }
  if (owner) owner->StartReread();
  return true;
}

bool CDeckUnitState::GetMono(int& v) { return Take(m_mono, v, flag(m_mono.value)); }

int CDeckUnitState::PeekMono() const {
  std::lock_guard lk(m_mu);
  return m_mono.value;
}

bool CDeckUnitState::NoInputSignalChanged() const {
  std::lock_guard lk(m_mu);
  return m_noInput.changed;
}
bool CDeckUnitState::SetNoInputSignal(int v) { return Store(m_noInput, v, flag(v)); }
bool CDeckUnitState::GetNoInputSignal(int& v) { return Take(m_noInput, v, flag(m_noInput.value)); }

bool CDeckUnitState::InputChanged() const {
  std::lock_guard lk(m_mu);
  return m_input.changed;
}
bool CDeckUnitState::SetInput(int v) { return Store(m_input, v, input(v)); }
bool CDeckUnitState::GetInput(int& v) { return Take(m_input, v, input(m_input.value)); }

void CDeckUnitState::SetName(const std::string& name) {
  std::lock_guard lk(m_mu);
  m_name = name;
}

// An empty name counts as none: false is returned and the caller's string stays as it was.
bool CDeckUnitState::GetName(std::string& name) const {
  std::lock_guard lk(m_mu);
  if (m_name.empty()) return false;
  name = m_name;
  return true;
}

// ---- Time and position ------------------------------------------------------------------

void CDeckUnitState::SetTime(int first, int minutes, int seconds) {
  std::lock_guard lk(m_mu);
  if (first != m_timeFirst || minutes != m_timeMinutes || seconds != m_timeSeconds)
    m_timeChanged = true;
  m_timeFirst = first;
  m_timeMinutes = minutes;
  m_timeSeconds = seconds;
}

void CDeckUnitState::GetTime(int& first, int& minutes, int& seconds) {
  std::lock_guard lk(m_mu);
  first = m_timeFirst;
  minutes = m_timeMinutes;
  seconds = m_timeSeconds;
  m_timeChanged = false;
}

void CDeckUnitState::PeekTime(int& first, int& minutes, int& seconds) const {
  std::lock_guard lk(m_mu);
  first = m_timeFirst;
  minutes = m_timeMinutes;
  seconds = m_timeSeconds;
}

bool CDeckUnitState::TimeChanged() const {
  std::lock_guard lk(m_mu);
  return m_timeChanged;
}

void CDeckUnitState::ResetTime() {
  std::lock_guard lk(m_mu);
  ResetTimeLocked();
}

// Needs m_mu held; SetPlayState calls it inside its own locked block, where ResetTime would lock
// again.
void CDeckUnitState::ResetTimeLocked() {
  if (m_timeFirst != 0 || m_timeMinutes != 0 || m_timeSeconds != 0) m_timeChanged = true;
  m_timeFirst = m_timeMinutes = m_timeSeconds = 0;
}

void CDeckUnitState::CheckRecordingTrack() {
  CDeckUnitOwner* owner = nullptr;
  {
    std::lock_guard lk(m_mu);
    if (m_playState.value == 4) owner = m_owner;
  }
  if (owner) owner->OnRecordingTrackAdded();
}

// The answer rests on the pending flag, not on this move alone: until GetPosition lowers it,
// setting the same track again still asks for another report. Tracks 0 and -1 do not ask.
bool CDeckUnitState::TrackMovedLocked(int track) {
  if (track != m_track) m_positionChanged = true;
  m_track = track;
  return m_positionChanged && m_track >= 1;
}

bool CDeckUnitState::SetTrack(int track) {
  CDeckUnitOwner* owner = nullptr;
  {
    std::lock_guard lk(m_mu);
    if (track < -1 || m_first < 0) return false;
    if (TrackMovedLocked(track)) owner = m_owner;
  }
  if (owner) owner->RequestTrackReport();
  return true;
}

bool CDeckUnitState::SetPosition(int first, int track) {
  CDeckUnitOwner* owner = nullptr;
  {
    std::lock_guard lk(m_mu);
    if (first < 0 || track < -1) return false;
    // Raised before TrackMovedLocked, so a new first value with an unchanged track of 1 or more
    // still asks for a report.
    if (first != m_first) m_positionChanged = true;
    m_first = first;
    if (TrackMovedLocked(track)) owner = m_owner;
  }
  if (owner) owner->RequestTrackReport();
  return true;
}

bool CDeckUnitState::SetTrackCount(int count) {
  if (count < 0) return false;
  std::lock_guard lk(m_mu);
  m_trackCount = count;
  return true;
}

int CDeckUnitState::GetTrackCount() const {
  std::lock_guard lk(m_mu);
  return m_trackCount;
}

// With three tracks, next runs -1, 0, 1, 2, 3 and round to -1; previous goes from -1 or 0 to 3,
// then 2, then 1, and stays at 1. A track beyond the count is left alone by next.
void CDeckUnitState::Step(bool next) {
  CDeckUnitOwner* owner = nullptr;
  {
    std::lock_guard lk(m_mu);
    if (m_first < 0) return;
    const int c = m_trackCount;
    int t = m_track;
    if (next) {
      if (t < c)
        ++t;
      else if (t == c)
        t = -1;
    } else {
      if (t == -1 || t == 0)
        t = c;
      else if (t >= 2)
        --t;
    }
    if (TrackMovedLocked(t)) owner = m_owner;
  }
  if (owner) owner->RequestTrackReport();
}

// In state 0 the time is cleared and the track stepped; in state 2 only the time is cleared, and
// other states change nothing. Each helper locks m_mu itself, so it must not be held here.
void CDeckUnitState::AfterNext() {
  const int state = PeekPlayState();
  if (state != 0 && state != 2) return;
  ResetTime();
  if (state == 0) Step(true);
}

void CDeckUnitState::AfterPrevious() {
  const int state = PeekPlayState();
  if (state != 0 && state != 2) return;
  ResetTime();
  if (state == 0) Step(false);
}

// On failure the flag stays as it was, so a pending change is still there to fetch once the
// position becomes valid.
bool CDeckUnitState::GetPosition(int& first, int& track) {
  std::lock_guard lk(m_mu);
  if (m_first < 0 || m_track < -1) return false;
  first = m_first;
  track = m_track;
  m_positionChanged = false;
  return true;
}

bool CDeckUnitState::PeekPosition(int& first, int& track) const {
  std::lock_guard lk(m_mu);
  if (m_first < 0 || m_track < -1) return false;
  first = m_first;
  track = m_track;
  return true;
}

bool CDeckUnitState::PositionChanged() const {
  std::lock_guard lk(m_mu);
  return m_positionChanged;
}

int CDeckUnitState::PeekNoDisc() const {
  std::lock_guard lk(m_mu);
  return m_noDisc.value;
}

int CDeckUnitState::PeekTocRead() const {
  std::lock_guard lk(m_mu);
  return m_tocRead.value;
}

int CDeckUnitState::PeekWritable() const {
  std::lock_guard lk(m_mu);
  return m_writable.value;
}

int CDeckUnitState::PeekPlayState() const {
  std::lock_guard lk(m_mu);
  return m_playState.value;
}

int CDeckUnitState::PeekNoInputSignal() const {
  std::lock_guard lk(m_mu);
  return m_noInput.value;
}
