/*
 * Keeps the items at fixed indexes in m_items and maps play positions to them through m_order, so
 * a lookup by position goes through GetIndexAt and then GetItem. Add grows four parallel vectors
 * together; Shuffle and Unshuffle rewrite m_order and the items' spans but leave m_items in place.
 * m_savedSpans goes by item index, while m_played goes by position. The queue owns its items, so a
 * pointer from a getter dies with Clear or the queue.
 */
#include "PlayQueue.h"

#include <utility>

#include "OrvexText.h"
#include "PackedTime.h"

namespace {

constexpr UINT kStringNoTitle = 322;

CString NoTitle() {
  CString text = orvex::LoadText(kStringNoTitle);
  return text.empty() ? CString("NO TITLE") : text;
}

}  // namespace

// The device type is worked out from the kind once, here. A later change to m_nKind does not reach
// m_strDevice, and SetAllDevices does not touch the kind.
CPlayItem::CPlayItem(const CString& name, int kind, const CString& path, int track, int span,
                     DWORD lengthAsRead, DWORD length, const CString& mediumKey,
                     const CString& resolution)
    : m_strName(name),
      m_nKind(kind),
      m_strDevice(DeviceForKind(kind)),
      m_strPath(path),
      m_nTrack(track),
      m_nSpan(span),
      m_dwLengthAsRead(lengthAsRead),
      m_dwLength(length),
      m_strMediumKey(mediumKey),
      m_strResolution(resolution) {}

int CPlayItem::GetSeconds() const { return orvex::WholeSeconds(m_dwLength); }

CString CPlayItem::DeviceForKind(int kind) {
  switch (kind) {
    case 128: return "sequencer";
    case 256: return "cdaudio";
    case 8192:
    case 8193:
    case 8194:
    case 8195:
    case 8197:
    case 8448: return "movie";
    default: return "sound";
  }
}

CPlayQueue::CPlayQueue(platform::Random* random) : m_random(random), m_strTitle(NoTitle()) {}

CPlayQueue::~CPlayQueue() { Clear(); }

int CPlayQueue::Add(CPlayItem* item) {
  const int index = GetCount();
  m_items.emplace_back(item);
  m_order.push_back(index);
  // Saved here as well as in Shuffle: an item added to an already shuffled queue would otherwise
  // have no span for Unshuffle to give back.
  m_savedSpans.push_back(item->m_nSpan);
  m_played.push_back(FALSE);
  m_nCurrent = 0;
  m_nTotalSeconds += item->GetSeconds();
  return index;
}

CPlayItem* CPlayQueue::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_items[static_cast<size_t>(index)].get();
}

int CPlayQueue::GetIndexAt(int position) const {
  if (position < 0 || position >= static_cast<int>(m_order.size())) return -1;
  return m_order[static_cast<size_t>(position)];
}

CPlayItem* CPlayQueue::GetItemAt(int position) const { return GetItem(GetIndexAt(position)); }

CPlayItem* CPlayQueue::GetCurrentItem() const {
  // Clear leaves m_nCurrent alone, so a position can outlast its items; it is checked against the
  // count here.
  if (m_nCurrent < 0 || m_items.empty() || m_nCurrent >= GetCount()) return nullptr;
  return GetItemAt(m_nCurrent);
}

// At the last position it stays put: with three items, a call at 2 returns 2 again.
int CPlayQueue::Next() {
  if (m_nCurrent < 0) return m_nCurrent = -1;
  if (m_nCurrent < GetCount() - 1) {
    ++m_nCurrent;
    m_played[static_cast<size_t>(m_nCurrent)] = TRUE;
  }
  return m_nCurrent;
}

int CPlayQueue::Prev() {
  if (m_nCurrent < 0) return m_nCurrent = -1;
  if (m_nCurrent > 0) {
    --m_nCurrent;
    if (m_nCurrent < static_cast<int>(m_played.size()))
      m_played[static_cast<size_t>(m_nCurrent)] = FALSE;
  }
  return m_nCurrent;
}

void CPlayQueue::Clear() {
  m_items.clear();
  m_order.clear();
  m_savedSpans.clear();
  m_played.clear();
  m_strTitle = NoTitle();
  m_nPackageId = 0;
  m_bHasPackage = FALSE;
  m_bShuffled = FALSE;
  m_nTotalSeconds = 0;
}

void CPlayQueue::Shuffle(int keep) {
  const int n = static_cast<int>(m_order.size());
  if (n == 0) return;  // nothing to draw from (and no division by zero)
  platform::Random& random = m_random ? *m_random : platform::random();
  if (n > 1) {
    // Each round swaps two drawn positions, so three items get six swaps; a draw of i equal to j
    // changes nothing.
    for (int k = 0; k < 2 * n; ++k) {
      const auto i = static_cast<size_t>(random.next() % static_cast<uint32_t>(n));
      const auto j = static_cast<size_t>(random.next() % static_cast<uint32_t>(n));
      std::swap(m_order[i], m_order[j]);
    }
  }
  // Swapping keeps m_order a permutation: with keep 1, {2, 0, 1} becomes {1, 0, 2}. A keep that is
  // not in the order changes nothing.
  if (keep != -1 && m_order[0] != keep) {
    for (int k = 1; k < n; ++k) {
      if (m_order[static_cast<size_t>(k)] == keep) {
        std::swap(m_order[0], m_order[static_cast<size_t>(k)]);
        break;
      }
    }
  }
  // The spans are saved once, when the queue leaves its added order: a second shuffle
  // must not save the zeros of the first.
  for (int i = 0; i < n; ++i) {
    CPlayItem* item = m_items[static_cast<size_t>(i)].get();
    if (!m_bShuffled) m_savedSpans[static_cast<size_t>(i)] = item->m_nSpan;
    item->m_nSpan = 0;
  }
  m_bShuffled = TRUE;
  m_nCurrent = 0;
}

// The position stays as it was and may then name another item: position 0 of {2, 0, 1} played item
// 2, and afterwards plays item 0.
void CPlayQueue::Unshuffle() {
  const int n = GetCount();
  for (int k = 0; k < n; ++k) {
    // Without a shuffle the saved spans may be older than the items' own, so they are not copied
    // back.
    if (m_bShuffled)
      m_items[static_cast<size_t>(k)]->m_nSpan = m_savedSpans[static_cast<size_t>(k)];
    m_order[static_cast<size_t>(k)] = k;
  }
  m_bShuffled = FALSE;
}

void CPlayQueue::SetAllPaths(const CString& path) {
  for (auto& item : m_items) item->m_strPath = path;
}

void CPlayQueue::SetAllDevices(const CString& device) {
  for (auto& item : m_items) item->m_strDevice = device;
}

void CPlayQueue::SetTitle(const CString& title, int value) {
  m_strTitle = title;
  m_nTitleValue = value;
}

void CPlayQueue::SetPackageId(int id) {
  m_nPackageId = id;
  m_bHasPackage = id >= 1;
}

BOOL CPlayQueue::IsAllChanger() const {
  // Without this check the loop would find no mismatch and call an empty queue all changer.
  if (m_items.empty()) return FALSE;
  for (const auto& item : m_items)
    if (item->m_strDevice != "changer") return FALSE;
  return TRUE;
}

BOOL CPlayQueue::IsPlayed(int position) const {
  return position >= 0 && position < static_cast<int>(m_played.size())
             ? m_played[static_cast<size_t>(position)]
             : FALSE;
}
