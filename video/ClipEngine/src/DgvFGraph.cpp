/*
 * Plays video and MPEG audio items through a DirectShow filter graph, and CD audio tracks through
 * an MCI device. OpenStream builds or reuses the graph, renders the file, attaches the picture
 * object and the owner window, and ends in StateStopped, from which Play may start. The player's
 * own calls keep m_nState, which decides whether Play, Pause and Stop are accepted.
 * HandleGraphEvent turns the end of an item into the MM_MCINOTIFY message that an MCI device would
 * send. The effect window outlives single graphs; its visibility and the audio selection are kept
 * in the registry.
 */
#include "video/DgvFGraph.h"

#include <cmath>
#include <string>

#include "disc_file.h"
#include "identify/ClipProbe.h"
#include "outside/FxPane.h"
#include "platform/media/graph.h"
#include "platform/media/mci.h"
#include "platform/media/notify.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/ui/windows.h"
#include "video/ClipEngineApp.h"
#include "video/PictureMciDevice.h"
#include "video/VcdCtrl.h"

namespace {

// An interface of the graph for the length of one call.
template <class T>
class GraphPart {
 public:
  // A null graph or a refused interface leaves the object false, so callers test only the part and
  // not the graph. The reference taken here is given back by the destructor.
  GraphPart(IGraphBuilder* graph, REFIID iid) {
    hr_ = graph ? graph->QueryInterface(iid, reinterpret_cast<void**>(&p_)) : E_POINTER;
    if (FAILED(hr_)) p_ = nullptr;
  }
  ~GraphPart() {
    if (p_) p_->Release();
  }
  // A copy would release the same reference a second time.
  GraphPart(const GraphPart&) = delete;
  GraphPart& operator=(const GraphPart&) = delete;
  explicit operator bool() const { return p_ != nullptr; }
  T* operator->() const { return p_; }

 private:
  T* p_ = nullptr;
  HRESULT hr_;
};

}  // namespace

namespace {

constexpr const char* kVideoWindowKey = "Software\\Kova Corporation\\Zentaro\\Orvex\\VideoWindow";

// Writes value only when a REG_DWORD of the right size is found. Otherwise it keeps what the
// caller put there, so a member's initial value serves as the default.
void ReadSetting(const char* name, int& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kVideoWindowKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD v = 0, type = 0, size = sizeof v;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof v)
    value = static_cast<int>(v);
  RegCloseKey(key);
}

void WriteSetting(const char* name, int value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kVideoWindowKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  const DWORD v = static_cast<DWORD>(value);
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
}

}  // namespace

// The player's effect window: made without a parent; a modal dialog of the program
// disables it for as long as it runs.
class CPlayerFxPane final : public CFxPane {
 public:
  CPlayerFxPane() : CFxPane(nullptr) {}
  ~CPlayerFxPane() override = default;
  void BeginModalState() override {
    if (m_hWnd) ::EnableWindow(m_hWnd, FALSE);
  }
  void EndModalState() override {
    if (m_hWnd) ::EnableWindow(m_hWnd, TRUE);
  }
};

CDgvFGraph::CDgvFGraph(HWND notify)
    : CDgvCtrl(notify), m_hOwner(notify), m_pFxPane(std::make_unique<CPlayerFxPane>()) {
  CClipEngineApp::Get().RegisterMessages();
  m_pFxPane->SetNotifyHwnd(notify);
  ReadSetting("effect_window", m_bFxShown);
  ReadSetting("audio_select", m_nAuSel);
}

CDgvFGraph::~CDgvFGraph() {
  // The effect window goes first, so Close finds a null pointer and leaves it alone.
  m_pFxPane.reset();
  CDgvFGraph::Close();
  WriteSetting("effect_window", m_bFxShown);
  WriteSetting("audio_select", m_nAuSel);
}

// Leaves m_pGraph null whenever it throws, so the next OpenStream builds a new graph instead of
// working on a half-made one.
void CDgvFGraph::CreateGraph() {
  m_pPicture = std::make_unique<CPictureMciDevice>();
  m_pPicture->SetDeviceType("movie");
  if (FAILED(platform::media::create_instance(CLSID_FilterGraph, IID_IGraphBuilder,
                                              reinterpret_cast<void**>(&m_pGraph))) ||
      !m_pGraph) {
    m_pGraph = nullptr;
    throw CVcdCtrlException(kCauseGraphCreate);
  }
  GraphPart<IMediaEvent> events(m_pGraph, IID_IMediaEvent);
  OAEVENT handle = 0;
  if (!events || FAILED(events->GetEventHandle(&handle))) {
    ReleaseGraph();
    throw CVcdCtrlException(kCauseGraphEvent);
  }
  // The handle belongs to the graph: the player must not close it, and it is good only until
  // ReleaseGraph.
  m_hEvent = handle;
}

// Also clears up a graph that CreateGraph could not finish. The picture object gives up its
// interfaces while the graph is still alive; only then does the player drop its own reference.
void CDgvFGraph::ReleaseGraph() {
  if (m_pPicture) {
    // The picture object works on this player's graph without holding it.
    m_pPicture->ReleasePictureInterfaces();
    m_pPicture->m_pGraph = nullptr;
    m_pPicture.reset();
  }
  if (m_pGraph) m_pGraph->Release();
  m_pGraph = nullptr;
  m_hEvent = 0;
}

void* CDgvFGraph::GetGraphEventHandle() { return reinterpret_cast<void*>(m_hEvent); }

int CDgvFGraph::Close() {
  CDgvCtrl::Close();
  if (m_bAudioOnly && m_wCdDevice != 0xFFFF) {
    mciSendCommandA(m_wCdDevice, MCI_CLOSE, MCI_WAIT, 0);
    m_wCdDevice = 0xFFFF;
  }
  if (m_pGraph) {
    // DirectShow wants the video window hidden and detached from its owner before the graph is
    // released; otherwise messages can still reach the owner.
    if (GraphPart<IVideoWindow> video(m_pGraph, IID_IVideoWindow); video) {
      video->put_AutoShow(OAFALSE);
      video->put_Visible(OAFALSE);
      video->put_Owner(0);
    }
    // Without a graph there is no picture to act on; OpenStream gives the pane its notify window
    // again.
    if (m_pFxPane) m_pFxPane->SetNotifyHwnd(nullptr);
    ReleaseGraph();
  }
  m_nState = StateClosed;
  return 1;
}

int CDgvFGraph::OpenStream(const char* file, const char* device_type, unsigned option) {
  // m_bAudioOnly must already describe the new item, because it decides below whether the graph is
  // rebuilt or kept. Failures are thrown, so a return is always 1.
  if (!m_bEnabled) throw CVcdCtrlException(kCausePlayerDisabled);
  m_nOption = option;
  // A graph is built for every video item, and for an audio item when none is left
  // from before (rendering into no graph would have nothing to render into).
  if (!m_bAudioOnly || !m_pGraph) {
    Close();
    m_nOption = option;
    CreateGraph();
  } else if (m_nState == StatePlaying || m_nState == StatePaused) {
    // A graph takes a new file only while stopped; the item before may still be playing.
    Stop();
  }
  // A name that has no native path is passed on unchanged and left to RenderFile to accept or
  // refuse.
  const auto native = clipengine::disc_native_path("", file ? file : "");
  const std::u16string wide =
      platform::text::utf8_to_utf16(native ? *native : std::string(file ? file : ""));
  if (FAILED(m_pGraph->RenderFile(wide.c_str(), nullptr)))
    throw CVcdCtrlException(kCauseGraphRender);
  if (!m_pPicture) {
    m_pPicture = std::make_unique<CPictureMciDevice>();
    m_pPicture->SetDeviceType("movie");
  }
  // The picture object needs the graph pointer before it can insert filters or look for the audio
  // channel, and the rendered streams exist only after RenderFile.
  m_pPicture->m_pGraph = m_pGraph;
  if (m_pFxPane) m_pFxPane->SetNotifyHwnd(m_hNotify);
  if (m_pPicture->InsertPictureFilters()) OnEffectOperation(0, 0);
  // The selection belongs to the player and not to the graph, so it is applied again for each
  // opened item in which an audio channel is found.
  if (SUCCEEDED(m_pPicture->FindAudioChannel())) SetAuSel(m_nAuSel);
  // Owner, position and size may have been set before any graph existed; here they reach the new
  // video window.
  DgvWindow(m_hOwner);
  DgvPut(m_nWidth, m_nHeight);
  m_nState = StateStopped;
  return 1;
}

// Both arguments are milliseconds while the graph takes seconds, so from = 1500 becomes 1.5. A
// value of 0 or less leaves the graph's position or stop time alone, which lets Resume go on from
// the paused place with Play(0, 0).
int CDgvFGraph::Play(long from, long to) {
  if (m_nState != StateStopped && m_nState != StatePaused) return 0;
  if (GraphPart<IMediaPosition> pos(m_pGraph, IID_IMediaPosition); pos) {
    if (from > 0) pos->put_CurrentPosition(from / 1000.0);
    if (to > 0) pos->put_StopTime(to / 1000.0);
  }
  GraphPart<IMediaControl> control(m_pGraph, IID_IMediaControl);
  if (!control || FAILED(control->Run())) return 0;
  m_nState = StatePlaying;
  return 1;
}

long CDgvFGraph::GetPlayingPosInMilliSec() {
  GraphPart<IMediaPosition> pos(m_pGraph, IID_IMediaPosition);
  REFTIME t = 0;
  if (!pos || FAILED(pos->get_CurrentPosition(&t))) return -1;
  // Rounded down to a whole second before scaling: 12.7 s gives 12000.
  return static_cast<long>(std::floor(t)) * 1000;
}

long CDgvFGraph::GetStreamLengthInMilliSec() {
  GraphPart<IMediaPosition> pos(m_pGraph, IID_IMediaPosition);
  REFTIME t = 0;
  if (!pos || FAILED(pos->get_Duration(&t))) return -1;
  return static_cast<long>(std::floor(t)) * 1000;
}

int CDgvFGraph::Pause() {
  if (m_nState != StatePlaying && m_nState != StateStopped) return 0;
  GraphPart<IMediaControl> control(m_pGraph, IID_IMediaControl);
  if (!control || FAILED(control->Pause())) return 0;
  m_nState = StatePaused;
  return 1;
}

int CDgvFGraph::Resume() {
  // Track 0 gives PlayCDDAStream no range, so the disc goes on from where it stands.
  return m_bAudioOnly && m_wCdDevice != 0xFFFF ? PlayCDDAStream(0) : Play(0, 0);
}

int CDgvFGraph::Stop() {
  if (m_nState != StatePlaying && m_nState != StatePaused) return 0;
  GraphPart<IMediaControl> control(m_pGraph, IID_IMediaControl);
  if (!control || FAILED(control->Stop())) return 0;
  m_nState = StateStopped;
  return 1;
}

// A position past the end is not a failure: with a duration of 10 s, 10001 sets out_of_range,
// moves nothing and still returns 1, while 10000 seeks. -1 goes to the end. The result is 0 only
// when the duration cannot be read.
int CDgvFGraph::Seek(long ms, int* out_of_range) {
  if (out_of_range) *out_of_range = 0;
  GraphPart<IMediaPosition> pos(m_pGraph, IID_IMediaPosition);
  REFTIME duration = 0;
  if (!pos || FAILED(pos->get_Duration(&duration))) return 0;
  if (ms == -1) {
    pos->put_CurrentPosition(duration);
  } else if (ms > duration * 1000) {
    if (out_of_range) *out_of_range = 1;
  } else {
    pos->put_CurrentPosition(ms / 1000.0);
  }
  return 1;
}

int CDgvFGraph::DgvWindow(HWND owner) {
  // Stored even without a graph, so that OpenStream can apply it later.
  m_hOwner = owner;
  if (!m_pGraph || m_bAudioOnly) return 0;
  GraphPart<IVideoWindow> video(m_pGraph, IID_IVideoWindow);
  if (!video) return 0;
  const OAHWND handle = HandleToDword(owner);
  // Hidden before it loses its owner, since a visible window without a parent would stand on the
  // desktop by itself.
  if (!owner) video->put_Visible(OAFALSE);
  video->put_Owner(handle);
  if (owner) {
    video->put_WindowStyle(static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    video->put_Left(m_nLeft);
    video->put_Top(m_nTop);
    // The video covers part of the owner, so its mouse and keyboard messages are passed on to the
    // owner window.
    video->put_MessageDrain(handle);
    video->put_Visible(OATRUE);
  }
  return 1;
}

int CDgvFGraph::DgvPut(int width, int height) {
  m_nWidth = width;
  m_nHeight = height;
  // The size is already stored at this point; OpenStream applies it once a graph exists.
  if (!m_pGraph || width < 1 || height < 1) return 0;
  GraphPart<IVideoWindow> video(m_pGraph, IID_IVideoWindow);
  if (!video) return 0;
  video->put_Left(m_nLeft);
  video->put_Top(m_nTop);
  // A width set twice makes the window lay itself out again even when it is unchanged.
  video->put_Width(width + 1);
  video->put_Width(width);
  video->put_Height(height);
  return 1;
}

// Answers from m_nState in MCI's mode values, without asking the graph. A closed player reads as
// not ready, and the result is 1 in every state.
int CDgvFGraph::GetStatusMode(unsigned* mode) {
  unsigned m = kMciModeNotReady;
  if (m_nState == StateStopped) m = kMciModeStop;
  if (m_nState == StatePaused) m = kMciModePause;
  if (m_nState == StatePlaying) m = kMciModePlay;
  if (mode) *mode = m;
  return 1;
}

int CDgvFGraph::OpenCDDAStream() {
  Close();
  // Close ends the CD device only while m_bAudioOnly is set, so a device opened before that flag
  // changed is closed here.
  if (m_wCdDevice != 0xFFFF) {
    mciSendCommandA(m_wCdDevice, MCI_CLOSE, MCI_WAIT, 0);
    m_wCdDevice = 0xFFFF;
  }
  MCI_OPEN_PARMSA open{};
  // With MCI_OPEN_TYPE_ID this field carries the device type number itself, not a pointer to a
  // name.
  open.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
  if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID,
                      reinterpret_cast<DWORD_PTR>(&open)) != 0)
    return 0;
  m_wCdDevice = static_cast<WORD>(open.wDeviceID);
  m_bAudioOnly = 1;
  m_nState = StateStopped;
  return 1;
}

int CDgvFGraph::PlayCDDAStream(unsigned track) {
  if (m_wCdDevice == 0xFFFF) return 0;
  MCI_SET_PARMS set{};
  set.dwTimeFormat = MCI_FORMAT_TMSF;
  if (mciSendCommandA(m_wCdDevice, MCI_SET, MCI_WAIT | MCI_SET_TIME_FORMAT,
                      reinterpret_cast<DWORD_PTR>(&set)) != 0)
    return 0;
  MCI_PLAY_PARMS play{};
  play.dwCallback = HandleToDword(m_hNotify);
  DWORD flags = MCI_NOTIFY;
  if (track > 0) {
    // In TMSF format the lowest byte is the track and the rest its minute, second and frame. Track
    // 3 thus plays from the start of track 3 to the start of track 4.
    play.dwFrom = track;
    play.dwTo = track + 1;
    flags |= MCI_FROM | MCI_TO;
  }
  MCIERROR err = mciSendCommandA(m_wCdDevice, MCI_PLAY, flags, reinterpret_cast<DWORD_PTR>(&play));
  if (err == MCIERR_OUTOFRANGE && track > 0)  // the last track plays to the end of the disc
    err = mciSendCommandA(m_wCdDevice, MCI_PLAY, MCI_NOTIFY | MCI_FROM,
                          reinterpret_cast<DWORD_PTR>(&play));
  if (err != 0) return 0;
  m_nState = StatePlaying;
  return 1;
}

void CDgvFGraph::SetAuSel(int selection) {
  m_nAuSel = selection;
  // Selections 0, 1 and 2 become channel values 1, 2 and 0 of the picture object. Without a
  // picture the selection is only stored, for the next OpenStream and for the registry.
  if (m_pPicture) m_pPicture->SelectAudioChannel(selection == 0 ? 1 : selection == 1 ? 2 : 0);
}

void CDgvFGraph::ApplyPictureSettings() {
  if (m_pPicture) m_pPicture->ApplyPictureSettings();
}

// Left of the owner window, top-aligned; at the owner's left edge when that would leave
// the screen.
void CDgvFGraph::PlaceFxPane() {
  RECT owner{}, pane{};
  if (m_hOwner) GetWindowRect(m_hOwner, &owner);
  GetWindowRect(m_pFxPane->m_hWnd, &pane);
  // An owner at 400 and a pane 300 wide give x = 100. An owner at 200 would give -100, so the pane
  // goes to 200, over the owner.
  int x = owner.left - (pane.right - pane.left);
  if (x < 0) x = owner.left;
  m_pFxPane->SetPosition(x, owner.top);
  m_pFxPane->Show(TRUE);
}

int CDgvFGraph::CreateFxPane(HWND parent) {
  if (!m_pFxPane) return 0;
  if (!m_pFxPane->m_hWnd && !m_pFxPane->Create(parent)) return 0;
  // With the saved setting off the window has been made, but 0 tells the caller that it was not
  // shown.
  if (!m_bFxShown) return 0;
  PlaceFxPane();
  return 1;
}

int CDgvFGraph::DestroyFxPane() {
  if (!m_pFxPane || !m_pFxPane->m_hWnd) return 0;
  if (m_pGraph) return m_pFxPane->Show(FALSE);
  return m_pFxPane->DestroyWindow();
}

CFxPane* CDgvFGraph::GetFxPane() const { return m_pFxPane.get(); }

int CDgvFGraph::GetEffectMode() const { return m_pFxPane ? m_pFxPane->GetEffectMode() : 0; }

int CDgvFGraph::ShowFxPane() {
  if (!m_pGraph || !m_pPicture || !m_pPicture->m_pGraph || !m_pFxPane) return 0;
  if (m_bFxShown) return 1;
  // A player whose caller never made the window makes it without a parent.
  if (!m_pFxPane->m_hWnd && !m_pFxPane->Create(nullptr)) return 0;
  PlaceFxPane();
  // The destructor saves this flag, so the pane comes back when the next run calls CreateFxPane;
  // OnEffectOff clears it in the same way.
  m_bFxShown = 1;
  OnEffectOperation(0, 0);
  return 1;
}

// Copies the pane's mode and value into the picture object; the message parameters are not used.
// OpenStream calls it after inserting the filters, so a new item starts with the effect chosen in
// the pane.
int CDgvFGraph::OnEffectOperation(WPARAM, LPARAM) {
  const int mode = m_pFxPane ? m_pFxPane->GetEffectMode() : 0;
  if (m_pPicture && m_pPicture->GetEffects()) {
    m_pPicture->SetEffectMode(mode);
    m_pPicture->SetEffectValue(m_pFxPane ? m_pFxPane->GetEffectValue() : 0);
  }
  return mode;
}

int CDgvFGraph::OnEffectOff(WPARAM, LPARAM) {
  if (m_bFxShown) {
    if (m_pFxPane) m_pFxPane->Show(FALSE);
    m_bFxShown = 0;
  }
  return 0;
}

long CDgvFGraph::AMPlay() { return m_pPicture && m_pGraph ? m_pPicture->RunGraph() : -1; }
long CDgvFGraph::AMStop() { return m_pPicture && m_pGraph ? m_pPicture->StopGraph() : -1; }
long CDgvFGraph::AMPause() { return m_pPicture && m_pGraph ? m_pPicture->PauseGraph() : -1; }

// Only stores the place; the video window moves at the next DgvPut or DgvWindow.
int CDgvFGraph::SetVideoPos(int x, int y) {
  m_nLeft = x;
  m_nTop = y;
  return x;
}

int CDgvFGraph::SetFullScreen() {
  GraphPart<IVideoWindow> video(m_pGraph, IID_IVideoWindow);
  return video ? SUCCEEDED(video->put_FullScreenMode(OATRUE)) : 0;
}

int CDgvFGraph::CheckMpegAudio(CString path) {
  CClipProbe probe;
  CString format;
  // A file that the probe cannot read or name counts as video, so it gets a new graph in
  // OpenStream.
  m_bAudioOnly = probe.Init(path) && probe.GetFormat(format) && format == "MPEG AUDIO";
  return m_bAudioOnly;
}

int CDgvFGraph::HandleGraphEvent() {
  // The end of a CD audio track is told by its MCI device; an MPEG audio item plays in
  // the graph and ends there like a video item.
  if (!m_pGraph || (m_bAudioOnly && m_wCdDevice != 0xFFFF)) return 0;
  GraphPart<IMediaEvent> events(m_pGraph, IID_IMediaEvent);
  if (!events) return 0;
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  // With a timeout of 0 this takes at most one waiting event and returns at once. The parameters
  // of every event taken must be freed, whatever its code.
  if (FAILED(events->GetEvent(&code, &p1, &p2, 0))) return 0;
  events->FreeEventParams(code, p1, p2);
  int result = 0;
  if (code == EC_COMPLETE) {
    // The graph keeps running after EC_COMPLETE. Stopping it also takes m_nState out of
    // StatePlaying, without which Play would refuse to start the item again.
    Stop();
    Seek(0, nullptr);
    result = 1;
  } else if (code == EC_USERABORT || code == EC_ERRORABORT) {
    Stop();
    result = 1;
  }
  // An abort is posted as a successful end too, so the notify window sees no difference from a
  // completed item.
  if (result)
    platform::media::post_notify(HandleToDword(m_hNotify), MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0);
  return result;
}
