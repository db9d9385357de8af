/*
 * Sorts incoming packets into data groups and hands finished groups to the packet's owner as byte
 * blocks. AddPacket takes the lock and passes a packet down through data type, then program, then
 * page, each level adding an entry when it has none for that key. A page gathers payloads by
 * packet index until its CRC comes to 0. The program decides when its good pages may go out, after
 * which later ones go as soon as they are good. A serial counter shared by all levels records the
 * order in which pages began, so that the oldest unfinished ones can be dropped.
 */
#include "fmtuner/PacketCollector.h"

#include <algorithm>
#include <utility>

#include "fmtuner/BroadcastTuner.h"

IMPLEMENT_DYNAMIC(CDataCollectPage, CObject)
IMPLEMENT_DYNAMIC(CDataCollectProgram, CObject)
IMPLEMENT_DYNAMIC(CDataCollectType, CObject)
IMPLEMENT_DYNAMIC(CBroadcastTuner, CObject)

// ---- CRC ----

namespace {

// Built at compile time, one entry for each byte value, shifting right with 0x8408 as the
// reflected polynomial. Entry 1, for example, comes out as 0x1189 after the eight steps.
constexpr auto kCrcTable = [] {
  std::array<WORD, 256> t{};
  for (int i = 0; i < 256; ++i) {
    WORD c = static_cast<WORD>(i);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<WORD>((c >> 1) ^ 0x8408) : c >> 1;
    t[i] = c;
  }
  return t;
}();

}  // namespace

// The result of one call can be passed as crc to the next, so data split over several buffers
// gives the same value as one continuous run.
WORD ComputeCrc16(const BYTE* data, size_t length, WORD crc) {
  for (size_t i = 0; i < length; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// ---- CDataCollectPage ----

CDataCollectPage::CDataCollectPage()
    : m_bDelivered(false),
      m_nPayloadOffset(0),
      m_nPayloadSize(0),
      m_nCrc(-1),
      m_bInitialised(false),
      m_nPageNumber(-1),
      m_nSubNumber(-1),
      m_nVersion(-1),
      m_nLastIndex(-1) {}

// CObject can't be copied, so its default constructor is named here and the assignment operator
// copies the members.
CDataCollectPage::CDataCollectPage(const CDataCollectPage& other) : CObject() { *this = other; }

CDataCollectPage& CDataCollectPage::operator=(const CDataCollectPage& other) {
  if (this == &other) return *this;
  m_bDelivered = other.m_bDelivered;
  m_nPayloadOffset = other.m_nPayloadOffset;
  m_nPayloadSize = other.m_nPayloadSize;
  m_nCrc = other.m_nCrc;
  m_bInitialised = other.m_bInitialised;
  m_nPageNumber = other.m_nPageNumber;
  m_nSubNumber = other.m_nSubNumber;
  m_nVersion = other.m_nVersion;
  m_nLastIndex = other.m_nLastIndex;
  // Slots are owned through unique pointers, so each filled one is cloned and an empty one clears
  // whatever this page held there.
  for (int i = 0; i < kMaxPackets; ++i)
    m_slots[i] = other.m_slots[i] ? std::make_unique<Slot>(*other.m_slots[i]) : nullptr;
  m_nSerial = other.m_nSerial;
  return *this;
}

CDataCollectPage::~CDataCollectPage() = default;

void CDataCollectPage::Clear() {
  for (auto& s : m_slots) s.reset();
  m_bDelivered = false;
  m_bInitialised = false;
  m_nPayloadOffset = 0;
  m_nPayloadSize = 0;
  m_nCrc = -1;
  m_nPageNumber = -1;
  m_nSubNumber = -1;
  m_nVersion = -1;
  m_nLastIndex = -1;
  m_nSerial = 0;
}

// Returns TRUE while the group is good, also for repeats of its packets, and FALSE while it is
// unfinished or its CRC fails. m_nCrc is -1 before a check, 0 when good, and any other value after
// a failed check.
BOOL CDataCollectPage::Add(const CAirPacket& packet) {
  const int index = packet.GetPacketIndex();
  const int page = packet.GetPageNumber();
  auto take_header = [&] {
    m_nCrc = -1;
    m_nVersion = packet.GetVersion();
    m_nSubNumber = packet.GetSubNumber();
    m_nPageNumber = page;
    m_nPayloadOffset = packet.GetPayloadOffset();
    m_nPayloadSize = packet.GetPayloadSize();
  };
  if (!m_bInitialised) take_header();
  if (page != m_nPageNumber || index >= kMaxPackets) return FALSE;
  // Clear also zeroes the serial and the delivered mark, so the restarted page is numbered as new
  // and can be delivered again.
  if (packet.GetVersion() != m_nVersion) {
    // a new version of the group starts; it will be handed on again
    Clear();
    take_header();
  }
  // Payloads are stored until the CRC is 0. After a failed check, a repeated packet overwrites its
  // slot and the whole group is checked again, so one damaged packet can be replaced.
  if (m_nCrc != 0) {
    if (!m_slots[index]) m_slots[index] = std::make_unique<Slot>();
    std::copy_n(packet.GetBytes() + m_nPayloadOffset, m_nPayloadSize, m_slots[index]->begin());
  }
  m_bInitialised = true;
  if (packet.IsLastPacket()) m_nLastIndex = index;
  if (m_nLastIndex < 0) return FALSE;
  if (m_nCrc == 0) return TRUE;
  if (!IsComplete()) return FALSE;
  m_nCrc = ComputeCrc();
  return m_nCrc == 0;
}

BOOL CDataCollectPage::IsComplete() const {
  if (m_nLastIndex < 0) return FALSE;
  for (int i = 0; i <= m_nLastIndex; ++i)
    if (!m_slots[i]) return FALSE;
  return TRUE;
}

// The sum runs over the whole payload, including the CRC bytes carried at its end, which is why an
// intact group gives 0.
WORD CDataCollectPage::ComputeCrc() const {
  WORD crc = 0;
  for (int i = 0; i <= m_nLastIndex; ++i)
    if (m_slots[i])
      crc = ComputeCrc16(m_slots[i]->data(), static_cast<size_t>(m_nPayloadSize), crc);
  return crc;
}

// The packet only supplies the data type, program number and owner; the page number and the data
// come from this page.
BOOL CDataCollectPage::Deliver(const CAirPacket& packet) {
  if (m_bDelivered || m_nLastIndex < 0 || !IsComplete()) return FALSE;
  m_nCrc = ComputeCrc();
  if (m_nCrc != 0) return FALSE;
  PostDataGroup(packet);
  m_bDelivered = true;
  return TRUE;
}

// Puts five bytes ahead of the joined payloads. With 12 packets of 22 bytes the block has 5 + 264
// = 269 bytes, and block[0] holds the low byte, 13. The group's own length field thus lands at
// offsets 6 and 7.
BOOL CDataCollectPage::PostDataGroup(const CAirPacket& packet) {
  const size_t count = static_cast<size_t>(m_nLastIndex + 1);
  const size_t size = static_cast<size_t>(m_nPayloadSize);
  DataGroup block(5 + count * size);
  block[0] = static_cast<BYTE>(block.size() & 0xFF);
  block[1] = static_cast<BYTE>(packet.GetDataType());
  block[2] = static_cast<BYTE>(packet.GetProgramNumber());
  block[3] = static_cast<BYTE>(m_nPageNumber);
  block[4] = static_cast<BYTE>(m_nLastIndex);
  for (size_t i = 0; i < count; ++i)
    std::copy_n(m_slots[i]->data(), size,
                block.begin() + static_cast<std::ptrdiff_t>(5 + i * size));
  CBroadcastTuner* owner = packet.GetOwner();
  return owner && owner->PushDataGroup(std::move(block));
}

// Returns 255 when the number can't be found: not page 0, not good, fewer than two packets, or no
// header marker.
int CDataCollectPage::GetLastPageNumber() const {
  if (m_nPageNumber != 0 || m_nCrc != 0 || m_nLastIndex < 1 || !m_slots[0]) return 255;
  const int size = m_nPayloadSize;
  const int total = (m_nLastIndex + 1) * size;
  auto at = [&](int pos) { return (*m_slots[pos / size])[pos % size]; };
  int length = ((at(1) & 0x7F) << 8) | at(2);
  length = std::min(length, total - 3);
  // a marker counts only where its next three bytes lie in the same packet
  for (int pos = 3; pos < length; ++pos) {
    // With 22-byte payloads, offset 18 is the last one accepted, since the marker and its next
    // three bytes fill 18 to 21.
    if (pos % size > size - 4) continue;
    if (at(pos) == 0x1E && at(pos + 1) >= 0x30 && at(pos + 1) <= 0x33) return at(pos + 3) & 0x3F;
  }
  return 255;
}

// Looks at the third byte from the end, just ahead of the two CRC bytes; with 22-byte payloads
// that is byte 19 of the last packet.
BOOL CDataCollectPage::EndsWithEot() const {
  if (m_nLastIndex < 0 || !m_slots[m_nLastIndex]) return FALSE;
  return (*m_slots[m_nLastIndex])[m_nPayloadSize - 3] == 0x04;
}

int CDataCollectPage::GetHeaderFlag() const { return m_slots[0] ? ((*m_slots[0])[1] >> 7) & 1 : 0; }

// ---- CDataCollectProgram ----

CDataCollectProgram::CDataCollectProgram(int number)
    : m_bStarted(false),
      m_nProgramNumber(number),
      m_bDeliverAll(false),
      m_bHeaderParsed(false),
      m_nLastPageNumber(255) {}

CDataCollectProgram::~CDataCollectProgram() = default;

void CDataCollectProgram::Reset() {
  for (CDataCollectPage& p : m_pages) p.Clear();
  m_pages.clear();
  m_nLastPageNumber = 255;
  m_bStarted = false;
  m_bDeliverAll = false;
  m_bHeaderParsed = false;
}

BOOL CDataCollectProgram::Add(const CAirPacket& packet, uint64_t& serials) {
  const int page = packet.GetPageNumber();
  // Pages are kept in ascending key order, so page 3 with sub-number 2 has key 32 and sorts before
  // page 4. Keys stay distinct while sub-numbers are below 10.
  const int key = page * 10 + packet.GetSubNumber();
  std::list<CDataCollectPage>::iterator it;
  if (!m_bStarted) {
    m_bStarted = true;
    m_nProgramNumber = packet.GetProgramNumber();
    m_bDeliverAll = false;
    m_nLastPageNumber = 255;
    m_bHeaderParsed = false;
    m_pages.clear();
    it = m_pages.emplace(m_pages.begin());
  } else {
    it = std::find_if(m_pages.begin(), m_pages.end(),
                      [&](const CDataCollectPage& p) { return p.GetKey() >= key; });
    if (it == m_pages.end() || it->GetKey() != key) it = m_pages.emplace(it);
  }
  const BOOL result = it->Add(packet);
  // Serial 0 marks a page that has just been created or restarted by a new version, so both get a
  // fresh number.
  if (it->GetSerial() == 0) it->SetSerial(serials++);
  if (m_nProgramNumber == 254) m_bDeliverAll = true;

  bool decide_on_pages = false;
  if (!m_bHeaderParsed && page == 0 && result) {
    m_bHeaderParsed = true;
    m_nLastPageNumber = m_pages.front().GetLastPageNumber();
    if (m_nLastPageNumber == 0) m_bDeliverAll = true;
    decide_on_pages = true;
  } else if (result) {
    decide_on_pages = true;
  }
  // With more than one entry, stepping past page 0 still leaves a page to look at. If the good
  // page found ends with 0x04, delivery starts only when the first entry is page 1; otherwise it
  // starts when the header flag is clear.
  if (decide_on_pages && !m_bDeliverAll && m_pages.size() > 1) {
    // from the first page (passing over page 0), the first good one decides
    auto p = m_pages.begin();
    const int first = p->GetPageNumber();
    if (first == 0) ++p;
    auto good =
        std::find_if(p, m_pages.end(), [](const CDataCollectPage& g) { return g.IsGood(); });
    if (good != m_pages.end()) {
      if (good->EndsWithEot()) {
        if (first == 1) m_bDeliverAll = true;
      } else if (good->GetHeaderFlag() != 1) {
        m_bDeliverAll = true;
      }
    }
  }
  if (!m_bDeliverAll) {
    // If page 0 names 3 as the last page, pages 0 to 3 make four entries, and 4 > 3 opens
    // delivery. Unfinished entries count too. Where the last page is unknown (255), two good pages
    // normally decide.
    if (static_cast<int>(m_pages.size()) > m_nLastPageNumber) {
      m_bDeliverAll = true;
    } else {
      int good = 0;
      for (const CDataCollectPage& g : m_pages)
        if (g.IsGood() && ++good == 2) {
          m_bDeliverAll = true;
          break;
        }
    }
  }
  // m_bDeliverAll stays set until a reset, so later good pages go out at once, in key order.
  if (m_bDeliverAll)
    for (CDataCollectPage& g : m_pages)
      if (g.IsGood() && !g.IsDelivered()) g.Deliver(packet);
  return result;
}

// ---- CDataCollectType ----

CDataCollectType::CDataCollectType(int type) : m_bStarted(false), m_nType(type) {}

CDataCollectType::~CDataCollectType() = default;

void CDataCollectType::Reset() {
  for (CDataCollectProgram& p : m_programs) p.Reset();
  m_programs.clear();
  m_bStarted = false;
}

BOOL CDataCollectType::Add(const CAirPacket& packet, uint64_t& serials) {
  const int key = packet.GetProgramNumber();
  if (!m_bStarted) {
    m_bStarted = true;
    m_nType = packet.GetDataType();
    m_programs.clear();
    m_programs.emplace_back(key);
    return m_programs.back().Add(packet, serials);
  }
  // The list is sorted by program number, so the search stops at the match or at the place to
  // insert.
  auto it = std::find_if(m_programs.begin(), m_programs.end(),
                         [&](const CDataCollectProgram& p) { return p.GetProgramNumber() >= key; });
  if (it == m_programs.end() || it->GetProgramNumber() != key) it = m_programs.emplace(it, key);
  return it->Add(packet, serials);
}

// ---- CPacketCollector ----

CPacketCollector::CPacketCollector() = default;

CPacketCollector::~CPacketCollector() = default;

BOOL CPacketCollector::AddPacket(const CAirPacket& packet) {
  if (packet.IsRejected()) return FALSE;
  // The lock is still held while finished blocks are pushed to the owner, so that push must not
  // wait for another thread that needs this collector.
  std::lock_guard lock(m_lock);
  const int type = packet.GetDataType();
  auto it = std::find_if(m_types.begin(), m_types.end(),
                         [&](const CDataCollectType& t) { return t.GetType() >= type; });
  if (it == m_types.end() || it->GetType() != type) it = m_types.emplace(it, type);
  const uint64_t before = m_nNextSerial;
  const BOOL result = it->Add(packet, m_nNextSerial);
  // A changed counter means a page was created or restarted, which is when the number of
  // unfinished pages can grow. Dropping waits until Add has returned, as no page iterator is in
  // use by then.
  if (m_nNextSerial != before) DropOldIncomplete();
  return result;
}

void CPacketCollector::Reset() {
  std::lock_guard lock(m_lock);
  for (CDataCollectType& t : m_types) t.Reset();
  m_types.clear();
}

// Each pass counts the pages that aren't good and erases the one with the lowest serial, until at
// most kMaxIncompletePages remain. Good pages are never erased here, and programs left without
// pages stay in place.
void CPacketCollector::DropOldIncomplete() {
  for (;;) {
    int incomplete = 0;
    std::list<CDataCollectPage>* oldest_list = nullptr;
    std::list<CDataCollectPage>::iterator oldest;
    for (CDataCollectType& t : m_types)
      for (CDataCollectProgram& p : t.Programs())
        for (auto g = p.Pages().begin(); g != p.Pages().end(); ++g) {
          if (g->IsGood()) continue;
          ++incomplete;
          if (!oldest_list || g->GetSerial() < oldest->GetSerial()) {
            oldest_list = &p.Pages();
            oldest = g;
          }
        }
    if (incomplete <= kMaxIncompletePages) return;
    oldest_list->erase(oldest);
  }
}

int CPacketCollector::GetPageCount() {
  std::lock_guard lock(m_lock);
  int n = 0;
  for (CDataCollectType& t : m_types)
    for (CDataCollectProgram& p : t.Programs()) n += static_cast<int>(p.Pages().size());
  return n;
}

// Counts by the same test as DropOldIncomplete, so a page whose CRC failed counts as incomplete
// even with all its packets present.
int CPacketCollector::GetIncompletePageCount() {
  std::lock_guard lock(m_lock);
  int n = 0;
  for (CDataCollectType& t : m_types)
    for (CDataCollectProgram& p : t.Programs())
      for (const CDataCollectPage& g : p.Pages()) n += g.IsGood() ? 0 : 1;
  return n;
}
