/*
 * Keeps what is known of a disc in memory: titles, times, counts and a list of track records,
 * guarded by m_mu. Small value types handle titles, times and dates and take no lock; the disc
 * model locks and passes the work on to them or to the records. The track count and the list are
 * separate: the count may be set alone, while appending, deleting and dividing change both.
 * Unknown counts, flags and free space hold a start value that their getters refuse to hand out.
 * Track indexes start at 0.
 */
#include "mdplayer/deck/MDDiscModel.h"

// ---- Title pair -------------------------------------------------------------------------

void CMDTitlePair::SetAscii(const std::string& title) {
  m_ascii = title;
  m_last = 1;
}

void CMDTitlePair::SetSecond(const std::string& title) {
  m_second = title;
  m_last = 2;
}

// After SetAscii, pieces go to the ASCII title; after SetSecond, to the other. Once Clear has run
// there is no target, and a piece is refused until a title is set.
bool CMDTitlePair::Append(const std::string& piece) {
  if (piece.empty() || m_last == 0) return false;
  (m_last == 1 ? m_ascii : m_second) += piece;
  return true;
}

void CMDTitlePair::Clear() {
  m_ascii.clear();
  m_second.clear();
  m_last = 0;
}

// ---- Time pair --------------------------------------------------------------------------

bool CMDTimePair::Set(int minutes, int seconds) {
  // Only negative values are refused, leaving the old time in place; seconds are not held below
  // 60.
  if (minutes < 0 || seconds < 0) return false;
  if (minutes != m_minutes || seconds != m_seconds) m_changed = true;
  m_minutes = minutes;
  m_seconds = seconds;
  return true;
}

void CMDTimePair::GetAndClear(int& minutes, int& seconds) {
  Get(minutes, seconds);
  m_changed = false;
}

void CMDTimePair::Get(int& minutes, int& seconds) const {
  minutes = m_minutes;
  seconds = m_seconds;
}

void CMDTimePair::Reset() {
  if (m_minutes != 0 || m_seconds != 0) m_changed = true;
  m_minutes = 0;
  m_seconds = 0;
}

// Carries whole minutes out of the seconds: 3:45 and 2:30 give 75 seconds, hence 5 + 1 minutes and
// 15 seconds, 6:15.
CMDTimePair CMDTimePair::Add(const CMDTimePair& a, const CMDTimePair& b) {
  CMDTimePair sum;
  const int seconds = a.m_seconds + b.m_seconds;
  sum.Set(a.m_minutes + b.m_minutes + seconds / 60, seconds % 60);
  return sum;
}

// ---- Recording date ---------------------------------------------------------------------

bool CMDRecordingDate::Valid(int year, int month, int day, int hour, int minute, int second) {
  // Each field is checked by itself, so day 31 passes in any month and the year has no upper
  // limit.
  return year >= 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
         hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

bool CMDRecordingDate::Set(int year, int month, int day, int hour, int minute, int second) {
  if (!Valid(year, month, day, hour, minute, second)) return false;
  m_year = year;
  m_month = month;
  m_day = day;
  m_hour = hour;
  m_minute = minute;
  m_second = second;
  return true;
}

bool CMDRecordingDate::Get(int& year, int& month, int& day, int& hour, int& minute,
                           int& second) const {
  // Checked again on reading, so fields that form no valid date are reported as absent and the
  // outputs stay as they were.
  if (!Valid(m_year, m_month, m_day, m_hour, m_minute, m_second)) return false;
  year = m_year;
  month = m_month;
  day = m_day;
  hour = m_hour;
  minute = m_minute;
  second = m_second;
  return true;
}

// ---- Disc model -------------------------------------------------------------------------

CMDDiscModel::CMDDiscModel() { ResetLocked(); }

void CMDDiscModel::Reset() {
  std::lock_guard lk(m_mu);
  ResetLocked();
}

// Needs m_mu held, except in the constructor, where no other thread can know the object yet.
void CMDDiscModel::ResetLocked() {
  m_discTitle.Clear();
  m_totalTime.Reset();
  m_capacity.Reset();
  m_remainingTime.Reset();
  m_tracks.clear();
  // Makes room for the full list up front; as the list is not grown beyond kMaxTracks, it need not
  // be reallocated.
  m_tracks.reserve(kMaxTracks);
  // -1 means the count is unknown, unlike the 0 set by DeleteAllTracks, which is a known count.
  m_trackCount = -1;
  // The kind, flags, free counts and values set here must stay equal to the start values passed to
  // fetch and outside what their setters accept; otherwise a reset model would answer as if it had
  // been filled.
  m_kind = 3;
  m_flagA = m_flagB = m_flagC = 0;
  m_freeAscii = m_freeSecond = -1;
  m_currentTrack = 0;
  m_valueA = m_valueB = -1;
}

bool CMDDiscModel::AppendDiscTitle(const std::string& piece) {
  std::lock_guard lk(m_mu);
  return m_discTitle.Append(piece);
}

// Extends the title of the track last named by a title setter or comparison; the piece itself says
// nothing of the track.
bool CMDDiscModel::AppendTrackTitle(const std::string& piece) {
  std::lock_guard lk(m_mu);
  if (!Held(m_currentTrack)) return false;
  return m_tracks[static_cast<size_t>(m_currentTrack)]->AppendTitle(piece);
}

void CMDDiscModel::SetDiscAsciiTitle(const std::string& title) {
  std::lock_guard lk(m_mu);
  m_discTitle.SetAscii(title);
}

void CMDDiscModel::SetDiscSecondTitle(const std::string& title) {
  std::lock_guard lk(m_mu);
  m_discTitle.SetSecond(title);
}

std::string CMDDiscModel::GetDiscAsciiTitle() const {
  std::lock_guard lk(m_mu);
  return m_discTitle.GetAscii();
}

std::string CMDDiscModel::GetDiscSecondTitle() const {
  std::lock_guard lk(m_mu);
  return m_discTitle.GetSecond();
}

bool CMDDiscModel::EqualsDiscAsciiTitle(const std::string& title) const {
  std::lock_guard lk(m_mu);
  return m_discTitle.EqualsAscii(title);
}

bool CMDDiscModel::EqualsDiscSecondTitle(const std::string& title) const {
  std::lock_guard lk(m_mu);
  return m_discTitle.EqualsSecond(title);
}

bool CMDDiscModel::SetTotalTime(int minutes, int seconds) {
  std::lock_guard lk(m_mu);
  return m_totalTime.Set(minutes, seconds);
}

void CMDDiscModel::GetAndClearTotalTime(int& minutes, int& seconds) {
  std::lock_guard lk(m_mu);
  m_totalTime.GetAndClear(minutes, seconds);
}

void CMDDiscModel::GetTotalTime(int& minutes, int& seconds) const {
  std::lock_guard lk(m_mu);
  m_totalTime.Get(minutes, seconds);
}

bool CMDDiscModel::TotalTimeChanged() const {
  std::lock_guard lk(m_mu);
  return m_totalTime.Changed();
}

bool CMDDiscModel::GetTrackLengthTotal(int& minutes, int& seconds) const {
  std::lock_guard lk(m_mu);
  // An unknown count sums to 0:00 and succeeds.
  const int count = m_trackCount < 0 ? 0 : m_trackCount;
  // The count can be set ahead of the records, and summing would then run past the list.
  if (count > Records()) return false;
  CMDTimePair sum;
  for (int i = 0; i < count; ++i) {
    const CMDTrackRecord& t = *m_tracks[static_cast<size_t>(i)];
    if (t.HasLength()) sum = CMDTimePair::Add(sum, t.GetLength());
  }
  sum.Get(minutes, seconds);
  return true;
}

void CMDDiscModel::ComputeCapacity() {
  std::lock_guard lk(m_mu);
  const CMDTimePair sum = CMDTimePair::Add(m_totalTime, m_remainingTime);
  // Set is used rather than assigning sum, so the changed flag goes up only when the capacity
  // differs from the one held, and a flag still pending is not overwritten.
  m_capacity.Set(sum.Minutes(), sum.Seconds());
}

void CMDDiscModel::GetAndClearCapacity(int& minutes, int& seconds) {
  std::lock_guard lk(m_mu);
  m_capacity.GetAndClear(minutes, seconds);
}

void CMDDiscModel::GetCapacity(int& minutes, int& seconds) const {
  std::lock_guard lk(m_mu);
  m_capacity.Get(minutes, seconds);
}

bool CMDDiscModel::CapacityChanged() const {
  std::lock_guard lk(m_mu);
  return m_capacity.Changed();
}

namespace {
// Stores `v` when `ok`; a getter answers only a value other than the start value.
bool store(std::mutex& mu, int& field, int v, bool ok) {
  if (!ok) return false;
  std::lock_guard lk(mu);
  field = v;
  return true;
}
// The field comes by reference and is read only under the lock; on the start value, out is left
// untouched.
bool fetch(std::mutex& mu, const int& field, int start, int& out) {
  std::lock_guard lk(mu);
  if (field == start) return false;
  out = field;
  return true;
}
}  // namespace

bool CMDDiscModel::SetKindValue(int kind) {
  return store(m_mu, m_kind, kind, kind >= 0 && kind <= 2);
}
bool CMDDiscModel::GetKindValue(int& kind) const { return fetch(m_mu, m_kind, 3, kind); }
bool CMDDiscModel::SetFlagA(int v) { return store(m_mu, m_flagA, v, v == 1 || v == 2); }
bool CMDDiscModel::GetFlagA(int& v) const { return fetch(m_mu, m_flagA, 0, v); }
bool CMDDiscModel::SetFlagB(int v) { return store(m_mu, m_flagB, v, v == 1 || v == 2); }
bool CMDDiscModel::GetFlagB(int& v) const { return fetch(m_mu, m_flagB, 0, v); }
bool CMDDiscModel::SetFlagC(int v) { return store(m_mu, m_flagC, v, v >= 1 && v <= 3); }
bool CMDDiscModel::GetFlagC(int& v) const { return fetch(m_mu, m_flagC, 0, v); }
bool CMDDiscModel::SetValueA(int v) { return store(m_mu, m_valueA, v, v >= 0); }
bool CMDDiscModel::GetValueA(int& v) const { return fetch(m_mu, m_valueA, -1, v); }
bool CMDDiscModel::SetValueB(int v) { return store(m_mu, m_valueB, v, v >= 0); }
bool CMDDiscModel::GetValueB(int& v) const { return fetch(m_mu, m_valueB, -1, v); }

bool CMDDiscModel::AppendTracks(int n) {
  std::lock_guard lk(m_mu);
  // All or nothing: a request that would pass kMaxTracks adds no record.
  if (n < 0 || Records() + n > kMaxTracks) return false;
  for (int i = 0; i < n; ++i) m_tracks.push_back(std::make_unique<CMDTrackRecord>());
  // Taken from the list, not added to the old count, which may be -1 or set ahead of the records.
  m_trackCount = Records();
  return true;
}

void CMDDiscModel::DeleteAllTracks() {
  std::lock_guard lk(m_mu);
  m_tracks.clear();
  m_trackCount = 0;
  m_currentTrack = 0;
}

bool CMDDiscModel::DeleteTrack(int i) {
  std::lock_guard lk(m_mu);
  if (!Held(i)) return false;
  m_tracks.erase(m_tracks.begin() + i);
  --m_trackCount;
  return true;
}

// j is the index the record has afterwards. Moving 1 to 3 in A B C D E takes B out, leaving A C D
// E, and puts it back at 3: A C D B E.
bool CMDDiscModel::MoveTrack(int i, int j) {
  std::lock_guard lk(m_mu);
  if (i == j || i > kMaxTracks - 1 || j > kMaxTracks - 1 || !Held(i) || !Held(j)) return false;
  auto record = std::move(m_tracks[static_cast<size_t>(i)]);
  m_tracks.erase(m_tracks.begin() + i);
  m_tracks.insert(m_tracks.begin() + j, std::move(record));
  return true;
}

// The record of b is dropped and a keeps its own title and length, so the joined length must be
// set again by the caller.
bool CMDDiscModel::CombineTracks(int a, int b) {
  std::lock_guard lk(m_mu);
  if (a == b || !Held(a) || !Held(b)) return false;
  m_tracks.erase(m_tracks.begin() + b);
  --m_trackCount;
  return true;
}

// Record i keeps its title and old length; a new record follows it, and those behind move up by
// one. A full list is refused.
bool CMDDiscModel::DivideTrack(int i) {
  std::lock_guard lk(m_mu);
  if (!Held(i) || Records() >= kMaxTracks) return false;
  m_tracks.insert(m_tracks.begin() + i + 1, std::make_unique<CMDTrackRecord>());
  ++m_trackCount;
  return true;
}

// Changes the number only; records are made by AppendTracks.
bool CMDDiscModel::SetTrackCount(int count) {
  std::lock_guard lk(m_mu);
  if (count < 0 || count > kMaxTracks) return false;
  m_trackCount = count;
  return true;
}

bool CMDDiscModel::GetTrackCount(int& count) const { return fetch(m_mu, m_trackCount, -1, count); }

int CMDDiscModel::TrackRecords() const {
  std::lock_guard lk(m_mu);
  return Records();
}

bool CMDDiscModel::SetTrackAsciiTitle(int i, const std::string& title) {
  std::lock_guard lk(m_mu);
  if (!Held(i)) return false;
  m_tracks[static_cast<size_t>(i)]->SetAsciiTitle(title);
  m_currentTrack = i;
  return true;
}

bool CMDDiscModel::SetTrackSecondTitle(int i, const std::string& title) {
  std::lock_guard lk(m_mu);
  if (!Held(i)) return false;
  m_tracks[static_cast<size_t>(i)]->SetSecondTitle(title);
  m_currentTrack = i;
  return true;
}

bool CMDDiscModel::GetTrackAsciiTitle(int i, std::string& title) const {
  std::lock_guard lk(m_mu);
  if (!Held(i)) return false;
  title = m_tracks[static_cast<size_t>(i)]->GetAsciiTitle();
  return true;
}

bool CMDDiscModel::GetTrackSecondTitle(int i, std::string& title) const {
  std::lock_guard lk(m_mu);
  if (!Held(i)) return false;
  title = m_tracks[static_cast<size_t>(i)]->GetSecondTitle();
  return true;
}

// Also makes i the target of AppendTrackTitle, match or not, which is why it is not const.
bool CMDDiscModel::EqualsTrackAsciiTitle(int i, const std::string& title) {
  std::lock_guard lk(m_mu);
  if (!Held(i)) return false;
  m_currentTrack = i;
  return m_tracks[static_cast<size_t>(i)]->EqualsAsciiTitle(title);
}

bool CMDDiscModel::EqualsTrackSecondTitle(int i, const std::string& title) {
  std::lock_guard lk(m_mu);
  if (!Held(i)) return false;
  m_currentTrack = i;
  return m_tracks[static_cast<size_t>(i)]->EqualsSecondTitle(title);
}

bool CMDDiscModel::SetTrackLength(int i, int minutes, int seconds) {
  std::lock_guard lk(m_mu);
  if (!Held(i)) return false;
  return m_tracks[static_cast<size_t>(i)]->SetLength(minutes, seconds);
}

bool CMDDiscModel::GetTrackLength(int i, int& minutes, int& seconds) const {
  std::lock_guard lk(m_mu);
  if (!Held(i)) return false;
  m_tracks[static_cast<size_t>(i)]->GetLength().Get(minutes, seconds);
  return true;
}

bool CMDDiscModel::SetTrackDate(int i, int y, int mo, int d, int h, int mi, int s) {
  std::lock_guard lk(m_mu);
  if (!Held(i)) return false;
  return m_tracks[static_cast<size_t>(i)]->SetDate(y, mo, d, h, mi, s);
}

bool CMDDiscModel::GetTrackDate(int i, int& y, int& mo, int& d, int& h, int& mi, int& s) const {
  std::lock_guard lk(m_mu);
  if (!Held(i)) return false;
  return m_tracks[static_cast<size_t>(i)]->GetDate(y, mo, d, h, mi, s);
}

bool CMDDiscModel::SetFreeCharacters(int set, int count) {
  if (set != 0 && set != 1) return false;
  // A count of 0 is kept as known, so GetFreeCharacters succeeds and gives 0; it fails only while
  // no count has been stored since the last reset.
  return store(m_mu, set == 0 ? m_freeAscii : m_freeSecond, count, count >= 0);
}

bool CMDDiscModel::GetFreeCharacters(int set, int& count) const {
  if (set != 0 && set != 1) return false;
  return fetch(m_mu, set == 0 ? m_freeAscii : m_freeSecond, -1, count);
}

bool CMDDiscModel::SetRemainingTime(int minutes, int seconds) {
  std::lock_guard lk(m_mu);
  return m_remainingTime.Set(minutes, seconds);
}

void CMDDiscModel::GetAndClearRemainingTime(int& minutes, int& seconds) {
  std::lock_guard lk(m_mu);
  m_remainingTime.GetAndClear(minutes, seconds);
}

// Sums the tracks in front of i, without i itself: index 0 gives 0:00, index 2 the lengths of 0
// and 1.
bool CMDDiscModel::GetElapsedBefore(int i, int& minutes, int& seconds) const {
  std::lock_guard lk(m_mu);
  if (!Held(i)) return false;
  CMDTimePair sum;
  for (int k = 0; k < i; ++k)
    sum = CMDTimePair::Add(sum, m_tracks[static_cast<size_t>(k)]->GetLength());
  sum.Get(minutes, seconds);
  return true;
}
