/*
 * Plays one item at a time through one of three back ends chosen by the device text: the media
 * player, the movie window or the link to an external changer. Open records device, track and path
 * and prepares the mixer panel, the optical output and the analyzer; Play, Pause, Stop and the
 * seeking calls then branch on that device, so Open has to come first. The engine keeps its own
 * play state, because the changer's mode and position are answered from stored values. The movie
 * window is made on first need, and the audio scope is an optional filter in the player's graph.
 */
#include "PlayEngine.h"

#include "ChangerLink.h"
#include "PackedTime.h"
#include "Pump.h"
#include "common/MciDevice.h"
#include "filters/wave_gauge.h"
#include "orvex/OrvexNames.h"
#include "platform/kernel.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "video/MoviePane.h"

namespace {

// The media player class with the bar's options. While the scope is enabled, each graph
// it makes gets the audio scope filter before the file is rendered (so the file's sound
// passes through it), told where and how to draw.
class CScopedMciDevice final : public CMciDevice {
 public:
  CScopedMciDevice() : CMciDevice(BarOptions()) {}
  // A scope that cannot be made or added still ends in TRUE: the file then plays without it. Only
  // the base class failing to make the graph is a failure.
  BOOL CreateGraph() override {
    if (!CMciDevice::CreateGraph()) return FALSE;
    // The flag is read only here, so switching the scope on or off takes effect with the next
    // graph, not the current one.
    if (!m_bScope) return TRUE;
    IBaseFilter* filter = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WaveGauge, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&filter))) ||
        !filter)
      return TRUE;  // played without the scope
    if (FAILED(m_pGraph->AddFilter(filter, u"WaveGauge"))) {
      filter->Release();
      return TRUE;
    }
    // The reference from CoCreateInstance passes to m_pFilter and is therefore not released here,
    // unlike on the failure path above.
    m_pFilter = filter;
    // Window, rectangle and mode may have been set before there was a filter; the kept values are
    // handed to each new one here.
    if (m_hScope) WithGauge([this](IKovaWaveGauge* g) { return g->SetWindow(m_hScope); });
    WithGauge([this](IKovaWaveGauge* g) {
      // The rectangle is kept as edges, but the filter takes a width and a height: edges 10, 20,
      // 110, 60 become position 10, 20 and size 100 by 40.
      return g->SetRect(m_rcScope.left, m_rcScope.top, m_rcScope.right - m_rcScope.left,
                        m_rcScope.bottom - m_rcScope.top);
    });
    WithGauge([this](IKovaWaveGauge* g) { return g->SetMode(m_nScopeMode); });
    return TRUE;
  }
  // Calls `f` on the scope filter's interface: 1 when there is one.
  template <class F>
  int WithGauge(F f) {
    if (!m_pFilter) return 0;
    IKovaWaveGauge* gauge = nullptr;
    if (FAILED(m_pFilter->QueryInterface(IID_IKovaWaveGauge, reinterpret_cast<void**>(&gauge))) ||
        !gauge)
      return 0;
    // The setter's own result is dropped: a return of 1 means that the filter was reached, not
    // that it accepted the value.
    f(gauge);
    gauge->Release();
    return 1;
  }

  int m_bScope = 0;
  HWND m_hScope = nullptr;
  RECT m_rcScope{0, 0, 0, 0};
  int m_nScopeMode = 0;
};

// The engine's view of the media player: playback calls go straight to the device, while the scope
// setters store their value first and then pass it to a filter that exists. A scope setter
// returning 0 has therefore still taken effect for the next graph.
class CMciPlayer final : public CEnginePlayer {
 public:
  BOOL SetDeviceType(const CString& type) override { return m_device.SetDeviceType(type); }
  BOOL Open(const CString& path) override { return m_device.Open(path); }
  BOOL Close() override { return m_device.Close(); }
  // The device plays either through an MCI device or through a filter graph; either one counts as
  // open.
  BOOL IsOpen() const override { return m_device.m_wDeviceID != 0 || m_device.m_pGraph; }
  BOOL Play() override { return m_device.Play(); }
  BOOL PlayRange(DWORD from, DWORD to, int resume) override {
    return m_device.PlayRange(from, to, resume);
  }
  BOOL Pause() override { return m_device.Pause(); }
  BOOL Stop() override { return m_device.Stop(); }
  BOOL Seek(DWORD position) override { return m_device.Seek(position); }
  BOOL GetPosition(DWORD* position) override { return m_device.GetPosition(position); }
  BOOL GetLength(DWORD* length) override { return m_device.GetLength(length); }
  BOOL GetStatus(DWORD* mode) override { return m_device.GetStatus(mode); }
  void SetNotifyWindow(HWND window) override { m_device.m_hNotifyWnd = window; }
  int SetScopeWindow(HWND window) override {
    m_device.m_hScope = window;
    return m_device.WithGauge([window](IKovaWaveGauge* g) { return g->SetWindow(window); });
  }
  int SetScopeRect(int left, int top, int right, int bottom) override {
    m_device.m_rcScope = {left, top, right, bottom};
    return m_device.WithGauge(
        [&](IKovaWaveGauge* g) { return g->SetRect(left, top, right - left, bottom - top); });
  }
  int SetScopeMode(int mode) override {
    m_device.m_nScopeMode = mode;
    return m_device.WithGauge([mode](IKovaWaveGauge* g) { return g->SetMode(mode); });
  }
  void SetScopeEnabled(int enabled) override { m_device.m_bScope = enabled; }

 private:
  CScopedMciDevice m_device;
};

// The movie window library's window, with the deleting destructor the bar adds.
class CBarMoviePane final : public CMoviePane, public CMovieWindow {
 public:
  explicit CBarMoviePane(HWND owner) : CMoviePane(owner ? CWnd::FromHandle(owner) : nullptr) {}
  ~CBarMoviePane() override = default;
  // CMoviePane does not implement the CMovieWindow interface by itself, so each call is forwarded.
  // The qualified name is essential: without it the method would call itself without end.
  BOOL Create() override { return CMoviePane::Create(); }
  BOOL DestroyWindow() override { return CMoviePane::DestroyWindow(); }
  BOOL Open(const CString& path, int show) override { return CMoviePane::Open(path, show); }
  BOOL Close() override { return CMoviePane::Close(); }
  BOOL Play() override { return CMoviePane::Play(); }
  BOOL Stop() override { return CMoviePane::Stop(); }
  BOOL Pause() override { return CMoviePane::Pause(); }
  BOOL Seek(DWORD packed) override { return CMoviePane::Seek(packed); }
  BOOL Position(DWORD* packed) override { return CMoviePane::Position(packed); }
  BOOL Length(DWORD* packed) override { return CMoviePane::Length(packed); }
  BOOL Status(DWORD* code) override { return CMoviePane::Status(code); }
  BOOL IsShown() const override { return CMoviePane::IsShown(); }
  void SetWindowPosFlag(int topmost) override { CMoviePane::SetWindowPosFlag(topmost); }
  void SetNotifyHwnd(HWND window) override { CMoviePane::SetNotifyHwnd(window); }
  void UpdateVideoWindow(int keep) override { CMoviePane::UpdateVideoWindow(keep); }
  void SetFramePosition(CPoint point) override { CMoviePane::SetFramePosition(point); }
  HWND GetWindowHandle() const override { return m_hWnd; }
};

}  // namespace

std::unique_ptr<CEnginePlayer> MakeMciPlayer() { return std::make_unique<CMciPlayer>(); }

std::unique_ptr<CMovieWindow> MakeMoviePane(HWND owner) {
  return std::make_unique<CBarMoviePane>(owner);
}

// ---- The volume panel ------------------------------------------------------------------

BOOL CLevelPanelDriver::Create() { return CreateDispatch("LevelPanel.MixerWindow2"); }

// Runs a method without arguments. A panel that was never created and a COleException both come
// back as FALSE, so callers need no handling of their own; the ids must match those of the panel's
// dispatch interface.
BOOL CLevelPanelDriver::Call(DISPID id) {
  if (!m_lpDispatch) return FALSE;
  BOOL result = FALSE;
  try {
    InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &result, VTS_NONE);
  } catch (const COleException&) {
    return FALSE;
  }
  return result;
}

BOOL CLevelPanelDriver::fShow() { return Call(1); }

// Does not go through Call because the method takes an argument; VTS_I2 has to agree with the
// short that is passed.
BOOL CLevelPanelDriver::fSetUsingDeviceType(short type) {
  if (!m_lpDispatch) return FALSE;
  BOOL result = FALSE;
  try {
    InvokeHelper(4, DISPATCH_METHOD, VT_BOOL, &result, VTS_I2, type);
  } catch (const COleException&) {
    return FALSE;
  }
  return result;
}

BOOL CLevelPanelDriver::fMuteAllDeviceExceptUsingOne() { return Call(6); }

BOOL CLevelPanelDriver::fRestoreMutingStatus() { return Call(7); }

// ---- The movie window host ---------------------------------------------------------------

CMoviePaneHost::CMoviePaneHost(MovieWindowFactory factory)
    : m_factory(factory ? std::move(factory) : MovieWindowFactory(&MakeMoviePane)) {}

CMoviePaneHost::~CMoviePaneHost() = default;

// Makes the movie window on first need. ShowPane, Open and SetFramePosition come through here; the
// other calls do nothing or return 0 while there is no window, so that asking for a status never
// creates one.
BOOL CMoviePaneHost::EnsurePane() {
  if (!m_pPane) {
    m_pPane = m_factory(m_hOwner);
    if (!m_pPane) return 0;
    // A notify window set before the pane existed was only remembered, so it is passed on now.
    if (m_hNotify) m_pPane->SetNotifyHwnd(m_hNotify);
  }
  return 1;
}

BOOL CMoviePaneHost::ShowPane() { return EnsurePane() ? m_pPane->Create() : 0; }
BOOL CMoviePaneHost::DestroyPane() { return m_pPane ? m_pPane->DestroyWindow() : 0; }
BOOL CMoviePaneHost::Open(const CString& path, int show) {
  return EnsurePane() ? m_pPane->Open(path, show) : 0;
}
BOOL CMoviePaneHost::Play() { return m_pPane ? m_pPane->Play() : 0; }
BOOL CMoviePaneHost::Pause() { return m_pPane ? m_pPane->Pause() : 0; }
BOOL CMoviePaneHost::Stop() { return m_pPane ? m_pPane->Stop() : 0; }
BOOL CMoviePaneHost::Close() { return m_pPane ? m_pPane->Close() : 0; }
BOOL CMoviePaneHost::Seek(DWORD packed) { return m_pPane ? m_pPane->Seek(packed) : 0; }
BOOL CMoviePaneHost::Position(DWORD* packed) { return m_pPane ? m_pPane->Position(packed) : 0; }
BOOL CMoviePaneHost::Length(DWORD* packed) { return m_pPane ? m_pPane->Length(packed) : 0; }
BOOL CMoviePaneHost::Status(DWORD* mode) { return m_pPane ? m_pPane->Status(mode) : 0; }

BOOL CMoviePaneHost::SetFramePosition(int x, int y) {
  if (!EnsurePane()) return 0;
  m_pPane->SetFramePosition(CPoint(x, y));
  return 1;
}

void CMoviePaneHost::SetNotifyHwnd(HWND window) {
  m_hNotify = window;
  if (m_pPane) m_pPane->SetNotifyHwnd(window);
}

HWND CMoviePaneHost::GetPaneWindow() const {
  return m_pPane ? m_pPane->GetWindowHandle() : nullptr;
}

// Without a window the result is 0 and *rect is left as it was.
BOOL CMoviePaneHost::GetPaneRect(RECT* rect) const {
  HWND window = GetPaneWindow();
  return window ? GetWindowRect(window, rect) : 0;
}

BOOL CMoviePaneHost::IsShown() const { return m_pPane ? m_pPane->IsShown() : 0; }

void CMoviePaneHost::UpdateVideoWindow(int n) {
  if (m_pPane) m_pPane->UpdateVideoWindow(n);
}

void CMoviePaneHost::SetWindowPosFlag(int n) {
  if (m_pPane) m_pPane->SetWindowPosFlag(n);
}

// The owner is used only when the pane is made; a pane that exists already keeps its old one.
void CMoviePaneHost::SetOwner(HWND owner) { m_hOwner = owner; }

// ---- The engine ------------------------------------------------------------------------

CPlayEngine::CPlayEngine(std::unique_ptr<CEnginePlayer> player, MovieWindowFactory movies)
    : CMoviePaneHost(std::move(movies)),
      m_player(player ? std::move(player) : MakeMciPlayer()),
      m_pAnalyzer(std::make_unique<CAnalyzerLink>(this)) {
  // Both events are manual-reset and start unsignalled. They are named, so code that opens the
  // same name signals the very event Open waits for.
  m_hModelEvent = CreateEventA(nullptr, TRUE, FALSE, orvex::kModelEventName);
  m_hStatEvent = CreateEventA(nullptr, TRUE, FALSE, orvex::kStatEventName);
  m_optSel.Load();
}

CPlayEngine::~CPlayEngine() {
  if (m_hModelEvent) CloseHandle(m_hModelEvent);
  if (m_hStatEvent) CloseHandle(m_hStatEvent);
  // The analyzer link was given a pointer to this engine, so it goes first, while the player and
  // the movie window still exist. The window is then destroyed before its object is deleted.
  m_pAnalyzer.reset();
  m_player.reset();
  if (m_pPane) m_pPane->DestroyWindow();
  m_pPane.reset();
}

// Takes a changer result: negative is an error, zero and above are success. Open clears only the
// error kind, so m_nLastError has a meaning only while the kind is kErrorChanger.
bool CPlayEngine::ChangerOk(int result) {
  if (result >= 0) return true;
  m_nErrorKind = kErrorChanger;
  m_nLastError = result;
  return false;
}

// Returns FALSE on failure, but device, track and path are stored before the opening is tried and
// then describe the failed item. The play state is not changed here.
BOOL CPlayEngine::Open(const CString& path, const CString& device, int track, int disc,
                       HWND notifyWindow) {
  m_pAnalyzer->SetSource(device == "sequencer" ? 2
                         : device == "cdaudio" ? 1
                         : device == "sound"   ? 3
                                               : 0);
  if (m_pLevelPanel) {
    if (device == "cdaudio")
      m_pLevelPanel->fSetUsingDeviceType(1);
    else if (device == "sequencer")
      m_pLevelPanel->fSetUsingDeviceType(m_nHardwareMidi == 1 ? 2 : 3);
    else if (device == "movie" || device == "sound")
      m_pLevelPanel->fSetUsingDeviceType(3);
    else if (device == "changer")
      m_pLevelPanel->fSetUsingDeviceType(4);
    // The device type has to be set before this, since the panel mutes all but the one in use.
    // m_bMuted keeps it to one muting until the matching restore.
    if (m_nEnableMuting == 1 && m_bPlaying && device != "changer" && !m_bMuted) {
      m_pLevelPanel->fMuteAllDeviceExceptUsingOne();
      m_bMuted = TRUE;
    }
  }
  if (device == "cdaudio" || device == "sequencer" || device == "movie" || device == "sound") {
    const int wanted = device == "cdaudio" ? 0 : 1;
    // The selector is locked before its state is read or changed; Stop and Release unlock it
    // again. A changer leaves the selector alone.
    m_optSel.Lock(1);
    int state = -1;
    // The state is written only when it cannot be read or differs from the wanted one: 0 for a CD,
    // 1 for the other three devices.
    if (!m_optSel.GetState(&state) || state != wanted) m_optSel.SetState(wanted, 1);
  }
  m_strDevice = device;
  m_nTrack = track;
  m_strPath = path;
  m_dwChangerPos = 0;
  m_nErrorKind = kErrorNone;

  if (device == "changer") {
    m_nDisc = disc;
    // Only "CD1", "CD2" and "CD3" name a changer. The length is tested before path[2] is read, so
    // a bare "CD" is refused without reading past its text.
    if (path.compare(0, 2, "CD") != 0 || path.size() < 3 || path[2] < '1' || path[2] > '3' ||
        !m_pChangerLink)
      return FALSE;
    m_nChanger = path[2] - '0';
    // A manual-reset event stays signalled after an earlier answer. Without this reset before the
    // request, the wait below would end at once and take the old answer for the new one.
    ResetEvent(m_hModelEvent);
    if (!ChangerOk(m_pChangerLink->ModelReq(m_nChanger))) return FALSE;
    if (!orvex::WaitPumping(m_hModelEvent, 100)) {
      // No answer in time is kErrorNoAnswer, apart from the negative results ChangerOk records.
      // The event is left signalled; the next changer Open resets it.
      SetEvent(m_hModelEvent);
      m_nErrorKind = kErrorNoAnswer;
      return FALSE;
    }
    unsigned char state = 0;
    if (!ChangerOk(m_pChangerLink->CheckLock(m_nChanger, state))) return FALSE;
    // Remote control is requested only when the bit of value 2 is clear in the lock state: a state
    // of 1 sends the request, a state of 3 skips it.
    if (!(state & 2) && !ChangerOk(m_pChangerLink->RemoteOn(m_nChanger, 1))) return FALSE;
    return ChangerOk(m_pChangerLink->ElapsedTimeReq(m_nChanger, 1)) ? TRUE : FALSE;
  }
  if (device == "movie") return CMoviePaneHost::Open(path, m_bShowMovie);

  if (m_player->IsOpen()) m_player->Close();
  m_player->SetDeviceType(device);
  if (device == "cdaudio") m_player->SetNotifyWindow(notifyWindow);
  const BOOL opened = m_player->Open(path);
  // Only a failed path with a drive colon sets the error kind. For a network path or one starting
  // with "CD" the FALSE result is the only sign of failure.
  if (!opened && path.Find(':') >= 0 && path.compare(0, 2, "CD") != 0 &&
      path.compare(0, 2, "\\\\") != 0)
    m_nErrorKind = kErrorOpen;
  return opened;
}

BOOL CPlayEngine::Play(int span, int cue) {
  // A CD track (in the drive or a changer) brings the analyzer program; files have the scope.
  if (IsCdAudio() || IsChanger()) m_pAnalyzer->UpdateShown(CAnalyzerLink::kProgram, 1);
  if (IsMovie()) {
    const BOOL played = CMoviePaneHost::Play();
    if (played) m_nState = kPlaying;
    return played;
  }
  if (IsChanger()) {
    if (m_strPath.compare(0, 2, "CD") != 0 || !m_pChangerLink) return FALSE;
    // A paused changer is resumed whatever `cue` says. Otherwise a cue loads the track and holds
    // it, and since that leaves the state at kPaused, the next Play takes this branch and starts
    // the sound.
    if (m_nState == kPaused) {
      if (!ChangerOk(m_pChangerLink->Pause(m_nChanger, 1))) return FALSE;
      m_nState = kPlaying;
    } else if (cue) {
      if (!ChangerOk(m_pChangerLink->OneTrackPause(m_nChanger, m_nTrack, m_nDisc, 1))) return FALSE;
      m_nState = kPaused;
    } else {
      if (!ChangerOk(m_pChangerLink->OneTrackPlay(m_nChanger, m_nTrack, m_nDisc, 1))) return FALSE;
      m_nState = kPlaying;
    }
    return TRUE;
  }
  BOOL played;
  if (IsCdAudio()) {
    // The range is given in track numbers: track 5 with span 1 runs from 5 to 6. The end is kept
    // to one byte, so track 250 with span 10 gives 260 % 256 = 4; span -1 passes all bits set, and
    // 0 or any other negative span passes 0.
    const DWORD from = static_cast<DWORD>(m_nTrack);
    const DWORD to = span == -1  ? 0xFFFFFFFFu
                     : span >= 1 ? static_cast<DWORD>((m_nTrack + span) % 256)
                                 : 0u;
    // The condition groups as (cue || paused) ? 1 : 0, so either one asks the player to resume.
    played = m_player->PlayRange(from, to, cue || m_nState == kPaused ? 1 : 0);
  } else {
    played = m_player->Play();
  }
  if (played) m_nState = kPlaying;
  return played;
}

BOOL CPlayEngine::Pause() {
  if (IsMovie()) {
    const BOOL paused = CMoviePaneHost::Pause();
    // The state becomes paused even when the movie window refuses; only the return value tells.
    // For the other devices the result is 1 in any case.
    m_nState = kPaused;
    return paused;
  }
  if (IsChanger()) {
    if (m_pChangerLink) m_pChangerLink->Pause(m_nChanger, 0);
  } else {
    m_player->Pause();
  }
  m_nState = kPaused;
  return 1;
}

BOOL CPlayEngine::Stop(int close) {
  // For a changer only `close` == 1 sends the stop command; any other value just marks the engine
  // as stopped. The other devices ignore `close`.
  if (IsChanger()) {
    if (close == 1) {
      if (m_pChangerLink) m_pChangerLink->Stop(m_nChanger, 1);
    } else {
      m_nState = kStopped;
    }
    return 1;
  }
  m_optSel.Lock(0);
  BOOL result = 1;
  if (IsMovie())
    result = CMoviePaneHost::Stop();
  else
    m_player->Stop();
  m_nState = kStopped;
  return result;
}

// A changer gets no command here; its link is shut down by Release.
BOOL CPlayEngine::Close() {
  m_nState = kStopped;
  if (IsChanger()) return 1;
  if (IsMovie()) {
    if (HasPane()) {
      // The movie window is asked a bounded number of times: one that never closes is
      // reported rather than waited for for ever.
      int tries = 0;
      bool closed = false;
      while (!closed && tries < kMovieCloseTries) {
        // The pause comes before each try, so even a window that closes at once costs 750 ms, and
        // the calling thread is blocked for up to kMovieCloseTries times that.
        Sleep(750);
        closed = CMoviePaneHost::Close() != 0;
        ++tries;
      }
      if (!closed) {
        platform::log_error("orvex", "the movie window did not close after %d tries", tries);
        m_player->Close();
        return 0;
      }
    }
    return m_player->Close();
  }
  return m_player->Close();
}

BOOL CPlayEngine::Release() {
  if (IsChanger()) {
    if (m_pChangerLink) {
      // The link is closed last because the three commands before it still need it. Their results
      // are ignored, so that a failing one does not keep the rest from being sent.
      m_pChangerLink->Stop(m_nChanger, 0);
      m_pChangerLink->RemoteOn(m_nChanger, 0);
      m_pChangerLink->LockDevice(m_nChanger, 0);
      m_pChangerLink->CloseCom();
    }
    return 1;
  }
  // The current item is not a changer's, but a link opened for an earlier one may still be up.
  if (m_pChangerLink && m_pChangerLink->HasLink()) m_pChangerLink->CloseCom();
  m_optSel.Lock(0);
  if (IsMovie()) return CMoviePaneHost::Stop();
  m_player->Stop();
  m_nState = kStopped;
  return 1;
}

BOOL CPlayEngine::Seek(DWORD packed) {
  if (IsMovie()) return CMoviePaneHost::Seek(packed);
  // The player is paused before it moves and is not started again here. m_nState stays as it was,
  // so going on is up to the caller.
  m_player->Pause();
  return m_player->Seek(packed);
}

BOOL CPlayEngine::StepForward(int seconds) {
  DWORD p = 0, length = 0;
  GetPosition(&p);
  GetLength(&length);
  // Steps count in whole seconds and keep the frames and the track: 1:55 plus 10 is 125 s, that is
  // 2:05. A target at or past the length goes to the length itself.
  const int target = orvex::WholeSeconds(p) + seconds;
  return Seek(target < orvex::WholeSeconds(length) ? orvex::PackSecondsLike(p, target) : length);
}

BOOL CPlayEngine::StepBack(int seconds) {
  DWORD p = 0;
  GetPosition(&p);
  // From 0:08 a step back of 10 gives -2, so the seek goes to 0:00 with the track number kept.
  const int target = orvex::WholeSeconds(p) - seconds;
  return Seek(target > 0 ? orvex::PackSecondsLike(p, target)
                         : orvex::Pack(orvex::PackedTrack(p), 0, 0, 0));
}

BOOL CPlayEngine::SeekToSecond(int second) {
  DWORD p = 0, length = 0;
  GetPosition(&p);
  GetLength(&length);
  // The mask drops the frames of the current position, so that second 90 is exactly 1:30 and not
  // 1:30 plus a leftover fraction.
  if (second < orvex::WholeSeconds(length))
    return Seek(orvex::PackSecondsLike(p & 0x00FFFFFFu, second));
  return Seek(length);
}

BOOL CPlayEngine::GetPosition(DWORD* packed) {
  if (IsChanger()) {
    *packed = m_dwChangerPos;
    return 1;
  }
  if (IsMovie()) return CMoviePaneHost::Position(packed);
  return m_player->GetPosition(packed);
}

BOOL CPlayEngine::GetLength(DWORD* packed) {
  if (IsMovie()) return CMoviePaneHost::Length(packed);
  return m_player->GetLength(packed);
}

BOOL CPlayEngine::GetMode(DWORD* mode) {
  if (IsChanger()) {
    *mode = static_cast<DWORD>(m_nState);
    return 1;
  }
  if (IsMovie()) return CMoviePaneHost::Status(mode);
  return m_player->GetStatus(mode);
}

// A movie is asked for its live status, with 0 when that fails. For the other devices this is the
// state the engine last recorded, so a player that stops by itself is not noticed here; GetMode
// asks the player.
int CPlayEngine::GetPlayState() {
  if (IsMovie()) {
    DWORD mode = 0;
    return CMoviePaneHost::Status(&mode) ? static_cast<int>(mode) : 0;
  }
  return m_nState;
}

// The position GetPosition returns for a changer comes from here. A report that arrives when
// another device is open is dropped with 0.
BOOL CPlayEngine::SetChangerPosition(DWORD packed) {
  if (!IsChanger()) return 0;
  m_dwChangerPos = packed;
  return 1;
}

// A null link is ignored, so a link can be replaced but not taken away. The engine does not delete
// it; the caller must keep it alive while the engine uses it. The same holds for the level panel
// below.
void CPlayEngine::SetChangerLink(CChangerLink* link) {
  if (link) m_pChangerLink = link;
}

void CPlayEngine::SetLevelPanel(CLevelPanelDriver* panel) {
  if (panel) m_pLevelPanel = panel;
}

// Sets the flag only; the muting itself is done by the next Open or by SetEnableMuting.
void CPlayEngine::SetPlaying() { m_bPlaying = TRUE; }

void CPlayEngine::ClearPlaying() {
  if (m_nEnableMuting == 1 && m_bMuted && m_pLevelPanel) {
    m_pLevelPanel->fRestoreMutingStatus();
    m_bMuted = FALSE;
  }
  m_bPlaying = FALSE;
}

void CPlayEngine::SetEnableMuting(int n) {
  // Stored before the panel is tested, so a panel attached later finds the setting at the next
  // Open.
  m_nEnableMuting = n;
  if (!m_pLevelPanel) return;
  // The same conditions as in Open, so that turning the option on in the middle of playing mutes
  // at once and turning it off gives the sound back at once.
  if (n == 1 && m_bPlaying && !IsChanger() && !m_bMuted) {
    m_pLevelPanel->fMuteAllDeviceExceptUsingOne();
    m_bMuted = TRUE;
  } else if (n == 0 && m_bPlaying && m_bMuted) {
    m_pLevelPanel->fRestoreMutingStatus();
    m_bMuted = FALSE;
  }
}

// Goes straight to the player whatever the device is, without resuming, and leaves m_nState alone.
BOOL CPlayEngine::PlayRange(DWORD from, DWORD to) { return m_player->PlayRange(from, to, 0); }

void CPlayEngine::DestroyMovieWindow() {
  if (IsMovie()) DestroyPane();
}

int CPlayEngine::ShowAnalyzer(int on) {
  // The `||` binds before the `?:`, so CD audio and the sequencer use kind 0 and everything else
  // kind 1.
  return m_pAnalyzer->SetKindOn(IsCdAudio() || m_strDevice == "sequencer" ? 0 : 1, on);
}
// These calls need no null test: the constructor makes the analyzer link and it lives until the
// destructor.
int CPlayEngine::SetAnalyzerWindow(HWND window) { return m_pAnalyzer->SetDisplayWindow(window); }
int CPlayEngine::SetBandMeterWindow(HWND window) { return m_pAnalyzer->SetBandMeterWindow(window); }
int CPlayEngine::IsAnalyzerActive() { return m_pAnalyzer->IsActive(); }
int CPlayEngine::LoadAnalyzerSettings() { return m_pAnalyzer->LoadSettings(); }
int CPlayEngine::SetAnalyzerHold(int flag) { return m_pAnalyzer->SetHold(flag); }
int CPlayEngine::SetAnalyzerAutoStart(int flag) { return m_pAnalyzer->SetAutoStart(flag); }
int CPlayEngine::PostAnalyzerDisplayMode(int mode) { return m_pAnalyzer->PostDisplayMode(mode); }
int CPlayEngine::PostAnalyzerColorChange() { return m_pAnalyzer->PostColorChange(); }
int CPlayEngine::CloseAnalyzer() { return m_pAnalyzer->CloseBandMeter(); }
int CPlayEngine::SetScopeRect(int x, int y, int width, int height) {
  return m_player->SetScopeRect(x, y, width, height);
}
int CPlayEngine::SetScopeMode(int mode) { return m_player->SetScopeMode(mode); }
