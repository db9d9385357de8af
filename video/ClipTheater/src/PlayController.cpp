/*
 * Runs one disc by turning commands into engine transitions and playing the items that come back.
 * Most commands, and the time-out in ClockDown, go through Transit, which asks the engine for the
 * next item and hands it to Start; scene choices, clicks and the end of an item ask the engine
 * themselves. The engine is owned here, while m_pItem only borrows one of its items and must be
 * dropped before the engine goes. m_bEnded links OnEndOfItem to ClockDown: a time-out counts only
 * once the current item has ended.
 */
#include "PlayController.h"

#include <cstdio>

#include "platform/controls/message_box.h"
#include "platform/geometry.h"
#include "platform/kernel/power.h"
#include "platform/shell/system.h"
#include "video/DgvCtrl.h"
#include "video/PlayItem.h"
#include "video/VcdCtrl.h"

namespace cliptheater {

const char* const kDeviceType = "MPEGVideo";

DWORD MsToTmsf(DWORD ms) {
  // 61500 ms gives 38 frames, 1 second and 1 minute, so 0x26010101; TmsfToMs makes 61494 of that.
  const DWORD frames = (ms % 1000) / 13;
  const DWORD seconds = (ms % 60000) / 1000;
  const DWORD minutes = ms / 60000;
  return frames << 24 | seconds << 16 | (minutes % 65536) << 8 | 1;
}

DWORD TmsfToMs(DWORD tmsf) {
  const DWORD minutes = (tmsf >> 8) & 0xFF;
  const DWORD seconds = (tmsf >> 16) & 0xFF;
  const DWORD frames = (tmsf >> 24) & 0xFF;
  return frames * 13 + (minutes * 60 + seconds) * 1000;
}

}  // namespace cliptheater

using cliptheater::kDeviceType;

// Defined here, where CVcdCtrl is a complete type, because the unique_ptr member needs its
// destructor.
CVcdPlayController::CVcdPlayController() = default;

CVcdPlayController::~CVcdPlayController() {
  ClearLists();
  // The items belong to the engine and refer to its player.
  m_pItem = nullptr;
  m_pEngine.reset();
}

std::unique_ptr<CVcdCtrl> CVcdPlayController::MakeEngine(const char* root, HWND notify) {
  return std::make_unique<CVcdCtrl>(root, notify, 1);
}

int CVcdPlayController::Open(HWND notify, const char* root) {
  m_pEngine = MakeEngine(root, notify);
  m_bOpen = TRUE;
  try {
    m_pEngine->Load(0xFFFFFFFF);
  } catch (const CVcdCtrlException&) {
    // Back to the closed state, so that the next Play tries to open the disc again.
    m_pEngine.reset();
    m_bOpen = FALSE;
    return 0;
  }
  m_pEngine->CreateFxPane(notify);
  m_pEngine->SetPlayBackMode(0);
  m_bEnded = FALSE;
  m_bAudioOnly = FALSE;
  AutoPauseEnd();
  KeepDisplayOn(true);
  return m_bOpen;
}

int CVcdPlayController::Close() {
  KeepDisplayOn(false);
  if (m_pEngine) {
    if (CDgvCtrl* player = m_pEngine->GetDgvCtrl()) {
      // The notify window is detached before the player closes, and below the item pointer is
      // dropped before the engine that owns the item.
      player->SetNotifyHwnd(nullptr);
      player->Close();
    }
    m_pEngine->DestroyFxPane();
    m_pItem = nullptr;
    m_pEngine.reset();
  }
  ClearLists();
  m_bEnded = TRUE;
  m_bOpen = FALSE;
  m_bAudioOnly = FALSE;
  return 1;
}

// The display stays on while a disc is open. The version query cannot fail here, but the
// request is kept behind it as the rest of the suite does for system calls that can.
void CVcdPlayController::KeepDisplayOn(bool on) {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExA(&version)) {
    char text[64];
    std::snprintf(text, sizeof text, "System error %lu.",
                  static_cast<unsigned long>(GetLastError()));
    MessageBoxA(nullptr, text, "COM Port Server Error", MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion < 5) return;
  // ES_CONTINUOUS makes the request last until the next such call, and alone it withdraws it. The
  // state belongs to the calling thread, so both calls must come from the same one.
  SetThreadExecutionState(on ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED : ES_CONTINUOUS);
}

int CVcdPlayController::Play(HWND notify, const char* root) {
  if (!m_bOpen && !Open(notify, root)) return 0;
  // Only a paused item is resumed; a playing, idle or stopped one takes the default transition.
  if (GetStatus() == StatusPaused)
    Resume();
  else
    Transit(kTransDefault);
  return 1;
}

int CVcdPlayController::Pause() {
  if (!m_pItem) return 0;
  // Set before the item pauses, so that Tick does not take this for a pause the item made by
  // itself. If the call resumes instead, Tick clears the flag at the first status other than
  // paused.
  m_bUserPaused = TRUE;
  AutoPauseEnd();
  switch (GetStatus()) {
    case StatusPlaying:
    case StatusIdle: m_pItem->Pause(); break;
    case StatusPaused: m_pItem->Resume(); break;
    default: break;
  }
  return 1;
}

void CVcdPlayController::Stop() {
  if (!m_bOpen) return;
  if (m_pItem) m_pItem->Stop();
  // With no item but an engine still there, GetStatus answers StatusStopped; the disc stays open.
  m_pItem = nullptr;
  if (m_pEngine) m_pEngine->InitCurrentList();
}

void CVcdPlayController::Resume() {
  if (m_pItem) m_pItem->Resume();
}

void CVcdPlayController::Previous() {
  Transit(kTransPrev);
  AutoPauseEnd();
}

void CVcdPlayController::Next() {
  Transit(kTransNext);
  AutoPauseEnd();
}

void CVcdPlayController::Return() {
  Transit(kTransReturn);
  AutoPauseEnd();
}

void CVcdPlayController::SelectNumber(unsigned n) {
  // Number n is the code kTransNumeric + n, the same codes BuildMenuList tests.
  Transit(kTransNumeric + n);
  AutoPauseEnd();
}

void CVcdPlayController::SelectScene(WORD list_id) {
  if (!m_pEngine) return;
  CPlayItem* item = m_pEngine->SelectByListId(list_id);
  if (item && !item->IsCantJumpPlayItem() && m_bOpen) Start(item);
  // Rebuilt even when no item started, and once more after Start has done it.
  BuildMenuList();
}

void CVcdPlayController::SelectHotSpot(int x, int y) {
  if (!m_pEngine) return;
  const POINT point{x, y};
  CPlayItem* item = m_pEngine->GetNextPlayItem(kTransClick, &point);
  // No item stops playback at once here, without the CanTransit test that Transit makes.
  if (!item)
    Stop();
  else if (!item->IsCantJumpPlayItem())
    Start(item);
}

int CVcdPlayController::IsOnHotSpot(int x, int y) {
  if (!m_pEngine) return 0;
  return m_pEngine->IsOnHotSpot(POINT{x, y});
}

void CVcdPlayController::Transit(unsigned code) {
  if (!m_pEngine) return;
  CPlayItem* item = m_pEngine->GetNextPlayItem(code);
  // A list without a default transition may still have a time-out one, which then serves for Play.
  if (!item && code == kTransDefault && m_pEngine->CanTransit(kTransTimeout))
    item = m_pEngine->GetNextPlayItem(kTransTimeout);
  if (!item) {
    // No item although the transition is allowed leaves the current item as it is; only a refused
    // transition stops it.
    if (!m_pEngine->CanTransit(code)) Stop();
    return;
  }
  if (!item->IsCantJumpPlayItem()) Start(item);
}

// Needs an engine, which each caller has checked. The old playback is stopped before the new item
// plays, and a CD audio track counts as audio only whatever the player says. Clearing m_bEnded
// holds back the time-out until this item ends.
void CVcdPlayController::Start(CPlayItem* item) {
  BuildMenuList();
  m_pItem = item;
  CDgvCtrl* player = m_pEngine->GetDgvCtrl();
  if (player) player->Stop();
  item->MpegAudioChecker();
  m_bAudioOnly = (player && player->IsAudioOnly()) || item->WhichIsMode() == CPlayItem::ModeCdAudio;
  item->Play(kDeviceType, 0x400);
  m_bEnded = FALSE;
}

unsigned CVcdPlayController::GetStatus() {
  if (!m_pEngine) return StatusNone;
  if (!m_pItem) return StatusStopped;
  // The item counts its states differently: its 2 is paused, which is 3 here, and its 0 is idle,
  // which is 4.
  switch (m_pItem->GetStatus()) {
    case 1: return StatusPlaying;
    case 2: return StatusPaused;
    case 0: return StatusIdle;
    default: return StatusNone;
  }
}

BOOL CVcdPlayController::GetPosition(DWORD* tmsf) {
  CDgvCtrl* player = m_pEngine ? m_pEngine->GetDgvCtrl() : nullptr;
  if (!player) return FALSE;
  *tmsf = cliptheater::MsToTmsf(static_cast<DWORD>(player->GetPlayingPosInMilliSec()));
  return TRUE;
}

BOOL CVcdPlayController::GetLength(DWORD* tmsf) {
  CDgvCtrl* player = m_pEngine ? m_pEngine->GetDgvCtrl() : nullptr;
  if (!player) return FALSE;
  *tmsf = cliptheater::MsToTmsf(static_cast<DWORD>(player->GetStreamLengthInMilliSec()));
  return TRUE;
}

int CVcdPlayController::Seek(DWORD tmsf) {
  CDgvCtrl* player = m_pEngine ? m_pEngine->GetDgvCtrl() : nullptr;
  if (!player) return 0;
  // The call wants this flag, but its value is not passed on.
  int out_of_range = 0;
  return player->Seek(static_cast<long>(cliptheater::TmsfToMs(tmsf)), &out_of_range);
}

WORD CVcdPlayController::GetCurrentTrack() {
  return m_pEngine && m_pItem ? m_pItem->GetTrackNo() : 0;
}

void CVcdPlayController::Tick() {
  const unsigned status = GetStatus();
  if (status != StatusPaused) {
    m_bAutoPause = FALSE;
    m_bUserPaused = FALSE;
  }
  // m_bAutoPause makes the engine hear of each such pause once, however many ticks it lasts. A
  // paused status implies an engine, so the pointer needs no test.
  if (!m_bAutoPause && !m_bUserPaused && status == StatusPaused) {
    m_bAutoPause = TRUE;
    m_pEngine->AutoPauseOccured(1);
  }
}

void CVcdPlayController::AutoPauseEnd() {
  // The flag stays set; Tick clears it once the item is no longer paused.
  if (m_bAutoPause && m_pEngine) m_pEngine->AutoPauseOccured(0);
}

int CVcdPlayController::ClockDown(unsigned long elapsed) {
  if (!m_pEngine) return 0;
  // The engine's clock is run down on every call, but its expiry leads on only after the item has
  // ended.
  if (m_pEngine->ClockDown(elapsed) == 1 && m_bEnded) {
    Transit(kTransTimeout);
    return 1;
  }
  CDgvCtrl* player = m_pEngine->GetDgvCtrl();
  // Graph events are polled here for MPEG items only.
  if (player && m_pItem && m_pItem->WhichIsMode() == CPlayItem::ModeMpeg &&
      player->HandleGraphEvent())
    m_pEngine->AMStop();
  return 0;
}

void CVcdPlayController::OnEndOfItem(WORD device_id) {
  CDgvCtrl* player = m_pEngine ? m_pEngine->GetDgvCtrl() : nullptr;
  if (!player) return;
  // A notice of another device while an audio track plays is not this item's end.
  if (device_id != player->GetMciDeviceId() && m_pItem &&
      m_pItem->WhichIsMode() == CPlayItem::ModeCdAudio)
    return;
  if (m_bAutoPause) return;
  // Start clears this again; when no item follows it stays set, which lets ClockDown run the
  // time-out.
  m_bEnded = TRUE;
  CPlayItem* item = m_pEngine->GetNextPlayItem(kTransEndOfItem);
  if (item && !item->IsCantJumpPlayItem()) Start(item);
}

void CVcdPlayController::BuildMenuList() {
  m_menu.clear();
  m_bMenuChanged = TRUE;
  if (!m_pEngine) return;
  for (unsigned n = 1; n <= 99; ++n)
    if (m_pEngine->CanTransit(kTransNumeric + n)) m_menu.push_back(static_cast<BYTE>(n));
}

void CVcdPlayController::BuildSceneList() {
  m_scenes.clear();
  if (m_pEngine)
    for (unsigned id = 1; id <= 32767 && m_pEngine->ExistListId(id); ++id)
      m_scenes.push_back(static_cast<WORD>(id));
  m_bSceneChanged = TRUE;
}

void CVcdPlayController::ClearLists() {
  m_menu.clear();
  m_scenes.clear();
  m_bMenuChanged = TRUE;
  m_bSceneChanged = TRUE;
}
