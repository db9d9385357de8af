/*
 * Collects the text pages of a program from received data groups, with their menu links, and saves
 * them to and loads them from an archive. A group enters at CProgram::AddDataGroup, which reads
 * its header, updates or resets the program and passes the bytes to CPageList. The list finds or
 * makes the page, and CPage decodes the units into its CData and link table. Links and menu texts
 * are then gathered from the page into the list, where CProgram::GetLink looks them up. Version
 * 255 means no version yet. The two branches of a Serialize method must keep the same field order.
 */
#include "fmtuner/Program.h"

#include <algorithm>
#include <iterator>

#include "DataHeader.h"
#include "platform/archive/archive.h"
#include "platform/kernel.h"
#include "platform/ui.h"

IMPLEMENT_DYNAMIC(CMacro, CObject)
IMPLEMENT_DYNAMIC(CPage, CObject)
IMPLEMENT_DYNAMIC(CPageList, CObject)
IMPLEMENT_DYNAMIC(CProgram, CObject)
IMPLEMENT_DYNAMIC(CProgramPreservation, CProgram)
IMPLEMENT_DYNAMIC(CPagePreservation, CPage)

namespace {

// Posted to viewer windows with the program number in WPARAM and the page number in LPARAM; a
// receiving window has to handle the same WM_USER offset.
constexpr UINT kPageCompleteMessage = WM_USER + 4;

}  // namespace

// ---- CMacro ----

void CMacro::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_code;
    ar.WriteCount(static_cast<DWORD>(m_body.size()));
    // An empty vector may return a null data pointer, so the write is skipped and the count of 0
    // stands alone.
    if (!m_body.empty()) ar.Write(m_body.data(), static_cast<UINT>(m_body.size()));
  } else {
    ar >> m_code;
    const DWORD n = ar.ReadCount();
    m_body.clear();
    // Bytes are appended one at a time, so the vector grows with what is really read and is not
    // sized from the stored count.
    for (DWORD i = 0; i < n; ++i) {
      BYTE b;
      ar >> b;
      m_body.push_back(b);
    }
  }
}

// Keeps the place of a macro list in the archive layout. Storing writes a zero count and leaves
// the vector in memory as it is; loading accepts nothing but that zero and empties the vector.
void SerializeMacros(CArchive& ar, std::vector<CMacro>& macros) {
  if (ar.IsStoring()) {
    // no macro record is ever made: the count is 0
    ar.WriteCount(0);
    return;
  }
  // a record would be a raw in-memory image; the system never writes one
  if (ar.ReadCount() != 0) throw CArchiveException(CArchiveException::badIndex);
  macros.clear();
}

// ---- CPage ----

CPage::CPage()
    : m_bHasMenuLinks(false),
      m_reserved1{},
      m_links{},
      m_bHasLinks(false),
      m_reserved2{},
      m_bHasBody(false),
      m_bHasHeader(false),
      m_reserved3(0),
      m_nReserved(0),
      m_nPageNumber(0),
      m_dwCreationTick(GetTickCount()),
      m_nVersion(255) {}

CPage::~CPage() = default;

// Empties what was decoded but keeps the page number, the version and the creation tick, so the
// page stays at its place in the list while new content comes in.
void CPage::ClearContent() {
  m_bHasMenuLinks = false;
  m_bHasLinks = false;
  m_bHasBody = false;
  m_bHasHeader = false;
  m_links = {};
  m_data.Clear();
}

// Decodes one group into this page, adding to what earlier groups left. Returns FALSE, with the
// page unchanged, when the header is not usable. The bytes at 1, 2 and 3 are read directly, so the
// caller must have checked the block's length, as CProgram::AddDataGroup does.
BOOL CPage::AddDataGroup(const DataGroup& block) {
  const fmdata::DataHeader h = fmdata::ParseHeader(block);
  if (!h.usable) return FALSE;
  if (h.version != 255) {
    // A new version replaces the page instead of mixing with it: a page holding version 3 is
    // cleared when version 4 arrives. A page still at 255 just takes the version, because it has
    // nothing older to drop.
    if (h.version != m_nVersion && m_nVersion != 255) ClearContent();
    m_nVersion = static_cast<BYTE>(h.version);
  }
  // A negative program number in the header means it gave none, and the block's own byte is used.
  const int program = h.program >= 0 ? h.program : block[2];
  fmdata::ForEachUnit(block, h, [&](BYTE type, const BYTE* data, size_t length) {
    switch (type) {
      case 0x20:
        m_data.Decode(data, length, FALSE, h.mode);
        m_bHasBody = true;
        break;
      case 0x24:
        m_data.Decode(data, length, TRUE, h.mode);
        m_bHasHeader = true;
        break;
      // SetLinks expects a two-byte length, high byte first, ahead of the entries. The two bytes
      // of 0x30 at the end pad the buffer, so a long entry that starts near the end of the unit
      // still has bytes to read.
      case 0x36: {
        std::vector<BYTE> buffer;
        buffer.reserve(length + 4);
        buffer.push_back(static_cast<BYTE>(length >> 8));
        buffer.push_back(static_cast<BYTE>(length & 0xFF));
        buffer.insert(buffer.end(), data, data + length);
        buffer.push_back(0x30);
        buffer.push_back(0x30);
        SetLinks(program, block[3], block[1], buffer);
        break;
      }
      default: break;  // other units are passed over
    }
  });
  return TRUE;
}

// Reads link entries from offset 2 and files each under its number. Slots that the unit does not
// name keep their earlier entry, and a stated length of 3 or less changes nothing. The type and
// program passed in are the defaults for entries that carry none.
void CPage::SetLinks(int program, int /*page*/, int type, const std::vector<BYTE>& buffer) {
  if (buffer.size() < 2) return;
  const size_t n = (size_t{buffer[0]} << 8) | buffer[1];
  if (n <= 3) return;
  m_bHasMenuLinks = false;
  // the unit's last two bytes never start an entry; an entry's further bytes are read
  // only inside the buffer
  auto at = [&](size_t i) -> BYTE { return i < buffer.size() ? buffer[i] : 0; };
  // With a unit of 5 bytes n is 5, so entries can start at offsets 2, 3 and 4, which are the
  // unit's first three bytes.
  for (size_t off = 2; off < n && off < buffer.size();) {
    const BYTE c = at(off);
    const BYTE d = at(off + 1);
    LinkEntry e{c, static_cast<BYTE>(type), static_cast<BYTE>(program),
                static_cast<BYTE>(d & 0x3F)};
    // The top two bits of the second byte choose the entry's form and the low six give the page.
    // The bytes 03 85 12 01 have form 2: link 3 leads to page 5 of program 0x12 with type 1, and
    // the next entry starts four bytes on.
    switch (d >> 6) {
      case 0: off += 2; break;
      case 1:
        e.program = at(off + 2);
        off += 3;
        break;
      case 2:
        e.program = at(off + 2);
        e.type = at(off + 3) & 0x0F;
        off += 4;
        break;
      default:
        // This form has no target, so its fields become 255. It moves on by one byte only, which
        // means its second byte is read again as the number of the next entry.
        e.type = e.program = e.page = 255;
        off += 1;
        break;
    }
    // The table has slots for numbers 0 to 15; an entry with a higher number is stepped over but
    // not kept. Numbers 1 to 6 are the ones that count as menu links.
    if (c < 16) {
      m_links[c] = e;
      m_bHasLinks = true;
      if (c >= 1 && c <= 6) m_bHasMenuLinks = true;
    }
  }
}

BOOL CPage::GetLine(int line, SjisString& text) const {
  if (line != 1 && line != 2) return FALSE;
  text = m_data.GetLine(line);
  return TRUE;
}

void CPage::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<LONG>(m_nPageNumber);
    ar.Write(m_reserved1, 8);
    ar << static_cast<BYTE>(m_bHasLinks);
    ar.Write(m_reserved2, 2);
    ar << static_cast<BYTE>(m_bHasBody) << static_cast<BYTE>(m_bHasHeader) << m_reserved3;
    ar << m_dwCreationTick;
    m_data.Serialize(ar);
  } else {
    // The record holds neither the link table nor the version. Loading starts from an empty page
    // at version 255, so the first block decoded afterwards sets the version without clearing the
    // loaded text.
    ClearContent();
    m_nVersion = 255;
    LONG page;
    DWORD tick;
    BYTE links, body, header;
    ar >> page;
    // A short read throws here instead of leaving the reserved bytes half filled.
    if (ar.Read(m_reserved1, 8) != 8) throw CArchiveException(CArchiveException::endOfFile);
    ar >> links;
    if (ar.Read(m_reserved2, 2) != 2) throw CArchiveException(CArchiveException::endOfFile);
    ar >> body >> header >> m_reserved3 >> tick;
    m_nPageNumber = page;
    m_bHasLinks = links != 0;
    m_bHasBody = body != 0;
    m_bHasHeader = header != 0;
    m_dwCreationTick = tick;
    m_data.Serialize(ar);
  }
}

// Compares the fields that Serialize stores. The links and the version take no part, while the
// creation tick does, so two pages with the same text but different ticks are unequal.
bool CPage::operator==(const CPage& other) const {
  return m_nPageNumber == other.m_nPageNumber &&
         std::equal(std::begin(m_reserved1), std::end(m_reserved1), other.m_reserved1) &&
         m_bHasLinks == other.m_bHasLinks &&
         std::equal(std::begin(m_reserved2), std::end(m_reserved2), other.m_reserved2) &&
         m_bHasBody == other.m_bHasBody && m_bHasHeader == other.m_bHasHeader &&
         m_reserved3 == other.m_reserved3 && m_dwCreationTick == other.m_dwCreationTick &&
         m_data.IsEqual(other.m_data);
}

// ---- CPageList ----

CPageList::CPageList() : m_bHasMenuLinks(false), m_links{}, m_bHasMenuTexts(false) {}

CPageList::~CPageList() = default;

// Drops the pages alone. The menu links and texts stay until AddDataGroup, for a program that is
// not live, puts the first page into the empty list.
void CPageList::RemoveAll() { m_pages.clear(); }

// Searches from the front. A live list can hold a number twice, as in 5, 6, 5, and then the older
// page is the one found.
const CPage* CPageList::Find(int page) const {
  for (const CPage& p : m_pages)
    if (p.GetPageNumber() == page) return &p;
  return nullptr;
}

SjisString CPageList::GetMenuText(int slot) const {
  return slot >= 0 && slot < kMenuSlots ? m_strMenuTexts[slot] : SjisString();
}

// Files a block under the page number in its byte 3, then merges that page's links into the list.
// A live program keeps a short queue in order of arrival; another program keeps its pages sorted
// by number without duplicates. The result is that of CPage::AddDataGroup.
BOOL CPageList::AddDataGroup(const DataGroup& block, BOOL live) {
  const int number = block[3];
  CPage* page;
  BOOL result;
  if (live) {
    if (number == 0) return FALSE;
    // Blocks that repeat the newest page's number go on filling that page. A different number
    // opens a new page at the back, and the oldest is dropped first once kLivePages are held.
    if (m_pages.empty() || m_pages.back().GetPageNumber() != number) {
      if (static_cast<int>(m_pages.size()) >= kLivePages) m_pages.pop_front();
      m_pages.emplace_back();
      m_pages.back().SetPageNumber(number);
    }
    page = &m_pages.back();
    result = page->AddDataGroup(block);
  } else {
    // Finds the first page that is not below the number. It is either the page itself or the place
    // to insert before, which keeps the order: with pages 1 and 4, page 3 goes in front of 4.
    auto it = std::find_if(m_pages.begin(), m_pages.end(),
                           [&](const CPage& p) { return p.GetPageNumber() >= number; });
    if (it == m_pages.end() || it->GetPageNumber() != number) {
      if (m_pages.empty()) {
        // The first page of an empty list starts a new set, so menus left from the pages before it
        // are forgotten here.
        m_strMenuTexts = {};
        m_bHasMenuTexts = false;
        m_bHasMenuLinks = false;
        m_links = {};
      }
      it = m_pages.emplace(it);
      it->SetPageNumber(number);
    }
    page = &*it;
    result = page->AddDataGroup(block);
    if (page->GetData().HasLinkMarks()) {
      for (int i = 0; i < kMenuSlots; ++i) {
        SjisString text = page->GetData().GetLinkText(i);
        // A blank text does not erase one gathered from an earlier page.
        if (!text.empty()) m_strMenuTexts[i] = text;
      }
      m_bHasMenuTexts = true;
      m_bHasMenuLinks = true;
    }
  }
  if (page->HasLinks()) {
    const LinkTable& links = page->GetLinks();
    for (int i = 0; i < 16; ++i) {
      // Number 0 marks an unused slot. Skipping it keeps links that other pages supplied; where
      // two pages name the same number, the later block wins.
      if (links[i].number == 0) continue;
      m_links[i] = links[i];
      if (i >= 1 && i <= 6) m_bHasMenuLinks = true;
    }
  }
  return result;
}

void CPageList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD>(m_pages.size()));
    for (CPage& p : m_pages) p.Serialize(ar);
    ar << static_cast<BYTE>(m_bHasMenuLinks);
    // The link and text tables are written without a count, so their sizes are part of the archive
    // layout.
    for (const LinkEntry& e : m_links) ar << e.number << e.type << e.program << e.page;
    ar << static_cast<BYTE>(m_bHasMenuTexts);
    for (const SjisString& s : m_strMenuTexts) ar.WriteBytesString(s);
  } else {
    const DWORD n = ar.ReadCount();
    m_pages.clear();
    for (DWORD i = 0; i < n; ++i) {
      m_pages.emplace_back();
      m_pages.back().Serialize(ar);
    }
    BYTE flag;
    ar >> flag;
    m_bHasMenuLinks = flag != 0;
    for (LinkEntry& e : m_links) ar >> e.number >> e.type >> e.program >> e.page;
    ar >> flag;
    m_bHasMenuTexts = flag != 0;
    for (SjisString& s : m_strMenuTexts) s = ar.ReadBytesString();
  }
}

bool CPageList::operator==(const CPageList& other) const {
  return m_pages == other.m_pages && m_bHasMenuLinks == other.m_bHasMenuLinks &&
         m_links == other.m_links && m_bHasMenuTexts == other.m_bHasMenuTexts &&
         m_strMenuTexts == other.m_strMenuTexts;
}

// ---- CProgram ----

CProgram::CProgram()
    : m_nReserved(0),
      m_nIndexPosition(0),
      m_nProgramNumber(0),
      m_nPageTotal(-1),
      m_creationTime(CTime::GetCurrentTime()),
      m_nVersion(255),
      m_nLive(-1),
      m_nUpdate(-1) {}

CProgram::~CProgram() = default;

// Returns the content to its unset state before a new version. The program number, index position,
// viewers and change count are kept, so windows go on being told about the pages that follow.
void CProgram::Reset() {
  m_nPageTotal = -1;
  m_pages.RemoveAll();
  m_macros.clear();
  m_nVersion = 255;
  m_nLive = -1;
  m_nUpdate = -1;
}

void CProgram::SetProgramNumber(int number) {
  m_nProgramNumber = number;
  // The program with this number is live from the start, before a header has said so.
  if (number == kLiveProgram) m_nLive = 1;
}

// Takes one group: updates the program from the header, files the page, then tells the viewers if
// the page is complete. Blocks under 5 bytes are refused because bytes up to index 3 are read
// below.
BOOL CProgram::AddDataGroup(const DataGroup& block) {
  if (block.size() < 5) return FALSE;
  int page = block[3];
  const fmdata::DataHeader h = fmdata::ParseHeader(block);
  int v = 255;
  bool changed = false;
  if (h.usable) {
    switch (h.kind) {
      case 0x30:
      case 0x31:
        v = h.version;
        // A changed version makes the stored pages stale, so going from 3 to 4 drops them. Live
        // programs are exempt. Reset must come before the assignments below, since it would put
        // those fields back to their unset values.
        if (v != m_nVersion && !IsLive() && m_nVersion != 255) Reset();
        m_nVersion = static_cast<BYTE>(v);
        m_nPageTotal = h.page_total;
        m_nUpdate = h.update;
        m_nLive = h.live;
        changed = true;
        break;
      case 0x32:
      case 0x33:
        // The header's page number replaces byte 3 for the lookup and the message further down;
        // the list itself still files by byte 3.
        page = h.page;
        v = h.version;
        break;
      case 0x34:
      case 0x35:
      case 0x37: v = h.version; break;
      default: break;
    }
  }
  // Without a program header so far, the version of the first page group is adopted. If none was
  // found, v is 255 and the version stays unset.
  if (m_nVersion == 255) m_nVersion = static_cast<BYTE>(v);
  // IsLive is asked after the header was applied, so a group that changes the live state is
  // already filed under the new rule.
  const BOOL taken = m_pages.AddDataGroup(block, IsLive());
  if (taken || changed) ++m_nChangeCount;
  if (taken) {
    const CPage* p = m_pages.Find(page);
    if (p && p->IsComplete()) {
      // Windows that no longer exist are removed during the walk. erase returns the following
      // element, so the iterator is advanced only after a post.
      for (auto it = m_viewers.begin(); it != m_viewers.end();) {
        if (!IsWindow(*it)) {
          it = m_viewers.erase(it);
          continue;
        }
        PostMessage(*it, kPageCompleteMessage, static_cast<WPARAM>(m_nProgramNumber),
                    static_cast<LPARAM>(page));
        ++it;
      }
    }
  }
  return taken;
}

BOOL CProgram::GetPage(int page, CPage& out) const {
  const CPage* p = m_pages.Find(page);
  if (!p) return FALSE;
  out = *p;
  return TRUE;
}

// Numbers run from 0 to 15. For an empty slot the result is FALSE and the three outputs are not
// touched.
BOOL CProgram::GetLink(int number, int& type, int& program, int& page) const {
  if (number < 0 || number >= 16) return FALSE;
  const LinkEntry& e = m_pages.GetLinks()[number];
  if (e.number == 0) return FALSE;
  type = e.type;
  program = e.program;
  page = e.page;
  return TRUE;
}

// Gives -1 without pages, else 1 or 0. Page 0 decides by its menu links if it is present;
// otherwise the front page's marked digits do.
int CProgram::HasMenu() const {
  if (m_pages.Pages().empty()) return -1;
  if (const CPage* zero = m_pages.Find(0)) return zero->HasMenuLinks() ? 1 : 0;
  return m_pages.Pages().front().GetData().HasLinkMarks() ? 1 : 0;
}

int CProgram::GetFirstPageNumber() const {
  return m_pages.Pages().empty() ? -1 : m_pages.Pages().front().GetPageNumber();
}

int CProgram::GetLastPageNumber() const {
  return m_pages.Pages().empty() ? -1 : m_pages.Pages().back().GetPageNumber();
}

// Relies on ascending order to give the nearest page: with pages 0, 1 and 4, the one after 1 is 4,
// and after 4 the result is -1.
int CProgram::GetNextPage(int n) const {
  for (const CPage& p : m_pages.Pages())
    if (p.GetPageNumber() > n) return p.GetPageNumber();
  return -1;
}

// Page 0 is never given as a previous page, so with pages 0, 1 and 4 the step back from 1 is -1.
int CProgram::GetPreviousPage(int n) const {
  for (auto it = m_pages.Pages().rbegin(); it != m_pages.Pages().rend(); ++it)
    if (it->GetPageNumber() < n && it->GetPageNumber() > 0) return it->GetPageNumber();
  return -1;
}

SjisString CProgram::GetPageTitle(int page) const {
  const CPage* p = m_pages.Find(page);
  return p ? p->GetTitle() : SjisString();
}

SjisString CProgram::GetPageLine(int page, int line) const {
  const CPage* p = m_pages.Find(page);
  SjisString text;
  if (!p || !p->GetLine(line, text)) return {};
  return text;
}

// position counts pages in list order and is not a page number; the number is handed back through
// page, which stays unset for a position out of range.
SjisString CProgram::GetTitleAt(int position, int& page) const {
  if (position < 0 || position >= GetPageCount()) return {};
  const CPage& p = *std::next(m_pages.Pages().begin(), position);
  page = p.GetPageNumber();
  return p.GetTitle();
}

SjisString CProgram::GetLineAt(int position, int line, int& page) const {
  if (position < 0 || position >= GetPageCount()) return {};
  const CPage& p = *std::next(m_pages.Pages().begin(), position);
  page = p.GetPageNumber();
  SjisString text;
  return p.GetLine(line, text) ? text : SjisString();
}

// New live pages are added at the back, so the last one is the newest.
SjisString CProgram::GetLivePageTitle() const {
  return m_pages.Pages().empty() ? SjisString() : m_pages.Pages().back().GetTitle();
}

SjisString CProgram::GetLivePageLine(int line) const {
  SjisString text;
  if (m_pages.Pages().empty() || !m_pages.Pages().back().GetLine(line, text)) return {};
  return text;
}

// Refuses a null or already listed window, so that a complete page is posted once to each viewer.
BOOL CProgram::AddViewer(HWND window) {
  if (!window || std::find(m_viewers.begin(), m_viewers.end(), window) != m_viewers.end())
    return FALSE;
  m_viewers.push_back(window);
  return TRUE;
}

BOOL CProgram::RemoveViewer(HWND window) {
  auto it = std::find(m_viewers.begin(), m_viewers.end(), window);
  if (it == m_viewers.end()) return FALSE;
  m_viewers.erase(it);
  return TRUE;
}

// The macro count comes first in the record. Viewers, change count and creation time are not
// stored, so loading leaves the object's own values in place.
void CProgram::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    SerializeMacros(ar, m_macros);
    ar << static_cast<LONG>(m_nIndexPosition) << static_cast<LONG>(m_nProgramNumber)
       << static_cast<LONG>(m_nPageTotal);
    ar << m_nVersion;
    ar << static_cast<LONG>(m_nLive) << static_cast<LONG>(m_nUpdate);
    m_pages.Serialize(ar);
  } else {
    SerializeMacros(ar, m_macros);
    LONG position, number, total, live, update;
    ar >> position >> number >> total >> m_nVersion >> live >> update;
    m_nIndexPosition = position;
    m_nProgramNumber = number;
    m_nPageTotal = total;
    m_nLive = live;
    m_nUpdate = update;
    m_pages.Serialize(ar);
  }
}

bool CProgram::operator==(const CProgram& other) const {
  return m_nIndexPosition == other.m_nIndexPosition && m_nProgramNumber == other.m_nProgramNumber &&
         m_nPageTotal == other.m_nPageTotal && m_pages == other.m_pages &&
         m_macros == other.m_macros && m_nVersion == other.m_nVersion && m_nLive == other.m_nLive &&
         m_nUpdate == other.m_nUpdate;
}

// ---- CProgramPreservation ----

CProgramPreservation::CProgramPreservation() : m_timeE(CTime::GetCurrentTime()), m_timeF(m_timeE) {}

// Members are initialised in the order of their declaration, so m_timeE must be declared ahead of
// m_timeF, which copies it.
CProgramPreservation::CProgramPreservation(const CProgram& program)
    : CProgram(program), m_timeE(CTime::GetCurrentTime()), m_timeF(m_timeE) {}

CProgramPreservation::~CProgramPreservation() = default;

// Its own fields come before the base record here, whereas CPagePreservation puts the base record
// first. The two orders cannot be swapped without breaking saved archives.
void CProgramPreservation::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<LONG>(m_nIndexPositionB) << static_cast<LONG>(m_nPageG)
       << static_cast<LONG>(m_nReservedC);
    ar << m_timeF << m_timeE << m_strStationD << m_strTextA;
  } else {
    LONG position, page, reserved;
    ar >> position >> page >> reserved >> m_timeF >> m_timeE >> m_strStationD >> m_strTextA;
    m_nIndexPositionB = position;
    m_nPageG = page;
    m_nReservedC = reserved;
  }
  CProgram::Serialize(ar);
}

bool CProgramPreservation::operator==(const CProgramPreservation& other) const {
  return CProgram::operator==(other) && m_strTextA == other.m_strTextA &&
         m_nIndexPositionB == other.m_nIndexPositionB && m_nReservedC == other.m_nReservedC &&
         m_strStationD == other.m_strStationD && m_timeE.GetTime() == other.m_timeE.GetTime() &&
         m_timeF.GetTime() == other.m_timeF.GetTime() && m_nPageG == other.m_nPageG;
}

// ---- CPagePreservation ----

CPagePreservation::CPagePreservation()
    : m_time1(CTime::GetCurrentTime()), m_time2(m_time1), m_time3(m_time1) {}

CPagePreservation::~CPagePreservation() = default;

void CPagePreservation::Serialize(CArchive& ar) {
  CPage::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_strText1 << static_cast<LONG>(m_nValue1) << static_cast<LONG>(m_nValue2) << m_strText2
       << m_time1 << m_time2 << m_time3;
  } else {
    LONG v1, v2;
    ar >> m_strText1 >> v1 >> v2 >> m_strText2 >> m_time1 >> m_time2 >> m_time3;
    m_nValue1 = v1;
    m_nValue2 = v2;
  }
  // The macro count closes the record, after both branches, and is checked on loading like the one
  // in CProgram.
  SerializeMacros(ar, m_macros);
}
