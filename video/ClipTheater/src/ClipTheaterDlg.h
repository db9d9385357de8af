// CClipTheaterDlg: the Video CD player's one window. The picture of the disc's current
// item in the upper area, the transport row below it and, in full mode, a panel with the
// track and time display, the position slider and the Menu, Scene and Audio boxes. Its
// commands go to the play controller; twice a second it reads the playing state back.
#pragma once

#include <map>
#include <memory>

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

namespace cliptheater {

// The drive request a second start hands the running player (wParam: drive number,
// 1 = A:; 0 is the current drive's root).
inline constexpr UINT kMsgDriveRequest = WM_USER + 118;
// The window's title, by which a second start finds it.
inline constexpr const char* kWindowTitle = "VIDEO CD Player";

// Control ids.
enum : int {
  kPlay = 1000,
  kPause = 1001,
  kStop = 1002,
  kPrevious = 1003,
  kNext = 1004,
  kRewind = 1005,
  kForward = 1006,
  kReturn = 1007,
  kSlider = 1008,
  kTrackLabel = 1009,
  kMute = 1010,
  kVolumeDown = 1011,
  kVolumePanel = 1012,
  kTimeLabel = 1013,
  kVolumeUp = 1014,
  kMenuCombo = 1015,
  kMenuLabel = 1016,
  kSceneCombo = 1017,
  kAudioLabel = 1039,
  kAudioCombo = 1040,
  kHelp = 1042,
  kSettingLabel = 1043,
  kSettings = 1044,
  kToSimple = 1045,
  kSceneLabel = 1046,
  kDisplayPanel = 1047,
  kTrackNumber = 1048,
  kTime = 1050,
  kTimeMenu = 1052,
  kTimeDisplayLabel = 1053,
  kLevelMonitor = 1055,
  kToFull = 1078,
};

// Controls of the About box and the disc property dialog.
enum : int {
  kAboutIcon = 1070,
  kPropertyIcon = 1070,
  kPropertyAlbum = 1071,
  kPropertyTypeLabel = 1072,
  kPropertyTracksLabel = 1074,
  kPropertySizeLabel = 1075,
  kPropertyType = 1076,
  kPropertyTracks = 1078,
  kPropertySize = 1079,
};

// Menu commands.
enum : int {
  kCmdPlay = 32784,
  kCmdPause = 32785,
  kCmdStop = 32786,
  kCmdNext = 32787,
  kCmdPrevious = 32788,
  kCmdDrive = 32793,
  kCmdDrive2 = 32795,
  kCmdExit = 32792,
  kCmdStandardSize = 32771,
  kCmdAspect43 = 32773,
  kCmdAspect169 = 32774,
  kCmdFullMode = 32796,
  kCmdSimpleMode = 32797,
  kCmdElapsed = 32798,
  kCmdRemaining = 32799,
  kCmdHelp = 32790,
  kCmdAbout = 32791,
  kCmdMarker = 32777,
  kCmdMarker2 = 32781,
  kCmdPrefsSheet = 32794,
  kCmdProperty = 32789,
  kCmdRestore = 32772,
  kCmdOptions = 32775,
  kCmdEffects = 32776,
  kCmdTopmost = 32778,
  kCmdOptions2 = 32779,
  kCmdEffects2 = 32780,
  kCmdTopmost2 = 32782,
};

// The About box.
void ShowAbout(HWND owner);

}  // namespace cliptheater

class CiWLXMarker;
class COptionDlg;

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
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) override;

 private:
  void UpdateStatusDisplay();
  void RefillCombos();
  void ShowNormalControls(BOOL show);
  void LayoutControls();
  void PlaceVideo();
  void SaveWindowRect();
  void MoveToSaved();
  void OnDriveRequest(int drive);
  void OnDriveDialog();
  void WriteDrive();
  void OnSlider(UINT code, int pos);
  void ScanStep(bool rewind);
  int NumberIn(int combo);
  void Item(int id, int x, int y, int w, int h);
  void Show(int id, BOOL show);
  void Enable(int id, BOOL enable);
  void OnPictureClick(POINT p);
  void OnKey(UINT key);
  BOOL OnTransportButton(int id, WORD code);
  void SetUpDisplay();
  void OnMute();
  void ShowMenu(int which, POINT screen);
  void OnDiscProperty();
  void OnAlwaysOnTop();
  void SetTopMost(BOOL on);
  void ApplyVideoSettings();
  void OnVolumeStep(bool up);
  void OnLevelDone();
  void ReadMuteState();
  void OnMarkerCommand();
  void OnPaint();
  bool HoldsMarker() const;
  void OnKeypadDelay();
  void OpenSpinKnob();
  void CloseSpinKnob();
  void OnSpinKnob(WPARAM step);
  void SetUpSkins();
  // A skinned button's look: 1 normal, 2 lit. Unskinned buttons keep theirs.
  void SetLook(int id, LONG state);
  BOOL OnEraseBackground(HDC dc);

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
