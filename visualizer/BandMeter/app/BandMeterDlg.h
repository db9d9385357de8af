// CBandMeterDlg: the analyzer's dialog, never shown. It records the sound card's input,
// and a thread of its own draws a picture of the sound into the bar's window about fifty
// times a second. It talks to the bar through registered messages and the window handles
// both publish in their settings.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "BandMeterResources.h"
#include "analysis.h"
#include "common/ProgramIcon.h"
#include "platform/classlib/dialog.h"
#include "visualizer/AnalyzerView.h"
#include "visualizer/WaveInCapture.h"
#include "visualizer/names.h"

namespace bandmeter {

// The registered messages between the analyzer and the bar (and a second start).
struct Messages {
  Messages();
  UINT hwnd;              // analyzer -> bar: ready (wParam: the analyzer's window)
  UINT drawing_stopped;   // analyzer -> bar: retargeted to no window
  UINT quit;              // analyzer -> bar: the analyzer's window is going
  UINT display_mode;      // bar -> analyzer: read the view mode again
  UINT change_colour;     // bar -> analyzer: read every colour again
  UINT change_bk_colour;  // bar -> analyzer: read the background colour again
  UINT quit_request;      // bar -> analyzer: end
  UINT retarget;          // second start -> first: draw into the window in wParam
};
const Messages& messages();

// Settings sections and values.
inline constexpr const char* kSection = visualizer::kAnalyzerSection;
inline constexpr const char* kBarSection = "Orvex";
// The single-instance mutex.
inline constexpr const char* kMutexName = visualizer::kBandMeterMutex;
// Filled buffers from the capture's callback.
inline constexpr UINT kCaptureMessage = CWaveInCapture::kCallbackMessage;

class CBandMeterDlg : public CDialog {
 public:
  explicit CBandMeterDlg(HWND target);
  ~CBandMeterDlg() override;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  DECLARE_MESSAGE_MAP()
  LRESULT OnCapture(WPARAM, LPARAM header);
  LRESULT OnRetarget(WPARAM target, LPARAM);
  LRESULT OnDisplayMode(WPARAM, LPARAM);
  LRESULT OnColourChange(WPARAM, LPARAM);
  LRESULT OnBackColourChange(WPARAM, LPARAM);
  LRESULT OnQuitRequest(WPARAM, LPARAM);
  void OnWindowPosChanging(WINDOWPOS* pos);
  void OnSysCommand(UINT id, LPARAM);
  void OnPaint();
  UINT OnPowerBroadcast(UINT event, LPARAM);
  void OnClose();
  void OnDestroy();
  // Ends the dialog once the bar's window or the window drawn into is gone.
  void OnTimer(UINT_PTR id);

 private:
  void StartThread();
  void StopThread();
  void ThreadMain();
  void SetViewTarget();
  void ReadMode();
  void ReadColours();
  void Retarget(HWND target);
  // The bar's window as it publishes it (0 when none).
  static HWND ReadBarWindow();

  HWND m_hTarget = nullptr;
  HWND m_hBar = nullptr;
  CProgramIcon m_icon;
  CWaveInCapture m_capture{kSampleBytes, CWaveInCapture::Delivery::kCallback};

  // What the user-interface thread and the analysis thread share: the samples (under
  // samples_lock_) and the view (under view_lock_). Both locks exist from the start, so a
  // thread started after a failed capture still finds them.
  std::vector<uint8_t> samples_ = std::vector<uint8_t>(kSampleBytes, 128);
  std::mutex samples_lock_;
  Analysis analysis_;
  CAnalyzerView view_;
  std::mutex view_lock_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace bandmeter
