/*
 * Turns the raw bytes of a Video CD's descriptor files and play-back lists into objects that
 * answer questions about versions, entry points and links. For a descriptor, Read fetches the file
 * through ReadDescriptor and hands it to Parse, which checks size, signature and version before
 * taking fields. The lists read themselves from a CPsdReader that moves past what it delivers, so
 * their fields must be taken in disc order. Bad input leaves as a CVcdCtrlException carrying a
 * cause number.
 */
#include "video/VcdFiles.h"

#include <algorithm>
#include <cstring>

#include "disc_file.h"
#include "platform/random.h"
#include "video/PlayItem.h"
#include "video/VcdCtrl.h"

namespace {

[[noreturn]] void Fail(unsigned cause) { throw CVcdCtrlException(cause); }

WORD Be16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
DWORD Be32(const BYTE* p) {
  return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}

// Reads one of the two fixed-size descriptors (INFO.VCD, ENTRIES.VCD).
std::vector<BYTE> ReadDescriptor(const CString& root, const char* relative, unsigned cause_open) {
  auto path = clipengine::disc_native_path(root, relative);
  if (!path) Fail(cause_open);
  auto file = clipengine::read_disc_file(*path, kVcdDescriptorSize);
  if (!file) Fail(cause_open);
  // The read is capped, but length is that of the whole file, so an oversized file fails here and
  // a read that stopped early fails on the next line. Three consecutive cause numbers, starting at
  // cause_open, tell the cases apart.
  if (file->length != kVcdDescriptorSize) Fail(cause_open + 1);
  if (file->data.size() < kVcdDescriptorSize) Fail(cause_open + 2);
  return std::move(file->data);
}

// The version word of the two bytes at 8 and 9, or 0 when neither 1.1 nor 2.0.
unsigned VersionWord(const BYTE* p) {
  // The result is the first byte times 256 plus the second: 1.1 gives 257 and 2.0 gives 512.
  if (p[0] == 1 && p[1] == 1) return 257;
  if (p[0] == 2 && p[1] == 0) return 512;
  return 0;
}

}  // namespace

// Each half of the byte must be a decimal digit: 0x59 gives 59, 0x5A gives -1. Callers must test
// for the negative result before storing it in an unsigned field.
int BcdToBinary(BYTE bcd) {
  if ((bcd & 0xF0) > 0x90 || (bcd & 0x0F) > 9) return -1;
  return (bcd >> 4) * 10 + (bcd & 0x0F);
}

// ---- INFO.VCD ------------------------------------------------------------------------

CInfoVcd::CInfoVcd(const char* drive_root) : m_strRoot(drive_root) {}

void CInfoVcd::Read() {
  // Cleared here as well as in Parse, because ReadDescriptor can throw before Parse runs; the
  // getters must not go on answering for the descriptor read before.
  m_bRead = FALSE;
  const auto data = ReadDescriptor(m_strRoot, "VCD\\INFO.VCD", kCauseInfoOpen);
  Parse(data.data(), data.size());
}

void CInfoVcd::Parse(const BYTE* d, size_t size) {
  m_bRead = FALSE;
  if (size != kVcdDescriptorSize) Fail(kCauseInfoSize);
  if (std::memcmp(d, "VIDEO_CD", 8) != 0) Fail(kCauseInfoId);
  m_nVersion = VersionWord(d + 8);
  if (m_nVersion == 0) Fail(kCauseInfoVersion);
  // The 16-byte field need not hold a terminating zero, so the length is bounded instead of
  // relying on one.
  m_strAlbumId = CString(reinterpret_cast<const char*>(d + 10),
                         strnlen(reinterpret_cast<const char*>(d + 10), 16));
  m_wVolumes = Be16(d + 26);
  m_wVolume = Be16(d + 28);
  m_bFlags = 0;
  m_dwPsdSize = 0;
  m_wSegmentItems = 0;
  if (m_nVersion == 512) {
    // One bit for each track, lowest bit first: track 2 is bit 0 of byte 30, track 10 is bit 0 of
    // byte 31 and track 98 is bit 0 of byte 42, just before the flags byte.
    for (unsigned t = 2; t <= 98; ++t) m_bPal[t] = (d[30 + (t - 2) / 8] >> ((t - 2) % 8)) & 1;
    m_bFlags = d[43];
    m_dwPsdSize = Be32(d + 44);
    if (m_dwPsdSize > 0x80000) Fail(kCauseInfoPsdSize);
    const int minute = BcdToBinary(d[48]);
    const int second = BcdToBinary(d[49]);
    if (minute < 0 || second < 0 || d[50] != 0) Fail(kCauseInfoSegment);
    // There are 75 sectors to a second, and sector 0 lies at 00:02:00, hence the 150: 01:00:00
    // gives 4500 - 150 = 4350. The frame byte was required to be 0 above, so it has no term here.
    m_dwFirstSegment = static_cast<DWORD>((minute * 60 + second) * 75 - 150);
    m_bOffsetMultiplier = d[51];
    if (m_bOffsetMultiplier != 8) Fail(kCauseInfoMultiplier);
    m_wMaxListId = Be16(d + 52);
    // A count beyond the table (and beyond the file) is cut to what the table holds.
    m_wSegmentItems = std::min<WORD>(Be16(d + 54), kMaxSegmentItems);
    std::memcpy(m_bSegmentContent, d + 56, m_wSegmentItems);
  }
  m_bRead = TRUE;
}

unsigned CInfoVcd::GetVersion() const { return m_bRead ? m_nVersion : 0; }
CString CInfoVcd::GetAlbumId() const { return m_bRead ? m_strAlbumId : CString(); }
unsigned CInfoVcd::GetMaxListId() const { return m_bRead ? m_wMaxListId : 0; }
unsigned CInfoVcd::GetOffsetMultiplier() const { return m_bRead ? m_bOffsetMultiplier : 0; }
unsigned CInfoVcd::GetPsdSize() const { return m_bRead ? m_dwPsdSize : 0; }
unsigned CInfoVcd::IsExtendedPsd() const { return m_bRead ? (m_bFlags & 0x80) : 0; }

// Items count from 1, so item s is described by byte s - 1. Number 0, numbers past the table and
// an unread descriptor all answer 0.
int CInfoVcd::IsSegmentItemStart(unsigned s) const {
  if (!m_bRead || s == 0 || s > m_wSegmentItems) return 0;
  return (m_bSegmentContent[s - 1] & 0x20) == 0;
}

int CInfoVcd::IsPalTrack(unsigned track) const {
  return m_bRead && track >= 2 && track <= 98 && m_bPal[track];
}

// ---- ENTRIES.VCD ---------------------------------------------------------------------

CEntryPoint::CEntryPoint(const BYTE raw[4]) {
  BYTE* fields[4] = {&m_bTrack, &m_bMinute, &m_bSecond, &m_bFrame};
  m_bInvalid = FALSE;
  for (int i = 0; i < 4; ++i) {
    const int v = BcdToBinary(raw[i]);
    *fields[i] = static_cast<BYTE>(v);
    // A field that is not BCD is stored as 255, so only this flag tells that it is bad. A bad
    // minute, second or frame also makes GetTrack return 0, which is how Parse finds it.
    if (v < 0) m_bInvalid = TRUE;
  }
}

unsigned CEntryPoint::GetTrack() const { return m_bInvalid ? 0 : m_bTrack; }
unsigned CEntryPoint::GetSector() const {
  return (m_bMinute * 60u + m_bSecond) * 75u + m_bFrame - 150u;
}

CEntriesVcd::CEntriesVcd(const char* drive_root) : m_strRoot(drive_root) {}
CEntriesVcd::~CEntriesVcd() = default;

void CEntriesVcd::Read() {
  m_bRead = FALSE;
  const auto data = ReadDescriptor(m_strRoot, "VCD\\ENTRIES.VCD", kCauseEntriesOpen);
  Parse(data.data(), data.size());
}

void CEntriesVcd::Parse(const BYTE* d, size_t size) {
  m_bRead = FALSE;
  m_entries.clear();
  std::fill(std::begin(m_nPerTrack), std::end(m_nPerTrack), 0u);
  if (size != kVcdDescriptorSize) Fail(kCauseEntriesSize);
  if (std::memcmp(d, "ENTRYVCD", 8) != 0) Fail(kCauseEntriesId);
  m_nVersion = VersionWord(d + 8);
  if (m_nVersion == 0) Fail(kCauseEntriesVersion);
  m_wEntries = Be16(d + 10);
  if (m_wEntries == 0 || m_wEntries > 500) Fail(kCauseEntriesCount);
  for (unsigned i = 0; i < m_wEntries; ++i) {
    // Entries are 4 bytes each from offset 12. With the count held to 500, the last byte touched
    // is at 2011.
    auto entry = std::make_unique<CEntryPoint>(d + 12 + 4 * i);
    const unsigned track = entry->GetTrack();
    if (track == 0) Fail(kCauseEntriesField);
    m_entries.push_back(std::move(entry));
    // Two BCD digits give at most 99 and track 0 was refused above, so the index stays within 1 to
    // 99.
    ++m_nPerTrack[track];
  }
  m_bRead = TRUE;
}

int CEntriesVcd::IsValidEntry(unsigned e) const { return e >= 1 && e <= m_entries.size(); }

unsigned CEntriesVcd::GetEntryCountOfTrack(unsigned t) const {
  return t >= 1 && t < 100 ? m_nPerTrack[t] : 0;
}

// Here i counts from 0, while IsValidEntry and CreatePlayItem count from 1. The result is the
// number of earlier entries of the same track: with tracks 2, 2, 3, 2, index 3 gives 2.
int CEntriesVcd::GetEntryIndexInTrack(unsigned i, unsigned* track) const {
  if (i >= m_entries.size()) return -1;
  const unsigned t = m_entries[i]->GetTrack();
  if (track) *track = t;
  int n = 0;
  for (unsigned j = 0; j < i; ++j)
    if (m_entries[j]->GetTrack() == t) ++n;
  return n;
}

// Counts n down over the track's entries in file order, so n = 0 is the first one listed, which
// need not have the lowest sector.
unsigned CEntriesVcd::GetEntrySector(unsigned t, unsigned n) const {
  if (t < 2 || t > 99) return 0;
  for (const auto& e : m_entries) {
    if (e->GetTrack() != t) continue;
    if (n == 0) return e->GetSector();
    --n;
  }
  return 0;
}

CPlayItem* CEntriesVcd::CreatePlayItem(CDgvCtrl& player, const char* root, unsigned e, DWORD p) {
  if (!IsValidEntry(e)) return nullptr;
  const CEntryPoint& entry = *m_entries[e - 1];
  const unsigned t = entry.GetTrack();
  const unsigned start = GetEntrySector(t, 0);
  // An entry listed before its track's first one starts the track.
  const DWORD from = entry.GetSector() >= start ? entry.GetSector() - start : 0;
  DWORD to = 0;
  // Both positions are relative to the track's first entry: from 300 with p 750 gives to 1050. The
  // comparison is written as a subtraction so that it cannot wrap; when the sum would not fit in
  // 32 bits, to stays 0 just as it does for p = 0.
  if (p != 0 && from <= 0xFFFFFFFFu - p) to = from + p;
  return new CPlayItem(player, root, static_cast<WORD>(t), 0, from, to, 1);
}

// ---- PSD lists -----------------------------------------------------------------------

bool CPsdReader::Take(void* out, size_t n) {
  // Testing the position first keeps the subtraction from wrapping. On failure nothing is copied
  // and the position stays where it was.
  if (pos_ > size_ || size_ - pos_ < n) return false;
  std::memcpy(out, data_ + pos_, n);
  pos_ += n;
  return true;
}

bool CPsdReader::Align(unsigned m) {
  // Moves up to the next multiple of m: with m = 8, 13 becomes 16 and 16 stays. If that lies past
  // the end, the reader is left at the end.
  if (m == 0 || pos_ % m == 0) return true;
  const size_t next = (pos_ / m + 1) * m;
  if (next > size_) {
    pos_ = size_;
    return false;
  }
  pos_ = next;
  return true;
}

DWORD CPsdList::WaitTimeToMilliSec(BYTE w) {
  if (w <= 60) return w * 1000u;
  if (w == 255) return kInfiniteTime;
  // The steps grow from one second to ten above 60, and the subtraction joins the two scales: 60
  // gives 60000, 61 gives 70000 and 254 gives 2000000.
  return w * 10000u - 540000u;
}

void CPsdList::SetIdWord(WORD word) {
  m_wListId = word & 0x7FFF;
  m_bRejected = (word & 0x8000) != 0;
}

void CPlayList::Read(CPsdReader& in, DWORD position) {
  m_dwOffset = position;
  BYTE h[13];
  if (!in.Take(h, sizeof h)) Fail(kCausePsdShort);
  m_bItems = h[0];
  SetIdWord(Be16(h + 1));
  m_wPrev = Be16(h + 3);
  m_wNext = Be16(h + 5);
  m_wReturn = Be16(h + 7);
  m_wPlayingTime = Be16(h + 9);
  m_bWait = h[11];
  m_bAutoPause = h[12];
  std::vector<BYTE> raw(2u * m_bItems);
  if (!raw.empty() && !in.Take(raw.data(), raw.size())) Fail(kCausePsdShort);
  m_items.resize(m_bItems);
  for (unsigned i = 0; i < m_bItems; ++i) m_items[i] = Be16(raw.data() + 2 * i);
}

WORD CPlayList::GetLinkOffset(unsigned code, const POINT&) {
  switch (code) {
    case 1: return m_wPrev;
    case 2:
    // Codes 2 and 5 share the next link because a play list stores no separate time-out link,
    // unlike a selection list.
    case 5: return m_wNext;
    case 3: return m_wReturn;
    default: return kNoLink;
  }
}

WORD CPlayList::GetItem(unsigned index) const {
  return index < m_items.size() ? m_items[index] : 0;
}

void CSeleList::Read(CPsdReader& in, DWORD position) {
  m_dwOffset = position;
  BYTE h[19];
  if (!in.Take(h, sizeof h)) Fail(kCausePsdShort);
  m_bFlags = h[0];
  m_bSelections = h[1];
  m_bBase = h[2];
  SetIdWord(Be16(h + 3));
  m_wPrev = Be16(h + 5);
  m_wNext = Be16(h + 7);
  m_wReturn = Be16(h + 9);
  m_wDefault = Be16(h + 11);
  m_wTimeout = Be16(h + 13);
  m_bWait = h[15];
  m_bLoop = h[16] & 0x7F;
  m_bJumpTiming = (h[16] & 0x80) != 0;
  m_wItem = Be16(h + 17);
  m_selections.clear();
  if (m_bSelections) {
    std::vector<BYTE> raw(2u * m_bSelections);
    if (!in.Take(raw.data(), raw.size())) Fail(kCausePsdShort);
    for (unsigned i = 0; i < m_bSelections; ++i) m_selections.push_back(Be16(raw.data() + 2 * i));
  }
  m_rcSelections.clear();
  // m_bExtended must be set before Read is called, since it decides whether the areas after the
  // selections are read at all.
  if (!m_bExtended) return;
  auto area = [&](RECT& r) {
    BYTE a[4];
    if (!in.Take(a, 4)) Fail(kCausePsdShort);
    r = RECT{a[0], a[1], a[2], a[3]};
  };
  for (RECT* r : {&m_rcPrev, &m_rcNext, &m_rcReturn, &m_rcDefault}) area(*r);
  m_rcSelections.resize(m_bSelections);
  for (RECT& r : m_rcSelections) area(r);
}

BOOL CSeleList::IsMultiDefault() const {
  return m_wDefault == kMultiDefault || m_wDefault == kMultiDefaultNoNumeric;
}

// Returns the codes that GetLinkOffset takes. Where areas overlap the first one tested wins; with
// base 1, the third selection's area gives 103.
unsigned CSeleList::HitTest(const POINT& p) const {
  if (PtInRect(&m_rcPrev, p)) return 1;
  if (PtInRect(&m_rcNext, p)) return 2;
  if (PtInRect(&m_rcReturn, p)) return 3;
  if (PtInRect(&m_rcDefault, p)) return 4;
  for (size_t i = 0; i < m_rcSelections.size(); ++i)
    if (PtInRect(&m_rcSelections[i], p)) return m_bBase + static_cast<unsigned>(i) + 100;
  return 0;
}

WORD CSeleList::GetLinkOffset(unsigned code, const POINT& point) {
  if (code == 51) {
    code = HitTest(point);
    if (code == 0) return kNoLink;
  }
  if (code == 5 && m_wTimeout == kNoLink) {
    // A time-out without its own link picks one of the usable selections at random.
    if (std::none_of(m_selections.begin(), m_selections.end(), [](WORD o) { return o != kNoLink; }))
      return kNoLink;
    // Ends because the test above found at least one usable link. Drawing again on an unusable one
    // keeps the choice even among the usable ones.
    for (;;) {
      const WORD o =
          m_selections[platform::random().below(static_cast<uint32_t>(m_selections.size()))];
      if (o != kNoLink) return o;
    }
  }
  // With base 1 and three selections, codes 101 to 103 pick entries 0 to 2. The multi-default
  // value without numeric choice turns this off.
  if (m_wDefault != kMultiDefaultNoNumeric && code >= m_bBase + 100u &&
      code < m_bBase + 100u + m_bSelections)
    return m_selections[code - m_bBase - 100];
  switch (code) {
    case 1: return m_wPrev;
    case 2: return m_wNext;
    case 3: return m_wReturn;
    case 4: return m_wDefault;
    case 5: return m_wTimeout;
    default: return kNoLink;
  }
}
