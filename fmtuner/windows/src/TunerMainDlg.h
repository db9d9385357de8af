// CTunerMainDlg: the window the user tunes in. It shows the station (frequency or preset),
// the tuning, sound, volume, mute and recording controls, a status strip, and, when a
// program of the data broadcast is opened, the page view. Everything it does goes to the
// tuner model through the controller.
#pragma once

#include "DisplayControls.h"
#include "TunerWindow.h"
#include "common/SkinDispatch.h"

// A combo box that keeps its own controller pointer. The pointer starts out null, and nothing in
// this class owns the controller.
class CPresetComboBox : public CComboBox {
 public:
  void Attach(CTunerControllerDlg* controller, int l, int t, int r, int b);
  void Fill();

 private:
  CTunerControllerDlg* m_pController = nullptr;
};

class CTunerMainDlg : public CTunerWindow {
 public:
  // These ids share one window with the timers of CTunerWindow (1029, 1030, 1040 and 1044), so
  // they must stay different from those. SetTimer with an id already in use on the window replaces
  // the running timer instead of adding one.
  static constexpr UINT_PTR kMDAnswerTimer = 1035, kVolumeTimer = 1036, kAnimationTimer = 1045,
                            kAnimationCheckTimer = 1046;

  CTunerMainDlg();
  ~CTunerMainDlg() override;
  BOOL Create(CWnd* parent);

  void TakeDisplaySettings();
  BOOL IsMultiWindow() const { return m_bMultiWindow; }
  BOOL SelectPresetIndex(int index);
  void TuneUp();
  void TuneDown();
  void ToggleSoundMode();
  void SetManualMode();
  void SetPresetMode();
  void StartRecording();
  void StopRecording(BOOL after = FALSE);
  void ToggleMute();
  void ShowProgramMenu();
  void ScanUp();
  void ScanDown();
  void OnMDRecNotify(int type, int value);
  void OnAutoScanNotify(int code, int frequency);
  void OnMixerChange();
  void ShowVolume(int volume);
  // Setting a timer that is already running starts its countdown again, so calls less than two
  // seconds apart keep pushing back a single expiry rather than queueing several.
  void RestartVolumeTimer() { SetTimer(kVolumeTimer, 2000); }
  void LockTuning(BOOL lock);
  BOOL TuneFrequency(float mhz);
  BOOL SelectPreset(int index);
  void SetStatusMode(int mode) override;
  int GetStatusMode() const { return m_nStatusMode; }
  // The page code of the base class asks for the mode through this virtual call. There 2 selects
  // the four-line view, and 0 makes AutoPageStep and OnProgramUpdate return without doing
  // anything.
  int DisplayMode() const override;
  void SetDisplayMode(int mode);
  void ApplyLayout();
  // OnProgramUpdate of the base class calls this when the station's index change count differs
  // from the one it remembered, and it stores the new count after the call returns.
  void RebuildProgramMenu() override;
  // A program-menu command (3500..3999): shows that program.
  void OpenProgram(UINT command);
  float GetShownFrequency() const { return m_fFrequency; }
  int GetVolume() const { return m_nVolume; }
  BOOL IsRecording() const { return m_bRecording; }
  BOOL IsAnimating() const { return m_bAnimating; }
  UINT GetAnimationFrame() const { return m_nFrame; }
  // The frequency check of manual tuning: FALSE (after the range message) when the entry
  // is outside the band.
  BOOL CheckFrequency();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Enter and Escape reach a dialog as IDOK and IDCANCEL. The empty overrides keep the default
  // handlers from closing the window on those keys.
  void OnOK() override {}
  void OnCancel() override {}
  void OnClose();
  void OnTimer(UINT_PTR id);
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  void OnInitMenuPopup(CMenu* menu, UINT index, BOOL system);
  void OnPlus();
  void OnMinus();
  void OnPresetChange();
  void OnFmData();
  void OnRecord();
  void OnStop();
  void OnMute();
  void OnVolumeDown();
  void OnVolumeUp();
  void OnVolumeWindow();
  void OnQuickTimer();
  void OnSaveData();
  void OnStereo();
  void OnMono();
  void OnRegisterPreset();
  void OnPresetSettings();
  void OnMDSettings();
  void OnExit();
  void OnTwoLine();
  void OnTicker();
  void OnMultiWindow();
  void OnArrange();
  void OnAutoPage();
  void OnShowSaved();
  void OnDisplaySettings();
  void OnAlwaysOnTop();
  void OnAddBookmark();
  void OnEditBookmarks();
  void OnHelp();
  void OnAbout();
  void OnIgnore() {}
  // The id encodes a position in the station's index, not a program number. FillProgramMenu gives
  // entry i the id 3500 + i, so 3502 is the third entry, and its program number stands beside that
  // id in m_commands.
  void OnProgramCommand(UINT id);
  void OnEndPageArea();
  // BuildBookmarkMenu numbers the items from 4100 in list order, so id 4103 belongs to the
  // bookmark at index 3.
  void OnBookmark(UINT id);
  LRESULT OnScanUpMessage(WPARAM, LPARAM);
  LRESULT OnScanDownMessage(WPARAM, LPARAM);
  LRESULT OnSignal(WPARAM, LPARAM);
  LRESULT OnPageComplete(WPARAM, LPARAM);
  LRESULT OnRebuildBookmarks(WPARAM, LPARAM);
  LRESULT OnTopMost(WPARAM, LPARAM);
  LRESULT OnHelpMessage(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

  void SelectBookmark(int index) override;

 private:
  void UpdateMenuChecks();
  void ButtonRowLayout();
  void PageAreaLayout();
  void ShowTuning();
  void SwitchMode(int mode);
  void StopAnimation();
  void StopRecordingWith(const char* text);
  void UpdateTuningRow(BOOL manual);
  void OpenProgramWindow();

  float m_fFrequency = 0.0f;
  CFrequencyEdit m_frequency;
  CPresetComboBox m_presets;
  CHoverButton m_plus, m_minus;
  CButton m_fmData, m_stop, m_record, m_mute, m_volDown, m_volUp, m_vol, m_quick, m_save;
  CTextLabel m_digits, m_mhz;
  CSoundModeIndicator m_sound;
  CMuteIcon m_muteIcon;
  CDigitDisplay m_mdTime;
  CLevelBar m_volumeBar;
  CSkinDispatch m_skin, m_text;
  LONG m_skinHandles[11] = {};
  HACCEL m_hAccel = nullptr;
  HICON m_hIcon = nullptr;
  BOOL m_bMultiWindow = FALSE;
  BOOL m_bTwoLine = TRUE;
  BOOL m_bRecording = FALSE;
  int m_nVolume = 15;
  // Starts at 1, the mode EndQuickTimer sets when a timed save is over. StartQuickTimer sets 5 for
  // the time the save runs.
  int m_nStatusMode = 1;
  BOOL m_bAnimating = FALSE;
  UINT m_nFrame = 1255;
};
