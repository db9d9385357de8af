// CMoviePane: the window the bar plays a movie file in. A modeless dialog with a thin
// frame, a "CFG" button and a label under the picture. Files ending in "mov" or "qt" play
// through the movie-controller player, every other file through the filter graph. The
// window sizes itself to the movie, offers natural, 4:3 and 16:9 sizes and a full-screen
// mode (letterboxed when the machine's "LetterBox" is 1), and forwards option requests to
// the bar as WM_PREFSSHEET_REQUESTED.
//
// The bar makes the object with new, gives it its notify window, calls Create, Open, the
// transport operations and Close, polls Status and Position, then DestroyWindow and delete.
#pragma once

#include <memory>

#include "platform/classlib/dialog.h"
#include "platform/cstring.h"
#include "video/MoviePlayers.h"

class CFxPane;
class CSkinDispatch;
class CiWLXMarker;

class CMoviePane : public CDialog {
 public:
  explicit CMoviePane(CWnd* parent = nullptr);
  ~CMoviePane() override;
  CMoviePane(const CMoviePane&) = delete;
  CMoviePane& operator=(const CMoviePane&) = delete;

  BOOL DestroyWindow() override;
  // Without a window: makes it (hidden). With one: shows it. Returns the shown flag.
  virtual BOOL Create();

  // Nonzero when the movie opened; a movie already open is not replaced (0).
  BOOL Open(CString path, int show);
  BOOL Close();
  BOOL Play();
  BOOL Stop();
  BOOL Pause();
  // Packed times: byte 1 minutes, byte 2 seconds, byte 3 frames of 1/75 s.
  BOOL Seek(DWORD packed);
  BOOL Position(DWORD* packed);
  BOOL Length(DWORD* packed);
  // 1 playing, 2 stopped, 3 paused, 4 at the end.
  BOOL Status(DWORD* code);
  BOOL IsShown() const { return m_bShown; }
  void SetWindowPosFlag(int topmost);
  void SetNotifyHwnd(HWND notify) { m_hNotify = notify; }
  void UpdateVideoWindow(int keepSettings);
  void SetFrameSize(CSize size);
  void SetFramePosition(CPoint point);

  // The registered message the option requests are posted as.
  static UINT PrefsSheetRequestedMessage();

  // For tests and the bar's diagnostics.
  bool IsFullScreen() const { return m_bFullScreen; }
  bool IsQuickTimeActive() const { return m_bQuickTime; }
  CRect PictureRect() const { return m_rcPicture; }
  CiWLXMarker* Marker() const { return m_pMarker.get(); }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override { OnClose(); }
  void OnCancel() override { OnClose(); }
  BOOL PreTranslateMessage(MSG* msg) override;
  // The movie library sees every message of the window (but its background's) before the
  // window's own handling in its map.
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;

  DECLARE_MESSAGE_MAP()
  void OnCfgButton();
  void OnNormalSize() { OnAspectSize(4, 3); }
  void OnWideSize() { OnAspectSize(16, 9); }
  void OnConfig() { PostOption(5); }
  void OnQuorvel() { PostOption(6); }
  void OnTop() { PostOption(1); }
  void OnSize(UINT, int, int);
  void OnMove(int, int);
  void OnSizing(UINT, RECT* rect);
  void OnGetMinMaxInfo(MINMAXINFO* info);
  LRESULT OnNcHitTest(CPoint point);
  LRESULT OnDisplayChange(WPARAM, LPARAM);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnLButtonDblClk(UINT, CPoint point);
  void OnContextMenu(CWnd*, CPoint at);
  void OnActivate(UINT state, CWnd*, BOOL);
  void OnSysCommand(UINT id, LPARAM);
  LRESULT OnMarkerReleaseRequest(WPARAM, LPARAM);
  LRESULT OnEffectOperationMessage(WPARAM, LPARAM);
  LRESULT OnEffectOffMessage(WPARAM, LPARAM);

 private:
  void OnClose();
  CRect GetAMRect();
  BOOL RedrawDialog();
  void ResizeAM();
  void ResizeDialog();
  void GetClientRectWithPos();
  void PutAMToDialog();
  void RemoveAMFromDialog();
  void OnMaximize();
  void LeaveFullScreen();
  void OnDefSize();
  void OnAspectSize(int num, int den);
  void ShowMenu(int which, CPoint at);
  void PostOption(WPARAM what);
  void OnEffect();
  void OnEffectOperation();
  void RepaintPausedFrame();
  BOOL PaintBackground(HDC dc);
  int NonClientHeight() const;

  CWnd* m_pParent = nullptr;
  CMovieFilterGraph m_graph;
  CRect m_rcNatural{0, 0, 384, 286};
  CRect m_rcFrame{0, 0, 384, 286};
  CString m_strPath;
  BOOL m_bShown = FALSE;
  bool m_bLayoutReady = false;
  bool m_bFullScreen = false;
  HWND m_hNotify = nullptr;
  int m_nTopmost = 0;
  bool m_bMarkerEnabled = false;
  std::unique_ptr<CFxPane> m_pFxPane;
  std::unique_ptr<CiWLXMarker> m_pMarker;
  CRect m_rcNormal{0, 0, 384, 286};
  bool m_bEffectWindow = false;
  std::unique_ptr<CQuickTimeMovie> m_pQuickTime;
  std::unique_ptr<CSkinDispatch> m_pStartup;
  std::unique_ptr<CSkinDispatch> m_pCfgSkin;
  LONG m_nCfgCookie = 0;
  HICON m_hIcon = nullptr, m_hSmallIcon = nullptr;
  bool m_bQuickTime = false;
  bool m_bLetterBox = false;
  double m_dAspect = 4.0 / 3.0;
  bool m_bMovieOpen = false;
  CRect m_rcPicture;
};
