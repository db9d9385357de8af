// CTunerControllerDlg: the hidden dialog the tuner program runs for its whole life. It owns
// the tuner model and every window of the program (the main tuner window, up to 24 program
// windows, the saved-data window, the ticker, the volume window), receives what comes from
// outside the windows (driver notices, remote keys, mixer notices, a second start's
// request), polls the tuner and drains the data-group queue on its timers, and publishes
// its window for a second start.
#pragma once

#include <memory>
#include <vector>

#include "common/SkinDispatch.h"
#include "fmtuner/RemoteControlDLL.h"
#include "platform/classlib/dialog.h"
#include "platform/cstring.h"

class CTuner;
class CTunerMainDlg;
class CProgramDlg;
class CSavedDataDlg;
class CTickerDlg;
class CVolumeDlg;
class CAreaPreset;
class CFMTunerDLL;

// The preset dialog library's entry: (area, tuner driver) -> 1 when the area was changed.
using IsDoModalFn = int (*)(CAreaPreset* area, CFMTunerDLL* tuner);

class CTunerControllerDlg : public CDialog {
 public:
  static constexpr int kMaxProgramWindows = 24;
  // The volume window and the ticker ask to be deleted once their close has returned.
  static constexpr UINT kVolumeClosedMessage = WM_USER + 30;
  static constexpr UINT kTickerClosedMessage = WM_USER + 31;

  CTunerControllerDlg();
  ~CTunerControllerDlg() override;

  // ---- what the windows ask ----
  CProgramDlg* OpenProgramWindow(int program, BOOL preference);
  void CloseProgramWindows();
  // A program window that closed leaves the list.
  void ProgramWindowClosed(CProgramDlg* window);
  const std::vector<CProgramDlg*>& GetProgramWindows() const { return m_programWindows; }
  void ShowSavedData(int program, int page);
  BOOL AddCapture(const CString& file, BOOL show);
  void OpenTicker(int program);
  void TickerClosed();
  BOOL IsTickerOpen() const { return m_pTicker != nullptr; }
  void OpenVolumeWindow(int x, int y);
  void VolumeWindowClosed();
  int RunStationPicker();
  void SetDisplaySettings(BOOL show_header, int speed, int color);
  void SetTwoLine(BOOL two_line);
  BOOL GetTwoLine() const { return m_bTwoLine; }
  BOOL GetShowHeader() const { return m_bShowHeader; }
  int GetBaseColor() const { return m_nBaseColor; }
  int GetScrollSpeed() const { return m_nScrollSpeed; }
  BOOL GetAutoPage() const { return m_bAutoPage; }
  CTuner* GetTuner() const { return m_pTuner.get(); }
  CTunerMainDlg* GetMainWindow() const { return m_pMainWnd; }
  CSavedDataDlg* GetSavedDataWindow() const { return m_pSavedData; }
  CVolumeDlg* GetVolumeWindow() const { return m_pVolume; }

  // The auto-page period of a scroll speed: 1 7000, 2 5000, 3 3000, else 9000 ms.
  static UINT AutoPagePeriod(int speed);

  // ---- what arrives from outside (public for the tests that drive them) ----
  void OnRemoteKey(LPARAM key);
  void OnRegisterContents(LPARAM value);
  void OnMixerControlChange(LPARAM control);
  // The arrangement of the program windows in a desktop rectangle, for each (w, h).
  static std::vector<POINT> Arrange(const RECT& desktop, const std::vector<SIZE>& sizes);

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override {}
  void OnOK() override {}

  void OnSysCommand(UINT id, LPARAM lParam);
  void OnPaint();
  void OnClose();
  void OnActivateApp(BOOL active);
  void OnWindowPosChanging(WINDOWPOS* pos);
  void OnInitMenuPopup(CMenu* menu, UINT index, BOOL system);
  void OnTimer(UINT_PTR id);
  void OnManualMode();
  void OnPresetMode();
  LRESULT OnRemoteControl(WPARAM w, LPARAM l);
  LRESULT OnRegisterContentsMessage(WPARAM w, LPARAM l);
  LRESULT OnMDRec(WPARAM w, LPARAM l);
  LRESULT OnAutoScan(WPARAM w, LPARAM l);
  LRESULT OnIgnored(WPARAM w, LPARAM l);
  LRESULT OnMixerChange(WPARAM w, LPARAM l);
  LRESULT OnBookmarksChanged(WPARAM w, LPARAM l);
  LRESULT OnAutoPage(WPARAM w, LPARAM l);
  LRESULT OnStationChanged(WPARAM w, LPARAM l);
  LRESULT OnTakeDataGroup(WPARAM w, LPARAM l);
  LRESULT OnArrange(WPARAM w, LPARAM l);
  LRESULT OnAlwaysOnTop(WPARAM w, LPARAM l);
  LRESULT OnSavesRunning(WPARAM w, LPARAM l);
  LRESULT OnSavedDataClosed(WPARAM w, LPARAM l);
  LRESULT OnAirDataFailed(WPARAM w, LPARAM l);
  LRESULT OnVolumeClosed(WPARAM, LPARAM) {
    VolumeWindowClosed();
    return 0;
  }
  LRESULT OnTickerClosed(WPARAM, LPARAM) {
    TickerClosed();
    return 0;
  }
  DECLARE_MESSAGE_MAP()

 private:
  void CreateMainWindow();
  void DrainQueue(int limit);
  CSavedDataDlg* CreateSavedData(int program, int page);
  void BringForward(CWnd* window);

  std::vector<CProgramDlg*> m_programWindows;
  std::unique_ptr<CTuner> m_pTuner;
  HICON m_hIcon = nullptr;
  CTunerMainDlg* m_pMainWnd = nullptr;
  CSavedDataDlg* m_pSavedData = nullptr;
  CTickerDlg* m_pTicker = nullptr;
  CVolumeDlg* m_pVolume = nullptr;
  CSkinDispatch m_uiLibrary;
  CRemoteControlDLL m_remote;
  int m_nRepeatKey = 0;
  BOOL m_bTwoLine = TRUE;
  BOOL m_bAutoPage = TRUE;
  BOOL m_bShowHeader = TRUE;
  int m_nScrollSpeed = 1;
  int m_nBaseColor = 2;
  int m_nVolumePosition = 0;
  int m_nOpened = 0;
  void* m_hStationPicker = nullptr;
  IsDoModalFn m_pIsDoModal = nullptr;
};

// The dialog the controller's system menu and the main window's "About" item run.
class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(CWnd* parent = nullptr);

 protected:
  BOOL OnInitDialog() override;
};
