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
#include "platform/classlib/app.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"
#include "visualizer/WaveInCapture.h"
#include "visualizer/names.h"

namespace auralight {

// The registered messages between the visualizer, the bar and the settings utility.
struct Messages {
  Messages();
  UINT close;   // visualizer -> bar: the window is going
  UINT hwnd;    // bar -> visualizer: the bar's window in wParam
  UINT reload;  // settings utility -> visualizer: read the settings again
};
const Messages& messages();

inline constexpr const char* kMutexName = visualizer::kAuralightMutex;
inline constexpr UINT kStartUpMessage = WM_USER + 100;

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

  DECLARE_MESSAGE_MAP()
  LRESULT OnReloadSettings(WPARAM, LPARAM);
  LRESULT OnBarWindow(WPARAM bar, LPARAM);
  LRESULT OnStartUp(WPARAM, LPARAM);
  LRESULT OnWaveData(WPARAM, LPARAM header);
  UINT OnPowerBroadcast(UINT event, LPARAM);
  void OnLButtonDown(UINT, CPoint);
  void OnLButtonDblClk(UINT, CPoint);
  void OnTimer(UINT_PTR id);
  void OnSysCommand(UINT id, LPARAM);
  void OnContextMenu(CWnd*, CPoint at);
  LRESULT OnHelp(WPARAM, LPARAM);
  void OnSize(UINT kind, int width, int height);
  void OnGetMinMaxInfo(MINMAXINFO* info);
  void OnSizing(UINT, RECT* r);
  LRESULT OnNcHitTest(CPoint);
  BOOL OnEraseBkgnd(CDC*);
  void OnPaint();
  void OnClose();
  void OnDestroy();
  void OnFullScreen();
  void OnSettings();
  void OnHelpCommand();
  void OnAbout();
  void OnExit();
  void OnRandom();
  void OnMenuButton();
  void OnSkin(UINT id);
  void OnNothing() {}

 private:
  void Layout();
  void Resize(int width, int height);
  void ApplySettings();
  void ToggleFullScreen();
  void ShowMenu(bool context, POINT at);
  void ShowSkin(int index);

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

// The program: one copy at a time (a second start ends without a word), the UI library
// greeted, and the window run until it closes.
class CAuralightApp : public CWinApp {
 public:
  CAuralightApp() : CWinApp("Auralight") {}
  BOOL InitInstance() override;
};

}  // namespace auralight
