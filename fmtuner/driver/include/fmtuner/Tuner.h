// The tuner program's one model object. It owns the tuner unit's driver wrappers, the
// receiving area with its presets, the bookmarks, the FM volume of the mixer object, and
// the data broadcast: the air-data driver, the packet collector, the station model and the
// queue that carries complete data groups from the reception thread to the user-interface
// thread. Every window reaches the drivers and the data through it, by way of the
// controller.
//
// Two threads use it: the user-interface thread (everything) and the reception thread,
// which pushes data groups, sets the data-arriving and reception-running flags, reads the
// stop flag and uses the packet collector (which has its own lock) and the air-data
// driver. The queue has its own lock.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>

#include "fmtuner/AirData.h"
#include "fmtuner/Bookmark.h"
#include "fmtuner/BroadcastTuner.h"
#include "fmtuner/FMTunerDLL.h"
#include "fmtuner/MixerDispatch.h"
#include "fmtuner/PacketCollector.h"
#include "fmtuner/Preset.h"
#include "fmtuner/Station.h"
#include "platform/classlib/wnd.h"

class CTuner : public CBroadcastTuner {
  DECLARE_DYNAMIC(CTuner)
 public:
  static constexpr int kVolumePositions = 32;  // positions 0..31
  static constexpr const char* kLine = "FM";

  CTuner();
  // Closes the tuner driver, refuses further data groups and frees the queued ones, lets
  // the mixer object go; a reception thread still running is asked to stop and waited for.
  ~CTuner() override;

  // The start-up sequence, once, from the controller's dialog initialisation: volume,
  // bookmarks, the tuner driver, status, the air-data driver, the presets (from the preset
  // file, else the area list), the unit's presets made equal to them, the current station.
  // FALSE when the tuner driver cannot be opened (nothing after that step is done).
  BOOL Init(CWnd* controller);

  // A frequency in tenths of MHz as the unit's presets and the area's are compared: the
  // whole part of (f x 10 + 0.1), f read as the decimal the float stands for (80.09 and
  // 80.1 both give 801).
  static int Tenths(float mhz);

  // ---- tuning (user-interface thread) ----
  BOOL SetFrequency(float mhz);
  BOOL SelectPreset(int index);
  void SetTuningMode(int mode) { m_nTuningMode = mode; }
  int GetTuningMode() const { return m_nTuningMode; }
  BOOL IsManualMode() const { return m_nTuningMode == 0; }
  BOOL IsPresetMode() const { return m_nTuningMode == 1; }
  float GetLowestFrequency() const;
  float GetHighestFrequency() const;
  float GetFrequency() const { return m_station.GetFrequency(); }
  CString GetStationName() const { return m_station.GetStationName(); }
  int GetPresetCount() const { return m_area.GetPresetCount(); }
  BOOL GetPreset(int index, CString& name, float& mhz) const override;
  CAreaPreset GetAreaCopy() const { return m_area; }
  void SetArea(const CAreaPreset& area);
  int GetSignalLevel() const;
  void SetSignalLevelBits(int bits) { m_nSignalBits = bits; }
  int GetBand() const { return m_nBand; }
  void SetBand(int band) { m_nBand = band; }
  BOOL IsStereo() const { return m_nStereo == 1; }
  BOOL SetStereo();
  BOOL SetMono();
  // The 5000 ms status poll: the signal level bits, 0 when the status cannot be read.
  void PollStatus();

  // ---- auto scan ----
  // Direction 1 up or 2 down; a running scan is stopped instead.
  BOOL AutoScan(int direction, int step, DWORD reserved);
  BOOL StopAutoScan(int step, DWORD reserved);
  void ClearAutoScan() { m_bAutoScan = FALSE; }
  BOOL IsAutoScanning() const { return m_bAutoScan; }

  // ---- recording to MD ----
  BOOL StartMDRec();
  BOOL StopMDRec();
  BOOL IsMDRecording() const { return m_bMDRecording; }
  int GetMDRecTime() const { return m_nMDRecTime; }
  BOOL GetSaveInfo() const { return m_bSaveInfo; }
  void SetSaveInfo(BOOL b) { m_bSaveInfo = b; }
  BOOL GetShowSaved() const { return m_bShowSaved; }
  void SetShowSaved(BOOL b) { m_bShowSaved = b; }
  BOOL GetStartMDPlayer() const { return m_bStartMDPlayer; }
  void SetStartMDPlayer(BOOL b) { m_bStartMDPlayer = b; }

  // ---- volume of the mixer's FM line ----
  BOOL InitVolume();
  BOOL IsMuted(int& state);
  BOOL SetMute(BOOL on);
  BOOL ReadRange();
  // 0..31: 31 at the maximum, 0 at level 0, else level / step.
  BOOL GetVolumePosition(int& position);
  BOOL SetVolumePosition(int position);
  BOOL SetVolumeRaw(int value);
  int GetVolumeMax() const { return m_nVolumeMax; }
  int GetVolumeMin() const { return m_nVolumeMin; }
  int GetVolumeLevel() const { return m_nVolumeLevel; }
  int GetVolumeStep() const { return m_nVolumeStep; }
  void ReleaseVolume();
  int GetMuteState() const { return m_nMuteState; }
  void SetMuteState(int state) { m_nMuteState = state; }

  // ---- the data-group queue ----
  BOOL PushDataGroup(DataGroup&& block) override;
  BOOL PopDataGroup(DataGroup& block);
  int GetQueueLength();

  // ---- bookmarks ----
  void LoadBookmarks();
  void GetBookmarks(CBookmarkList& list) const { list = m_bookmarks; }
  void SetBookmarks(const CBookmarkList& list) { m_bookmarks = list; }

  // ---- saves in progress: the first to start and the last to end tell the controller ----
  void RegisterSave(int flag);
  int GetRunningSaves() const { return m_nRunningSaves; }

  // ---- the rest ----
  int GetDisplayMode() const { return m_nDisplayMode; }
  void SetDisplayMode(int mode) { m_nDisplayMode = mode; }
  BOOL GetStopFlag() const override { return m_bStop.load(); }
  void SetStopFlag(BOOL stop) { m_bStop = stop != FALSE; }
  // The reception thread as the windows see it; its starter hands it over here and the
  // tuner waits for it before going.
  HANDLE GetReceptionThread() const { return m_hReceptionThread.load(); }
  void SetReceptionThread(HANDLE thread) override;
  // Starts the reception thread (clearing the stop flag first); FALSE when one runs.
  BOOL StartReceptionThread();
  BOOL IsReceptionRunning() const { return m_nReceptionRunning.load() != 0; }
  void SetReceptionRunning(BOOL running) override { m_nReceptionRunning = running ? 1 : 0; }
  void SetDataArriving(BOOL arriving) override { m_station.SetDataArriving(arriving); }
  BOOL IsDataArriving() const { return m_station.IsDataArriving(); }
  BOOL IsPresetFileMissing() const { return m_bPresetFileMissing; }
  void SetPresetFileMissing(BOOL missing) { m_bPresetFileMissing = missing; }
  void PostAlwaysOnTop();
  CWnd* GetController() const { return m_pController; }
  HWND GetControllerWindow() const override;

  CFMTunerDLL& GetTunerDLL() { return m_tunerDLL; }
  CAirDataDLL& GetAirDataDLL() override { return m_airDataDLL; }
  CPacketCollector& GetPacketCollector() override { return m_collector; }
  CBroadcastingStation& GetStation() { return m_station; }
  const CBroadcastingStation& GetStation() const { return m_station; }

 private:
  void Post(UINT message, WPARAM w, LPARAM l) const;
  // Shows the driver's text for its last error with `icon` when it has one to tell.
  void ShowDriverError(UINT icon);
  // Empties the collector and the station before and after the retune.
  void ResetReception();
  void SyncDevicePresets();

  std::atomic<bool> m_bClosing{false};
  std::mutex m_queueLock;
  std::list<DataGroup> m_queue;
  int m_nDisplayMode = 0;
  std::unique_ptr<CMixerDispatch> m_pMixer;
  BOOL m_bSaveInfo = FALSE, m_bShowSaved = FALSE, m_bStartMDPlayer = FALSE;
  int m_nTuningMode = 0;
  int m_nVolumeLevel = 0;
  int m_nVolumeMax = -1, m_nVolumeMin = -1;
  int m_nVolumeStep = 0;
  int m_nMuteState = 0;
  CAreaPreset m_area;
  int m_nSignalBits = 0;
  int m_nBand = 1;
  int m_nStereo = 0;
  CBroadcastingStation m_station;
  CBookmarkList m_bookmarks;
  std::atomic<int> m_nReceptionRunning{0};
  CFMTunerDLL m_tunerDLL;
  CAirDataDLL m_airDataDLL;
  CPacketCollector m_collector;
  std::atomic<bool> m_bStop{false};
  std::atomic<HANDLE> m_hReceptionThread{nullptr};
  HANDLE m_hReceptionOwned = nullptr;  // kept to wait for the thread at the end
  CWnd* m_pController = nullptr;
  BOOL m_bMDRecording = FALSE;
  BOOL m_bAutoScan = FALSE;
  int m_nRunningSaves = 0;
  BOOL m_bPresetFileMissing = FALSE;
  int m_nMDRecTime = 0;
};
