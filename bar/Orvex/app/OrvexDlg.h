// COrvexDlg: the bar's window and the owner of its state. One dialog (template 201) that
// the application runs modally; its message map ties together the bar's handlers. It owns
// the play queue, the play engine, the changer link, the disc-analysis holder and the
// bindings of the PC's devices; it reads its settings at first show, publishes its window,
// posts its own start command to itself, runs the 400 ms position tick and the transport,
// and saves its state when it closes.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>

#include "ChangerLink.h"
#include "CommandLine.h"
#include "DeckLink.h"
#include "Drivers.h"
#include "JacketWindow.h"
#include "OrvexResources.h"
#include "PlayEngine.h"
#include "PlayQueue.h"
#include "RiDezareRelay.h"
#include "StartLocks.h"
#include "StateNotifier.h"
#include "Widgets.h"
#include "common/DeviceStatusClient.h"
#include "common/PackageListBlock.h"
#include "common/RemoteControlDriver.h"
#include "common/SkinDispatch.h"
#include "platform/classlib/common_dialogs.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/ole.h"
#include "platform/clock.h"
#include "platform/controls/menu.h"
#include "platform/gdi/classes.h"
#include "platform/kernel/thread.h"

class COptionDlg;
struct IAVDBRoot;
struct IAVDBStockRoot;
struct IAVDBShortcut;
struct IAVDBPackage;

namespace orvex {

// The position tick.
inline constexpr UINT_PTR kPositionTimer = 1;
inline constexpr UINT kTickMs = 400;

// The answer events of the changer link (and the DVD player's), manual reset.
enum ChangerAnswer : int {
  kEventAbort,
  kEventActive,
  kEventTrackTime,
  kEventReady,
  kEventDiscData,
  kEventDiscText,
  kEventTrackText,
  kEventMemo,
  kEventPlaying,
  kEventPause,
  kEventStatus,  // "event_data_stat"
  kEventModel,   // "event_model_data"
  kEventStop,
  kEventDvd,
  kEventCount
};

// Play states and play modes.
enum : int {
  kStateIdle = 0,
  kStateStopped = 1,
  kStatePlaying = 2,
  kStatePaused = 3,
  kStateFF = 4,
  kStateRew = 5,
  kStateTaken = 6
};
enum : int {
  kModeNormal = 0,
  kModeAllRepeat = 1,
  kModeSingleRepeat = 2,
  kModeShuffle = 3,
  kModeOnce = 4
};

// The transport state of the process (one set per process).
struct TransportState {
  double playStart = 0;  // the date and time the current item started (a date value)
  DWORD startPosition = 0;
  int currentTrack = 0;  // g_nCurrentTrack
  BOOL nextInProgress = FALSE;
  int nextCount = 0;
  BOOL prevInProgress = FALSE;
  int prevCount = 0;
  uint64_t lastRestartPress = 0;    // tick count
  int seekSteps = 0;                // g_nSeekSteps
  DWORD seekTarget = 0;             // g_dwSeekTarget
  BOOL changerTrackEvent = FALSE;   // g_bChangerTrackEvent
  BOOL changerTrackEvent2 = FALSE;  // g_bChangerTrackEvent2
  BOOL freezeTime = FALSE;          // g_bFreezeTime
};
TransportState& Transport();

// The window another program published under `name` in the suite's registry section
// `section`, when it is a live window (else null).
HWND PublishedWindow(const char* section, const char* name);

// What a test gives the window in place of the real players.
struct DialogDevices {
  std::unique_ptr<CEnginePlayer> player;
  MovieWindowFactory movies;
  // A link that answers in place of the changers' driver (none: the real one).
  std::unique_ptr<CChangerLink> changer;
};

}  // namespace orvex

// The bar's drop target: files from the file manager and lists of the suite's other
// windows. What was dropped is kept in the bar window's fields and the window is told by
// WM_ORVEX_DROPPED (5 for files, else the list's kind), sent while the drop lasts.
class COrvexDropTarget : public COleDropTarget {
 public:
  COrvexDropTarget();
  BOOL Register(CWnd* wnd, CString* droppedFiles, CPackageListBlock* receivedList);
  DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint point) override;
  BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;

 private:
  CLIPFORMAT m_cfOrvex;
  CWnd* m_pWnd = nullptr;
  CString* m_pDroppedFiles = nullptr;
  CPackageListBlock* m_pReceivedList = nullptr;
};

// The bar's Open File dialog: room for many chosen files at once.
class CMultiFileDialog : public CFileDialog {
 public:
  CMultiFileDialog(BOOL open, const char* defExt, const char* fileName, DWORD flags,
                   const char* filter, CWnd* parent);
  ~CMultiFileDialog() override;
  INT_PTR DoModal() override;

 private:
  char* m_pBuffer;
};

class COrvexDlg : public CDialog {
 public:
  explicit COrvexDlg(orvex::DialogDevices devices = {});
  ~COrvexDlg() override;

  // ---- Start values handed over by the application ----
  int m_nStartPackage = -1, m_nStartOrder = 0, m_nStartMode = 15, m_nStartDrive = -1,
      m_nStartDisc = 0;
  BOOL m_bDebug = FALSE;
  int m_nStartRecMode = -1;
  BOOL m_bStartDeviceMD = FALSE;
  int m_nStartDeviceCd = 0;
  int m_nStartTrack = 0;
  BOOL m_bStartRecAllTrack = FALSE, m_bStartRecOneTrack = FALSE, m_bStartPlay = FALSE;
  CString m_strStartPath;
  BOOL m_bStartDevChg = FALSE;
  HANDLE m_hWaitHwndMutex = nullptr;
  void SetStartValues(const orvex::CommandValues& values);

  // ---- Shared operations ----
  // The bar's one way out: closes the other windows, stops, saves the state, starts
  // `program` when given, tells the port server and ends the dialog.
  void CloseBar(const char* program = nullptr, const char* parameters = nullptr);
  static BOOL IsMediaPresent(const CString& drive);
  void LoadSettings();
  void ResetToIdle();
  // No disc in the drive: no title, no tracks, nothing queued, idle.
  void ShowNoDisc();
  void PostStartCommand();
  // The position tick (timer 1).
  void Tick();

  // Transport.
  void Play(int cue);
  // Opens the stopped queue's `item` and starts it from `cue` (a changer's status asked
  // first, its report of playing awaited after); false, with the failure said and the
  // controls given back, when it does not play.
  bool OpenAndStart(CPlayItem* item, int cue);
  void OnPlayButton();
  void Stop();
  void OnStopCommand();
  void StopForSuspend();
  void CueForRecording();
  void ReportPlayError();
  void TogglePause();
  // Moves.
  void Next();
  void Previous();
  void PrevOrRestart();
  int StartItem(CPlayItem* item);
  int StartItemBack(CPlayItem* item);

  // Controls.
  void EnableControls(BOOL enable);
  void SetSliderRange(DWORD packed);
  void SetSliderPos(DWORD packed);
  int RefreshSlider();
  // The layout switch: 1 the full bar, 0 the simple bar.
  int SetBarMode(int mode);
  int UpdateRegisterButtons();
  void BringToFront();
  void SetButtonSkinState(LONG cookie, LONG state);
  void SetNormalPlayMode();

  // Changers.
  int ReportChangerError(int code);
  void SignalChangerWaits();
  // The first step of playing a changer disc: the changer in remote mode, checked, told
  // to load the disc, and waited for until it is ready (1), else 0.
  int PlayChangerDisc(int changer, int disc, int track);
  // Whether the last status answer says the changer is on with its lid closed (else
  // says what is wrong and stops the changers).
  int CheckChangerReady();
  // Records in the peripheral catalogue that the medium of `key` lies in that changer.
  int RegisterChangerMedium(int changer, int disc, const CString& key);
  // The disc in the changer's player becomes the queue (on its table of contents).
  void RetrieveChangerDiscData(int changer);
  // Sends a changer request and waits for its answer, 100 ms at a time pumping messages:
  // the request's negative code, 1 when the answer counted, 0 when it did not.
  int RequestChangerAnswer(orvex::ChangerAnswer answer, BOOL* flag, int slices,
                           const std::function<int()>& request);

  // Files.
  int OpenFileContent(const CString& path);
  static HRESULT ResolveShortcut(const CString& path, CString& target);

  // The catalogues and packages.
  IAVDBRoot* GetCatalogRoot();
  IAVDBStockRoot* GetStockRoot();
  void ReleaseStockRoot(IAVDBStockRoot* root);
  BOOL LoadPackage(int packageId);
  BOOL FillQueueFromPackage(IAVDBRoot* root, IAVDBShortcut* shortcut, int packageId);
  int AddPlayToHistory(int packageId, int order, double start, DWORD startPosition, DWORD position);
  BOOL ResumePendingPackage();
  void LoadPackageLinks(int packageId);
  int ShowLibrary(int packageId, int order);
  // Shows `path` as the jacket of what is loaded (the queue's jacket, as a rule).
  void ShowJacket(const CString& path);
  // The no-jacket picture becomes the queue's jacket and is shown.
  void ShowJacket();
  // Shows the jacket window with the queue's own picture, or hides it when it shows.
  void ToggleJacketWindow();

  // Discs.
  void RecognizeDisc(const CString& drive);
  BOOL LoadDiscFromCatalogue(const CString& drive);
  // Records in the peripheral catalogue that the medium of `key` lies in `drive`.
  void RegisterDriveMedium(const CString& drive, const CString& key);
  // Registers what the queue holds (a disc, a changer disc or files) as a catalogue
  // package under the title the user gives; `interactive` when the user asked for it.
  void RegisterDiscPackage(int interactive);

  // Lists from other programs.
  int ReadListFromClipboard(CPackageListBlock* out);
  int TakeClipboardList();
  int PlayReceivedList(int kind);
  int AddEntryFile(const PackageListEntry* entry);
  int AddCatalogContent(IAVDBRoot* root, IAVDBStockRoot* stockRoot, IAVDBPackage* package,
                        long packageId, long order);
  void SendPlaySourceToMd();
  void LeaveRecordingMode();

  // Recording to MiniDisc (DeckRecording.cpp, DeckHandOver.cpp).
  void EnterRecordingMode(int changer);
  void LeaveRecordMode();
  void PlayForRecording();
  // The slider's seeking (DeckSlider.cpp): 3 seconds back (`back`) or on; to `seconds`
  // (phase 0 the thumb moving, 1 let go, 2 the shown position back).
  int StepPosition(int position, int back);
  int SeekToPosition(int seconds, int phase);
  // Hands the queue over to the MD player: one track (the current one) or all; `reload`
  // reads the bar's CD drive again first.
  void HandOverToDeckPlayer(BOOL oneTrack, BOOL reload);
  int PassQueueToDeckPlayer();
  void ReloadDrive(const CString& drive);
  // Post (send) to the other programs' published windows: 1 when there was one.
  int PostToPlaylistWindow(UINT msg, WPARAM w, LPARAM l);
  int PostToSearchWindow(UINT msg, WPARAM w, LPARAM l);
  int SendToSearchWindow(UINT msg, WPARAM w, LPARAM l);

  // ---- State shared by the parts (Part fields keep their names) ----
  CPlayQueue m_queue;
  CPlayEngine m_engine;
  std::unique_ptr<CChangerLink> m_pOwnedChangerLink;
  CChangerLink& m_changerLink;
  // The MD editor relay over the changer link, and the MD player's link.
  std::unique_ptr<CRiDezareRelay> m_pStateCtl = std::make_unique<CRiDezareRelay>(&m_changerLink);
  std::unique_ptr<CDeckLink> m_pDeckLink = std::make_unique<CDeckLink>();
  orvex::CDiscAnalysisHolder m_discSense;
  CToolTipCtrl m_toolTip;
  struct LastPackage {
    int packageId = 0;
    int order = 0;
    int playMode = -1;
    BOOL pending = FALSE;
  } m_lastPackage;
  CLevelPanelDriver m_levelPanel;
  CSkinDispatch m_skinButtons, m_skinAux, m_bitmapButtons, m_colourObject;
  IUnknown* m_pSkinObject = nullptr;
  IUnknown* m_pFramePainter = nullptr;
  std::unique_ptr<CStateNotifier> m_pNotifier;
  std::unique_ptr<CRemoteControlDriver> m_pDeviceGate;
  std::unique_ptr<CDeviceStatusClient> m_pDeviceStatus;
  std::unique_ptr<orvex::COutputSwitch> m_pOutputSwitch;
  std::unique_ptr<COptionDlg> m_optionDlg;
  orvex::CRecModeLock m_recModeLock;
  CFont m_font;

  CTitleDisplay m_titleDisplay;
  CTimeButton m_timeDisplay;
  CPlayModeIcon m_playModeIcon;
  CLevelDisplay m_levelDisplay;
  CPressNotifyButton m_btnStop, m_btnPlay, m_btnNext, m_btnPrev, m_btnPause;
  CPressPostButton m_btnFF, m_btnRew;
  CJacketStatic m_jacket;
  CJacketWindow m_jacketWindow{this};
  CSliderCtrl m_slider;
  // Files and lists dropped on the bar.
  COrvexDropTarget m_dropTarget;
  // The last list received from another program (over the clipboard or dropped).
  CPackageListBlock m_receivedList;
  CCriticalSection m_csQueue;
  // The catalogue root, made at its first use and kept to the end.
  IAVDBRoot* m_pCatalogRoot = nullptr;
  IAVDBStockRoot* m_pStockRoot = nullptr;

  // Settings.
  BOOL m_bPackageResume = FALSE;
  CString m_strNoJacket, m_strPackageJacket, m_strDiscJacket, m_strCdromDrive;
  CString m_strDatabaseFile, m_strDatabaseFile2, m_strShelfViewPath, m_strHelpPath;
  DWORD m_nHelpTopic = 0;
  CString m_strVitranaPath, m_strDeckPlayerPath, m_strRemoteRelayPath, m_strDvdPlayerPath;
  DWORD m_dwRemocon = 0;
  CPoint m_ptMovie{-1, -1};
  BOOL m_bMovieValid = FALSE;
  CPoint m_ptJacket{-1, -1};
  BOOL m_bJacketValid = FALSE;
  DWORD m_bAutoRegVideoCD = 1, m_bAutoRegMusicCD = 1, m_bAutoPlayVideoCD = 1;
  DWORD m_bNoMpeg2 = 0, m_bEnableControlTesslink = 1, m_bEnableOpticalRec = 0;
  DWORD m_bDvdInstalled = 1;
  // The Playlist Title dialog's "Open Playlist Window" box as the user last left it.
  BOOL m_bOpenListAfterRegister = TRUE;

  // Run-time fields.
  int m_nPlayMode = orvex::kModeNormal;
  int m_nBarMode = 1;
  int m_nAutorunMode = 0;
  BOOL m_bBusy = FALSE;
  BOOL m_bDiscInserted = FALSE;
  BOOL m_bControlsEnabled = TRUE;
  int m_nChanger = 0, m_nChangerDisc = 1, m_nChangerTrack = 0, m_nChangerState = 0;
  BOOL m_bChangerTocPending = FALSE;
  CString m_strChangerText1, m_strChangerText2;
  HWND m_hDvdWnd = nullptr;
  HWND m_hBandMeterWnd = nullptr;
  BOOL m_bVisualizerRunning = FALSE;
  HACCEL m_hAccel = nullptr;
  CRect m_rcBar, m_rcWindow;
  void* m_hRemoteRelay = nullptr;
  DWORD m_nRemoteRelayCookie = 0;
  DWORD m_hSpinKnob = 0;
  std::array<HANDLE, orvex::kEventCount> m_hEvents{};
  // The answer flags of the changer link.
  BOOL m_bStatusAnswer = FALSE, m_bPlayingAnswer = FALSE, m_bReadyAnswer = FALSE;
  BOOL m_bDiscDataAnswer = FALSE, m_bMemoAnswer = FALSE, m_bDiscTextAnswer = FALSE,
       m_bTrackTextAnswer = FALSE, m_bTrackTimeAnswer = FALSE;
  CCbData m_statusRecord, m_modelRecord;
  // The last disc-data answer (bit 0 a memo, bit 4 the disc text, bit 5 track texts).
  CCbData m_discDataRecord;
  // The record memo and text requests fill, and the text of the last such answer.
  CTextStringData m_textRecord;
  CString m_strAnswerText;
  CIndexCharData m_tocRecord;
  // By track number 1..99: the track in bits 0-7, minutes 8-15, seconds 16-23.
  std::array<DWORD, 100> m_trackTimes{};
  DWORD m_dwPositionWord = 0;
  std::array<LONG, 9> m_skinCookies{};  // STOP PLAY PAUSE NEXT PREV FF REW _ x
  LONG m_dwSkinCookie = 0;
  LONG m_nScratchCookie = 0;
  DWORD m_dwSliderLength = 0;
  DWORD m_dwSliderPos = 0;
  COLORREF m_crPanelBack, m_crPanelLit, m_crPanelDim;
  HBRUSH m_brPanelBack = nullptr;  // made at the first paint after the colours changed
  COLORREF m_crAreaBack, m_crAreaLit, m_crAreaDim;
  COLORREF m_crFrameLight, m_crFrameShadow, m_crFrameDark;
  BOOL m_bAnalyzerColoursPending = TRUE;
  int m_nAnalyzerViewMode = 1;
  CString m_strDroppedFiles;
  // Paths forwarded by second starts, in the order they came (WM_COPYDATA), for the file
  // command (WM_USER+102 with wParam 0) to take.
  std::deque<CString> m_forwardedPaths;

  // The skin cookie slots.
  enum {
    kCookieStop,
    kCookiePlay,
    kCookiePause,
    kCookieNext,
    kCookiePrev,
    kCookieFF,
    kCookieRew,
    kCookieMinimize,
    kCookieClose
  };

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override {}
  BOOL PreTranslateMessage(MSG* pMsg) override;

  DECLARE_MESSAGE_MAP()
  void OnTimer(UINT_PTR id);
  void OnClose();
  BOOL OnEraseBkgnd(CDC* dc);
  HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
  BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
  void OnGetMinMaxInfo(MINMAXINFO* info);
  void OnMove(int x, int y);
  void OnDrawItem(int id, DRAWITEMSTRUCT* item);
  LRESULT OnStateChange(WPARAM w, LPARAM l);
  LRESULT OnChangerControl(WPARAM w, LPARAM l);
  LRESULT OnVpmlockQuitReuqst(WPARAM w, LPARAM l);
  LRESULT OnOwnFF(WPARAM w, LPARAM l);
  LRESULT OnOwnRew(WPARAM w, LPARAM l);
  LRESULT OnOwnFFLong(WPARAM w, LPARAM l);
  LRESULT OnOwnRewLong(WPARAM w, LPARAM l);
  LRESULT OnOwnFFEnd(WPARAM w, LPARAM l);
  LRESULT OnOwnRewEnd(WPARAM w, LPARAM l);
  LRESULT OnOwnStop(WPARAM w, LPARAM l);
  // Commands of other programs, handled by the bar's disc, file and package parts.
  LRESULT OnPlayPackage(WPARAM w, LPARAM l);
  LRESULT OnPlayDrive(WPARAM w, LPARAM l);
  LRESULT OnPlayFile(WPARAM w, LPARAM l);
  LRESULT OnQvClipboard(WPARAM w, LPARAM l);
  LRESULT OnOrvexDropped(WPARAM w, LPARAM l);
  void OnOpenFile();
  void OnCdromSettings();
  void OnRegisterClicked();
  void OnPackageNumber();
  LRESULT OnRecMode(WPARAM w, LPARAM l);
  LRESULT OnRecAllTrackPost(WPARAM w, LPARAM l);
  LRESULT OnStepPositionMessage(WPARAM w, LPARAM l);
  LRESULT OnSeekPositionMessage(WPARAM w, LPARAM l);
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  LRESULT OnRecOneTrackPost(WPARAM w, LPARAM l);
  void OnAddPackageToDubbingList();
  void OnAddContentToDubbingList();
  void OnPlayExternalDevice();
  void OnComPortSettings();
  LRESULT OnNoAction(WPARAM w, LPARAM l);
  LRESULT OnPlayPost(WPARAM w, LPARAM l);
  void OnPlayClicked();
  void OnStopClicked();
  void OnNextClicked();
  void OnPrevClicked();
  void OnPauseClicked();
  void OnTransportPressed(UINT id);
  void OnTransportReleased(UINT id);
  void OnExitCommand();
  // Buttons, menus and small commands.
  void OnVolumeButton(UINT id);
  LRESULT OnLevelCleared(WPARAM w, LPARAM l);
  LRESULT OnMixerControlChange(WPARAM w, LPARAM l);
  void OnMutingClicked();
  void OnVolClicked();
  void OnTimeMenu();
  void OnTimeMode(UINT id);
  void OnTimeDisplayClicked();
  void OnPlayModeMenu();
  void OnPlayModeCommand(UINT id);
  void OnMinimizeClicked();
  void OnCloseClicked();
  void OnToggleBarMode();
  LRESULT OnIconNotify(WPARAM w, LPARAM l);
  void OnOpenPlaylist();
  void OnResumeLastPackage();
  void OnAvPlayerSetup();
  // The frame, the context menu, the keys (Frame.cpp).
  void OnSysCommand(UINT id, LPARAM l);
  void OnContextMenu(CWnd* wnd, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnAbout();
  void OnFullMode();
  void OnSimpleMode();
  void OnOptionButton();
  void OnOptionsCommand();
  LRESULT OnPrefsSheetRequested(WPARAM w, LPARAM l);
  void OnHelp();
  // Links to other programs (Links.cpp).
  void OnGo();
  LRESULT OnPrefsSheetModified(WPARAM how, LPARAM l);
  // System events (SystemEvents.cpp).
  LRESULT OnPowerBroadcast(UINT event, LPARAM data);
  LRESULT OnDisplayChange(WPARAM w, LPARAM l);
  LRESULT OnMciNotify(WPARAM flags, LPARAM device);
  BOOL OnDeviceChange(UINT event, uintptr_t data);
  void OnActivate(UINT state, CWnd* other, BOOL minimized);
  LRESULT OnSysColorChange(WPARAM w, LPARAM l);
  // The analyzer area and the visualizer (Analyzer.cpp).
  void OnDisplayModeButton();
  void OnDisplayModeCommand(UINT id);
  LRESULT OnBandMeterHwnd(WPARAM window, LPARAM l);
  LRESULT OnBandMeterQuit(WPARAM w, LPARAM l);
  LRESULT OnBandMeterDrawingStopped(WPARAM w, LPARAM l);
  void OnVisualizer();
  LRESULT OnVisualizerLaunch(WPARAM w, LPARAM l);
  LRESULT OnVisualizerClose(WPARAM w, LPARAM l);
  // The DVD player, the remote control, the jog dial, play requests (RemoteKeys.cpp).
  void OnDvdButton();
  LRESULT OnDvdSucceeded(WPARAM window, LPARAM l);
  LRESULT OnDvdClosed(WPARAM w, LPARAM l);
  LRESULT OnRemoteKey(WPARAM w, LPARAM key);
  LRESULT OnSpinKnob(WPARAM direction, LPARAM l);
  LRESULT OnPlayTrackPost(WPARAM track, LPARAM reload);
  // Drive-change reports and package deletions of other programs (DriveCheck.cpp).
  LRESULT OnDriveDevChange(WPARAM code, LPARAM l);
  LRESULT OnSeekPanePkgDelete(WPARAM package, LPARAM l);
  LRESULT OnCdromSetting(WPARAM w, LPARAM l);
  // The search window (SearchLink.cpp): opened at `deviceMode` over the bar's catalogue;
  // 0 without its library or the catalogue.
  int OpenSearchWindow(int deviceMode);
  void OnSearchButton();
  void OnOpenPackageSearch();
  LRESULT OnOpenChangerSearch(WPARAM changer, LPARAM l);

 public:
  BOOL LoadWindowPosition(RECT* out);

 protected:
 public:
  int ToggleMute();
  void CyclePlayMode();
  void OpenOptions(int page);
  // Menu 129 as the bar's state makes it (the caller destroys the menu); its popup in
  // `popup`. Null without the menu.
  HMENU LoadContextMenu(HMENU* popup);
  // Menu 416 with the current display mode ticked (the caller destroys the menu).
  HMENU LoadDisplayModeMenu(HMENU* popup);
  CString m_strComPort;
  // Set on resume: the next display change is passed over.
  BOOL m_bSkipDisplayChange = FALSE;
  // The look of the layouts: the skinned buttons again with the layout's flags (0x600 the
  // full bar, 0x605 the simple bar), the display controls' colours.
  void ApplySkinMode(LONG flags);
  void ApplyBarColours();
  // The analyzer area's colours written where the analyzer reads them.
  void WriteAnalyzerColours();
  void PaintSimpleBackground(HDC dc, COLORREF light, COLORREF shadow);

 private:
  void ShuffleQueue();
  // Shift+F10 or the context-menu key: the menu at the client corner + (5, 5).
  bool ContextMenuKey(const MSG* msg);
  void CreateEvents();
  void SetupFonts();
  void RegisterSkins();
  void PlaceControls();
  void InitToolTips();
  void PlaceMovieWindow();
  void RememberMovieWindow();
  void ShowCurrentItem(CPlayItem* item);
  void MarkPlayed(int position);
  void RestartTimer();
  void FastStart(bool forward);
  void FastEnd(bool forward);
  BOOL IsRecording() const { return m_pNotifier->m_nRecord != 0; }
  int PlayState() const { return m_pNotifier->m_nPlayState; }
  void SetPlayState(int state) { m_pNotifier->SetPlayState(state); }
  // The order a history entry records for the current position.
  int OrderOfPosition(int position) const;
  void DebugBox(const char* text);

  orvex::CommandMessages m_messages;
  BOOL m_bInitDone = FALSE;
};
