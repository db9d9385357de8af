// What the MD player knows about the loaded MiniDisc: its titles in two character sets,
// its times, up to 255 tracks with their titles, lengths and recording dates, and the
// values of the deck's disc report. The answer decoder fills it on the thread that pumps
// the deck link, the deck controller's workers edit it in step with the deck's own edits,
// and the window reads it; every operation takes the model's lock for its own duration.
//
// Titles are the disc's bytes (the ASCII set, and the second set that holds double-byte
// CP932 text): pieces are joined as bytes, so a character split across two packets of the
// deck arrives whole. Track numbers given to the model are 0-based indexes.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A title in both character sets, and which of them the last "set" wrote (0 none, 1 the
// ASCII set, 2 the second set): continuation pieces go to that one.
class CMDTitlePair {
 public:
  void SetAscii(const std::string& title);
  void SetSecond(const std::string& title);
  const std::string& GetAscii() const { return m_ascii; }
  const std::string& GetSecond() const { return m_second; }
  // Adds a piece to the title of the set last set; false when none was set or the piece
  // is empty (a title that ended at a packet border is followed by an empty piece).
  bool Append(const std::string& piece);
  void Clear();
  bool EqualsAscii(const std::string& title) const { return m_ascii == title; }
  bool EqualsSecond(const std::string& title) const { return m_second == title; }
  int LastSet() const { return m_last; }

 private:
  int m_last = 0;
  std::string m_ascii;
  std::string m_second;
};

// Minutes and seconds with a change flag.
class CMDTimePair {
 public:
  // Refuses negatives; flags a change when either value differs.
  bool Set(int minutes, int seconds);
  // The values, clearing the change flag.
  void GetAndClear(int& minutes, int& seconds);
  void Get(int& minutes, int& seconds) const;
  // Both 0; the change flag becomes 1 unless both already were 0.
  void Reset();
  bool Changed() const { return m_changed; }
  int Minutes() const { return m_minutes; }
  int Seconds() const { return m_seconds; }
  int TotalSeconds() const { return m_minutes * 60 + m_seconds; }
  // Adds minutes and seconds, carrying 60 seconds into a minute.
  static CMDTimePair Add(const CMDTimePair& a, const CMDTimePair& b);

 private:
  int m_minutes = 0;
  int m_seconds = 0;
  bool m_changed = false;
};

// When a track was recorded; every field -1 until set.
class CMDRecordingDate {
 public:
  // Refuses a negative year, a month outside 1-12, a day outside 1-31, an hour outside
  // 0-23, a minute or second outside 0-59.
  bool Set(int year, int month, int day, int hour, int minute, int second);
  // Fails under the same conditions (so before the first Set).
  bool Get(int& year, int& month, int& day, int& hour, int& minute, int& second) const;

 private:
  static bool Valid(int year, int month, int day, int hour, int minute, int second);
  int m_year = -1, m_month = -1, m_day = -1, m_hour = -1, m_minute = -1, m_second = -1;
};

class CMDTrackRecord {
 public:
  bool AppendTitle(const std::string& piece) { return m_title.Append(piece); }
  void SetAsciiTitle(const std::string& t) { m_title.SetAscii(t); }
  void SetSecondTitle(const std::string& t) { m_title.SetSecond(t); }
  const std::string& GetAsciiTitle() const { return m_title.GetAscii(); }
  const std::string& GetSecondTitle() const { return m_title.GetSecond(); }
  bool SetLength(int minutes, int seconds) {
    if (!m_length.Set(minutes, seconds)) return false;
    m_hasLength = true;
    return true;
  }
  const CMDTimePair& GetLength() const { return m_length; }
  bool HasLength() const { return m_hasLength; }
  bool SetDate(int y, int mo, int d, int h, int mi, int s) {
    return m_date.Set(y, mo, d, h, mi, s);
  }
  bool GetDate(int& y, int& mo, int& d, int& h, int& mi, int& s) const {
    return m_date.Get(y, mo, d, h, mi, s);
  }
  bool EqualsAsciiTitle(const std::string& t) const { return m_title.EqualsAscii(t); }
  bool EqualsSecondTitle(const std::string& t) const { return m_title.EqualsSecond(t); }

 private:
  CMDTitlePair m_title;
  CMDTimePair m_length;
  bool m_hasLength = false;
  CMDRecordingDate m_date;
};

class CMDDiscModel {
 public:
  static constexpr int kMaxTracks = 255;

  CMDDiscModel();
  CMDDiscModel(const CMDDiscModel&) = delete;
  CMDDiscModel& operator=(const CMDDiscModel&) = delete;

  // Clears the titles, the times and every track record and restores the start values.
  void Reset();

  // Title pieces (continuations of the disc's title, or of the current track's).
  bool AppendDiscTitle(const std::string& piece);
  bool AppendTrackTitle(const std::string& piece);
  void SetDiscAsciiTitle(const std::string& title);
  void SetDiscSecondTitle(const std::string& title);
  std::string GetDiscAsciiTitle() const;
  std::string GetDiscSecondTitle() const;
  bool EqualsDiscAsciiTitle(const std::string& title) const;
  bool EqualsDiscSecondTitle(const std::string& title) const;

  // The total time of the table of contents.
  bool SetTotalTime(int minutes, int seconds);
  void GetAndClearTotalTime(int& minutes, int& seconds);
  void GetTotalTime(int& minutes, int& seconds) const;
  bool TotalTimeChanged() const;
  // Sum of the lengths of the first track-count records (records without a length are
  // skipped); false when the track count exceeds the records held.
  bool GetTrackLengthTotal(int& minutes, int& seconds) const;
  // Capacity = total time + remaining recordable time; computing flags a change.
  void ComputeCapacity();
  void GetAndClearCapacity(int& minutes, int& seconds);
  void GetCapacity(int& minutes, int& seconds) const;
  bool CapacityChanged() const;

  // The disc report: kind 0-2, flags A and B 1 (set) or 2 (clear), flag C 1-3. Getters
  // fail while the value has its start value.
  bool SetKindValue(int kind);
  bool GetKindValue(int& kind) const;
  bool SetFlagA(int v);
  bool GetFlagA(int& v) const;
  bool SetFlagB(int v);
  bool GetFlagB(int& v) const;
  bool SetFlagC(int v);
  bool GetFlagC(int& v) const;
  bool SetValueA(int v);
  bool GetValueA(int& v) const;
  bool SetValueB(int v);
  bool GetValueB(int& v) const;

  // Track records.
  bool AppendTracks(int n);  // 0..255 in all; the track count becomes the records held
  void DeleteAllTracks();    // track count 0
  bool DeleteTrack(int i);
  bool MoveTrack(int i, int j);      // i != j, both 0..254 and held; the tracks between close up
  bool CombineTracks(int a, int b);  // drops b's record (both held and different)
  bool DivideTrack(int i);           // an empty record after i
  bool SetTrackCount(int count);     // 0..255
  bool GetTrackCount(int& count) const;  // fails before the count is known
  int TrackRecords() const;

  bool SetTrackAsciiTitle(int i, const std::string& title);  // also makes i the current track
  bool SetTrackSecondTitle(int i, const std::string& title);
  bool GetTrackAsciiTitle(int i, std::string& title) const;
  bool GetTrackSecondTitle(int i, std::string& title) const;
  bool EqualsTrackAsciiTitle(int i, const std::string& title);  // also makes i current
  bool EqualsTrackSecondTitle(int i, const std::string& title);
  bool SetTrackLength(int i, int minutes, int seconds);
  bool GetTrackLength(int i, int& minutes, int& seconds) const;
  bool SetTrackDate(int i, int y, int mo, int d, int h, int mi, int s);
  bool GetTrackDate(int i, int& y, int& mo, int& d, int& h, int& mi, int& s) const;

  // Free title characters of the ASCII set (0) and the second set (1); -1 until reported.
  bool SetFreeCharacters(int set, int count);
  bool GetFreeCharacters(int set, int& count) const;

  bool SetRemainingTime(int minutes, int seconds);
  void GetAndClearRemainingTime(int& minutes, int& seconds);

  // Sum of the lengths of tracks 0 .. i-1 (seconds carried at 60).
  bool GetElapsedBefore(int i, int& minutes, int& seconds) const;

 private:
  bool Held(int i) const { return i >= 0 && i < m_trackCount && i < Records(); }
  int Records() const { return static_cast<int>(m_tracks.size()); }
  void ResetLocked();

  mutable std::mutex m_mu;
  CMDTitlePair m_discTitle;
  CMDTimePair m_totalTime;
  CMDTimePair m_capacity;
  CMDTimePair m_remainingTime;
  int m_trackCount = -1;
  std::vector<std::unique_ptr<CMDTrackRecord>> m_tracks;
  int m_kind = 3;
  int m_flagA = 0, m_flagB = 0, m_flagC = 0;
  int m_freeAscii = -1, m_freeSecond = -1;
  int m_currentTrack = 0;
  int m_valueA = -1, m_valueB = -1;
};
