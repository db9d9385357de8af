/*
 * Sorts a station's data groups into programs and builds an index of the programs that can be
 * reached from the menus of program 0. OnDataGroup finds or makes the program, lets it decode the
 * block, gathers its menu texts and, when menus are concerned, rebuilds the index and posts a
 * message to the tuner's controller window. The remaining methods mostly answer by program number
 * or index position, forwarding to the CProgram found. No index is built until program 0 has been
 * received.
 */
#include "fmtuner/Station.h"

#include <algorithm>
#include <iterator>

#include "fmtuner/BroadcastTuner.h"
#include "platform/archive/archive.h"
#include "platform/ui.h"

IMPLEMENT_DYNAMIC(CProgramIndex, CObject)
IMPLEMENT_DYNAMIC(CDARC_AdditionInformation, CObject)
IMPLEMENT_DYNAMIC(CBroadcastingStation, CObject)

namespace {

// Carries no parameters, so the receiver has to ask the station what is new.
constexpr UINT kStationChangedMessage = WM_USER + 15;

// Turns "A&B" into "A&&B", because Windows menus and labels take a single ampersand as the mark of
// an access key. Going byte by byte works for Shift-JIS, whose second bytes start at 0x40, above
// the ampersand's 0x26.
SjisString DoubledAmpersands(const SjisString& text) {
  SjisString out;
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

}  // namespace

// ---- CProgramIndex ----

CProgramIndex::~CProgramIndex() = default;

// The title is stored first as a byte string, then five 32-bit numbers and the macro count.
// operator== compares the title and the numbers but not the macros.
void CProgramIndex::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteBytesString(m_strTitle);
    ar << static_cast<LONG>(m_nDepth) << static_cast<LONG>(m_nPosition)
       << static_cast<LONG>(m_nReceived) << static_cast<LONG>(m_nProgramNumber)
       << static_cast<LONG>(m_nPageNumber);
  } else {
    LONG depth, position, received, program, page;
    m_strTitle = ar.ReadBytesString();
    ar >> depth >> position >> received >> program >> page;
    m_nDepth = depth;
    m_nPosition = position;
    m_nReceived = received;
    m_nProgramNumber = program;
    m_nPageNumber = page;
  }
  SerializeMacros(ar, m_macros);
}

bool CProgramIndex::operator==(const CProgramIndex& other) const {
  return m_nPosition == other.m_nPosition && m_nProgramNumber == other.m_nProgramNumber &&
         m_nDepth == other.m_nDepth && m_nPageNumber == other.m_nPageNumber &&
         m_nReceived == other.m_nReceived && m_strTitle == other.m_strTitle;
}

// ---- CDARC_AdditionInformation ----

void CDARC_AdditionInformation::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.Write(m_values, 3);
  } else if (ar.Read(m_values, 3) != 3) {
    throw CArchiveException(CArchiveException::endOfFile);
  }
}

// ---- CBroadcastingStation ----

CBroadcastingStation::CBroadcastingStation(CBroadcastTuner* tuner) : m_pTuner(tuner) {}

CBroadcastingStation::~CBroadcastingStation() = default;

// The pointer refers to an element the station owns, and is null if the program has not been
// received.
CProgram* CBroadcastingStation::FindProgram(int number) {
  for (CProgram& p : m_programs.programs)
    if (p.GetProgramNumber() == number) return &p;
  return nullptr;
}

const CProgram* CBroadcastingStation::FindProgram(int number) const {
  for (const CProgram& p : m_programs.programs)
    if (p.GetProgramNumber() == number) return &p;
  return nullptr;
}

// Does nothing without a tuner or a controller window. The message is posted, so the caller does
// not wait for it to be handled.
void CBroadcastingStation::Notify() {
  if (m_pTuner)
    if (HWND controller = m_pTuner->GetControllerWindow())
      PostMessage(controller, kStationChangedMessage, 0, 0);
}

// Accepts blocks of at least 5 bytes whose type byte is 1 or 2 and files them by the program
// number in byte 2.
void CBroadcastingStation::OnDataGroup(const DataGroup& block) {
  if (block.size() < 5) return;
  const int type = block[1];
  if (type != 1 && type != 2) return;
  const int number = block[2];
  auto& programs = m_programs.programs;
  // Programs are kept in ascending order without duplicates: this finds the program itself or the
  // element to insert before.
  auto it = std::find_if(programs.begin(), programs.end(),
                         [&](const CProgram& p) { return p.GetProgramNumber() >= number; });
  if (it == programs.end() || it->GetProgramNumber() != number) {
    if (programs.empty()) {
      m_programs.topMenuTexts = {};
      m_programs.menuChanged = false;
    }
    it = programs.emplace(it);
    it->SetProgramNumber(number);
  }
  it->AddDataGroup(block);
  // The flag tells whether this program has menu links, not whether the block altered them, so
  // each block of such a program leads to a rebuild.
  m_programs.menuChanged = it->HasMenuLinks();
  if (m_programs.menuChanged)
    for (int i = 0; i < CPageList::kMenuSlots; ++i) {
      SjisString text = it->GetMenuText(i);
      if (!text.empty()) m_programs.topMenuTexts[i] = text;
    }
  // Page 0 of program 0 is the root of the index, so it forces a rebuild even without menu links.
  if (m_programs.menuChanged || (number == 0 && block[3] == 0)) {
    RebuildIndex();
    Notify();
  }
}

// Starts the index anew from program 0. While that program is missing, the old index and its
// change count are left alone.
void CBroadcastingStation::RebuildIndex() {
  const CProgram* zero = FindProgram(0);
  if (!zero) return;
  m_bIndexBuilt = true;
  m_index.clear();
  ++m_nIndexChangeCount;
  for (int i = 0; i < CPageList::kMenuSlots; ++i) {
    const SjisString text = zero->GetMenuText(i);
    int type, program, page;
    // Menu texts count from 0 and links from 1, so text 0 belongs to link 1. An item needs both to
    // be entered.
    if (!text.empty() && zero->GetLink(i + 1, type, program, page))
      AddIndexEntry(program, page, i, text, 0, 0);
  }
}

// Adds a program and then, depth first, the programs its own menu leads to. If program 0 lists 1
// and 2 and program 1 lists 5, the order is 1, 5, 2 with depths 0, 1, 0 and positions 0, 1, 2.
void CBroadcastingStation::AddIndexEntry(int program, int page, int slot, const SjisString& text,
                                         int parent, int depth) {
  if (text.empty()) return;
  // a program already in the index is neither entered nor expanded again, so menus that
  // lead back to one another end
  for (const CProgramIndex& e : m_index)
    if (e.m_nProgramNumber == program) return;
  const CProgram* target = FindProgram(program);
  CProgramIndex entry;
  entry.m_nPosition = static_cast<int>(m_index.size());
  entry.m_nProgramNumber = program;
  entry.m_nDepth = depth;
  entry.m_nPageNumber = page;
  // A program that has not been received is still listed, marked 0, but there is no menu of its
  // own to expand.
  entry.m_nReceived = target ? 1 : 0;
  entry.m_strTitle = DoubledAmpersands(text);
  // The entry must be in the index before the recursion below, or the check for programs already
  // entered could not stop a loop.
  m_index.push_back(entry);
  if (!target || !target->GetPageList().HasMenuTexts()) return;
  for (int j = 0; j < CPageList::kMenuSlots; ++j) {
    const SjisString sub = target->GetMenuText(j);
    int type, to, to_page;
    if (!sub.empty() && target->GetLink(j + 1, type, to, to_page) && to != program)
      AddIndexEntry(to, to_page, j, sub, program, depth + 1);
  }
  (void)slot;
  (void)parent;
}

// If the preset cannot be read, the name is emptied while the earlier frequency and the new preset
// index remain.
void CBroadcastingStation::SelectPreset(int index) {
  m_nPresetIndex = index;
  CString name;
  float mhz = 0.0f;
  if (m_pTuner && m_pTuner->GetPreset(index, name, mhz)) {
    m_strStationName = name;
    m_fFrequency = mhz;
  } else {
    m_strStationName.Empty();
  }
}

void CBroadcastingStation::SetFrequency(float mhz) {
  // -1 means that the frequency was not chosen through a preset.
  m_nPresetIndex = -1;
  m_fFrequency = mhz;
  m_strStationName.Empty();
}

// Forgets the received content but keeps the preset, station name and frequency. The user macros
// are shared by all CData objects, so they have to be cleared separately from the programs.
void CBroadcastingStation::Reset() {
  m_index.clear();
  m_programs.programs.clear();
  m_programs.topMenuTexts = {};
  m_programs.menuChanged = false;
  m_bIndexBuilt = false;
  // a station's macros must not change how the next one's pages read
  CData::ClearUserMacros();
}

BOOL CBroadcastingStation::GetIndexEntry(int position, CProgramIndex& entry) const {
  if (position < 0 || position >= GetIndexSize()) return FALSE;
  entry = m_index[position];
  return TRUE;
}

BOOL CBroadcastingStation::GetIndexProgram(int position, int& number) const {
  if (position < 0 || position >= GetIndexSize()) return FALSE;
  number = m_index[position].m_nProgramNumber;
  return TRUE;
}

// A program is entered in the index once at most, so the first match is the only one; -1 means it
// is not listed.
int CBroadcastingStation::GetIndexPosition(int number) const {
  for (size_t i = 0; i < m_index.size(); ++i)
    if (m_index[i].m_nProgramNumber == number) return static_cast<int>(i);
  return -1;
}

SjisString CBroadcastingStation::GetIndexTitle(int number) const {
  const int i = GetIndexPosition(number);
  return i < 0 ? SjisString() : m_index[i].m_strTitle;
}

BOOL CBroadcastingStation::GetProgram(int number, CProgram& program) const {
  const CProgram* p = FindProgram(number);
  if (!p) return FALSE;
  // The caller gets a copy, which does not follow blocks received later.
  program = *p;
  return TRUE;
}

// The position is the one in the index, not among the received programs. It is set to 0 before the
// search, so a failed call leaves 0 in it.
BOOL CBroadcastingStation::GetProgramPosition(int number, int& position) const {
  position = 0;
  const int i = GetIndexPosition(number);
  if (i < 0) return FALSE;
  position = i;
  return TRUE;
}

BOOL CBroadcastingStation::GetPage(int number, int page, CPage& out) const {
  const CProgram* p = FindProgram(number);
  return p && p->GetPage(page, out);
}

// -1 covers both an unknown program and the lack of a further page.
int CBroadcastingStation::GetNextPage(int number, int page) const {
  const CProgram* p = FindProgram(number);
  return p ? p->GetNextPage(page) : -1;
}

int CBroadcastingStation::GetPreviousPage(int number, int page) const {
  const CProgram* p = FindProgram(number);
  return p ? p->GetPreviousPage(page) : -1;
}

int CBroadcastingStation::GetPageCount(int number) const {
  const CProgram* p = FindProgram(number);
  return p ? p->GetPageCount() : -1;
}

int CBroadcastingStation::GetLastPageNumber(int number) const {
  const CProgram* p = FindProgram(number);
  return p ? p->GetLastPageNumber() : -1;
}

int CBroadcastingStation::GetPageTotal(int number) const {
  const CProgram* p = FindProgram(number);
  return p ? p->GetPageTotal() : -1;
}

// Has three results: 1 for live, 0 for not live and -1 for a program not received, so it must not
// be tested as a plain truth value.
int CBroadcastingStation::IsLiveProgram(int number) const {
  const CProgram* p = FindProgram(number);
  return p ? (p->IsLive() ? 1 : 0) : -1;
}

SjisString CBroadcastingStation::GetPageTitle(int number, int page) const {
  const CProgram* p = FindProgram(number);
  return p ? p->GetPageTitle(page) : SjisString();
}

SjisString CBroadcastingStation::GetPageLine(int number, int page, int line) const {
  const CProgram* p = FindProgram(number);
  return p ? p->GetPageLine(page, line) : SjisString();
}

SjisString CBroadcastingStation::GetLivePageTitle(int number) const {
  const CProgram* p = FindProgram(number);
  return p ? p->GetLivePageTitle() : SjisString();
}

SjisString CBroadcastingStation::GetLivePageLine(int number, int line) const {
  const CProgram* p = FindProgram(number);
  return p ? p->GetLivePageLine(line) : SjisString();
}

SjisString CBroadcastingStation::GetTopMenuText(int slot) const {
  return slot >= 0 && slot < CPageList::kMenuSlots ? m_programs.topMenuTexts[slot] : SjisString();
}

// A window can be attached only once the program has been received; before that the result is
// FALSE.
BOOL CBroadcastingStation::AddViewer(int number, HWND window) {
  CProgram* p = FindProgram(number);
  return p && p->AddViewer(window);
}

BOOL CBroadcastingStation::RemoveViewer(int number, HWND window) {
  CProgram* p = FindProgram(number);
  return p && p->RemoveViewer(window);
}
