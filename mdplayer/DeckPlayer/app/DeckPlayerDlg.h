// CRIDezareDlg: the MD player's one window. It shows the disc in the deck (name, track list,
// the front display), offers the transport commands, takes the deck controller's unit
// events, polls the controller every 55 ms and queues contents for dubbing (a catalogue
// package from a second start or the start request, a CF_Orvex list from the clipboard).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DeviceStatusWatcher.h"
#include "DubbingList.h"
#include "EditDialogs.h"
#include "EnableRules.h"
#include "HoldButton.h"
#include "MDSettings.h"
#include "MainLayout.h"
#include "Panels.h"
#include "TrackListView.h"
#include "common/RemoteControlDriver.h"
#include "common/SkinDispatch.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/listctrl.h"
#include "platform/classlib/msgmap.h"
#include "platform/controls/menu.h"

class CDeckController;

namespace deckplayer {

class CProgressDialog;
class CRIDezareDlgAutoProxy;

// The registered messages the window hears, asked for on first use.
struct DeckPlayerMessages {
  UINT unitMd, unitProgress, unitSyncRec, registerContents, clipboard;
  UINT cfOrvex;
  UINT remoteKey;
  UINT deviceStatus;
};
const DeckPlayerMessages& Messages();

class CRIDezareDlg : public CDialog, public IPanelSource, public IEditHost, public ITrackListHost {
 public:
  // `controller` is the application's (started, or null when none is attached).
  CRIDezareDlg(CDeckController* controller, bool internalMd);
  ~CRIDezareDlg() override;

  // ---- What the panels show ----
  bool GetDisplayTime(int* minutes, int* seconds, bool* remaining) override;
  bool GetInputMode(int* mode) override;
  bool GetChannelMode(int* mode) override;
  bool GetDiscTotalTime(int* minutes, int* seconds) override;
  bool GetDiscUsedTime(int* minutes, int* seconds) override;
  bool GetQueuedDubbingSeconds(int* seconds) override;

  // ---- Services ----
  void UpdateControls();
  void RefreshDiscName();
  bool FillTrackList();
  void ClearDisc();
  // Draws the state icon of `row` again (-1: of every row).
  void InvalidateIcons(int row);
  // Queues a catalogue package's contents (all for an order below 1) for dubbing.
  bool QueuePackageForDubbing(long packageId, short order) override;
  bool QueueBlockForDubbing(const CPackageListBlock& block);
  void EndDubbing();
  // Records the queued contents with the bar playing them, then writes their titles.
  void StartDubbing();
  // Reads the start request the application left and applies it; false when it held nothing.
  bool ApplyStartRequest();

  // ---- What the edit windows ask ----
  void CancelEdit() override;
  void EndEdit() override;
  void DivideDialogClosed() override;
  void CombineDialogClosed() override;
  void ABEraseDialogClosed() override;
  void AdjustDividePoint(int offset) override;
  void ExecuteDivide() override;
  void PreviewCombine(int first, int second) override;
  void ExecuteCombine(int first, int second) override;
  void AdjustPointA(int offset) override;
  void AdjustPointB(int offset) override;
  void SetPointA() override;
  void SetNearPointB() override;
  void SetPointB() override;
  // The search keys act while held.
  void StartFastForward() override;
  void StartFastRewind() override;
  void StopSearch() override;

  // ---- What the track list asks ----
  bool EditsAllowedNow() override { return EditAllowed(); }
  bool CanEditTitle(int row) override;
  bool GetRowTitle(int row, std::string* title) override;
  bool CheckTitleText(const std::string& title) override;
  void WriteRowTitle(int row, const std::string& title) override;
  void MoveByDrag(int from, int to) override;

  int Mode() const { return m_nMode; }
  CDubbingList& DubbingList() { return m_dubbingList; }
  // The application hands the window the mutex a second start waits for; the window lets it
  // go once its start request has been applied.
  void SetStartMutex(HANDLE mutex) { m_hStartMutex = mutex; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  BOOL PreTranslateMessage(MSG* msg) override;

  void OnTimer(UINT_PTR id);
  void OnClose();
  void OnDestroy();
  void OnSize(UINT type, int cx, int cy);
  void OnGetMinMaxInfo(MINMAXINFO* info);
  void OnSysCommand(UINT id, LPARAM lparam);
  void OnDrawItem(int id, DRAWITEMSTRUCT* item);
  void OnTimeModeButton();
  void OnTextSetButton();
  void OnTitleSet(UINT id);
  // The popup of the menu bar that holds `command`, or null.
  HMENU PopupHolding(UINT command);
  LRESULT OnUnitMd(WPARAM code, LPARAM result);
  LRESULT OnUnitProgress(WPARAM code, LPARAM value);
  LRESULT OnUnitSyncRec(WPARAM code, LPARAM result);
  LRESULT OnStatusAtStart(WPARAM ok, LPARAM);
  // An automation client's proxy made or let go (see AutoProxy.h).
  LRESULT OnAutoProxy(WPARAM make, LPARAM proxy);
  LRESULT OnRegisterContents(WPARAM order, LPARAM packageId);
  LRESULT OnClipboardList(WPARAM, LPARAM);

  void OnPower();
  void OnPowerOn();
  void OnPowerOff();
  void OnEject();
  void OnStop();
  void OnPlay();
  void OnPause();
  void OnNext();
  void OnPrevious();
  LRESULT OnRemoteKey(WPARAM, LPARAM record);
  // The built-in unit's input selector changed: its state is read and shown.
  LRESULT OnDeviceStatus(WPARAM, LPARAM);
  void OnRecord();
  void OnEndDubbing();
  void OnTimeMode(UINT id);
  // The edit commands.
  void OnMove();
  void OnDivide();
  void OnCombine();
  void OnABErase();
  void OnErase();
  void OnEraseAll();
  void OnPlaySelected();
  void OnListDoubleClick(NMHDR*, LRESULT* result);
  // The state icon a row shows.
  void OnListDispInfo(NMHDR* header, LRESULT* result);
  // The selection changed: the edit commands follow it.
  void OnListItemChanged(NMHDR*, LRESULT* result);
  void OnContextMenu(CWnd* window, CPoint point);
  void OnModifyName();
  // The disc's label: the label maker with the disc's name and its tracks.
  void OnLabelPrint();
  // The program's help: its topic in the suite's help file, through the help control.
  void OnHelp();
  // The disc name edit lost the focus: its text is written to the disc when it changed.
  void OnDiscNameKillFocus();
  void OnAbout();
  void OnFileClose();
  DECLARE_MESSAGE_MAP()

 private:
  DeckFacts Facts();
  void LayOut();
  void PlaceWindow();
  void AddQueuedRows(int from);
  std::string TitleOfTrack(int index);
  void StatusAtStart(bool ok);
  void ReleaseStartMutex();
  void WaitFor(HANDLE event);
  void PumpMessages();
  void InvalidatePanels();
  void SetPanelsActive(bool on);
  void SwitchTitleSetForDubbing(bool start);
  // The UI library: the buttons handed to its skins, the panels in its colours, a skin's
  // state (1 normal, 2 lit) and the transport's states from the deck's play state.
  void RegisterSkins();
  void ApplyPanelColours();
  void SetSkinState(int control, LONG state);
  void SetTransportSkins(int playState);
  CSkinDispatch* EditSkins() { return m_skinButtons.m_lpDispatch ? &m_skinButtons : nullptr; }
  // The dubbing run's steps.
  bool BarStopped();
  void RecordEntry();
  void WriteTitles(bool lastFailed);
  void FinishDubbing();
  // The edits: the play-mode check (false, with its message, when the deck refuses edits
  // now), the selected rows (0-based, in list order), the edit events' ends.
  bool EditAllowed();
  std::vector<int> SelectedRows();
  void EraseQueuedRows(const std::vector<int>& rows);
  void OnEditEvent(int code, LPARAM result);
  // A title typed by the user (UTF-8) as the disc's current title set holds it (CP932).
  std::string ToDiscText(const std::string& typed) const;
  // An edit window that closed is let go on the next tick (it may still be on the stack).
  void Retire(std::unique_ptr<CEditWindow> window);

  CDeckController* m_pController;
  bool m_bInternalMd;
  CMDSettings m_settings;
  CGeneralSettings m_general;
  CMainLayout m_layout;
  CDubbingList m_dubbingList;
  CTrackListView m_list;
  CTimePanel m_time;
  CInputModePanel m_input;
  CChannelPanel m_channel;
  CLabelPanel m_inputLabel, m_recLabel, m_scale0, m_scale50, m_scale100, m_timeLabel;
  CDiscUsageBar m_usage;
  CBevelFrame m_frame;
  CSeparatorLine m_separatorTop, m_separatorBottom;
  CHoldButton m_fastForward, m_fastRewind, m_next, m_previous, m_stop;
  CRemoteControlDriver m_remote;
  // The UI library's objects (with "enable_cuil" only), the skinned buttons' cookies and the
  // pictures given to them.
  bool m_bUseUiLibrary = true;
  CSkinDispatch m_skinButtons, m_skinAux, m_colourObject, m_bitmapButtons;
  std::map<int, LONG> m_cookies;
  std::vector<HBITMAP> m_skinPictures;
  // The built-in unit only: its input selector (device status) and the sound card's mixer.
  CDeviceStatusWatcher m_deviceStatus;
  int m_nInternalInput = 0;
  COleDispatchDriver m_mixer;
  bool m_bMixer = false;
  std::unique_ptr<CProgressDialog> m_pReadProgress, m_pEraseProgress;
  std::unique_ptr<CSeparateDialog> m_pSeparateWnd;
  std::unique_ptr<CCombineDialog> m_pCombineWnd;
  std::unique_ptr<CABEraseDialog> m_pABEraseWnd;
  std::vector<std::unique_ptr<CEditWindow>> m_retired;
  CMDMessage m_message;
  HACCEL m_hAccel = nullptr;
  HIMAGELIST m_hTrackIcons = nullptr;
  int m_nLastCurrentIcon = 0;
  HFONT m_hCaptionFont = nullptr;
  HANDLE m_hPowerDone = nullptr, m_hEjectDone = nullptr;
  HANDLE m_hDiscTitleDone = nullptr, m_hTrackTitleDone = nullptr;
  CDiscTextConverter m_converter;
  HANDLE m_hStartMutex = nullptr;
  // The automation client's proxy while one exists, and whether the window was closed
  // (hidden) meanwhile.
  CRIDezareDlgAutoProxy* m_pAutoProxy = nullptr;
  bool m_bClosedWhileHeld = false;
  int m_nMode = kModeStarting;
  int m_nTextMode = 0, m_nSavedTextMode = 0, m_nTimeMode = 0;
  int m_nCurrentTrack = -1;
  int m_nDubBase = 0, m_nDubIndex = 0, m_nDubPlayer = 0;
  // One run's values: the entries to record, the tracks recorded, the next title, and
  // whether the first title set is done.
  int m_nRunEntries = 0, m_nRunRecorded = 0, m_nTitleIndex = 0;
  bool m_bAsciiTitlesDone = false;
  bool m_bSector4 = true, m_bCopyTextSector1 = true, m_bOpticalRec = false;
  bool m_bAnalogSyncRec = false, m_bCoaxialSyncRec = false;
  bool m_bBlink = false;
  bool m_bLabelToolInstalled = false;
  CString m_strHelpFile = "Halvane.hlp";
  DWORD m_nHelpTopic = 894;
  int m_nTicks = 0;
  RECT m_defaultWindow{};
  int m_nDefaultClientWidth = 0, m_nDefaultClientHeight = 0;
  // The block being queued (QueueBlockForDubbing), else null.
  const CPackageListBlock* m_pendingBlock = nullptr;
};

}  // namespace deckplayer
