// CClipTheaterDlg: the Video CD player's one window. The picture of the disc's current
// item in the upper area, the transport row below it and, in full mode, a panel with the
// track and time display, the position slider and the Menu, Scene and Audio boxes. Its
// commands go to the play controller; twice a second it reads the playing state back.
//
// Its code is cut by job: ClipTheaterDlg.cpp (start, end and the message map),
// PlayerTransport.cpp (playing, the transport row, keys, the slider, drives),
// PlayerDisplay.cpp (the display panel, its texts and buttons, sound level, painting),
// PlayerGeometry.cpp (sizes, modes, zoom and the picture's place) and PlayerMenus.cpp (the
// menus and what their items open).
#pragma once

#include <map>
#include <memory>

#include "ClipTheaterResources.h"
#include "DiscInfo.h"
#include "DisplayControls.h"
#include "KeypadDlg.h"
#include "LevelMonitor.h"
#include "PlayController.h"
#include "PlayerLook.h"
#include "common/SkinDispatch.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"
#include "platform/controls/menu.h"
#include "video/names.h"

namespace cliptheater {

// The drive request a second start hands the running player (wParam: drive number,
// 1 = A:; 0 is the current drive's root).
inline constexpr UINT kMsgDriveRequest = video::kClipTheaterDriveRequest;
// The window's title (in English), by which a second start finds it.
inline constexpr const char* kWindowTitle = video::kClipTheaterTitle;

// The About box.
void ShowAbout(HWND owner);

}  // namespace cliptheater

class CiWLXMarker;
class COptionDlg;
class CMenu;

class CClipTheaterDlg : public CDialog {
 public:
  explicit CClipTheaterDlg(HWND parent = nullptr);
  ~CClipTheaterDlg() override;

  void SetStartDrive(int drive) { m_nStartDrive = drive; }
  int GetStartDrive() const { return m_nStartDrive; }
  const CString& GetDrivePath() const { return m_strDrive; }
  CVcdPlayController& Controller() { return *m_pController; }
  CVcdDiscInfo& DiscInfo() { return m_discInfo; }
  CVcdKeypadDlg& Keypad() { return *m_pKeypad; }
  CiWLXMarker* Marker() const { return m_pMarker.get(); }
  CLcdText& TrackText() { return m_lcd[1]; }
  CLevelMonitor& LevelMonitor() { return m_level; }
  CLcdPanel& Panel() { return m_panel; }
  BOOL IsLevelShown() const { return m_bLevelShown; }
  BOOL IsTopMost() const { return m_bTopMost; }
  int GetScanDirection() const { return m_nScan; }
  BOOL IsFullMode() const { return m_bFullMode; }
  BOOL IsZoomed() const { return m_bZoom; }
  // The jog dial's handle, 0 when the machine has none.
  DWORD GetSpinKnob() const { return m_dwSpinKnob; }
  CToolTipCtrl& ToolTip() { return m_tooltip; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

  void OnPlayAction();
  void OnPauseAction();
  void OnStopAction();
  // The 500 ms tick (a test may run it by hand).
  void OnTick();
  void ToggleFullMode();
  void ToggleZoom();
  void StandardSize();
  void AspectSize(bool wide);

 protected:
  // A test hands in a controller whose engine plays nothing.
  explicit CClipTheaterDlg(std::unique_ptr<CVcdPlayController> controller, HWND parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  DECLARE_MESSAGE_MAP()
  // ---- ClipTheaterDlg.cpp: the window's life ----
  void OnActivate(UINT state, CWnd* other, BOOL minimized);
  void OnClose();
  void OnDestroy();
  void OnTimer(UINT_PTR id);
  BOOL OnDeviceChange(UINT event, uintptr_t data);
  LRESULT OnMciNotify(WPARAM flags, LPARAM device);
  LRESULT OnEffectOperation(WPARAM effect, LPARAM value);
  LRESULT OnEffectOff(WPARAM effect, LPARAM value);
  LRESULT OnMarkerReleaseRequest(WPARAM, LPARAM);
  // ---- PlayerTransport.cpp ----
  void OnTransportClicked(UINT id);
  void OnTransportPressed(UINT id);
  void OnTransportReleasedOutside(UINT id);
  void OnCmdPrevious();
  void OnCmdNext();
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnMenuEdited();
  void OnSceneEdited();
  void OnMenuChosen();
  void OnSceneChosen();
  void OnAudioChosen();
  void OnDriveDialog();
  LRESULT OnDriveRequestMessage(WPARAM drive, LPARAM);
  LRESULT OnSpinKnobMessage(WPARAM step, LPARAM);
  // ---- PlayerDisplay.cpp ----
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnMute();
  void OnVolumeDown();
  void OnVolumeUp();
  void OnVolumePanel();
  LRESULT OnLevelDone(WPARAM, LPARAM);
  LRESULT OnMixerChange(WPARAM, LPARAM);
  // ---- PlayerGeometry.cpp ----
  void OnSize(UINT type, int cx, int cy);
  void OnSizing(UINT edge, RECT* rect);
  LRESULT OnNcHitTest(CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnCmdStandardSize();
  void OnCmdRestore();
  void OnCmdAspect43();
  void OnCmdAspect169();
  // ---- PlayerMenus.cpp ----
  void OnContextMenu(CWnd* wnd, CPoint point);
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL system);
  void OnSysCommand(UINT id, LPARAM lparam);
  void OnSettingsMenu();
  void OnTimeMenu();
  void OnCmdElapsed();
  void OnCmdRemaining();
  void OnHelp();
  void OnAbout();
  void OnDiscProperty();
  void OnAlwaysOnTop();
  void OnEffects();
  void OnOptions();
  void OnMarkerCommand();
  void OnExit();
  LRESULT OnOptionsModified(WPARAM button, LPARAM);

 private:
  static constexpr UINT_PTR kTickTimer = 1;
  static constexpr UINT_PTR kKeypadTimer = 2;
  static constexpr UINT kTickMs = 500;

  // PlayerTransport.cpp
  void OnTransportButton(int id, WORD code);
  void OnComboChosen(int id);
  void OnDriveRequest(int drive);
  void WriteDrive();
  void OnSlider(UINT code, int pos);
  void ScanStep(bool rewind);
  int NumberIn(int combo);
  void OnPictureClick(POINT p);
  void OnKey(UINT key);
  void OnKeypadDelay();
  void OpenSpinKnob();
  void CloseSpinKnob();
  // PlayerDisplay.cpp
  void SetUpDisplay();
  void SetUpSkins();
  // A skinned button's look: 1 normal, 2 lit. Unskinned buttons keep theirs.
  void SetLook(int id, LONG state);
  void UpdateStatusDisplay();
  void RefillCombos();
  void ShowNormalControls(BOOL show);
  void Show(int id, BOOL show);
  void Enable(int id, BOOL enable);
  void OnVolumeStep(bool up);
  void ReadMuteState();
  bool HoldsMarker() const;
  // PlayerGeometry.cpp
  void LayoutControls();
  void PlaceVideo();
  void SaveWindowRect();
  void MoveToSaved();
  void Item(int id, int x, int y, int w, int h);
  void SetTopMost(BOOL on);
  // PlayerMenus.cpp
  void ShowMenu(int which, POINT screen);
  void ApplyVideoSettings();

  std::unique_ptr<CVcdPlayController> m_pController;
  std::unique_ptr<CVcdKeypadDlg> m_pKeypad;
  std::unique_ptr<CiWLXMarker> m_pMarker;
  std::unique_ptr<COptionDlg> m_pOptions;
  CLcdPanel m_panel;
  CLcdText m_lcd[4];  // "TRACK", the track number, "TIME", the time
  CNotifyPushButton m_push[8];
  CFont m_lcdFont;
  CFont m_smallFont;
  CLevelMonitor m_level;
  BOOL m_bLevelShown = FALSE;
  BOOL m_bTopMost = FALSE;
  HACCEL m_hAccel = nullptr;
  void* m_hSpinKnobLib = nullptr;  // the jog dial's library
  DWORD m_dwSpinKnob = 0;
  COleDispatchDriver m_volumePanel;
  CSkinDispatch m_buttonSkin;
  CSkinDispatch m_textSkin;
  CSkinDispatch m_bitmapSkin;
  std::map<int, LONG> m_skinCookies;  // skinned buttons by id
  CPictureFile m_monitor;             // the idle picture
  CToolTipCtrl m_tooltip;
  HICON m_hIcon = nullptr;
  HICON m_hSmallIcon = nullptr;
  DWORD m_dwHeld = 0;          // bit 0 Play, bit 1 Pause, bit 2 Stop held down
  DWORD m_dwMarkerWanted = 0;  // "iWLX"
  CVcdDiscInfo m_discInfo;
  CString m_strDrive = "Q:\\";
  WORD m_wVersion = 0x0200;
  CString m_strAlbum;
  DWORD m_dwTotalBytes = 0;
  DWORD m_dwTracks = 0;
  int m_nStartDrive = -1;
  BOOL m_bFullMode = TRUE;
  BOOL m_bExtendedHidden = FALSE;
  BOOL m_bZoom = FALSE;
  BOOL m_bLayoutReady = FALSE;
  int m_nScan = 0;
  BOOL m_bRemaining = FALSE;
  BOOL m_bMenuEdited = TRUE;
  BOOL m_bFocusOnce = TRUE;
  RECT m_rcSaved{0, 0, 400, 325};
  RECT m_rcAspect{0, 0, 400, 325};
  RECT m_rcBeforeZoom{0, 0, 400, 325};
};
