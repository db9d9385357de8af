// CVcdPlayController: the Video CD player's hold on one disc. It owns the engine while a
// disc is open, turns the window's commands into the engine's transitions, starts the
// items the engine answers, keeps the auto-pause bookkeeping and the two lists the window
// shows (the menu numbers the current selection list accepts, and the disc's list ids),
// and keeps the display awake while a disc is open.
//
// Times cross this interface as TMSF values: byte 0 track (always 1), byte 1 minutes,
// byte 2 seconds, byte 3 frames (1/75 s counted in steps of 13 ms).
#pragma once

#include <memory>
#include <vector>

#include "platform/types.h"
#include "platform/ui/types.h"

class CVcdCtrl;
class CPlayItem;

namespace cliptheater {

// Milliseconds to TMSF and back (frames of 13 ms, so the way back can lose up to 12 ms).
DWORD MsToTmsf(DWORD ms);
DWORD TmsfToMs(DWORD tmsf);

// The device type every item is played with.
extern const char* const kDeviceType;

}  // namespace cliptheater

class CVcdPlayController {
 public:
  // GetStatus.
  enum : unsigned {
    StatusNone = 0,
    StatusPlaying = 1,
    StatusStopped = 2,
    StatusPaused = 3,
    StatusIdle = 4
  };

  CVcdPlayController();
  virtual ~CVcdPlayController();
  CVcdPlayController(const CVcdPlayController&) = delete;
  CVcdPlayController& operator=(const CVcdPlayController&) = delete;

  // Loads the disc at root (such as "Q:\"); 0 when the engine could not load it.
  int Open(HWND notify, const char* root);
  int Close();
  // Opens when needed, resumes a paused item, else the default transition; 0 only when
  // the disc could not be opened.
  int Play(HWND notify, const char* root);
  int Pause();
  void Stop();
  void Resume();
  void Previous();
  void Next();
  void Return();
  void SelectNumber(unsigned n);
  void SelectScene(WORD list_id);
  // Picture co-ordinates 0..255.
  void SelectHotSpot(int x, int y);
  int IsOnHotSpot(int x, int y);

  unsigned GetStatus();
  BOOL GetPosition(DWORD* tmsf);
  BOOL GetLength(DWORD* tmsf);
  int Seek(DWORD tmsf);
  WORD GetCurrentTrack();

  // Every window tick: notices an item that paused by itself.
  void Tick();
  // Elapsed time of the list's wait; 1 when the time-out transition ran.
  int ClockDown(unsigned long elapsed);
  // A successful MM_MCINOTIFY of device `device_id`.
  void OnEndOfItem(WORD device_id);

  void BuildMenuList();
  void BuildSceneList();
  void ClearLists();
  const std::vector<BYTE>& MenuList() const { return m_menu; }
  const std::vector<WORD>& SceneList() const { return m_scenes; }
  // Set whenever a list is rebuilt or cleared; the window clears them after refilling.
  BOOL m_bMenuChanged = FALSE;
  BOOL m_bSceneChanged = FALSE;

  CVcdCtrl* GetEngine() const { return m_pEngine.get(); }
  CPlayItem* GetCurrentItem() const { return m_pItem; }
  BOOL IsOpen() const { return m_bOpen; }
  BOOL IsAudioOnly() const { return m_bAudioOnly; }
  BOOL HasItemEnded() const { return m_bEnded; }

 protected:
  // The engine for a disc; a test hands in one whose player plays nothing.
  virtual std::unique_ptr<CVcdCtrl> MakeEngine(const char* root, HWND notify);

 private:
  void Transit(unsigned code);
  void Start(CPlayItem* item);
  void AutoPauseEnd();
  void KeepDisplayOn(bool on);

  std::unique_ptr<CVcdCtrl> m_pEngine;
  CPlayItem* m_pItem = nullptr;
  BOOL m_bAudioOnly = FALSE;
  BOOL m_bAutoPause = FALSE;
  BOOL m_bEnded = TRUE;
  BOOL m_bUserPaused = FALSE;
  BOOL m_bOpen = FALSE;
  std::vector<BYTE> m_menu;
  std::vector<WORD> m_scenes;
};
