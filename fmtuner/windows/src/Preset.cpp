/*
 * Keeps radio stations with their frequencies, groups them into areas, and moves both between
 * memory, binary archives and text. An area owns its presets and an index to the current one, and
 * the operations on the current preset go through Current(), which checks that index. Text from
 * the built-in table and from an area file takes the same path: AddStationLine adds a preset,
 * which becomes current, and then fills it through those operations. Load and Save wrap Serialize,
 * whose two branches must read and write the same fields in the same order.
 */
#include "fmtuner/Preset.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "platform/archive/archive.h"
#include "platform/classlib/app.h"
#include "platform/classlib/message_box.h"
#include "platform/shell/file.h"
#include "platform/text.h"

IMPLEMENT_DYNAMIC(CPreset, CObject)
IMPLEMENT_DYNAMIC(CAreaPreset, CObject)

// ---- CPreset ----

CPreset::CPreset() : m_nFrequencyCount(0), m_nPrimaryIndex(0), m_nSelectedIndex(0) {
  // Slots beyond the count must hold zero, because Serialize writes the whole array and operator==
  // compares the whole array.
  std::fill(std::begin(m_fFrequencies), std::end(m_fFrequencies), 0.0f);
}

// The base is built afresh and the fields come through operator=, so a new field has to be added
// there, and also to Serialize and operator== if it is to be stored and compared.
CPreset::CPreset(const CPreset& other) : CObject() { *this = other; }

CPreset& CPreset::operator=(const CPreset& other) {
  m_strName = other.m_strName;
  std::copy(std::begin(other.m_fFrequencies), std::end(other.m_fFrequencies), m_fFrequencies);
  m_nFrequencyCount = other.m_nFrequencyCount;
  m_nPrimaryIndex = other.m_nPrimaryIndex;
  m_nSelectedIndex = other.m_nSelectedIndex;
  m_strReserved = other.m_strReserved;
  return *this;
}

CPreset::~CPreset() = default;

// The index is tested against the number of frequencies in use, not the size of the array;
// anything outside gives 0.0.
float CPreset::GetFrequencyAt(int i) const {
  return i >= 0 && i < m_nFrequencyCount ? m_fFrequencies[i] : 0.0f;
}

// The primary and selected indexes keep their values, so a caller that refills the list must set
// them again, as AddStationLine does.
void CPreset::ClearFrequencies() {
  m_nFrequencyCount = 0;
  std::fill(std::begin(m_fFrequencies), std::end(m_fFrequencies), 0.0f);
}

void CPreset::AddFrequency(float mhz) {
  // A full list drops the new number without telling the caller; AddStationLine therefore trims
  // its numbers beforehand.
  if (m_nFrequencyCount >= kMaxFrequencies) return;
  m_fFrequencies[m_nFrequencyCount++] = mhz;
}

// The order of the fields is the file format. The name is stored twice; loading reads the first
// copy just to get past it and keeps the second.
void CPreset::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strName << m_strName;
    ar << static_cast<LONG>(m_nPrimaryIndex) << static_cast<LONG>(m_nSelectedIndex)
       << static_cast<LONG>(m_nFrequencyCount);
    // The slots are all written whatever the count is, so a preset has a fixed number of floats on
    // disk. Changing kMaxFrequencies would make existing files unreadable.
    for (float f : m_fFrequencies) ar << f;
    ar << m_strReserved;
  } else {
    CString first;
    LONG primary, selected, count;
    ar >> first >> m_strName;
    ar >> primary >> selected >> count;
    m_nPrimaryIndex = primary;
    m_nSelectedIndex = selected;
    // GetFrequencyAt and AddFrequency index the array by this count, so a value from the file must
    // be brought into range: with a limit of 32, a stored 40 becomes 32 and a stored -1 becomes 0.
    m_nFrequencyCount = std::clamp<LONG>(count, 0, kMaxFrequencies);
    for (float& f : m_fFrequencies) ar >> f;
    ar >> m_strReserved;
  }
}

bool CPreset::operator==(const CPreset& other) const {
  // Frequencies are compared exactly and over the full array. This works for lists of different
  // history because ClearFrequencies sets the old slots back to zero.
  return m_strName == other.m_strName &&
         std::equal(std::begin(m_fFrequencies), std::end(m_fFrequencies), other.m_fFrequencies) &&
         m_nFrequencyCount == other.m_nFrequencyCount && m_nPrimaryIndex == other.m_nPrimaryIndex &&
         m_nSelectedIndex == other.m_nSelectedIndex && m_strReserved == other.m_strReserved;
}

// ---- CAreaPreset ----

CAreaPreset::CAreaPreset() : m_nNumber(0), m_nCurrent(0), m_nReserved(-1), m_pTunerDLL(nullptr) {}

CAreaPreset::CAreaPreset(const CAreaPreset& other) : CObject() { *this = other; }

CAreaPreset& CAreaPreset::operator=(const CAreaPreset& other) {
  m_strName = other.m_strName;
  m_arrPresets = other.m_arrPresets;
  m_nNumber = other.m_nNumber;
  m_nCurrent = other.m_nCurrent;
  m_nReserved = other.m_nReserved;
  // The pointer alone is copied, so both areas refer to the same object afterwards.
  m_pTunerDLL = other.m_pTunerDLL;
  return *this;
}

CAreaPreset::~CAreaPreset() = default;

// The index is checked at each call, so an empty area or an index left over from a cleared list
// gives nullptr. The result points into m_arrPresets; do not keep it across a change to that list.
const CPreset* CAreaPreset::Current() const {
  return m_nCurrent >= 0 && m_nCurrent < GetPresetCount() ? &m_arrPresets[m_nCurrent] : nullptr;
}

CPreset* CAreaPreset::Current() {
  return m_nCurrent >= 0 && m_nCurrent < GetPresetCount() ? &m_arrPresets[m_nCurrent] : nullptr;
}

// On FALSE the caller's preset is left untouched.
BOOL CAreaPreset::GetPreset(int i, CPreset& preset) const {
  if (i < 0 || i >= GetPresetCount()) return FALSE;
  preset = m_arrPresets[i];
  return TRUE;
}

int CAreaPreset::AddPreset(const CString& name) {
  CPreset p;
  p.SetName(name);
  m_arrPresets.push_back(p);
  // The new preset becomes the current one. AddStationLine depends on this, since it fills the
  // preset through the operations on the current one.
  m_nCurrent = GetPresetCount() - 1;
  return m_nCurrent;
}

// The current index is not reset; with the list empty Current() gives nullptr, and the next
// AddPreset sets the index anew.
void CAreaPreset::ClearPresets() { m_arrPresets.clear(); }

BOOL CAreaPreset::SetCurrent(int i) {
  if (i < 0 || i >= GetPresetCount()) return FALSE;
  m_nCurrent = i;
  return TRUE;
}

BOOL CAreaPreset::GetCurrentName(CString& name) const {
  const CPreset* p = Current();
  if (!p) return FALSE;
  name = p->GetName();
  return TRUE;
}

// With no current preset the result is -1, a value that cannot be mistaken for a frequency. The
// two getters below use -1 in the same way.
float CAreaPreset::GetCurrentFrequency() const {
  const CPreset* p = Current();
  return p ? p->GetFrequency() : -1.0f;
}

int CAreaPreset::GetCurrentSelectedIndex() const {
  const CPreset* p = Current();
  return p ? p->GetSelectedIndex() : -1;
}

int CAreaPreset::GetCurrentFrequencyCount() const {
  const CPreset* p = Current();
  return p ? p->GetFrequencyCount() : -1;
}

BOOL CAreaPreset::GetCurrentPreset(CPreset& preset) const {
  const CPreset* p = Current();
  if (!p) return FALSE;
  preset = *p;
  return TRUE;
}

// The operations that change the current preset.
#define ON_CURRENT(call)  \
  CPreset* p = Current(); \
  if (!p) return FALSE;   \
  p->call;                \
  return TRUE

// These operations share one body: FALSE when there is no current preset, otherwise the call is
// passed on to it.
BOOL CAreaPreset::SetCurrentPreset(const CPreset& preset) { ON_CURRENT(operator=(preset)); }
BOOL CAreaPreset::SetCurrentName(const CString& name) { ON_CURRENT(SetName(name)); }
BOOL CAreaPreset::ClearCurrentFrequencies() { ON_CURRENT(ClearFrequencies()); }
// TRUE means that a current preset was there, not that the number was stored: a full list still
// gives TRUE.
BOOL CAreaPreset::AddCurrentFrequency(float mhz) { ON_CURRENT(AddFrequency(mhz)); }
BOOL CAreaPreset::SetCurrentPrimaryIndex(int i) { ON_CURRENT(SetPrimaryIndex(i)); }
BOOL CAreaPreset::SetCurrentSelectedIndex(int i) { ON_CURRENT(SetSelectedIndex(i)); }
BOOL CAreaPreset::SetCurrentReserved(const CString& text) { ON_CURRENT(SetReserved(text)); }

#undef ON_CURRENT

// The presets sit between their count and the area number, so the number can be read only after
// the last preset has been.
void CAreaPreset::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strName << static_cast<LONG>(m_nCurrent) << static_cast<LONG>(m_nReserved);
    ar << static_cast<LONG>(GetPresetCount());
    for (CPreset& p : m_arrPresets) p.Serialize(ar);
    ar << static_cast<LONG>(m_nNumber);
  } else {
    LONG current, reserved, count, number;
    ar >> m_strName >> current >> reserved >> count;
    // Load catches this exception and returns FALSE.
    if (count < 0) throw CArchiveException(CArchiveException::genericException);
    // The stored index is taken as it is; Current() tests it against the list before each use.
    m_nCurrent = current;
    m_nReserved = reserved;
    // One by one: a count larger than the file ends at its end, not in a huge array.
    m_arrPresets.clear();
    for (LONG i = 0; i < count; ++i) {
      CPreset p;
      p.Serialize(ar);
      m_arrPresets.push_back(p);
    }
    ar >> number;
    m_nNumber = number;
  }
}

// Reading goes into a separate area that replaces this one only after it has succeeded, so a
// damaged or short file leaves the present contents as they were.
BOOL CAreaPreset::Load(LPCSTR path) {
  CFile file;
  if (!file.Open(path, CFile::modeRead)) return FALSE;
  try {
    CAreaPreset read;
    CArchive ar(&file, CArchive::load, 4096);
    read.Serialize(ar);
    // The tuner pointer is not in the file. Without this line the assignment below would overwrite
    // it with the nullptr of the fresh area.
    read.m_pTunerDLL = m_pTunerDLL;
    *this = read;
    return TRUE;
  } catch (const CArchiveException&) {
    return FALSE;
  } catch (const CFileException&) {
    return FALSE;
  }
}

BOOL CAreaPreset::Save(LPCSTR path) const {
  CFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return FALSE;
  try {
    CArchive ar(&file, CArchive::store, 4096);
    // Serialize is not const because it also loads; its storing branch only reads the fields.
    const_cast<CAreaPreset*>(this)->Serialize(ar);
    // The archive is closed before the file because it still holds buffered data. Closing both
    // inside the try block turns a late write error into FALSE instead of a TRUE for an incomplete
    // file.
    ar.Close();
    file.Close();
    return TRUE;
  } catch (const CArchiveException&) {
    return FALSE;
  } catch (const CFileException&) {
    return FALSE;
  }
}

// The tuner pointer is left out: two areas with the same contents are equal whichever tuner they
// belong to.
bool CAreaPreset::operator==(const CAreaPreset& other) const {
  return m_strName == other.m_strName && m_arrPresets == other.m_arrPresets &&
         m_nNumber == other.m_nNumber && m_nCurrent == other.m_nCurrent &&
         m_nReserved == other.m_nReserved;
}

// ---- Area file ----

namespace {

constexpr int kPaddedPresets = 8;

// The strings in lines have the form AddStationLine parses: name, the station's own frequency,
// then further ones. Blanks after a comma, as in "79.8, 80.7", do no harm.
struct BuiltInArea {
  int number;
  const char* name;
  std::vector<const char*> lines;
};

// The areas the program knows without an area file.
const BuiltInArea kBuiltInAreas[] = {
    {1,
     "北海道",
     {"AIR-G',80.4,76.4,78.5,79.2,81.9,83.1,86.4,87.8,88.8,89.4",
      "FM NORTH WAVE,82.5,77.2,79.4,79.5,79.8, 80.7, 82.1",
      "NHK FM,85.2,81.6,84.3,84.5,85.8,86,87,87.5,88,88.2,88.5"}},
    {2,
     "東北１",
     {"FM岩手,76.1,77,79.2,79.7,80.3,80.7,82.2,85.9,89.3", "FM青森,80,78.4,81.3,84.3",
      "FM秋田,82.8,77.1,77.7,78,78.9,89.2,89.7",
      "NHK FM,86,81.8,82.7,83.1,83.4,83.6,83.8,84.9,86.7,88.3"}},
    {3,
     "東北２",
     {"Data fm,77.1,81.3,81.4,84.1", "FM山形,80.4,76.9,77.3,78.2",
      "ふくしまFM,81.8, 78.6,79.8,82.8",
      "NHK FM,82.5,82.1,83.3,83.6,84.2,84.3,84.6,85.3,85.9,86,86.1,88.3"}},
    {4,
     "関東１",
     {"Inter FM,76.1,76.5", "BAY-FM,78,77.7,79.3,79.7,87.4", "NACK5,79.5, 77.5",
      "TOKYO FM,80,76.7,84.3", "J-WAVE,81.3", "NHK FM,82.5,80.7,81.9,83.5,83.7,83.9,85.1",
      "FMヨコハマ,84.7,80.4", "放送大学,78.8,77.1"}},
    {5,
     "関東２",
     {"RADIO BERRY,76.4,78.3,78.5,79.1,84.4", "放送大学,78.8,77.1",
      "NHK FM,83.2,80.3,81.6,82.9,83.4,83.7,84.2", "FMぐんま,86.3,76.7,77.8,79.4,82,82.2"}},
    {6,
     "中部",
     {"K-MIX,79.2,78.4,78.6,80.3,80.5,81.6,83,85.8,85.9,86.6",
      "FM長野,79.7,78.1,80.3,81.8,83.3,86.4,88.3", "FM-FUJI,83,78.6,80.5",
      "NHK FM,88.8,77.4,82.1,83,83.8,84,84.2,84.8,84.9,85.3,85.6,85.7,86"}},
    {7,
     "東海",
     {"ZIP-FM,77.8,77.1", "FM三重,78.9,78.1,80.4,83.2,84.9,85.5,85.7", "FM AICHI,80.7,81.3",
      "NHK FM,82.5,81.8,82.8,83.6,84.4,84.5,84.8,85.3,85.8,86.1"}},
    {8,
     "北陸",
     {"FM福井,76.1,80.3,82,82.5,84.7,86.4", "FM新潟,77.5,80.4,84.7,86.5",
      "FM石川,80.5,78.4,81.9,85.5,89.9", "NHK FM,82.3,81.5,82.2,83.4,83.5,84.4,84.9,86",
      "FMとやま,82.7,84.6,85.8"}},
    {9,
     "近畿１",
     {"FM CO・CO・LO,76.5", "FM802,80.2,78.3", "fm osaka,85.1,77.4",
      "NHK FM,88.1,82.8,82.9,83.9,84.2,84.8,86.5,88.6", "α-STATION,89.4,79.8,81.3,85.4,87.2",
      "Kiss-FM,89.9,77.6,78.3,78.4,79.9,87.1,87.9"}},
    {10,
     "近畿２",
     {"E-Radio,77", "FM802,80.2,78.3", "NHK FM,84,81.8,82.8,83.2,83.7,83.8,83.9,84.7,87.4,88.1",
      "fm osaka,85.1,77.4", "α-STATION,89.4,79.8,81.3,85.4,87.2"}},
    {11,
     "中国",
     {"FM岡山,76.8,80.4,81.3,82.9,83.8,84.1,84.3", "FM山陰,77.4,77.2,78.8,82.1,83.4,86.6",
      "広島FM放送,78.2,76.4,77.1,77.8,80.4,81.3,81.4,81.7,82.1,82.3,83.5,85.5,86.3",
      "FM山口,79.2,77.7,77.9,78.6,81.6,82.1,88.6",
      "NHK FM,88.3,80.1,83.1,83.3,83.7,84,84.3,84.5,84.8,85.3,85.5,85.7,85.8,85.9,88.7"}},
    {12,
     "四国",
     {"FM香川,78.6", "FM愛媛,79.7,77.6,78.8,80,82.1,89.2", "FM徳島,80.7,77.7,78.4,82.3",
      "FM高知,81.6,78.5,80.6,81.3,82.7", "NHK FM,86,83.4,84.4,84.8,86.5,87,87.5,87.7"}},
    {13,
     "九州１",
     {"Love FM,76.1,82.7", "FM佐賀,77.9,79.9", "CROSS-FM,78.7,77,86.5,87.2,87.8",
      "SMILE-FM,79.5,77.8,78.9,79.2,80.3,89.3", "FM福岡,80.7,80,81.3,81.8,82.1,87",
      "NHK FM,84.8,81.6,82.2,82.8,82.9,83,83.4,83.6,83.8,84.2,84.5,85.4,85.7,85.8,86,86.2,88.9",
      "FM大分,88,80.7,81.8,84.9,85.1,89.3"}},
    {14,
     "九州２",
     {"FM中九州,77.4,76.8,78.4,80.4,81.3,82", "FM鹿児島,79.8,76.6,79,80.5",
      "FM宮崎,83.2,80.7,84.9,89.5",
      "NHK FM,86.2,82.2,82.5,82.8,83.7,84.1,84.7,84.8,85.4,85.6,87,88.1", "FM沖縄,87.3,83.7",
      "AFN,89.1"}},
};

// Adds empty presets until the area holds eight (the current preset stays).
void PadToEight(CAreaPreset& area) {
  while (area.GetPresetCount() < kPaddedPresets) area.AppendPreset(CPreset());
}

// The argument is a copy, so the caller's string keeps its blanks.
CString Trimmed(CString s) { return s.Trim(); }

// The number "%f" reads from `text`, leading blanks removed; FALSE when none can be read.
bool ReadFrequency(const CString& text, float& mhz) {
  CString t = text;
  t.TrimLeft();
  // Text after the number is ignored, so "80.7 MHz" gives 80.7. When nothing can be read, mhz is
  // not written.
  return std::sscanf(t.c_str(), "%f", &mhz) == 1;
}

}  // namespace

// Turns "name,own,other,..." into a new current preset. "AIR-G',80.4,76.4,78.5,79.2,81.9" is
// stored as 76.4, 78.5, 79.2, 80.4, 81.9 with both indexes at 3, the place of 80.4. A line without
// a comma, without a name or with nothing after the comma gives FALSE and adds nothing. If no
// number can be read, the preset is still added, with an empty list and both indexes at 0.
BOOL AddStationLine(CAreaPreset& area, const CString& line) {
  const int comma = line.Find(',');
  if (comma < 0) return FALSE;
  const CString name = line.Left(comma);
  CString rest = line.Mid(comma + 1);
  if (name.IsEmpty() || rest.IsEmpty()) return FALSE;
  area.AddPreset(name);

  // The numbers in a list sorted ascending: each is put after the last element smaller
  // than it, or first when there is none; the first number is the station's own.
  std::list<float> sorted;
  bool have_own = false;
  float own = 0.0f;
  for (;;) {
    const int next = rest.Find(',');
    const CString item = next < 0 ? rest : rest.Left(next);
    float mhz;
    // An empty or unreadable item is skipped, so the own frequency is the first readable number,
    // not necessarily the first item.
    if (ReadFrequency(item, mhz)) {
      if (!have_own) {
        have_own = true;
        own = mhz;
      }
      // Equal numbers are kept, not merged; a repeated one goes in front of its equal.
      auto it = sorted.end();
      while (it != sorted.begin() && !(*std::prev(it) < mhz)) --it;
      sorted.insert(it, mhz);
    }
    if (next < 0) break;
    rest = rest.Mid(next + 1);
  }
  // More than 32: the station's own frequency stays, the highest others go.
  std::vector<float> kept(sorted.begin(), sorted.end());
  while (kept.size() > CPreset::kMaxFrequencies) {
    const auto own_at = std::find(kept.begin(), kept.end(), own);
    auto drop = std::prev(kept.end());
    // When the own frequency is the highest, the one below it goes instead. Cutting the list
    // simply at 32 would lose the own frequency in that case.
    if (drop == own_at) --drop;
    kept.erase(drop);
  }
  area.ClearCurrentFrequencies();
  int own_index = 0;
  for (size_t i = 0; i < kept.size(); ++i) area.AddCurrentFrequency(kept[i]);
  // The place is looked up after trimming because sorting has moved the own frequency. The exact
  // comparison holds since the value was copied unchanged; with duplicates the first one counts.
  for (size_t i = 0; i < kept.size(); ++i)
    if (kept[i] == own) {
      own_index = static_cast<int>(i);
      break;
    }
  area.SetCurrentPrimaryIndex(own_index);
  area.SetCurrentSelectedIndex(own_index);
  return TRUE;
}

// Replaces whatever the list held. An area with five stations, such as number 12, gets three empty
// presets, while number 4 already has eight. The current preset is the last station added, not the
// first.
void BuildDefaultAreas(CAreaPresetList& list) {
  list.clear();
  for (const BuiltInArea& built_in : kBuiltInAreas) {
    CAreaPreset area;
    area.SetName(built_in.name);
    area.SetNumber(built_in.number);
    for (const char* line : built_in.lines) AddStationLine(area, line);
    PadToEight(area);
    list.push_back(area);
  }
}

// Reads areas as a header line followed by station lines, gathering them in one working area that
// is copied to the list when the next header or the end comes. The built-in areas step in only
// when the file cannot be opened; a file that opens but has no named header leaves the list empty.
void ReadAreaFile(LPCSTR path, CAreaPresetList& list) {
  list.clear();
  CStdioFile file;
  if (!file.Open(path, CFile::modeRead | CFile::typeText)) {
    // There may be no main window yet; the message then has no owner.
    CWnd* main = AfxGetMainWnd();
    MessageBox(main ? main->GetSafeHwnd() : nullptr, "エリアプリセット情報ファイルが開けません。",
               "FM Tuner", MB_OK);
    BuildDefaultAreas(list);
    return;
  }
  CAreaPreset working;
  auto finish = [&] {
    // Before the first header the working area has no name, so nothing is added for it.
    if (working.GetName().IsEmpty()) return;
    PadToEight(working);
    list.push_back(working);
  };
  try {
    CString raw;
    while (file.ReadString(raw)) {
      // The file is Shift-JIS text; a comment runs from "//" to the end of the line.
      CString line = platform::text::cp932_to_utf8(raw);
      const int comment = line.Find("//");
      if (comment >= 0) line = line.Left(comment);
      const int header = line.Find("[Area name]");
      if (header >= 0) {
        // "[Area name] 四国, 12" gives the name 四国 and the number 12. Without a comma, or with
        // nothing before it, the name of the area before is kept and the number is -1.
        CString rest = line.Mid(line.Find(']') + 1);
        CString name = working.GetName();
        int number = -1;
        const int comma = rest.Find(',');
        if (comma > 0) {
          name = Trimmed(rest.Left(comma));
          CString digits = Trimmed(rest.Mid(comma + 1));
          if (std::sscanf(digits.c_str(), "%d", &number) != 1) number = -1;
        }
        // The area gathered so far must be stored before the lines below empty and rename it for
        // the next one.
        finish();
        working.ClearPresets();
        working.SetName(name);
        working.SetNumber(number);
      } else if (!working.GetName().IsEmpty()) {
        // The result is not needed: blank lines and lines without a comma add nothing. Station
        // lines ahead of the first named header never get here.
        AddStationLine(working, line);
      }
    }
  } catch (const CFileException&) {
    // a read error ends the file where it broke
  }
  // The last area has no header after it to store it. After a read error this also keeps the
  // stations read up to that point.
  finish();
}
