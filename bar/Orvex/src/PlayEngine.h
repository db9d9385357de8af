// CPlayEngine: plays the bar's items on the player their device type names: "cdaudio",
// "sequencer" and "sound" on the media player class, "movie" in the movie window, and
// "changer" on a CD changer through the bar's changer link. It keeps the volume panel, the
// optical output selector and the analyzer link told of what plays. Everything runs on
// the bar's user-interface thread; the one wait (a changer's model answer) keeps the
// message loop running.
//
// The players are reached through two small interfaces, so that the program plays on the
// real ones (the media player class with the bar's options, the movie window library)
// and tests on their own.
#pragma once

#include <functional>
#include <memory>

#include "AnalyzerLink.h"
#include "Drivers.h"
#include "platform/com/dispatch.h"
#include "platform/cstring.h"
#include "platform/gdi/classes.h"
#include "platform/kernel/handles.h"
#include "platform/types.h"
#include "platform/ui/types.h"

class CChangerLink;

// What the engine plays "cdaudio", "sequencer" and "sound" items with.
class CEnginePlayer {
 public:
  virtual ~CEnginePlayer() = default;
  virtual BOOL SetDeviceType(const CString& type) = 0;
  virtual BOOL Open(const CString& path) = 0;
  virtual BOOL Close() = 0;
  virtual BOOL IsOpen() const = 0;
  virtual BOOL Play() = 0;
  // From a packed position or a track; to 0 = the end of the from track, -1 = the end of
  // the disc, else a packed position; resume 1 plays from where the player stands.
  virtual BOOL PlayRange(DWORD from, DWORD to, int resume) = 0;
  virtual BOOL Pause() = 0;
  virtual BOOL Stop() = 0;
  virtual BOOL Seek(DWORD position) = 0;
  virtual BOOL GetPosition(DWORD* position) = 0;
  virtual BOOL GetLength(DWORD* length) = 0;
  // 1 playing, 2 stopped, 3 paused, 4 at the end.
  virtual BOOL GetStatus(DWORD* mode) = 0;
  // Where "cdaudio" completion notices go.
  virtual void SetNotifyWindow(HWND window) = 0;
  // The audio scope filter of a file that plays through a filter graph: its window,
  // rectangle and display mode; 0 when there is no scope filter.
  virtual int SetScopeWindow(HWND window) { return 0; }
  virtual int SetScopeRect(int left, int top, int right, int bottom) { return 0; }
  virtual int SetScopeMode(int mode) { return 0; }
  // Whether graphs made from now on get the scope filter.
  virtual void SetScopeEnabled(int enabled) {}
};

// The media player class with the bar's options.
std::unique_ptr<CEnginePlayer> MakeMciPlayer();

// The movie window as the engine uses it.
class CMovieWindow {
 public:
  virtual ~CMovieWindow() = default;
  virtual BOOL Create() = 0;
  virtual BOOL DestroyWindow() = 0;
  virtual BOOL Open(const CString& path, int show) = 0;
  virtual BOOL Close() = 0;
  virtual BOOL Play() = 0;
  virtual BOOL Stop() = 0;
  virtual BOOL Pause() = 0;
  virtual BOOL Seek(DWORD packed) = 0;
  virtual BOOL Position(DWORD* packed) = 0;
  virtual BOOL Length(DWORD* packed) = 0;
  // 1 playing, 2 stopped, 3 paused, 4 at the end.
  virtual BOOL Status(DWORD* code) = 0;
  virtual BOOL IsShown() const = 0;
  virtual void SetWindowPosFlag(int topmost) = 0;
  virtual void SetNotifyHwnd(HWND window) = 0;
  virtual void UpdateVideoWindow(int keepSettings) = 0;
  virtual void SetFramePosition(CPoint point) = 0;
  virtual HWND GetWindowHandle() const = 0;
};

// Makes the movie window object (not yet its window) for an owner window (may be null).
using MovieWindowFactory = std::function<std::unique_ptr<CMovieWindow>(HWND owner)>;
// The movie window library's window.
std::unique_ptr<CMovieWindow> MakeMoviePane(HWND owner);

// The dispatch driver of the volume panel object.
class CLevelPanelDriver : public COleDispatchDriver {
 public:
  // Creates the panel object; FALSE when it is not there.
  BOOL Create();
  virtual BOOL fShow();
  virtual BOOL fSetUsingDeviceType(short type);
  virtual BOOL fMuteAllDeviceExceptUsingOne();
  virtual BOOL fRestoreMutingStatus();

 private:
  BOOL Call(DISPID id);
};

// The movie window, made on first need.
class CMoviePaneHost {
 public:
  explicit CMoviePaneHost(MovieWindowFactory factory = {});
  virtual ~CMoviePaneHost();
  CMoviePaneHost(const CMoviePaneHost&) = delete;
  CMoviePaneHost& operator=(const CMoviePaneHost&) = delete;

  // Each returns 0 when there is no movie window object, unless it makes one.
  BOOL EnsurePane();
  BOOL ShowPane();
  BOOL DestroyPane();
  BOOL Open(const CString& path, int show);
  BOOL Play();
  BOOL Pause();
  BOOL Stop();
  BOOL Close();
  BOOL Seek(DWORD packed);
  BOOL Position(DWORD* packed);
  BOOL Length(DWORD* packed);
  BOOL Status(DWORD* mode);
  BOOL SetFramePosition(int x, int y);
  // Kept until the movie window object exists.
  void SetNotifyHwnd(HWND window);
  HWND GetPaneWindow() const;
  BOOL GetPaneRect(RECT* rect) const;
  BOOL IsShown() const;
  void UpdateVideoWindow(int n);
  void SetWindowPosFlag(int n);
  // The owner the movie window is made with (0 for none).
  void SetOwner(HWND owner);
  BOOL HasPane() const { return m_pPane != nullptr; }
  CMovieWindow* Pane() const { return m_pPane.get(); }

 protected:
  HWND m_hOwner = nullptr;
  HWND m_hNotify = nullptr;
  std::unique_ptr<CMovieWindow> m_pPane;

 private:
  MovieWindowFactory m_factory;
};

class CPlayEngine : public CMoviePaneHost {
 public:
  // Error kinds.
  enum { kErrorNone = 0, kErrorNoAnswer = 2, kErrorOpen = 3, kErrorChanger = 4 };
  // Engine states.
  enum { kPlaying = 1, kStopped = 2, kPaused = 3 };

  // The media player (the real one when null) and the movie window maker (the real one
  // when empty).
  explicit CPlayEngine(std::unique_ptr<CEnginePlayer> player = nullptr,
                       MovieWindowFactory movies = {});
  ~CPlayEngine() override;

  BOOL Open(const CString& path, const CString& device, int track = 0, int disc = 0,
            HWND notifyWindow = nullptr);
  BOOL Play(int span, int cue);
  BOOL Pause();
  BOOL Stop(int close);
  BOOL Close();
  BOOL Release();
  BOOL Seek(DWORD packed);
  BOOL StepForward(int seconds);
  BOOL StepBack(int seconds);
  BOOL SeekToSecond(int second);
  BOOL GetPosition(DWORD* packed);
  BOOL GetLength(DWORD* packed);
  BOOL GetMode(DWORD* mode);
  int GetPlayState();
  BOOL IsMovie() const { return m_strDevice == "movie"; }
  BOOL IsCdAudio() const { return m_strDevice == "cdaudio"; }
  BOOL IsChanger() const { return m_strDevice == "changer"; }
  BOOL SetChangerPosition(DWORD packed);
  void SetChangerLink(CChangerLink* link);
  void SetLevelPanel(CLevelPanelDriver* panel);
  void SetPlaying();
  void ClearPlaying();
  void SetEnableMuting(int n);
  void SetHardwareMidi(int n) { m_nHardwareMidi = n; }
  void SetShowMovie(int n) { m_bShowMovie = n; }
  void SetRecordMode(int on) { m_bRecordMode = on; }
  BOOL PlayRange(DWORD from, DWORD to);
  void DestroyMovieWindow();

  // Forwards to the analyzer link and the scope filter.
  int ShowAnalyzer(int on);
  int SetAnalyzerWindow(HWND window);
  int SetBandMeterWindow(HWND window);
  int IsAnalyzerActive();
  int LoadAnalyzerSettings();
  int SetAnalyzerHold(int flag);
  int SetAnalyzerAutoStart(int flag);
  int PostAnalyzerDisplayMode(int mode);
  int PostAnalyzerColorChange();
  int CloseAnalyzer();
  int SetScopeRect(int left, int top, int right, int bottom);
  int SetScopeMode(int mode);

  const CString& GetDevice() const { return m_strDevice; }
  const CString& GetPath() const { return m_strPath; }
  int GetChanger() const { return m_nChanger; }
  int GetTrack() const { return m_nTrack; }
  int GetDisc() const { return m_nDisc; }
  int GetState() const { return m_nState; }
  int GetErrorKind() const { return m_nErrorKind; }
  void ResetErrorKind() { m_nErrorKind = kErrorNone; }
  int GetLastError() const { return m_nLastError; }
  BOOL IsPlaying() const { return m_bPlaying; }
  BOOL IsMuted() const { return m_bMuted; }
  CAnalyzerLink* Analyzer() const { return m_pAnalyzer.get(); }
  CEnginePlayer* Player() const { return m_player.get(); }
  // The movie window's Close is tried at most this often, 750 ms apart.
  static constexpr int kMovieCloseTries = 10;

 private:
  // A changer call's result: a negative one sets error kind 4 and is kept.
  bool ChangerOk(int result);

  std::unique_ptr<CEnginePlayer> m_player;
  CString m_strDevice;
  std::unique_ptr<CAnalyzerLink> m_pAnalyzer;
  int m_nTrack = 0;
  int m_nDisc = 0;
  int m_nChanger = 0;
  CString m_strPath;
  DWORD m_dwChangerPos = 0;
  int m_nLastError = 0;
  BOOL m_bPlaying = FALSE;
  CChangerLink* m_pChangerLink = nullptr;
  CLevelPanelDriver* m_pLevelPanel = nullptr;
  int m_nState = kStopped;
  int m_bShowMovie = 1;
  int m_nErrorKind = kErrorNone;
  HANDLE m_hModelEvent = nullptr;
  HANDLE m_hStatEvent = nullptr;
  BOOL m_bMuted = FALSE;
  int m_nHardwareMidi = 0;
  int m_nEnableMuting = 0;
  int m_bRecordMode = 0;
  orvex::COpticalSelector m_optSel;
};
