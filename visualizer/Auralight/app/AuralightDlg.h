// CAuralightDlg: the visualizer window. It records the sound card's input, runs the render
// thread that draws the layers into its picture area, reloads its settings when the
// settings utility asks, stops and restarts around power suspension, and tells the bar
// when it goes.
#pragma once

#include <memory>
#include <thread>

#include "AuralightSettings.h"
#include "GraphicLayer.h"
#include "PictureLayers.h"
#include "RenderLoop.h"
#include "SettingsDlg.h"
#include "SkinLayer.h"
#include "common/ProgramIcon.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"
#include "visualizer/WaveInCapture.h"

namespace auralight {

// The registered messages between the visualizer, the bar and the settings utility.
struct Messages {
  Messages();
  UINT close;   // visualizer -> bar: the window is going
  UINT hwnd;    // bar -> visualizer: the bar's window in wParam
  UINT reload;  // settings utility -> visualizer: read the settings again
};
const Messages& messages();

inline constexpr const char* kMutexName = "ZEVUVEZ_MUTEX";
inline constexpr UINT kStartUpMessage = WM_USER + 100;
inline constexpr int kPictureId = 1000, kFrameId = 1069, kMenuButtonId = 1068, kLabelId = 1070;

struct CommandLine {
  DWORD bar = 0;  // "/hWnd<decimal>"
  bool randomOff = false;
  int maximize = -1;  // 1 "/MAXIMIZE", 0 "/MINIMIZE", -1 neither
};
// Each argument is compared at its start with each switch, case-sensitively.
CommandLine ParseCommandLine(int argc, char** argv);

class CAuralightDlg : public CDialog {
 public:
  explicit CAuralightDlg(const CommandLine& command);
  ~CAuralightDlg() override;

  int StartRender();
  int StopRender();
  // Keys before dispatch: see KeyBeforeDispatch; every message is shown to the tooltip.
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) override;

 private:
  void Layout();
  void ApplySettings();
  void OnClose();
  void OnDestroy();
  void OnCommand(UINT id);
  void ToggleFullScreen();
  void OnTimer(UINT_PTR id);
  void OnSize(UINT kind, int width, int height);
  void ShowMenu(bool context, POINT at);
  void ShowSkin(int index);
  void OnSettings();
  void OnAbout();
  void OnPaint();

  CommandLine m_command;
  Settings m_settings;
  SkinList m_skins;
  RenderParams m_params;
  HWND m_hBar = nullptr;
  CWaveInCapture m_capture;
  bool m_bCapturing = false;
  bool m_bFullScreen = false;
  int m_nSwitching = 0;     // 1 while the window changes between window and full screen
  int m_nSettingsOpen = 0;  // 1 while the settings dialog shows (help: its topic)
  RECT m_savedRect{};       // the window before full screen
  SIZE m_startSize{};       // the window's size at start-up: the smallest it gets
  SIZE m_startClient{};     // its client area then
  CDisplayModeSwitcher m_switcher;
  CToolTipCtrl m_tooltip;  // "MENU" over the MENU button
  CProgramIcon m_icon;

  CPictureLayer m_picture;
  CImageLayer m_image;
  std::unique_ptr<CGraphicLayer> m_graphic;
  CSkinLayer m_skin;
  std::thread m_render;
};

class CAuralightApp {
 public:
  int Run(int argc, char** argv);
};

}  // namespace auralight
