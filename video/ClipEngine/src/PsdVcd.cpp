/*
 * Reads a disc's play-back control lists and walks them as transition codes come in, giving the
 * next item to play. Parsing fills the play and selection lists and then indexes them by id and by
 * byte offset, with plain pointers into the owning vectors. The current list, the index in it, the
 * loops left and a held-back selection form the state that GetNextPlayItem moves, while ClockDown
 * runs the wait and auto-pause clocks from elapsed time. A null item means there is nothing to
 * play for now; the can't-jump item means the transition was refused.
 */
#include "video/PsdVcd.h"

#include "disc_file.h"
#include "video/PlayItem.h"
#include "video/VcdCtrl.h"

namespace {
// A PSD holds at most 512 KiB of lists (INFO.VCD refuses a larger size): the file is read
// to the size INFO.VCD gives, and never past this.
constexpr uint64_t kPsdReadLimit = 0x80000;
}  // namespace

// The item tables are one larger than their highest index, since entries and segments count from 1
// and slot 0 stays empty. info is read only here and may be null; entries and player are kept and
// must outlive this object.
CPsdVcd::CPsdVcd(const char* root, unsigned extended, CInfoVcd* info, CEntriesVcd* entries,
                 CDgvCtrl& player)
    : m_strRoot(root),
      m_bExtended(extended),
      m_pEntries(entries),
      m_pPlayer(&player),
      m_nMultiplier(info ? (info->GetOffsetMultiplier() & 0xFF) : 0),
      m_dwDeclaredSize(info ? info->GetPsdSize() : 0),
      m_entryItems(501),
      m_segmentItems(kMaxSegmentItems + 1),
      m_pCantJump(std::make_unique<CPlayItem>(player, CPlayItem::ModeCantJump)) {
  // A multiplier of zero would turn every link into offset 0. The fallback also covers a null
  // info.
  if (m_nMultiplier == 0) m_nMultiplier = 8;
}

CPsdVcd::~CPsdVcd() = default;

// ---- Reading -------------------------------------------------------------------------

void CPsdVcd::Load() {
  auto path =
      clipengine::disc_native_path(m_strRoot, m_bExtended ? "EXT\\PSD_X.VCD" : "VCD\\PSD.VCD");
  if (!path) throw CVcdCtrlException(kCausePsdOpen);
  // A declared size of zero counts as unknown and, like one at or above the limit, reads up to the
  // limit.
  const uint64_t limit =
      m_dwDeclaredSize != 0 && m_dwDeclaredSize < kPsdReadLimit ? m_dwDeclaredSize : kPsdReadLimit;
  auto file = clipengine::read_disc_file(*path, limit);
  if (!file) throw CVcdCtrlException(kCausePsdOpen);
  Parse(file->data.data(), file->data.size());
}

void CPsdVcd::Parse(const BYTE* data, size_t size) {
  // Must come before the lists are cleared, because the current list points into them. The indexes
  // are emptied too and filled only at the end, so after a throw no lookup finds a list from a
  // partial read.
  InitCurrentList();
  m_playLists.clear();
  m_seleLists.clear();
  m_endList.reset();
  m_byId.clear();
  m_byOffset.clear();
  CPsdReader in(data, size);
  while (ReadList(in)) {
  }
  // Each list is found by its id and by its place from now on without a search: the first
  // of an id (play lists before selection lists) as a search in that order would find it.
  for (auto* lists : {&m_playLists, &m_seleLists}) {
    for (auto& l : *lists) {
      m_byId.emplace(l->GetListId(), l.get());
      m_byOffset.emplace(l->GetOffset(), l.get());
    }
  }
  m_bRead = TRUE;
}

bool CPsdVcd::ReadList(CPsdReader& in) {
  // Links count in units of the multiplier, so a list can be reached only when it starts on such a
  // multiple.
  if (!in.Align(m_nMultiplier)) return false;
  const DWORD position = static_cast<DWORD>(in.Position());
  BYTE type = 0;
  if (!in.Take(&type, 1)) return false;
  std::unique_ptr<CPsdList> list;
  switch (type) {
    // A zero byte is padding; the next call aligns again and goes on.
    case 0x00: return true;
    case 0x10: list = std::make_unique<CPlayList>(); break;
    case 0x18:
    case 0x1A: list = std::make_unique<CSeleList>(type == 0x1A); break;
    // Only the place of the end list is kept. FindLinkTarget compares links with it, and it never
    // becomes the current list.
    case 0x1F: m_endList = position; return true;
    default: throw CVcdCtrlException(kCausePsdType);
  }
  // position is that of the type byte, which has already been taken from the reader.
  list->Read(in, position);
  (type == 0x10 ? m_playLists : m_seleLists).push_back(std::move(list));
  return true;
}

// ---- Finding lists -------------------------------------------------------------------

CPsdList* CPsdVcd::FindListById(unsigned id) {
  // Only the low 16 bits of the id count.
  auto it = m_byId.find(static_cast<WORD>(id));
  return it == m_byId.end() ? nullptr : it->second;
}

CPsdList* CPsdVcd::FindListByOffset(WORD offset) {
  // With a multiplier of 8, link 0x10 means byte 128. A link that does not hit the exact start of
  // a list gives null.
  auto it = m_byOffset.find(DWORD(m_nMultiplier) * offset);
  return it == m_byOffset.end() ? nullptr : it->second;
}

// Has three outcomes: a list; null with end 1 for the end list; null with end 0 for no link or one
// that leads nowhere. The current list must not be null. No state changes, so CanTransit can use
// it as a test.
CPsdList* CPsdVcd::FindLinkTarget(unsigned code, const POINT& point, int* end) {
  *end = 0;
  const WORD link = m_pCurrentList->GetLinkOffset(code, point);
  if (link == kNoLink) return nullptr;
  if (m_endList && DWORD(m_nMultiplier) * link == *m_endList) {
    *end = 1;
    return nullptr;
  }
  return FindListByOffset(link);
}

int CPsdVcd::ExistListId(unsigned id) {
  CPsdList* l = FindListById(id);
  return l && !l->IsRejected();
}

// ---- Items ---------------------------------------------------------------------------

CPlayItem* CPsdVcd::MakePlayItem(CPsdList* list, unsigned index) {
  // The number picks the kind of item: 150 is entry 51 and 1005 is segment 6. Numbers outside the
  // three ranges give null, which callers take as the end of the list. Items are made once per
  // number and shared between lists; a missing file throws from the constructor.
  const unsigned n = list->GetItem(index);
  // In sectors, hence the units argument of 1 below.
  const DWORD p = list->GetPlayingTimeInSectors();
  if (n >= 2 && n <= 99) {
    auto& slot = m_tracks[n];
    if (!slot)
      slot = std::make_unique<CPlayItem>(*m_pPlayer, m_strRoot, static_cast<WORD>(n), 0, 0, p, 1);
    return slot.get();
  }
  if (n >= 100 && n <= 599) {
    auto& slot = m_entryItems[n - 99];
    // Without an entry reader the slot stays empty and null is returned.
    if (!slot && m_pEntries)
      slot.reset(m_pEntries->CreatePlayItem(*m_pPlayer, m_strRoot, n - 99, p));
    return slot.get();
  }
  if (n >= 1000 && n <= 2979) {
    auto& slot = m_segmentItems[n - 999];
    if (!slot)
      slot = std::make_unique<CPlayItem>(*m_pPlayer, m_strRoot, 1, static_cast<WORD>(n - 999), 0, p,
                                         1);
    return slot.get();
  }
  return nullptr;
}

void CPsdVcd::MakeCurrent(CPsdList* list) {
  m_pCurrentList = list;
  m_nIndex = 0;
  m_dwLoopsLeft = list->GetLoopCount();
  // May be null, as a list can come without a playable first item.
  m_pCurrentItem = MakePlayItem(list, 0);
}

// ---- Navigation ----------------------------------------------------------------------

CPlayItem* CPsdVcd::AdvanceInList() {
  // Null means that the last loop is over, and the caller then follows the list's link. With a
  // loop count of 2 and items A and B, the sequence is A, B, A, B, null.
  ++m_nIndex;
  if (CPlayItem* item = MakePlayItem(m_pCurrentList, m_nIndex)) return item;
  m_nIndex = 0;
  // An infinite count is never lowered, and a count of 0 ends after one pass.
  if (m_dwLoopsLeft != 0 && m_dwLoopsLeft != kInfiniteTime) --m_dwLoopsLeft;
  if (m_dwLoopsLeft == 0) return nullptr;
  return MakePlayItem(m_pCurrentList, 0);
}

CPlayItem* CPsdVcd::SelectByListId(unsigned id) {
  CPsdList* list = FindListById(id);
  // A refusal leaves the current list and item as they were.
  if (!list || list->IsRejected()) return m_pCantJump.get();
  MakeCurrent(list);
  return m_pCurrentItem;
}

CPlayItem* CPsdVcd::GetNextPlayItem(unsigned code, const POINT* point) {
  const POINT at = point ? *point : POINT{};
  if (!m_pCurrentList) {
    m_pCurrentItem = nullptr;
    // With no current list only code 4 starts anything, and it starts at list 1.
    if (code != 4) return nullptr;
    CPsdList* first = FindListById(1);
    if (!first) return nullptr;
    MakeCurrent(first);
    return m_pCurrentItem;
  }
  unsigned t = code;
  bool advance = t == 5;
  // Code 22 is resolved into another code: the held-back selection if there is one, otherwise 5,
  // possibly after a wait.
  if (code == 22) {
    if (m_nPending) {
      t = m_nPending;
      m_nPending = 0;
      advance = false;
    } else {
      const DWORD w = m_pCurrentList->GetWaitTime();
      // The wait comes after each item but the last, and after the last only when no further loop
      // follows. Returning null leaves the time to ClockDown; a later code 5 skips this branch and
      // advances.
      if (w != 0 && (m_nIndex + 1 < m_pCurrentList->GetItemCount() || m_dwLoopsLeft <= 1)) {
        m_dwWaitClock = w;
        m_pCurrentItem = nullptr;
        return nullptr;
      }
      t = 5;
      advance = true;
    }
  }
  if (advance) {
    if (CPlayItem* item = AdvanceInList()) return m_pCurrentItem = item;
  }
  // A choice that gets this far replaces an older held-back one.
  m_nPending = 0;
  // A numeric choice waits while the item is playing or paused, unless the list allows immediate
  // jumps. It is taken up again by code 22.
  if (IsNumericSelection(t) && !m_pCurrentList->IsJumpImmediate() && m_pCurrentItem &&
      m_pCurrentItem->GetStatus() != 0) {
    m_nPending = t;
    return nullptr;
  }
  // Entry 3 of the track becomes selection code 103.
  if (t == 4 && m_pCurrentList->IsMultiDefault()) t = GetMultiDefaultSelection() + 100;
  // Codes 2 and 1 first move within the list; past either end they fall through to the list's own
  // links.
  if (t == 2) {
    if (CPlayItem* item = MakePlayItem(m_pCurrentList, m_nIndex + 1)) {
      ++m_nIndex;
      return m_pCurrentItem = item;
    }
  } else if (t == 1 && m_nIndex > 0) {
    if (CPlayItem* item = MakePlayItem(m_pCurrentList, m_nIndex - 1)) {
      --m_nIndex;
      return m_pCurrentItem = item;
    }
  }
  int end = 0;
  CPsdList* target = FindLinkTarget(t, at, &end);
  // Lists without an item pass the transition on; a chain of them that comes back on
  // itself ends after every list was passed once.
  size_t passed = 0;
  const size_t lists = m_playLists.size() + m_seleLists.size();
  while (target) {
    // FindLinkTarget reads the links of the current list, so it has to move along with the chain.
    m_pCurrentList = target;
    if (target->GetItem(0) != 0 || target->GetSelectionCount() == 0) break;
    if (++passed > lists) return m_pCantJump.get();
    target = FindLinkTarget(t, at, &end);
  }
  if (target) {
    MakeCurrent(target);
    return m_pCurrentItem;
  }
  if (!end) return m_pCantJump.get();
  // The end list resets navigation, so the next code 4 starts from list 1 again.
  InitCurrentList();
  return nullptr;
}

// Finds which entry of the track is playing, counted from 1, or 0 when that is unknown. With entry
// sectors 1000, 2500 and 4000 and a position of 20 s, s is 1500; that reaches 2500 - 1000 but not
// 4000 - 1000, so the result is 2.
unsigned CPsdVcd::GetMultiDefaultSelection() {
  if (!m_pCurrentItem || !m_pEntries) return 0;
  const long pos = m_pCurrentItem->GetPlayingPosInMilliSec();
  if (pos < 0) return 0;
  const unsigned s = static_cast<unsigned>(int64_t(pos) * 75 / 1000);
  const unsigned t = m_pCurrentItem->GetTrackNo();
  const unsigned base = m_pEntries->GetEntrySector(t, 0);
  unsigned k = 1;
  for (unsigned e = m_pEntries->GetEntrySector(t, 1); e != 0 && s >= e - base;
       e = m_pEntries->GetEntrySector(t, k))
    ++k;
  return k;
}

int CPsdVcd::CanTransit(unsigned code) {
  if (!m_pCurrentList) return 0;
  int end = 0;
  // Reaching the end list counts as a possible transition.
  return FindLinkTarget(code, POINT{}, &end) != nullptr || end;
}

int CPsdVcd::IsOnHotSpot(const POINT* point) const {
  return m_pCurrentList && point && m_pCurrentList->HitTest(*point) != 0;
}

int CPsdVcd::ClockDown(unsigned long elapsed) {
  int ran_out = 0;
  if (m_dwWaitClock != kInfiniteTime) {
    // Comparing first keeps the unsigned clock from wrapping below zero. A wait of 500 with steps
    // of 300 goes to 200 and then to 0, which returns 1; further steps above zero return 0.
    if (m_dwWaitClock < elapsed) {
      ran_out = m_dwWaitClock != 0;
      m_dwWaitClock = 0;
    } else {
      m_dwWaitClock -= static_cast<DWORD>(elapsed);
      ran_out = m_dwWaitClock == 0;
    }
  }
  if (m_dwAutoPauseClock != kInfiniteTime) {
    bool resume = false;
    if (m_dwAutoPauseClock < elapsed) {
      resume = m_dwAutoPauseClock != 0;
      m_dwAutoPauseClock = 0;
    } else {
      m_dwAutoPauseClock -= static_cast<DWORD>(elapsed);
      resume = m_dwAutoPauseClock == 0;
    }
    // The end of an auto-pause resumes the item here and does not show in the return value.
    if (resume && m_pCurrentItem) m_pCurrentItem->Resume();
  }
  return ran_out;
}

void CPsdVcd::AutoPauseOccured(int flag) {
  m_dwAutoPauseClock = m_pCurrentList && flag ? m_pCurrentList->GetAutoPauseTime() : 0;
}

int CPsdVcd::InitCurrentList() {
  m_dwLoopsLeft = 1;
  m_pCurrentList = nullptr;
  m_nIndex = 0;
  m_pCurrentItem = nullptr;
  return 0;
}

unsigned CPsdVcd::GetListIdByTrack(WORD track) {
  // Ids are tried upward until the first one missing, so lists after a gap are not searched. Items
  // are created along the way.
  for (unsigned id = 1; id <= 0x7FFF; ++id) {
    CPsdList* list = FindListById(id);
    if (!list) break;
    for (unsigned i = 0; i < list->GetItemCount(); ++i) {
      CPlayItem* item = nullptr;
      try {
        item = MakePlayItem(list, i);
      } catch (const CVcdCtrlException& e) {
        // A list naming a missing file does not hide the tracks of the others.
        if (e.GetCause() != kCauseItemMissing) throw;
      }
      if (item && item->GetTrackNo() == track) return id;
    }
  }
  return 0;
}

CPlayItem* CPsdVcd::SelectByTrack(WORD track) {
  const unsigned id = GetListIdByTrack(track);
  CPsdList* list = id ? FindListById(id) : nullptr;
  if (!list || list->IsRejected()) return m_pCantJump.get();
  // MakeCurrent would let the exception of a missing first item escape; here the state is set
  // directly and each item is tried on its own below.
  m_pCurrentList = list;
  m_nIndex = 0;
  m_dwLoopsLeft = list->GetLoopCount();
  for (unsigned i = 0; i < list->GetItemCount(); ++i) {
    CPlayItem* item = nullptr;
    try {
      item = MakePlayItem(list, i);
    } catch (const CVcdCtrlException& e) {
      if (e.GetCause() != kCauseItemMissing) throw;
    }
    if (item && item->GetTrackNo() == track) m_pCurrentItem = item;
  }
  return m_pCurrentItem;
}
