// CMciDevice: one player for one medium at a time, either through a filter graph
// ("movie", "sound", and "sequencer" where the owner renders MIDI in the graph) or
// through an MCI device ("cdaudio", and "sequencer" where the owner plays MIDI through
// MCI). Positions and lengths cross the interface as packed times: byte 0 track,
// byte 1 minutes, byte 2 seconds, byte 3 frames (75 a second). Graph media and non-CD
// MCI devices carry track 1; the graph path works in whole seconds.
#pragma once

#include "platform/cstring.h"
#include "platform/media/graph.h"
#include "platform/media/mci.h"
#include "platform/object.h"
#include "platform/types.h"
#include "platform/ui.h"

class CMciDevice : public CObject {
 public:
  // Fixed at construction; the presets are those of the three owners.
  struct Options {
    BOOL sequencerThroughMci;  // "sequencer" plays through MCI (else through the graph)
    BOOL cdShareable;  // "cdaudio" opened by name and shareable (else by type id, held alone)
    BOOL graphEvents;  // making the graph also fetches its event handle
    LONG stateWaitMs;  // time-out of the graph state query in GetStatus
  };
  static constexpr Options BarOptions() { return {FALSE, FALSE, TRUE, 5}; }
  static constexpr Options VideoCdOptions() { return {TRUE, FALSE, TRUE, 50}; }
  static constexpr Options MovieOptions() { return {TRUE, TRUE, FALSE, 50}; }

  // States of GetStatus.
  enum : DWORD {
    StatusUnknown = 0,
    StatusPlaying = 1,
    StatusStopped = 2,
    StatusPaused = 3,
    StatusAtEnd = 4
  };

  explicit CMciDevice(const Options& options);
  ~CMciDevice() override;
  CMciDevice(const CMciDevice&) = delete;
  CMciDevice& operator=(const CMciDevice&) = delete;

  // Slots 5 to 26. Each graph operation returns -1 when there is no graph.
  virtual BOOL CreateGraph();
  virtual void ReleaseGraph();
  virtual HRESULT OpenGraph(CString path);
  virtual HRESULT RunGraph();
  virtual void CloseGraph();
  virtual HRESULT StopGraph();
  virtual HRESULT PauseGraph();
  virtual HRESULT SeekGraph(DWORD position);
  virtual HRESULT GetGraphPosition(DWORD* position);
  virtual HRESULT GetGraphLength(DWORD* length);
  virtual HRESULT GetVideoOwner(OAHWND* owner);
  virtual HRESULT SetVideoOwner(OAHWND owner);
  virtual HRESULT SetVideoStyle(LONG style);
  virtual HRESULT SetVideoPosition(LONG left, LONG top, LONG width, LONG height);
  virtual HRESULT GetVideoPosition(LONG* left, LONG* top, LONG* width, LONG* height);
  virtual HRESULT SetVideoVisible(LONG visible);
  virtual HRESULT GetGraphState(LONG timeoutMs, LONG* state);
  virtual HRESULT GetVolume(LONG* volume);
  virtual HRESULT SetVolume(LONG volume);
  virtual HRESULT GetBalance(LONG* balance);
  virtual HRESULT SetBalance(LONG balance);
  virtual HRESULT GetVideoCaption(char* buffer, int size);

  BOOL SetDeviceType(CString type);
  BOOL Open(const char* path);
  BOOL Close();
  BOOL Play();
  BOOL PlayRange(DWORD from, DWORD to, int toOnly);
  BOOL Pause();
  BOOL Stop();
  BOOL Seek(DWORD position);
  BOOL GetPosition(DWORD* position);
  BOOL GetLength(DWORD* length);
  BOOL GetStatus(DWORD* state);

  // The packed time forms.
  static DWORD PackSeconds(double seconds);  // graph: whole seconds, frames 0, track 1
  static DWORD PackMilliseconds(DWORD ms);   // non-CD MCI devices, track 1
  static DWORD PackedToMilliseconds(DWORD packed);

  // Fields, in this order.
  CString m_strDeviceType;
  DWORD m_wDeviceID = 0;
  DWORD m_dwMode = 0;             // 1 = MCI device, 0 = filter graph
  HWND m_hNotifyWnd = nullptr;    // receives MM_MCINOTIFY of every play
  IUnknown* m_pFilter = nullptr;  // the owner's attached filter; released with the graph
  OAEVENT m_hGraphEvent = 0;
  IGraphBuilder* m_pGraph = nullptr;
  DWORD m_dwUser[3] = {0, 0, 0};  // the owner's words; closing the graph path zeroes the first

 protected:
  const Options m_options;

 private:
  BOOL IsMci() const { return m_dwMode == 1; }
  MCIERROR MciOpen(const char* path);
  MCIERROR MciClose();
  MCIERROR MciPlay(DWORD flags, DWORD from, DWORD to);
  MCIERROR MciStatus(DWORD item, DWORD* value, DWORD track = 0);
  MCIERROR MciSimple(UINT command);
};
