/*
 * Keeps the recording queue's data as editable fields nested in three levels: package, track,
 * content source. Commit and revert start at the package and run down through each track to its
 * source, so a field takes part only if it is named in both functions of its class. Tracks are
 * owned by the package's vector and reached by index through At, which turns a bad index into a
 * plain false for the callers. The catalogue's reads at the end use the same path and copy the
 * values into its own types.
 */
#include "TrackRecord.h"

#include "platform/text.h"

namespace deckplayer {

// ---- CContentSource ----------------------------------------------------------------------

bool CContentSource::CommitAll() {
  // Commit returns false for a field that has not changed, which is no failure, so the results are
  // ignored here and in the other functions of this kind.
  m_form.Commit();
  m_textA.Commit();
  m_textB.Commit();
  m_numberA.Commit();
  m_numberB.Commit();
  m_numberC.Commit();
  return true;
}

bool CContentSource::RevertAll() {
  m_form.Revert();
  m_textA.Revert();
  m_textB.Revert();
  m_numberA.Revert();
  m_numberB.Revert();
  m_numberC.Revert();
  return true;
}

// Switching the form leaves the other forms' fields filled; the IsForm test in the getters keeps
// such leftovers from being read.
bool CContentSource::SetForm1(const std::string& text) {
  return m_form.Set(1) && m_textA.Set(text);
}

bool CContentSource::GetForm1(std::string* text) const {
  if (!text || !IsForm(1)) return false;
  return m_textA.Get(text);
}

// Number C is shared with form 3: after SetForm2("x", 5) and SetForm3(0, 2, 7) it holds 7.
bool CContentSource::SetForm2(const std::string& text, long number) {
  return m_form.Set(2) && m_textB.Set(text) && m_numberC.Set(number);
}

// False when the source is of another form, with both outputs left alone.
bool CContentSource::GetForm2(std::string* text, long* number) const {
  if (!text || !number || !IsForm(2)) return false;
  return m_textB.Get(text) && m_numberC.Get(number);
}

bool CContentSource::SetForm3(long a, long b, long c) {
  return m_form.Set(3) && m_numberA.Set(a) && m_numberB.Set(b) && m_numberC.Set(c);
}

bool CContentSource::GetForm3(long* a, long* b, long* c) const {
  if (!a || !b || !c || !IsForm(3)) return false;
  return m_numberA.Get(a) && m_numberB.Get(b) && m_numberC.Get(c);
}

// Has no form test, so a source never set answers true with form 0.
bool CContentSource::GetForm(long* form) const { return m_form.Get(form); }

// ---- Tracks --------------------------------------------------------------------------------

bool CTrackRecordBase::RevertAll() {
  // The source is reverted as a unit, its form together with its texts and numbers, so the form
  // always fits the values restored with it.
  m_title.Revert();
  m_text2.Revert();
  m_source.RevertAll();
  m_duration.Revert();
  m_text3.Revert();
  m_number2.Revert();
  m_text4.Revert();
  m_packageId.Revert();
  m_order.Revert();
  return true;
}

bool CTrackRecordBase::CommitAll() {
  m_title.Commit();
  m_text2.Commit();
  m_source.CommitAll();
  m_duration.Commit();
  m_text3.Commit();
  m_number2.Commit();
  m_text4.Commit();
  m_packageId.Commit();
  m_order.Commit();
  return true;
}

// The base call handles the fields shared by all tracks; without it just the two disc titles would
// be rolled back. The package's loop reaches this override because the function is virtual.
bool CTrackRecord::RevertAll() {
  CTrackRecordBase::RevertAll();
  m_discTitle.Revert();
  m_wideTitle.Revert();
  return true;
}

bool CTrackRecord::CommitAll() {
  CTrackRecordBase::CommitAll();
  m_discTitle.Commit();
  m_wideTitle.Commit();
  return true;
}

// The converter takes CP932 bytes, hence the conversion first. The result is stored as an ordinary
// edit that Revert undoes. It does not follow later changes of the title: SetTitle leaves it
// alone, so this has to be called again. On failure the former disc title stays.
bool CTrackRecord::MakeDiscTitle() {
  std::string title, disc;
  if (!GetTitle(&title) || !m_converter.ToDiscAscii(platform::text::utf8_to_cp932(title), &disc))
    return false;
  return SetDiscTitle(disc);
}

// Same path as MakeDiscTitle, with the double-byte conversion and a field of its own.
bool CTrackRecord::MakeWideTitle() {
  std::string title, wide;
  if (!GetTitle(&title) || !m_converter.ToDiscWide(platform::text::utf8_to_cp932(title), &wide))
    return false;
  return SetWideTitle(wide);
}

// ---- CPackageRecord ------------------------------------------------------------------------

CPackageRecord::CPackageRecord() = default;

CPackageRecord::CPackageRecord(const CDiscTextConverter& converter) : m_converter(converter) {}

CPackageRecord::~CPackageRecord() { RemoveAllTracks(); }

// Bridges the std::string fields to the catalogue's CString; `out` is written only on success.
bool CPackageRecord::GetText(const CEditableText& t, CString* out) {
  std::string v;
  if (!out || !t.Get(&v)) return false;
  *out = v;
  return true;
}

bool CPackageRecord::RevertAll() {
  m_name.Revert();
  m_picture.Revert();
  m_number1.Revert();
  // Rolls back the values inside the tracks now in the list. The list itself has no saved state:
  // inserted, removed or moved tracks stay that way. A track filled but never committed goes back
  // to empty fields.
  for (auto& t : m_tracks) t->RevertAll();
  m_number2.Revert();
  for (CEditableText* t : {&m_kind, &m_code, &m_creator, &m_memo, &m_refUrl, &m_refTitle})
    t->Revert();
  return true;
}

bool CPackageRecord::CommitAll() {
  m_name.Commit();
  m_picture.Commit();
  m_number1.Commit();
  for (auto& t : m_tracks) t->CommitAll();
  m_number2.Commit();
  for (CEditableText* t : {&m_kind, &m_code, &m_creator, &m_memo, &m_refUrl, &m_refTitle})
    t->Commit();
  return true;
}

// Hands the package's converter to the new track, so its titles are made with the same tables.
std::unique_ptr<CTrackRecord> CPackageRecord::NewTrack() const {
  return std::make_unique<CTrackRecord>(m_converter);
}

// With 5 tracks and room for 8, asking for 4 more needs 9 and reserves 16. The starting value of 1
// matters, since doubling 0 would never end.
void CPackageRecord::Grow(size_t more) {
  const size_t need = m_tracks.size() + more;
  size_t capacity = m_tracks.capacity();
  if (need <= capacity) return;
  if (capacity == 0) capacity = 1;
  while (capacity < need) capacity *= 2;
  m_tracks.reserve(capacity);
}

bool CPackageRecord::AppendTracks(int n) {
  return InsertTracks(static_cast<int>(m_tracks.size()), n);
}

bool CPackageRecord::InsertTracks(int at, int n) {
  // The index is checked before the number, so a bad `at` fails even when there is nothing to
  // insert.
  if (at < 0 || at > static_cast<int>(m_tracks.size())) return false;
  if (n < 1) return true;
  Grow(static_cast<size_t>(n));
  std::vector<std::unique_ptr<CTrackRecord>> fresh;
  // The new tracks are made in a vector of their own first; if making one throws, the list is
  // still as it was. They are then moved over, since a unique_ptr cannot be copied. Pointers to
  // existing tracks stay valid, as only the owning pointers shift.
  for (int i = 0; i < n; ++i) fresh.push_back(NewTrack());
  m_tracks.insert(m_tracks.begin() + at, std::make_move_iterator(fresh.begin()),
                  std::make_move_iterator(fresh.end()));
  return true;
}

bool CPackageRecord::RemoveTracks(int at, int n) {
  if (at < 0 || n < 0 || at + n > static_cast<int>(m_tracks.size())) return false;
  // Destroys the tracks, so pointers got from At for them are dead afterwards. Removing 0 tracks
  // succeeds without change.
  m_tracks.erase(m_tracks.begin() + at, m_tracks.begin() + at + n);
  return true;
}

bool CPackageRecord::MoveTrack(int from, int to) {
  const int count = static_cast<int>(m_tracks.size());
  if (from < 0 || from >= count || to < 0 || to > count) return false;
  // Taken out of its slot before the erase, which would otherwise destroy the track.
  std::unique_ptr<CTrackRecord> moved = std::move(m_tracks[static_cast<size_t>(from)]);
  m_tracks.erase(m_tracks.begin() + from);
  // Erasing shifts the later gaps down by one. In A B C D, moving 0 to gap 3 lands at index 2 and
  // gives B C A D; moving 3 to gap 1 needs no correction and gives A D B C. Gaps `from` and `from`
  // + 1 leave the order as it is.
  const int landing = from >= to ? to : to - 1;
  m_tracks.insert(m_tracks.begin() + landing, std::move(moved));
  return true;
}

bool CPackageRecord::GetTrackCount(int* count) const {
  if (!count) return false;
  *count = static_cast<int>(m_tracks.size());
  return true;
}

bool CPackageRecord::RemoveAllTracks() {
  while (!m_tracks.empty()) m_tracks.pop_back();
  return true;
}

// The track still belongs to the package; the pointer lasts until that track is removed.
CTrackRecord* CPackageRecord::At(int i) {
  return i >= 0 && i < static_cast<int>(m_tracks.size()) ? m_tracks[static_cast<size_t>(i)].get()
                                                         : nullptr;
}

const CTrackRecord* CPackageRecord::At(int i) const {
  return i >= 0 && i < static_cast<int>(m_tracks.size()) ? m_tracks[static_cast<size_t>(i)].get()
                                                         : nullptr;
}

bool CPackageRecord::GetItemCount(LONG* count) {
  if (!count) return false;
  *count = static_cast<LONG>(m_tracks.size());
  return true;
}

bool CPackageRecord::GetItemName(LONG item, CString* name) {
  std::string v;
  // Read into a local first, so `name` keeps its content when the item does not exist. The reads
  // below work the same way.
  if (!name || !GetTrackTitle(static_cast<int>(item), &v)) return false;
  *name = v;
  return true;
}

bool CPackageRecord::GetItemFormat(LONG item, CString* format) {
  std::string v;
  if (!format || !GetTrackText2(static_cast<int>(item), &v)) return false;
  *format = v;
  return true;
}

bool CPackageRecord::GetItemPath(LONG item, CString* path) {
  std::string v;
  // Fails for a track whose source is not of form 1, even though the item exists;
  // GetItemLocationKind tells which of the three location reads will answer.
  if (!path || !GetTrackForm1(static_cast<int>(item), &v)) return false;
  *path = v;
  return true;
}

bool CPackageRecord::GetItemTrack(LONG item, CString* text, LONG* track) {
  std::string t;
  long n = 0;
  if (!text || !track || !GetTrackForm2(static_cast<int>(item), &t, &n)) return false;
  *text = t;
  *track = n;
  return true;
}

// The order differs from the stored one: a source set as (0, 2, 7), that is player 0, disc 2,
// track 7, gives `disc` "2", `text` "0" and `track` 7.
bool CPackageRecord::GetItemDiscTrack(LONG item, CString* disc, CString* text, LONG* track) {
  long a = 0, b = 0, c = 0;
  if (!disc || !text || !track || !GetTrackForm3(static_cast<int>(item), &a, &b, &c)) return false;
  *disc = CString::Formatted("%ld", b);
  *text = CString::Formatted("%ld", a);
  *track = c;
  return true;
}

// An item without a source answers true with kind 0, so false means a bad index or null pointer.
bool CPackageRecord::GetItemLocationKind(LONG item, LONG* kind) {
  long form = 0;
  if (!kind || !GetTrackForm(static_cast<int>(item), &form)) return false;
  *kind = form;
  return true;
}

bool CPackageRecord::GetItemSeconds(LONG item, LONG* seconds) {
  long v = 0;
  if (!seconds || !GetTrackDuration(static_cast<int>(item), &v)) return false;
  *seconds = v;
  return true;
}

bool CPackageRecord::GetItemMediumKey(LONG item, CString* key) {
  std::string v;
  if (!key || !GetTrackText3(static_cast<int>(item), &v)) return false;
  *key = v;
  return true;
}

// Answers from the second number, not from the track's package id, which these item reads do not
// expose.
bool CPackageRecord::GetItemContentsId(LONG item, LONG* contentsID) {
  long v = 0;
  if (!contentsID || !GetTrackNumber2(static_cast<int>(item), &v)) return false;
  *contentsID = v;
  return true;
}

bool CPackageRecord::GetItemMemo(LONG item, CString* memo) {
  std::string v;
  if (!memo || !GetTrackText4(static_cast<int>(item), &v)) return false;
  *memo = v;
  return true;
}

}  // namespace deckplayer
