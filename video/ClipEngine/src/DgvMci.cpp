/*
 * Plays items by sending commands to an MCI device, either one opened for a file or the CD audio
 * device. OpenStream and OpenCDDAStream put its number in m_wDevice, to which the later commands
 * go; kNone means that nothing is open. Failed playback commands go through Fail, which reports
 * the error and closes the device. Window, position and size are remembered and applied when a
 * file is opened. While an audio item plays, the former video device stays in g_kept so that its
 * last picture can be painted.
 */
#include "video/DgvMci.h"

#include <string>

#include "disc_file.h"
#include "identify/ClipProbe.h"
#include "platform/controls/message_box.h"
#include "platform/media/mci.h"

namespace {

constexpr WORD kNone = 0xFFFF;
// The MCI video device left open while an MPEG audio item plays, shared by every player
// of the process.
WORD g_kept = kNone;

// Results that count as success for the resume, seek and driver commands.
bool Accepted(MCIERROR e) {
  // A device need not know every command: an unknown or unsupported one counts as done, so the
  // caller does not close the device through Fail.
  return e == 0 || e == 8 || e == MCIERR_UNRECOGNIZED_COMMAND || e == MCIERR_UNSUPPORTED_FUNCTION;
}

MCIERROR Send(WORD id, UINT message, DWORD flags, void* params = nullptr) {
  return mciSendCommandA(id, message, flags, reinterpret_cast<DWORD_PTR>(params));
}

// The driver's private command block.
struct DriverParams {
  DWORD_PTR dwCallback;
  DWORD words[16];
};

}  // namespace

WORD CDgvMci::KeptDevice() { return g_kept; }

CDgvMci::CDgvMci(HWND notify) : CDgvCtrl(notify) {}

CDgvMci::~CDgvMci() { CDgvMci::Close(); }

void CDgvMci::ErrorMessageBox(unsigned long error, const char* tag) {
  // Option bit 0x800 silences only the message box; the caller still closes the device or returns
  // its failure.
  if (error == 0 || (m_nOption & 0x800)) return;
  std::string text = tag ? CString::Formatted("(MCI_ERROR = %lu) %s ", error, tag)
                         : CString::Formatted("(MCI_ERROR = %lu) ", error);
  char what[256] = {};
  mciGetErrorStringA(static_cast<MCIERROR>(error), what, sizeof what);
  text += what;
  if (text.size() > 511) text.resize(511);
  MessageBoxA(nullptr, text.c_str(), "", MB_OK | MB_ICONEXCLAMATION);
}

void CDgvMci::Fail(unsigned long error, const char* tag) {
  ErrorMessageBox(error, tag);
  // The device number is kNone after this, and the kept video device is closed too, so a caller
  // must return without sending further commands.
  Close();
}

int CDgvMci::Close() {
  CDgvCtrl::Close();
  const bool was_open = m_wDevice != kNone;
  if (was_open) Send(m_wDevice, MCI_CLOSE, MCI_WAIT);
  m_wDevice = kNone;
  // g_kept is one for the whole process, so closing any player also ends a device that another
  // player left there.
  if (g_kept != kNone) {
    Send(g_kept, MCI_CLOSE, MCI_WAIT);
    g_kept = kNone;
  }
  return was_open;
}

int CDgvMci::Reopen(const char* file) {
  // Word 1 names the file for the driver; an address does not fit a word on this
  // system, and the platform's MPEG device has no reopen command, so it stays 0.
  (void)file;
  DriverParams p{};
  p.words[1] = (m_nOption & 0x10) ? 1 : 0;
  // Option 0x1 adds 2 and option 0x20 adds 1, so 0x21 gives 3 and 0x20 alone gives 1.
  p.words[3] = ((m_nOption & 0x1) ? 2 : 0) + ((m_nOption & 0x20) ? 1 : 0);
  const MCIERROR e = Send(m_wDevice, MCI_USER_MESSAGES + 2, 0x1300, &p);
  if (e == 0) return 1;
  // A device without this command is no error to show: the 0 makes OpenStream close the device and
  // open the file afresh.
  if (e != 8 && e != MCIERR_UNRECOGNIZED_COMMAND && e != MCIERR_UNSUPPORTED_FUNCTION)
    ErrorMessageBox(e, "[Reopen]");
  return 0;
}

int CDgvMci::OpenStream(const char* file, const char* device_type, unsigned option) {
  m_nOption = option;
  // Say device 1 shows a video. The first audio item moves 1 to g_kept and opens device 2; a
  // second audio item closes 2 and still keeps 1; the next video item closes 1 here and deals with
  // the audio device further down.
  if (IsAudioOnly()) {
    // Keep the video device open so that its last picture can still be painted.
    if (g_kept != kNone) {
      if (m_wDevice != kNone && m_wDevice != g_kept) Send(m_wDevice, MCI_CLOSE, MCI_WAIT);
    } else {
      g_kept = m_wDevice;
    }
    m_wDevice = kNone;
  } else if (g_kept != kNone) {
    // A video item again: the kept device is no longer needed.
    if (g_kept != m_wDevice) Send(g_kept, MCI_CLOSE, MCI_WAIT);
    g_kept = kNone;
  }
  // A CD audio device cannot take a file, so it must be gone before the reopening below is tried.
  if (m_wDevice != kNone && m_bCdAudio) {
    Send(m_wDevice, MCI_CLOSE, MCI_WAIT);
    m_wDevice = kNone;
  }
  m_bCdAudio = 0;
  const auto native = clipengine::disc_native_path("", file ? file : "");
  const std::string path = native ? *native : std::string(file ? file : "");
  if (m_wDevice != kNone) {
    if ((option & 0x100) && Reopen(path.c_str())) return 1;
    Send(m_wDevice, MCI_CLOSE, MCI_WAIT);
    m_wDevice = kNone;
  }
  MCI_OPEN_PARMSA open{};
  open.lpstrElementName = path.c_str();
  DWORD flags = MCI_OPEN_ELEMENT | MCI_OPEN_SHAREABLE | MCI_WAIT;
  // Without a type, MCI chooses the device by the extension of the file name.
  if (device_type && *device_type) {
    open.lpstrDeviceType = device_type;
    flags |= MCI_OPEN_TYPE;
  }
  const MCIERROR e = Send(0, MCI_OPEN, flags, &open);
  if (e != 0) {
    // Fail is not used here, because its Close would also end the kept device and with it the last
    // picture.
    ErrorMessageBox(e, "[Open]");
    return 0;
  }
  m_wDevice = static_cast<WORD>(open.wDeviceID);
  DgvWindow(m_hOwner);
  DgvPut(m_nWidth, m_nHeight);
  return 1;
}

// MCI takes and returns positions in the device's current time format, so callers set the one they
// need first. On false, Fail has already closed the device.
bool CDgvMci::SetTimeFormat(unsigned long format, const char* tag) {
  MCI_SET_PARMS set{};
  set.dwTimeFormat = static_cast<DWORD>(format);
  const MCIERROR e = Send(m_wDevice, MCI_SET, MCI_WAIT | MCI_SET_TIME_FORMAT, &set);
  if (e != 0) {
    Fail(e, tag);
    return false;
  }
  return true;
}

int CDgvMci::Play(long from, long to) {
  if (m_wDevice == kNone || m_bCdAudio) return 0;
  MCI_SET_PARMS on{};
  // Stop turns the picture off, so it is turned on again here. An MPEG audio item has no picture,
  // and a refusal is ignored for it.
  if (Send(m_wDevice, MCI_SET, MCI_WAIT | MCI_SET_VIDEO | MCI_SET_ON, &on) != 0 && !m_bMpegAudio)
    return 0;
  if (!SetTimeFormat(MCI_FORMAT_MILLISECONDS, "[Play]")) return 0;
  MCI_PLAY_PARMS play{};
  DWORD flags = 0;
  // Play does not wait for the end; the device posts MM_MCINOTIFY to this window instead. Without
  // a window no notice is asked for.
  if (m_hNotify) {
    play.dwCallback = HandleToDword(m_hNotify);
    flags |= MCI_NOTIFY;
  }
  // A from or to of 0 or less sets no limit: play starts at the current position or runs to the
  // end.
  if (from > 0) {
    play.dwFrom = static_cast<DWORD>(from);
    flags |= MCI_FROM;
  }
  if (to > 0) {
    play.dwTo = static_cast<DWORD>(to);
    flags |= MCI_TO;
  }
  const MCIERROR e = Send(m_wDevice, MCI_PLAY, flags, &play);
  if (e != 0) {
    Fail(e, "[Play]");
    return 0;
  }
  return 1;
}

long CDgvMci::GetPlayingPosInMilliSec() {
  if (m_wDevice == kNone) return -1;
  if (!SetTimeFormat(MCI_FORMAT_MILLISECONDS, "[GetPlayingPosInMilliSec]")) return -1;
  MCI_STATUS_PARMS st{};
  st.dwItem = MCI_STATUS_POSITION;
  const MCIERROR e = Send(m_wDevice, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, &st);
  if (e != 0) {
    Fail(e, "[GetPlayingPosInMilliSec]");
    return -1;
  }
  return static_cast<long>(st.dwReturn);
}

long CDgvMci::GetStreamLengthInMilliSec() {
  if (m_wDevice == kNone) return -1;
  if (!SetTimeFormat(MCI_FORMAT_MILLISECONDS, "[GetStreamLengthInMilliSec]")) return -1;
  MCI_STATUS_PARMS st{};
  st.dwItem = MCI_STATUS_LENGTH;
  const MCIERROR e = Send(m_wDevice, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, &st);
  // A length out of range is only reported as unknown; other errors close the device.
  if (e == MCIERR_OUTOFRANGE) return -1;
  if (e != 0) {
    Fail(e, "[GetStreamLengthInMilliSec]");
    return -1;
  }
  return static_cast<long>(st.dwReturn);
}

int CDgvMci::Pause() {
  const MCIERROR e = Send(m_wDevice, MCI_PAUSE, MCI_WAIT);
  if (e != 0) {
    Fail(e, "[Pause]");
    return 0;
  }
  return 1;
}

int CDgvMci::Resume() {
  if (m_nOption & 0x200) Pause();
  MCI_GENERIC_PARMS p{};
  DWORD flags = MCI_WAIT;
  // Option 0x400 makes the call wait; otherwise it returns at once and the notify window is told
  // later.
  if (!(m_nOption & 0x400)) {
    p.dwCallback = HandleToDword(m_hNotify);
    flags = MCI_NOTIFY;
  }
  const MCIERROR e = Send(m_wDevice, MCI_RESUME, flags, &p);
  if (!Accepted(e)) {
    Fail(e, "[Resume]");
    return 0;
  }
  return 1;
}

int CDgvMci::Stop() {
  const MCIERROR e = Send(m_wDevice, MCI_STOP, MCI_WAIT);
  if (e != 0) {
    Fail(e, "[Stop]");
    return 0;
  }
  MCI_SET_PARMS off{};
  // The playback has already stopped, so a device that cannot switch its picture off does not make
  // Stop fail.
  Send(m_wDevice, MCI_SET, MCI_WAIT | MCI_SET_VIDEO | MCI_SET_OFF, &off);
  return 1;
}

int CDgvMci::Step() {
  if (m_bCdAudio) return 0;
  MCI_DGV_STEP_PARMS step{};
  step.dwFrames = 1;
  const MCIERROR e = Send(m_wDevice, MCI_STEP, MCI_WAIT | MCI_DGV_STEP_FRAMES, &step);
  if (e != 0) {
    Fail(e, "[Step]");
    return 0;
  }
  return 1;
}

int CDgvMci::Seek(long ms, int* out_of_range) {
  if (out_of_range) *out_of_range = 0;
  MCI_SEEK_PARMS seek{};
  DWORD flags = MCI_WAIT;
  if (ms == -1) {
    flags |= MCI_SEEK_TO_END;
  } else {
    seek.dwTo = static_cast<DWORD>(ms);
    flags |= MCI_TO;
  }
  const MCIERROR e = Send(m_wDevice, MCI_SEEK, flags, &seek);
  // A position outside the item leaves the device open and returns 1; only the flag tells the
  // caller, so one who passes null cannot notice it.
  if (e == MCIERR_OUTOFRANGE) {
    if (out_of_range) *out_of_range = 1;
    return 1;
  }
  if (!Accepted(e)) {
    Fail(e, "[Seek]");
    return 0;
  }
  return 1;
}

int CDgvMci::DgvWindow(HWND owner) {
  // Stored before the test, so that a window set while nothing is open is used by the next
  // OpenStream.
  m_hOwner = owner;
  if (m_wDevice == kNone || m_bCdAudio || m_bMpegAudio) return 0;
  MCI_DGV_WINDOW_PARMSA w{};
  w.hWnd = HandleToDword(owner);
  const MCIERROR e = Send(m_wDevice, MCI_WINDOW, MCI_WAIT | MCI_DGV_WINDOW_HWND, &w);
  if (e != 0) {
    // A failed placement is reported without Fail, so the item can still play.
    ErrorMessageBox(e, "[DgvWindow]");
    return 0;
  }
  return 1;
}

int CDgvMci::DgvPut(int width, int height) {
  m_nWidth = width;
  m_nHeight = height;
  if (m_wDevice == kNone || m_bCdAudio || m_bMpegAudio || width < 1 || height < 1) return 0;
  MCI_DGV_PUT_PARMS put{};
  // MCI video rectangles hold width and height in their last two fields, not the right and bottom
  // edges: 320 by 240 at (10, 20) is {10, 20, 320, 240}.
  put.rc = {m_nLeft, m_nTop, width, height};
  const MCIERROR e =
      Send(m_wDevice, MCI_PUT, MCI_WAIT | MCI_DGV_PUT_DESTINATION | MCI_DGV_RECT, &put);
  if (e != 0) {
    ErrorMessageBox(e, "[DgvPut]");
    return 0;
  }
  return 1;
}

int CDgvMci::DgvUpdate(HDC dc, int width, int height) {
  if (m_wDevice == kNone || m_bCdAudio) return 0;
  MCI_DGV_UPDATE_PARMS up{};
  up.rc = {m_nLeft, m_nTop, width, height};
  up.hDC = reinterpret_cast<DWORD_PTR>(dc);
  const DWORD flags = MCI_WAIT | MCI_DGV_UPDATE_HDC | MCI_DGV_UPDATE_PAINT | MCI_DGV_RECT;
  MCIERROR e = Send(m_wDevice, MCI_UPDATE, flags, &up);
  // While an MPEG audio item plays the picture is the kept device's.
  if (m_bMpegAudio && g_kept != kNone) e = Send(g_kept, MCI_UPDATE, flags, &up);
  return e == 0;
}

int CDgvMci::GetStatusMode(unsigned* mode) {
  MCI_STATUS_PARMS st{};
  st.dwItem = MCI_STATUS_MODE;
  const MCIERROR e = Send(m_wDevice, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, &st);
  if (e != 0) {
    Fail(e, "[GetStatusMode]");
    return 0;
  }
  if (mode) *mode = static_cast<unsigned>(st.dwReturn);
  return 1;
}

int CDgvMci::SetSoundMonitor(unsigned value) {
  DriverParams p{};
  p.words[8] = value;  // byte 36 of the block
  const MCIERROR e = Send(m_wDevice, MCI_USER_MESSAGES, 0x10002, &p);
  // A device without this private command still yields 1, because Accepted lets unknown commands
  // pass.
  if (!Accepted(e)) {
    Fail(e, "[SetSoundMonitor]");
    return 0;
  }
  return 1;
}

int CDgvMci::SetVideoResolution(BYTE value) {
  DriverParams p{};
  p.words[5] = value == 226 ? 1 : 0;  // byte 24 of the block
  const MCIERROR e = Send(m_wDevice, MCI_USER_MESSAGES, 0x2000, &p);
  if (!Accepted(e)) {
    Fail(e, "[SetVideoResolution]");
    return 0;
  }
  return 1;
}

int CDgvMci::OpenCDDAStream() {
  // Ends the kept video device as well, so no earlier picture can be painted during CD audio.
  Close();
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
  const MCIERROR e = Send(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open);
  if (e != 0) {
    ErrorMessageBox(e, "[OpenCDDAStream]");
    return 0;
  }
  m_wDevice = static_cast<WORD>(open.wDeviceID);
  m_bCdAudio = 1;
  return 1;
}

int CDgvMci::PlayCDDAStream(unsigned track) {
  if (!m_bCdAudio || m_wDevice == kNone) return 0;
  if (!SetTimeFormat(MCI_FORMAT_TMSF, "[SetTimeFormat]")) return 0;
  MCI_PLAY_PARMS play{};
  DWORD flags = MCI_FROM | MCI_TO;
  // In TMSF format a bare track number means the start of that track, so track 3 plays from 3 to
  // 4. After the last track there is no such end, and the retry leaves it out.
  play.dwFrom = track;
  play.dwTo = track + 1;
  if (m_hNotify) {
    play.dwCallback = HandleToDword(m_hNotify);
    flags |= MCI_NOTIFY;
  }
  MCIERROR e = Send(m_wDevice, MCI_PLAY, flags, &play);
  if (e == MCIERR_OUTOFRANGE)
    e = Send(m_wDevice, MCI_PLAY, flags & ~MCI_TO, &play);  // the last track
  if (e != 0) {
    ErrorMessageBox(e, "[PlayCDDAStream]");
    return 0;
  }
  return 1;
}

int CDgvMci::SetVideoPos(int x, int y) {
  // Takes effect with the next DgvPut or DgvUpdate.
  m_nLeft = x;
  m_nTop = y;
  return x;
}

int CDgvMci::CheckMpegAudio(CString path) {
  CClipProbe probe;
  CString format;
  // While this flag is set, DgvWindow and DgvPut do nothing and DgvUpdate paints from the kept
  // device. A file that the probe cannot read leaves it 0.
  m_bMpegAudio = probe.Init(path) && probe.GetFormat(format) && format == "MPEG AUDIO";
  return m_bMpegAudio;
}
