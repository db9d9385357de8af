// What the MD deck last reported about itself: power, disc, play state, modes, input,
// position and time. The answer decoder writes it on the thread that pumps the deck
// link; the window reads it through the controller on every timer tick and repaints what
// changed. Most values carry a change flag, set when a write changes the value and cleared
// when the value is read through its getter (a peek leaves it). Every field starts at -1
// (no report yet) unless noted; a setter refuses a value outside its set and keeps the
// field. A few transitions call the owner (the deck controller); the calls are made after
// the state's lock is let go, so the owner may read the state again.
#pragma once

#include <mutex>
#include <string>

// What the unit state asks of its owner.
class CDeckUnitOwner {
 public:
  virtual ~CDeckUnitOwner() = default;
  // The disc went out or the power went off: the disc model is emptied.
  virtual void ResetDiscModel() = 0;
  // The deck has read a new disc's table of contents: the whole disc is read.
  virtual bool StartReadAll() = 0;
  // The recording mode (stereo or mono) changed: the times are read again.
  virtual bool StartReread() = 0;
  // The track changed: the deck is asked for its track report.
  virtual bool RequestTrackReport() = 0;
  // Entering recording, a new track begun while recording, leaving recording.
  virtual void OnRecordingStarted() = 0;
  virtual void OnRecordingTrackAdded() = 0;
  virtual void OnRecordingEnded() = 0;
};

class CDeckUnitState {
 public:
  CDeckUnitState() = default;
  CDeckUnitState(const CDeckUnitState&) = delete;
  CDeckUnitState& operator=(const CDeckUnitState&) = delete;

  // Once; refuses null.
  bool Attach(CDeckUnitOwner* owner);

  // The track report's value (>= 0; its getter fails below 1) and flags A, B, C (-1, 0, 1).
  bool SetReportFlagC(int v);
  bool GetReportFlagC(int& v) const;
  bool SetReportFlagB(int v);
  bool GetReportFlagB(int& v) const;
  bool SetReportFlagA(int v);
  bool GetReportFlagA(int& v) const;
  bool SetReportValue(int v);
  bool GetReportValue(int& v) const;
  // Remote mode and the two synchronised-recording switches (-1, 0, 1).
  bool SetRemote(int v);
  bool GetRemote(int& v) const;
  bool SetSyncSwitch2(int v);
  bool GetSyncSwitch2(int& v) const;
  bool SetSyncSwitch1(int v);
  bool GetSyncSwitch1(int& v) const;

  // No disc (-1, 0, 1): going to 1 empties the disc model.
  bool NoDiscChanged() const;
  bool SetNoDisc(int v);
  bool GetNoDisc(int& v);
  // Power off (-1, 0, 1): going to 1 empties the disc model.
  bool PowerOffChanged() const;
  bool SetPowerOff(int v);
  bool GetPowerOff(int& v);
  int PeekPowerOff() const;
  // Play state: -1, 0-8, 15, 16 (0 stop, 1 play, 2 pause, 3 ejected, 4 recording, 5
  // recording paused).
  bool PlayStateChanged() const;
  bool SetPlayState(int v);
  bool GetPlayState(int& v);
  // The deck has read the disc's table of contents (-1, 0, 1): going to 1 reads the disc.
  bool TocReadChanged() const;
  bool SetTocRead(int v);
  bool GetTocRead(int& v);
  bool SetFlag76(int v);
  bool GetFlag76(int& v) const;
  // The disc can be recorded and edited (-1, 0, 1).
  bool SetWritable(int v);
  bool GetWritable(int& v) const;
  // Repeat mode -1, 0-3; play mode -1, 0-2.
  bool RepeatModeChanged() const;
  bool SetRepeatMode(int v);
  bool GetRepeatMode(int& v);
  bool PlayModeChanged() const;
  bool SetPlayMode(int v);
  bool GetPlayMode(int& v);
  // Mono recording (-1, 0, 1): a change from 0 or 1 reads the times again.
  bool MonoChanged() const;
  bool SetMono(int v);
  bool GetMono(int& v);
  int PeekMono() const;
  bool SetFlag86(int v);
  bool GetFlag86(int& v) const;
  // No input signal (-1, 0, 1): 1 when the digital source is not connected or off.
  bool NoInputSignalChanged() const;
  bool SetNoInputSignal(int v);
  bool GetNoInputSignal(int& v);
  // Input: -1, 0, 1 analog, 3 optical 1, 4 optical 2, 5 coaxial.
  bool InputChanged() const;
  bool SetInput(int v);
  bool GetInput(int& v);
  // The deck's name; the getter fails while it is empty.
  void SetName(const std::string& name);
  bool GetName(std::string& name) const;
  // The time into the current track: a first value (kept, not used), minutes, seconds.
  void SetTime(int first, int minutes, int seconds);
  void GetTime(int& first, int& minutes, int& seconds);
  void PeekTime(int& first, int& minutes, int& seconds) const;
  bool TimeChanged() const;
  void ResetTime();

  // After a track-change answer: a new track begun while recording.
  void CheckRecordingTrack();
  // After the Next and Previous frames went out: in state 0 the time resets and the
  // position steps; in state 2 only the time resets.
  void AfterNext();
  void AfterPrevious();

  // Position: a first value (>= 0) and the track (>= -1; -2 before any report).
  bool SetTrack(int track);
  bool SetPosition(int first, int track);
  bool SetTrackCount(int count);
  int GetTrackCount() const;
  // Fails while the first value is negative or the track below -1; clears the flag.
  bool GetPosition(int& first, int& track);
  bool PeekPosition(int& first, int& track) const;
  bool PositionChanged() const;

  // Peeks for the controller's workers (no change flag is cleared).
  int PeekNoDisc() const;
  int PeekTocRead() const;
  int PeekWritable() const;
  int PeekPlayState() const;
  int PeekNoInputSignal() const;

 private:
  struct Field {
    int value = -1;
    bool changed = false;
  };
  // Stores `v` when `valid`; true. The change flag follows when `flagged`.
  bool Store(Field& f, int v, bool valid, bool flagged = true);
  bool Take(Field& f, int& v, bool valid);
  bool Peek(const Field& f, int& v, bool valid) const;
  void ResetTimeLocked();
  // Steps or sets the track; whether the track report is due.
  bool TrackMovedLocked(int track);
  void Step(bool next);

  mutable std::mutex m_mu;
  CDeckUnitOwner* m_owner = nullptr;
  std::string m_name;
  Field m_noDisc, m_powerOff, m_tocRead, m_flag76, m_writable, m_playState, m_repeatMode,
      m_playMode, m_mono, m_flag86, m_noInput, m_input, m_sync1, m_sync2, m_remote;
  Field m_reportValue, m_reportA, m_reportB, m_reportC;
  int m_first = -1;
  int m_track = -2;
  bool m_positionChanged = false;
  int m_timeFirst = -1, m_timeMinutes = -1, m_timeSeconds = -1;
  bool m_timeChanged = false;
  int m_trackCount = 0;
};
