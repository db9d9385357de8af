/*
 * Turns a track, a segment or a plain file into a playable item, and steps through a disc's tracks
 * in number order. An item settles its mode and path in its constructor, which throws when no file
 * matches, and afterwards works through a shared player that must outlive it. CContMode makes
 * items on demand, caches them by track number and owns them, so the pointers it returns last as
 * long as it does. Its can't-jump item is returned when no target exists.
 */
#include "video/PlayItem.h"

#include <sys/stat.h>

#include "disc_file.h"
#include "video/DgvCtrl.h"
#include "video/VcdCtrl.h"

BOOL CPlayItem::FileExist(const char* path) {
  auto native = clipengine::disc_native_path("", path);
  struct stat st {};
  return native && stat(native->c_str(), &st) == 0;
}

// Items 2 to 99 are tracks, item 1 is a segment, and other numbers end in the exception. The MPEG
// names count one below the track: item 5 tries AVSEQ04, MUSIC04 and then AUDIO05. The root must
// end in a separator, as the folder is appended directly.
CPlayItem::CPlayItem(CDgvCtrl& player, const char* root, WORD item, WORD segment, DWORD from,
                     DWORD to, unsigned units)
    : m_wItem(item), m_pPlayer(&player) {
  const CString r(root);
  if (item >= 2 && item <= 99) {
    const CString tries[3] = {
        CString::Formatted("%sMPEGAV\\AVSEQ%02u.DAT", r.c_str(), item - 1u),
        CString::Formatted("%sMPEGAV\\MUSIC%02u.DAT", r.c_str(), item - 1u),
        CString::Formatted("%sCDDA\\AUDIO%02u.DAT", r.c_str(), unsigned(item))};
    for (int i = 0; i < 3 && m_nMode == ModeNone; ++i) {
      if (FileExist(tries[i])) {
        m_strPath = tries[i];
        m_nMode = i < 2 ? ModeMpeg : ModeCdAudio;
      }
    }
  } else if (item == 1) {
    const CString path =
        CString::Formatted("%sSEGMENT\\ITEM%04u.DAT", r.c_str(), unsigned(segment));
    if (FileExist(path)) {
      m_strPath = path;
      m_nMode = ModeMpeg;
    }
  }
  if (m_nMode == ModeNone) throw CVcdCtrlException(kCauseItemMissing);
  // With units 1 the times are sectors, 75 to a second: 750 becomes 10000 ms. The product is
  // 64-bit because a DWORD would overflow above 4294967 sectors.
  if (units == 1) {
    m_dwFrom = static_cast<DWORD>(uint64_t(from) * 1000 / 75);
    m_dwTo = static_cast<DWORD>(uint64_t(to) * 1000 / 75);
  } else {
    m_dwFrom = from;
    m_dwTo = to;
  }
}

CPlayItem::CPlayItem(CDgvCtrl& player, const char* file) : m_pPlayer(&player) {
  if (!file || !FileExist(file)) throw CVcdCtrlException(kCauseItemMissing);
  m_nMode = ModeMpeg;
  m_strPath = file;
}

// Looks up no file, so it also serves for markers such as the can't-jump item.
CPlayItem::CPlayItem(CDgvCtrl& player, unsigned mode) : m_nMode(mode), m_pPlayer(&player) {}

// Gives 1 for playing, 2 for paused and 0 for everything else, a failed query included. The state
// is that of the shared player, not of this item alone.
unsigned CPlayItem::GetStatus() {
  unsigned mode = 0;
  if (!m_pPlayer->GetStatusMode(&mode)) return 0;
  if (mode == kMciModePlay) return 1;
  if (mode == kMciModePause) return 2;
  return 0;
}

int CPlayItem::Play(const char* device_type, unsigned option) {
  if (m_nMode == ModeMpeg) {
    m_pPlayer->OpenStream(m_strPath, device_type, option);
    m_pPlayer->Play(static_cast<long>(m_dwFrom), static_cast<long>(m_dwTo));
    return 1;
  }
  // Here the track number selects what is played; the from and to times are not used.
  if (m_nMode == ModeCdAudio) {
    m_pPlayer->OpenCDDAStream();
    m_pPlayer->PlayCDDAStream(m_wItem);
    return 1;
  }
  return 0;
}

int CPlayItem::Pause() { return HasFile() ? m_pPlayer->Pause() : 0; }
int CPlayItem::Resume() { return HasFile() ? m_pPlayer->Resume() : 0; }
int CPlayItem::Stop() { return HasFile() ? m_pPlayer->Stop() : 0; }
long CPlayItem::GetPlayingPosInMilliSec() {
  return HasFile() ? m_pPlayer->GetPlayingPosInMilliSec() : -1;
}
CString CPlayItem::GetFilePath() const { return HasFile() ? m_strPath : CString(); }
void CPlayItem::MpegAudioChecker() { m_pPlayer->CheckMpegAudio(m_strPath); }

// ---- Sequential mode -----------------------------------------------------------------

CContMode::CContMode(const char* root, CDgvCtrl& player)
    : m_strRoot(root),
      m_pPlayer(&player),
      m_pCantJump(std::make_unique<CPlayItem>(player, CPlayItem::ModeCantJump)) {}

CContMode::~CContMode() = default;

int CContMode::SetRepeat(int repeat) { return m_bRepeat = repeat; }

// Null means the track has no file. Misses are not cached, so they are looked up again on each
// call.
CPlayItem* CContMode::GetPlayItem(unsigned t) {
  if (auto it = m_cache.find(t); it != m_cache.end()) return it->second.get();
  try {
    auto item =
        std::make_unique<CPlayItem>(*m_pPlayer, m_strRoot, static_cast<WORD>(t), 0, 0, 0, 0);
    return (m_cache[t] = std::move(item)).get();
  } catch (const CVcdCtrlException& e) {
    if (e.GetCause() != kCauseItemMissing) throw;
    return nullptr;
  }
}

// Leaves m_pCurrent alone, so CanTransit can ask without moving. Only codes 1, 2, 5 and 22 pass
// the check: 1 goes back, the others forward. Without a current item the answer is track 2,
// whatever the code.
CPlayItem* CContMode::Target(unsigned code) {
  if (!m_pCurrent) return GetPlayItem(2);
  if (code < 1 || code > 22 || code == 3 || code == 4 || (code >= 6 && code <= 21)) return nullptr;
  const unsigned c = m_pCurrent->GetTrackNo();
  if (code == 1) {
    unsigned n = c - 1;
    if (c < 3) {
      if (!m_bRepeat) return nullptr;
      // Repeat wraps from track 2 to the end: the search down from 99 stops at the last track
      // present.
      n = 99;
    }
    for (; n >= 2; --n)
      if (CPlayItem* item = GetPlayItem(n)) return item;
    return nullptr;
  }
  // Going forward tries just the next number, so a gap counts as the end of the disc, while going
  // back skips gaps.
  if (c + 1 <= 99)
    if (CPlayItem* item = GetPlayItem(c + 1)) return item;
  return m_bRepeat ? GetPlayItem(2) : nullptr;
}

CPlayItem* CContMode::GetNextPlayItem(unsigned code) {
  CPlayItem* item = Target(code);
  // m_pCurrent keeps its value on a refusal, so the place on the disc is not lost.
  if (!item) return m_pCantJump.get();
  m_pCurrent = item;
  return item;
}

int CContMode::CanTransit(unsigned code) { return Target(code) != nullptr; }
