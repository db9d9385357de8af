/*
 * Plays one medium by sending each operation down one of two paths, chosen by m_dwMode, which
 * SetDeviceType sets from the type name. The graph path borrows an interface of m_pGraph for the
 * length of a call; the MCI path sends commands to m_wDeviceID. The normal order is SetDeviceType,
 * Open, the transport calls, then Close, and the destructor gives back whatever is still held.
 * Results pass through the packed time form on both paths, so GetStatus can compare position and
 * length without knowing the medium.
 */
#include "common/MciDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/com/bstr.h"
#include "platform/text.h"

namespace {

// Longest path the graph is given, in UTF-16 units with the terminating zero.
constexpr size_t kMaxPathChars = 260;

// An interface of the graph for the length of one call.
template <class T>
class GraphInterface {
 public:
  // Asks the graph for the interface and keeps the reference that QueryInterface adds. Callers
  // must test hr() before using the arrow, because after a failure the pointer is null.
  GraphInterface(IGraphBuilder* graph, REFIID iid) {
    hr_ = graph ? graph->QueryInterface(iid, reinterpret_cast<void**>(&p_)) : -1;
    // Cleared after a failure, so the destructor has nothing to release whatever the query left in
    // the pointer.
    if (FAILED(hr_)) p_ = nullptr;
  }
  ~GraphInterface() {
    if (p_) p_->Release();
  }
  // A copy would release the same reference a second time.
  GraphInterface(const GraphInterface&) = delete;
  GraphInterface& operator=(const GraphInterface&) = delete;
  HRESULT hr() const { return hr_; }
  T* operator->() const { return p_; }

 private:
  T* p_ = nullptr;
  HRESULT hr_;
};

}  // namespace

CMciDevice::CMciDevice(const Options& options) : m_options(options) {}

// The class name pins the call to this class's own ReleaseGraph; an override in a derived class is
// already gone at this point.
CMciDevice::~CMciDevice() {
  CMciDevice::ReleaseGraph();
  if (m_wDeviceID) MciClose();
}

// ---- Packed times ------------------------------------------------------------------

DWORD CMciDevice::PackSeconds(double seconds) {
  // Negative, infinite and NaN times become 0. The cap of 4.0e9 keeps the conversion to DWORD in
  // range, and the fraction is dropped: 83.6 gives 83, packed as track 1, 1:23, frame 0.
  const DWORD s =
      seconds > 0 && std::isfinite(seconds) ? static_cast<DWORD>(std::min(seconds, 4.0e9)) : 0;
  return MCI_MAKE_TMSF(1, s / 60, s % 60, 0);
}

// Splits milliseconds into minutes, seconds and a last byte counted in steps of 13 ms. 83600 ms
// gives 1 minute, 23 seconds and 600 / 13 = 46.
DWORD CMciDevice::PackMilliseconds(DWORD ms) {
  const WORD minutes = static_cast<WORD>(ms / 60000);
  return MCI_MAKE_TMSF(1, minutes, (ms % 60000) / 1000, (ms % 1000) / 13);
}

DWORD CMciDevice::PackedToMilliseconds(DWORD packed) {
  // The track byte is ignored and the rest is counted in frames first: 0:01 and 30 frames is 105
  // frames, or 1400 ms. Even with each byte at 255 the product with 1000 fits in 32 bits.
  const DWORD frames =
      (MCI_TMSF_MINUTE(packed) * 60u + MCI_TMSF_SECOND(packed)) * 75u + MCI_TMSF_FRAME(packed);
  return frames * 1000u / 75u;
}

// ---- Graph path (slots 5 to 26) --------------------------------------------------------

BOOL CMciDevice::CreateGraph() {
  // The old pointer is overwritten without a release, so a graph already held must be released
  // first, as OpenGraph does.
  m_pGraph = nullptr;
  // The graph manager is made in this process, as an in-process server would be.
  if (FAILED(platform::media::create_instance(CLSID_FilterGraph, IID_IGraphBuilder,
                                              reinterpret_cast<void**>(&m_pGraph))) ||
      !m_pGraph) {
    m_pGraph = nullptr;
    return FALSE;
  }
  if (m_options.graphEvents) {
    GraphInterface<IMediaEvent> events(m_pGraph, IID_IMediaEvent);
    OAEVENT handle = 0;
    // The query result is tested first, because a failed query leaves no interface to call.
    if (FAILED(events.hr()) || FAILED(events->GetEventHandle(&handle))) {
      // When only the handle was refused, events still holds a reference here, so the graph lives
      // on until this block is left.
      ReleaseGraph();
      return FALSE;
    }
    m_hGraphEvent = handle;
  }
  return TRUE;
}

// Drops the attached filter, the graph and the event handle together. The pointers are cleared, so
// a second call does nothing; OpenGraph, CloseGraph and the destructor rely on that.
void CMciDevice::ReleaseGraph() {
  if (m_pFilter) m_pFilter->Release();
  if (m_pGraph) m_pGraph->Release();
  m_pFilter = nullptr;
  m_pGraph = nullptr;
  m_hGraphEvent = 0;
}

HRESULT CMciDevice::OpenGraph(CString path) {
  // This also releases a filter the owner has attached, so a filter has to be attached after the
  // file is opened.
  ReleaseGraph();
  if (!CreateGraph()) return -1;
  const std::u16string wide = platform::text::utf8_to_utf16(path);
  // A longer path is refused: cutting it could name another file.
  if (wide.size() >= kMaxPathChars) {
    ReleaseGraph();
    return -1;
  }
  const HRESULT hr = m_pGraph->RenderFile(wide.c_str(), nullptr);
  if (FAILED(hr)) {
    ReleaseGraph();
    return -1;
  }
  // May be a positive success code, which is why Open tests for >= 0 and not for S_OK.
  return hr;
}

HRESULT CMciDevice::RunGraph() {
  if (!m_pGraph) return -1;
  GraphInterface<IMediaControl> control(m_pGraph, IID_IMediaControl);
  return FAILED(control.hr()) ? control.hr() : control->Run();
}

void CMciDevice::CloseGraph() {
  ReleaseGraph();
  m_dwUser[0] = 0;
}

// Pausing first and then stopping when ready lets the graph cue a picture before it stops. The
// result tells whether the control interface was there, not how the two calls went.
HRESULT CMciDevice::StopGraph() {
  if (!m_pGraph) return -1;
  GraphInterface<IMediaControl> control(m_pGraph, IID_IMediaControl);
  if (SUCCEEDED(control.hr())) {
    control->Pause();
    control->StopWhenReady();  // the current picture stays shown
  }
  return control.hr();
}

HRESULT CMciDevice::PauseGraph() {
  if (!m_pGraph) return -1;
  GraphInterface<IMediaControl> control(m_pGraph, IID_IMediaControl);
  return FAILED(control.hr()) ? control.hr() : control->Pause();
}

// Stops the graph, then sets the position, so a seek during play leaves it stopped and the caller
// has to run it again. Track and frame bytes are dropped: 1:30 with frame 74 goes to 90.0 s.
HRESULT CMciDevice::SeekGraph(DWORD position) {
  if (!m_pGraph) return -1;
  {
    GraphInterface<IMediaControl> control(m_pGraph, IID_IMediaControl);
    if (FAILED(control.hr())) return control.hr();
    const HRESULT hr = control->Stop();
    if (FAILED(hr)) return hr;
  }
  GraphInterface<IMediaPosition> pos(m_pGraph, IID_IMediaPosition);
  if (SUCCEEDED(pos.hr()))
    pos->put_CurrentPosition(
        static_cast<REFTIME>(MCI_TMSF_MINUTE(position) * 60 + MCI_TMSF_SECOND(position)));
  return pos.hr();
}

HRESULT CMciDevice::GetGraphPosition(DWORD* position) {
  if (!m_pGraph) return -1;
  GraphInterface<IMediaPosition> pos(m_pGraph, IID_IMediaPosition);
  if (FAILED(pos.hr())) return pos.hr();
  REFTIME t = 0;
  const HRESULT hr = pos->get_CurrentPosition(&t);
  // A null pointer is allowed: the query still runs and its result is returned.
  if (SUCCEEDED(hr) && position) *position = PackSeconds(t);
  return hr;
}

HRESULT CMciDevice::GetGraphLength(DWORD* length) {
  if (!m_pGraph) return -1;
  GraphInterface<IMediaPosition> pos(m_pGraph, IID_IMediaPosition);
  if (FAILED(pos.hr())) return pos.hr();
  REFTIME t = 0;
  const HRESULT hr = pos->get_Duration(&t);
  if (SUCCEEDED(hr) && length) *length = PackSeconds(t);
  return hr;
}

// Expands to a whole function body, early returns included, and declares a local, so it can stand
// once in a function and must come last. The interface is released after the call's result has
// been taken.
#define CMCI_VIDEO_CALL(call)                                     \
  if (!m_pGraph) return -1;                                       \
  GraphInterface<IVideoWindow> video(m_pGraph, IID_IVideoWindow); \
  if (FAILED(video.hr())) return video.hr();                      \
  return video->call

HRESULT CMciDevice::GetVideoOwner(OAHWND* owner) { CMCI_VIDEO_CALL(get_Owner(owner)); }

HRESULT CMciDevice::SetVideoOwner(OAHWND owner) {
  if (!m_pGraph) return -1;
  GraphInterface<IVideoWindow> video(m_pGraph, IID_IVideoWindow);
  if (FAILED(video.hr())) return video.hr();
  const HRESULT hr = video->put_Owner(owner);
  if (FAILED(hr)) return hr;
  // The owner also receives the mouse and keyboard messages of the video window. This step is
  // reached once the window has accepted its owner.
  return video->put_MessageDrain(owner);
}

HRESULT CMciDevice::SetVideoStyle(LONG style) { CMCI_VIDEO_CALL(put_WindowStyle(style)); }

// A failing step does not stop the later ones; the last failure is what the caller gets. A width
// or height of 0 or less leaves that size as it is.
HRESULT CMciDevice::SetVideoPosition(LONG left, LONG top, LONG width, LONG height) {
  if (!m_pGraph) return -1;
  GraphInterface<IVideoWindow> video(m_pGraph, IID_IVideoWindow);
  if (FAILED(video.hr())) return video.hr();
  HRESULT result = S_OK;
  auto keep = [&](HRESULT hr) {
    if (FAILED(hr)) result = hr;
  };
  keep(video->put_Left(left));
  keep(video->put_Top(top));
  if (width > 0) keep(video->put_Width(width));
  if (height > 0) keep(video->put_Height(height));
  return result;
}

HRESULT CMciDevice::GetVideoPosition(LONG* left, LONG* top, LONG* width, LONG* height) {
  CMCI_VIDEO_CALL(GetWindowPosition(left, top, width, height));
}

HRESULT CMciDevice::SetVideoVisible(LONG visible) { CMCI_VIDEO_CALL(put_Visible(visible)); }

HRESULT CMciDevice::GetGraphState(LONG timeoutMs, LONG* state) {
  if (!m_pGraph) return -1;
  GraphInterface<IMediaControl> control(m_pGraph, IID_IMediaControl);
  if (FAILED(control.hr())) return control.hr();
  OAFilterState s = 0;
  const HRESULT hr = control->GetState(timeoutMs, &s);
  // Stored even when the query failed, so callers must look at the result before they trust the
  // state; GetStatus does.
  if (state) *state = s;
  return hr;
}

// The audio twin of CMCI_VIDEO_CALL, with the same limits on its use. Errors of the interface,
// such as a balance out of range, reach the caller unchanged.
#define CMCI_AUDIO_CALL(call)                                   \
  if (!m_pGraph) return -1;                                     \
  GraphInterface<IBasicAudio> audio(m_pGraph, IID_IBasicAudio); \
  if (FAILED(audio.hr())) return audio.hr();                    \
  return audio->call

HRESULT CMciDevice::GetVolume(LONG* volume) { CMCI_AUDIO_CALL(get_Volume(volume)); }
HRESULT CMciDevice::SetVolume(LONG volume) { CMCI_AUDIO_CALL(put_Volume(volume)); }
HRESULT CMciDevice::GetBalance(LONG* balance) { CMCI_AUDIO_CALL(get_Balance(balance)); }
HRESULT CMciDevice::SetBalance(LONG balance) { CMCI_AUDIO_CALL(put_Balance(balance)); }

HRESULT CMciDevice::GetVideoCaption(char* buffer, int size) {
  if (!m_pGraph) return -1;
  GraphInterface<IVideoWindow> video(m_pGraph, IID_IVideoWindow);
  if (FAILED(video.hr())) return video.hr();
  BSTR caption = nullptr;
  const HRESULT hr = video->get_Caption(&caption);
  if (SUCCEEDED(hr) && buffer && size > 0) {
    // Cut to the buffer on a character boundary, always terminated.
    std::string text = platform::com::utf8_from_bstr(caption);
    // One byte is kept for the terminating zero. If the cut falls inside a UTF-8 character, the
    // loop below steps back to its first byte: with size 5 and a three-byte character starting at
    // byte 3, n goes from 4 to 3 and the character is left out whole.
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  // Reached on success and failure alike; SysFreeString accepts null.
  SysFreeString(caption);
  return hr;
}

#undef CMCI_VIDEO_CALL
#undef CMCI_AUDIO_CALL

// ---- MCI commands --------------------------------------------------------------------

MCIERROR CMciDevice::MciOpen(const char* path) {
  // One device at a time: the id is about to be overwritten, and the old device could not be
  // closed afterwards.
  if (m_wDeviceID) MciClose();
  MCI_OPEN_PARMSA open{};
  open.dwCallback = 0;
  open.lpstrElementName = path;
  DWORD flags;
  if (m_strDeviceType == "cdaudio" && !m_options.cdShareable) {
    flags = MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_ELEMENT | MCI_WAIT;  // 0x3202
    // With MCI_OPEN_TYPE_ID the pointer field carries a number, the device type constant, and not
    // a string.
    open.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
  } else if (m_strDeviceType == "cdaudio") {
    flags = MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_OPEN_ELEMENT | MCI_WAIT;  // 0x2302
    open.lpstrDeviceType = m_strDeviceType.c_str();
  } else {
    flags = MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT;  // 0x2202
    open.lpstrDeviceType = m_strDeviceType.c_str();
  }
  const MCIERROR err = mciSendCommandA(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&open));
  // A failed open leaves 0, which the destructor reads as nothing to close.
  m_wDeviceID = err == 0 ? open.wDeviceID : 0;
  return err;
}

MCIERROR CMciDevice::MciClose() {
  const MCIERROR err = mciSendCommandA(m_wDeviceID, MCI_CLOSE, 0, 0);
  // The id is forgotten even when the close command fails, so the destructor will not try again.
  m_wDeviceID = 0;
  return err;
}

// Returns as soon as the play has started, since MCI_WAIT is not set; the end is reported through
// MM_MCINOTIFY. from and to count only when flags holds MCI_FROM and MCI_TO; without MCI_FROM the
// play starts at the current position.
MCIERROR CMciDevice::MciPlay(DWORD flags, DWORD from, DWORD to) {
  MCI_PLAY_PARMS play{};
  // The callback names the whole window handle: this system's handles need all 32 bits.
  play.dwCallback = HandleToDword(m_hNotifyWnd);
  play.dwFrom = from;
  play.dwTo = to;
  if (!play.dwCallback) flags &= ~MCI_NOTIFY;  // no window: nobody to tell
  return mciSendCommandA(m_wDeviceID, MCI_PLAY, flags, reinterpret_cast<DWORD_PTR>(&play));
}

// Track 0 asks about the medium as a whole, another number about that track. On failure *value is
// left alone, so callers test the result first.
MCIERROR CMciDevice::MciStatus(DWORD item, DWORD* value, DWORD track) {
  MCI_STATUS_PARMS status{};
  status.dwItem = item;
  status.dwTrack = track;
  const MCIERROR err =
      mciSendCommandA(m_wDeviceID, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT | (track ? MCI_TRACK : 0),
                      reinterpret_cast<DWORD_PTR>(&status));
  if (err == 0 && value) *value = static_cast<DWORD>(status.dwReturn);
  return err;
}

MCIERROR CMciDevice::MciSimple(UINT command) {
  MCI_GENERIC_PARMS generic{};
  return mciSendCommandA(m_wDeviceID, command, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&generic));
}

// ---- The operations ----------------------------------------------------------------------

BOOL CMciDevice::SetDeviceType(CString type) {
  if (type == "movie" || type == "sound") {
    m_dwMode = 0;
  } else if (type == "sequencer") {
    m_dwMode = m_options.sequencerThroughMci ? 1 : 0;
  } else if (type == "cdaudio") {
    m_dwMode = 1;
  } else {
    m_strDeviceType = "";  // the mode stays as it was
    return FALSE;
  }
  m_strDeviceType = type;
  return TRUE;
}

BOOL CMciDevice::Open(const char* path) {
  if (!IsMci()) return OpenGraph(path ? path : "") >= 0;
  const MCIERROR open = MciOpen(path);
  MCI_SET_PARMS set{};
  // The conversions elsewhere depend on this choice: CD values already arrive as track, minute,
  // second and frame, those of other devices as milliseconds.
  set.dwTimeFormat = m_strDeviceType == "cdaudio" ? MCI_FORMAT_TMSF : MCI_FORMAT_MILLISECONDS;
  const MCIERROR format = mciSendCommandA(m_wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT,
                                          reinterpret_cast<DWORD_PTR>(&set));
  return open == 0 && format == 0;
}

BOOL CMciDevice::Close() {
  if (!IsMci()) {
    CloseGraph();
    return TRUE;
  }
  return MciClose() == 0;
}

BOOL CMciDevice::Play() {
  if (!IsMci()) return RunGraph() >= 0;
  if (m_strDeviceType == "sequencer") return MciPlay(MCI_NOTIFY, 0, 0) == 0;
  if (m_strDeviceType != "cdaudio") return FALSE;
  DWORD tracks = 0, current = 0;
  if (MciStatus(MCI_STATUS_NUMBER_OF_TRACKS, &tracks) != 0 ||
      MciStatus(MCI_STATUS_CURRENT_TRACK, &current) != 0)
    return FALSE;
  if (current == tracks)
    return MciPlay(MCI_NOTIFY, 0, 0) == 0;  // the last track: to the end of the disc
  DWORD end = 0;
  // Plays from where the disc stands to the end of the current track. On track 3 of 30 seconds the
  // end is track 3, 0:30:00.
  if (!GetLength(&end)) return FALSE;
  return MciPlay(MCI_NOTIFY | MCI_TO, 0, end) == 0;
}

BOOL CMciDevice::PlayRange(DWORD from, DWORD to, int toOnly) {
  // Always through MCI: with no device open every command fails.
  if (to == static_cast<DWORD>(-1)) {
    DWORD tracks = 0, length = 0;
    if (MciStatus(MCI_STATUS_NUMBER_OF_TRACKS, &tracks) != 0 ||
        MciStatus(MCI_STATUS_LENGTH, &length, tracks) != 0)
      return FALSE;
    // The length comes as minute, second and frame from byte 0 up. Shifting it by one byte makes
    // room for the track number: 0:29:74 on track 10 becomes the packed time 10, 0:29:74.
    to = (length << 8) + tracks;
  } else if (to == 0) {
    // With to at 0 the play ends with the track of from. From track 5 at 0:10, on a track of 30
    // seconds, that is 20 seconds of play.
    const DWORD track = MCI_TMSF_TRACK(from);
    DWORD length = 0;
    if (MciStatus(MCI_STATUS_LENGTH, &length, track) != 0) return FALSE;
    to = (length << 8) + track;
  }
  // Here from no longer sets the start, though with to at 0 it has still chosen the track above.
  if (toOnly == 1) return MciPlay(MCI_NOTIFY | MCI_TO, 0, to) == 0;
  return MciPlay(MCI_NOTIFY | MCI_FROM | MCI_TO, from, to) == 0;
}

BOOL CMciDevice::Pause() {
  if (!IsMci()) return PauseGraph() >= 0;
  return MciSimple(MCI_PAUSE) == 0;
}

BOOL CMciDevice::Stop() {
  if (!IsMci()) return StopGraph() >= 0;
  return MciSimple(MCI_STOP) == 0;
}

BOOL CMciDevice::Seek(DWORD position) {
  if (!IsMci()) return SeekGraph(position) >= 0;
  MCI_SEEK_PARMS seek{};
  // The sequencer was opened in milliseconds, so the packed time is converted; a CD takes it as it
  // is.
  seek.dwTo = m_strDeviceType == "sequencer" ? PackedToMilliseconds(position) : position;
  return mciSendCommandA(m_wDeviceID, MCI_SEEK, MCI_TO | MCI_WAIT,
                         reinterpret_cast<DWORD_PTR>(&seek)) == 0;
}

BOOL CMciDevice::GetPosition(DWORD* position) {
  if (!IsMci()) return GetGraphPosition(position) >= 0;
  DWORD value = 0;
  if (m_strDeviceType == "cdaudio") {
    DWORD track = 0;
    if (MciStatus(MCI_STATUS_CURRENT_TRACK, &track) != 0 ||
        MciStatus(MCI_STATUS_POSITION, &value) != 0)
      return FALSE;
    if (position) *position = value;  // TMSF as the device gives it
    return TRUE;
  }
  if (MciStatus(MCI_STATUS_POSITION, &value) != 0) return FALSE;
  if (position) *position = PackMilliseconds(value);
  return TRUE;
}

// For a CD this is the length of the current track, not of the disc, so the answer changes as play
// moves on to the next track.
BOOL CMciDevice::GetLength(DWORD* length) {
  if (!IsMci()) return GetGraphLength(length) >= 0;
  DWORD value = 0;
  if (m_strDeviceType == "cdaudio") {
    DWORD track = 0;
    if (MciStatus(MCI_STATUS_CURRENT_TRACK, &track) != 0 ||
        MciStatus(MCI_STATUS_LENGTH, &value, track) != 0)
      return FALSE;
    // The track's MSF length after its number: the end of the track, relative to it.
    if (length) *length = (value << 8) + track;
    return TRUE;
  }
  if (MciStatus(MCI_STATUS_LENGTH, &value) != 0) return FALSE;
  if (length) *length = PackMilliseconds(value);
  return TRUE;
}

// The return value tells whether the graph or device gave a state known here. A mode outside the
// three, such as an open drive, leaves StatusUnknown and FALSE.
BOOL CMciDevice::GetStatus(DWORD* state) {
  DWORD result = StatusUnknown;
  BOOL ok = FALSE;
  if (!IsMci()) {
    LONG s = -1;
    if (GetGraphState(m_options.stateWaitMs, &s) >= 0) {
      switch (s) {
        case State_Stopped: result = StatusStopped, ok = TRUE; break;
        case State_Paused: result = StatusPaused, ok = TRUE; break;
        case State_Running: result = StatusPlaying, ok = TRUE; break;
        default: break;
      }
    }
  } else {
    DWORD mode = 0;
    if (MciStatus(MCI_STATUS_MODE, &mode) == 0) {
      switch (mode) {
        case MCI_MODE_STOP: result = StatusStopped, ok = TRUE; break;
        case MCI_MODE_PLAY: result = StatusPlaying, ok = TRUE; break;
        case MCI_MODE_PAUSE: result = StatusPaused, ok = TRUE; break;
        default: break;
      }
    }
  }
  // At the end when the position has reached the length; only what could be read counts.
  DWORD position = 0, length = 0;
  // Overrides the state found above, so a medium stopped or running at its end reports
  // StatusAtEnd. Graph times are cut to whole seconds: a file of 83.6 s counts as ended from 83.0
  // s on. Both reads must succeed, or two zeros would look like an end.
  if (GetPosition(&position) && GetLength(&length) && position == length) result = StatusAtEnd;
  if (state) *state = result;
  return ok;
}
