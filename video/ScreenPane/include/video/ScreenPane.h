// CScreenPane: a window in which a Video CD is shown and navigated. A modeless dialog with
// a thin frame around the picture and a bottom strip with the "CFG" button and, while the
// extra panel is open, the Menu number, Scene and Audio channel combos and RETURN2. The
// window follows the disc's play-back control itself: it starts each item, advances at
// the end of an item and when a list's wait runs out, honours auto pauses, answers clicks
// on hot spots and takes numbers from the Menu combo, the numeric keypad keys and its
// keypad dialog (CVcdControlDlg). A caller-supplied notify window is told when an item
// starts (WM_USER+110), receives the player's failure notices and is asked to open the
// option window (registered "WM_PREFSSHEET_REQUESTED").
//
// Calling order: construct; SetNotifyHwnd; Open(drive root); Play; transport and
// navigation; Close (before another Open); delete. Create and DestroyWindow show and hide
// the window between uses.
#pragma once

#include <initializer_list>
#include <memory>

#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"
#include "platform/cstring.h"
#include "video/KeypadEntry.h"
#include "video/MovieLayout.h"

class CVcdCtrl;
class CPlayItem;
class CDgvCtrl;
class CiWLXMarker;
class CScreenPane;
class CSkinDispatch;

namespace screenpane {
// The UI library's button skin on a button (shared with the movie window).
using moviepane::SkinButton;
// Announces this library to the UI library's start-up object (made once per window
// object): the library's instance handle and the running application's thread.
void AnnounceModule(std::unique_ptr<CSkinDispatch>& startup);
// Makes a window's tool tips: one tool per control, its text asked of the window when shown.
void AddToolTips(CToolTipCtrl& tips, CWnd* window, std::initializer_list<int> controls);
// Answers a tool tip's TTN_NEEDTEXT with string `text` of this library (0: not ours).
BOOL FillToolTip(NMHDR* header, UINT text, LRESULT* result);
}  // namespace screenpane

// A push button that passes the keys pressed on it to the top-level window it belongs to.
class CKeyRelayButton : public CButton {
 public:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
};

// The keypad: a small modeless dialog with the digits, ">10", "10/0" and RETURN2, shown
// near a click on the picture.
class CVcdControlDlg : public CDialog {
 public:
  enum : int { kFirstDigit = 1406, kTwoDigits = 1415, kZero = 1416, kReturn = 1428, kClose = 1429 };

  explicit CVcdControlDlg(CWnd* parent);
  ~CVcdControlDlg() override;
  CVcdControlDlg(const CVcdControlDlg&) = delete;
  CVcdControlDlg& operator=(const CVcdControlDlg&) = delete;

  void SetOwnerPane(CScreenPane* pane) { m_pOwner = pane; }
  // Shows the keypad at this offset from the owner window's top-left corner (making its
  // window the first time).
  virtual int ShowAt(int x, int y);
  // Hides; the window lives as long as the object.
  BOOL DestroyWindow() override;
  void EnableReturn(int enable);
  void SetTopmost(int topmost) { m_nTopmost = topmost; }
  const CKeypadEntry& Entry() const { return m_entry; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override { DestroyWindow(); }
  void OnCancel() override { DestroyWindow(); }
  BOOL PreTranslateMessage(MSG* msg) override;

  DECLARE_MESSAGE_MAP()
  void OnDigit(UINT id);
  void OnReturnButton();
  void OnCloseButton() { DestroyWindow(); }
  void OnToolTipText(UINT, NMHDR* header, LRESULT* result);
  void OnKeyDown(UINT key, UINT, UINT);

 private:
  void Position();

  CWnd* m_pParent;
  CScreenPane* m_pOwner = nullptr;
  int m_nOffsetX = 0, m_nOffsetY = 0;
  int m_nTopmost = 0;
  CKeypadEntry m_entry;
  CToolTipCtrl m_tips;
  std::unique_ptr<CSkinDispatch> m_pStartup;
  std::unique_ptr<CSkinDispatch> m_pReturnSkin;
  LONG m_nReturnCookie = 0;
};

class CScreenPane : public CDialog {
 public:
  explicit CScreenPane(CWnd* parent = nullptr);
  ~CScreenPane() override;
  CScreenPane(const CScreenPane&) = delete;
  CScreenPane& operator=(const CScreenPane&) = delete;

  // Hides instead of destroying.
  BOOL DestroyWindow() override;
  // Without a window: makes it hidden. With one and a disc: shows it. The shown flag.
  virtual int Create();

  // drive_root: "Q:\" (or a native folder ending in "/"). 1 opened, 0 failed.
  int Open(CString drive_root);
  int Close();
  int Play();
  int Pause();
  int ResumeStream();
  int Stop();
  // Packed times: byte 1 minutes, byte 2 seconds, byte 3 units of 13 ms.
  int Seek(unsigned long packed);
  int Position(unsigned long* packed);
  int Length(unsigned long* packed);
  // 0 no disc, 1 playing, 2 no current item, 3 paused, 4 stopped or ended.
  int Status(unsigned long* code);
  int Numeric(unsigned long n);
  void Prev();
  void Next();
  void Retn();
  void Default();
  int SelectScene(unsigned long list_id);
  int SelectTrackInScene(unsigned short track);
  unsigned long GetListIdByTrack(unsigned short track);
  unsigned short CanFunction();
  int SetAuSel(int channel);
  int GetAuSel();
  CString GetFilePath();
  unsigned short GetTrackNo();
  CVcdCtrl* GetVcdCtrl() { return m_pVcd.get(); }
  void DeleteVcdControl() { m_pKeypad = nullptr; }
  int IsShown() const { return m_bShown; }
  void SetNotifyHwnd(HWND notify) { m_hNotify = notify; }
  void SetWindowPosFlag(int topmost);
  void UpdateVideoWindow(int keep);
  void SetFrameSize(CSize size);
  void SetFrameMultified(unsigned k);
  void SetFramePosition(CPoint point);
  int OnToolTips(UINT id, NMHDR* header, LRESULT* result);

  static void PutMarkerLine(CDC* dc, long left, long right, long y);
  static void PutBlackLine(CDC* dc, long width, long y);
  // The registered messages the window posts and answers.
  static UINT PrefsSheetRequestedMessage();
  static UINT MarkerReleaseMessage();

  // For tests and diagnostics.
  bool IsFullScreen() const { return m_bFullScreen; }
  bool IsPanelOpen() const { return m_bPanelOpen; }
  CRect SavedRect() const { return m_rcSaved; }
  CVcdControlDlg* Keypad() const { return m_pKeypad; }
  CiWLXMarker* Marker() const { return m_pMarker.get(); }
  static const int kTimer = 8;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override { DestroyWindow(); }
  BOOL PreTranslateMessage(MSG* msg) override;

  DECLARE_MESSAGE_MAP()
  void OnCloseButton() { DestroyWindow(); }
  void OnPbcButton();
  void OnMenuEdited() { m_bMenuEdited = true; }
  void OnSceneEdited() { m_bMenuEdited = false; }
  void OnMenuChosen();
  void OnSceneChosen();
  void OnAudioChosen();
  void OnNormalSize() { OnAspectSize(4, 3); }
  void OnWideSize() { OnAspectSize(16, 9); }
  void OnOption() { PostOption(0); }
  void OnConfig() { PostOption(5); }
  void OnQuorvel() { PostOption(6); }
  void OnTop() { PostOption(1); }
  void OnCfgButton();
  void OnHelpCommand() {}
  void OnToolTipText(UINT, NMHDR* header, LRESULT* result);
  LRESULT OnMciNotify(WPARAM flags, LPARAM device);
  void OnDestroy();
  void OnSize(UINT, int, int);
  void OnMove(int, int);
  void OnSizing(UINT, RECT* rect);
  void OnGetMinMaxInfo(MINMAXINFO* info);
  LRESULT OnNcHitTest(CPoint point);
  LRESULT OnDisplayChange(WPARAM, LPARAM);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnTimer(UINT_PTR id);
  void OnLButtonDown(UINT, CPoint point);
  void OnMouseMove(UINT, CPoint point);
  void OnLButtonDblClk(UINT, CPoint point);
  void OnKeyDown(UINT key, UINT, UINT);
  void OnContextMenu(CWnd*, CPoint at);
  void OnSysCommand(UINT id, LPARAM);
  void OnActivate(UINT state, CWnd*, BOOL);
  LRESULT OnMarkerReleaseRequest(WPARAM, LPARAM);
  LRESULT OnEffectOperationMessage(WPARAM effect, LPARAM value);
  LRESULT OnEffectOffMessage(WPARAM effect, LPARAM value);

 private:
  CDgvCtrl* Player() const;
  int StatusCode() const;
  void DoTransition(unsigned code);
  int CurrentPlay(CPlayItem* item);
  void AntiPinkBack();
  void ResetAutoPaused();
  void OnTick();
  void OnEndNotice(WPARAM wparam, LPARAM lparam);
  void OnNumberKey(int digit);
  void OnComboChosen(int id);
  void PressAt(POINT p);
  void MoveAt(POINT p);
  void SetMenuComboBox(bool fill);
  void SetSceneComboBox();
  void SetAudioComboBox();
  void StretchDialog();
  void ShrinkDialog();
  void Show(bool on);
  void PutExtendedMenu();
  void PutConfigControls();
  void RedrawDialog();
  void RedrawAM();
  void OnDefSize();
  void OnAspectSize(int num, int den);
  void OnMaximize();
  void LeaveFullScreen();
  void ShowMenu(int which, CPoint at);
  void PostOption(WPARAM what);
  void OnEffect();
  void AskForMarker();
  BOOL PaintBackground(HDC dc);
  void RecordSaved();
  int NonClientHeight() const;
  int NonClientWidth() const;
  HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
  bool ShiftHeld() const;

  CWnd* m_pParent;
  HWND m_hNotify = nullptr;
  CRect m_rcNatural{0, 0, 384, 297};
  CRect m_rcSaved{0, 0, 384, 297};
  CRect m_rcAspect{0, 0, 384, 297};
  bool m_bLayoutReady = false;
  bool m_bPanelOpen = false;
  bool m_bFullScreen = false;
  bool m_bUserPaused = false;
  bool m_bAutoPaused = false;
  bool m_bTimeoutPending = false;
  bool m_bMenuEdited = true;  // the Menu combo was edited last (else the Scene combo)
  int m_bShown = 0;
  bool m_bDiscOpen = false;
  bool m_bItemEnded = false;
  int m_nTopmost = 0;
  bool m_bMarkerWanted = false;
  bool m_bAudioOnly = false;
  bool m_bAudioHeld = false;
  HCURSOR m_hArrow = nullptr, m_hHotSpot = nullptr;
  HICON m_hIcon = nullptr, m_hSmallIcon = nullptr;
  std::unique_ptr<CSkinDispatch> m_pStartup;
  std::unique_ptr<CiWLXMarker> m_pMarker;
  std::unique_ptr<CVcdCtrl> m_pVcd;
  CPlayItem* m_pCurrent = nullptr;
  CVcdControlDlg* m_pKeypad = nullptr;
  HFONT m_hFont = nullptr;
  UINT m_uEffectOperation = 0, m_uEffectOff = 0, m_uMarkerRelease = 0;
  HMENU m_hCfgMenu = nullptr;
  CComboBox m_menuCombo, m_sceneCombo, m_audioCombo;
  CKeyRelayButton m_pbcButton;
  CToolTipCtrl m_tips;
  // The UI library's skins of "CFG" and RETURN2 (plain buttons without the library).
  std::unique_ptr<CSkinDispatch> m_pCfgSkin, m_pReturnSkin;
  LONG m_nCfgCookie = 0, m_nReturnCookie = 0;
};
