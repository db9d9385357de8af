// CDgvFGraph: the player that plays a Video CD's MPEG items in a filter graph. Opening a
// stream builds a new graph, renders the item's file and puts the picture filters
// between the decoder and the renderer (CPictureMciDevice); the end of the stream, taken
// from the graph's events by HandleGraphEvent, stops and rewinds the graph and posts
// MM_MCINOTIFY (MCI_NOTIFY_SUCCESSFUL) to the notify window. Its effect window lets the
// user choose the effects filter's effect; the window posts "WM_EFFECT_OPERATION" and
// "WM_EFFECT_OFF" to the notify window, whose owner hands them back to this player.
#pragma once

#include <memory>

#include "video/DgvCtrl.h"

struct IGraphBuilder;
class CPictureMciDevice;
class CFxPane;
class CPlayerFxPane;

class CDgvFGraph : public CDgvCtrl {
 public:
  // States.
  enum : int { StateClosed = 0, StateStopped = 1, StatePaused = 2, StatePlaying = 3 };

  // Reads the saved audio channel selection ("audio_select") and effect window state
  // ("effect_window") of the video window settings; the destructor writes them back.
  explicit CDgvFGraph(HWND notify = nullptr);
  ~CDgvFGraph() override;
  CDgvFGraph(const CDgvFGraph&) = delete;
  CDgvFGraph& operator=(const CDgvFGraph&) = delete;

  int Close() override;
  // Throws cause 64251 to 64254.
  int OpenStream(const char* file, const char* device_type, unsigned option) override;
  int Play(long from, long to) override;
  long GetPlayingPosInMilliSec() override;
  long GetStreamLengthInMilliSec() override;
  int Pause() override;
  int Resume() override;
  int Stop() override;
  int Step() override { return 1; }
  int Seek(long ms, int* out_of_range) override;
  int DgvWindow(HWND owner) override;
  int DgvPut(int width, int height) override;
  int DgvUpdate(HDC, int, int) override { return 1; }
  int GetStatusMode(unsigned* mode) override;
  int SetSoundMonitor(unsigned) override { return 1; }
  int SetVideoResolution(BYTE) override { return 1; }
  int OpenCDDAStream() override;
  int PlayCDDAStream(unsigned track) override;
  int SetVideoPos(int x, int y) override;
  int SetFullScreen() override;
  int CheckMpegAudio(CString path) override;
  int IsAudioOnly() override { return m_bAudioOnly; }
  int HandleGraphEvent() override;
  // With a picture graph: places the effect window left of the video and shows it, and
  // applies its effect; 0 without a graph.
  int ShowFxPane() override;
  // Hands the effect window's effect and strength to the effects filter; the effect.
  int OnEffectOperation(WPARAM, LPARAM) override;
  int OnEffectOff(WPARAM, LPARAM) override;
  // 0 the left channel, 1 the right one, 2 both.
  void SetAuSel(int selection) override;
  int GetAuSel() override { return m_nAuSel; }
  void ApplyPictureSettings() override;
  WORD GetMciDeviceId() override { return m_wCdDevice; }

  virtual void* GetGraphEventHandle();
  // Run, stop keeping the last picture, and pause, through the picture graph object; -1
  // without a graph.
  long AMPlay();
  long AMStop();
  long AMPause();
  // Makes the effect window on the parent when it has none; shows it when the saved
  // setting says so (1), else 0.
  int CreateFxPane(HWND parent);
  // With a graph open only hides the effect window (1); without one destroys it. 0
  // without a window.
  int DestroyFxPane();
  int GetEffectMode() const;
  CFxPane* GetFxPane() const;
  int GetState() const { return m_nState; }
  IGraphBuilder* GetGraph() const { return m_pGraph; }
  CPictureMciDevice* GetPictureDevice() const { return m_pPicture.get(); }

 private:
  void CreateGraph();
  void ReleaseGraph();
  void PlaceFxPane();

  HWND m_hOwner;
  int m_nLeft = 15, m_nTop = 30, m_nWidth = 0, m_nHeight = 0;
  WORD m_wCdDevice = 0xFFFF;
  int m_bEnabled = 1;
  IGraphBuilder* m_pGraph = nullptr;
  intptr_t m_hEvent = 0;
  int m_nState = StateClosed;
  int m_bAudioOnly = 0;
  std::unique_ptr<CPictureMciDevice> m_pPicture;
  std::unique_ptr<CPlayerFxPane> m_pFxPane;
  int m_nAuSel = 2;
  int m_bFxShown = 0;  // the effect window is on (kept in the settings)
};
