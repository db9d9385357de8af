// MCI: the command interface to the media devices "cdaudio" (an optical drive's audio
// tracks), "sequencer" (MIDI files), "waveaudio" (wave files) and "MPEGVideo" (MPEG,
// AVI and other media files). Playback keeps time on platform::clock(); a play with
// MCI_NOTIFY sends MM_MCINOTIFY (wParam = MCI_NOTIFY_*, lParam = device id) to the
// callback window through the notify sink (platform/media/notify.h).
//
// A "cdaudio" device reports the last track's length one frame short of the lead-out, as
// drives do, and no position past that last frame (where a play to the end stops); CD
// title lookups add the frame back to find the lead-out.
//
// A "cdaudio" device opened without MCI_OPEN_SHAREABLE holds its drive: a later open of
// the same drive by anyone (this or another process) fails with MCIERR_DEVICE_OPEN, as
// does an unshared open of a drive others hold shared.
#pragma once

#include <cstdint>

#include "platform/media/notify.h"
#include "platform/types.h"

using MCIDEVICEID = UINT;
using MCIERROR = DWORD;
using DWORD_PTR = uintptr_t;

// Commands.
constexpr UINT MCI_OPEN = 0x0803;
constexpr UINT MCI_CLOSE = 0x0804;
constexpr UINT MCI_PLAY = 0x0806;
constexpr UINT MCI_SEEK = 0x0807;
constexpr UINT MCI_STOP = 0x0808;
constexpr UINT MCI_PAUSE = 0x0809;
constexpr UINT MCI_INFO = 0x080A;
constexpr UINT MCI_SET = 0x080D;
constexpr UINT MCI_STEP = 0x080E;
constexpr UINT MCI_STATUS = 0x0814;
constexpr UINT MCI_WINDOW = 0x0841;
constexpr UINT MCI_PUT = 0x0842;
constexpr UINT MCI_WHERE = 0x0843;
constexpr UINT MCI_UPDATE = 0x0854;
constexpr UINT MCI_RESUME = 0x0855;
// Private commands of an MPEG driver start here; this layer refuses them
// (MCIERR_UNRECOGNIZED_COMMAND), which the players take as a quiet refusal.
constexpr UINT MCI_USER_MESSAGES = 0x1000;

constexpr MCIDEVICEID MCI_ALL_DEVICE_ID = 0xFFFF;

// Flags common to all commands.
constexpr DWORD MCI_NOTIFY = 0x1;
constexpr DWORD MCI_WAIT = 0x2;
constexpr DWORD MCI_FROM = 0x4;
constexpr DWORD MCI_TO = 0x8;
constexpr DWORD MCI_TRACK = 0x10;

// Open.
constexpr DWORD MCI_OPEN_SHAREABLE = 0x100;
constexpr DWORD MCI_OPEN_ELEMENT = 0x200;
constexpr DWORD MCI_OPEN_ALIAS = 0x400;
constexpr DWORD MCI_OPEN_ELEMENT_ID = 0x800;
constexpr DWORD MCI_OPEN_TYPE_ID = 0x1000;
constexpr DWORD MCI_OPEN_TYPE = 0x2000;

// Device type ids (MCI_OPEN_TYPE_ID).
constexpr UINT MCI_DEVTYPE_VCR = 513;
constexpr UINT MCI_DEVTYPE_VIDEODISC = 514;
constexpr UINT MCI_DEVTYPE_OVERLAY = 515;
constexpr UINT MCI_DEVTYPE_CD_AUDIO = 516;
constexpr UINT MCI_DEVTYPE_DAT = 517;
constexpr UINT MCI_DEVTYPE_SCANNER = 518;
constexpr UINT MCI_DEVTYPE_ANIMATION = 519;
constexpr UINT MCI_DEVTYPE_DIGITAL_VIDEO = 520;
constexpr UINT MCI_DEVTYPE_OTHER = 521;
constexpr UINT MCI_DEVTYPE_WAVEFORM_AUDIO = 522;
constexpr UINT MCI_DEVTYPE_SEQUENCER = 523;

// Seek.
constexpr DWORD MCI_SEEK_TO_START = 0x100;
constexpr DWORD MCI_SEEK_TO_END = 0x200;

// Status.
constexpr DWORD MCI_STATUS_ITEM = 0x100;
constexpr DWORD MCI_STATUS_START = 0x200;
constexpr DWORD MCI_STATUS_LENGTH = 1;
constexpr DWORD MCI_STATUS_POSITION = 2;
constexpr DWORD MCI_STATUS_NUMBER_OF_TRACKS = 3;
constexpr DWORD MCI_STATUS_MODE = 4;
constexpr DWORD MCI_STATUS_MEDIA_PRESENT = 5;
constexpr DWORD MCI_STATUS_TIME_FORMAT = 6;
constexpr DWORD MCI_STATUS_READY = 7;
constexpr DWORD MCI_STATUS_CURRENT_TRACK = 8;
constexpr DWORD MCI_CDA_STATUS_TYPE_TRACK = 0x4001;
constexpr DWORD MCI_CDA_TRACK_AUDIO = 1088;
constexpr DWORD MCI_CDA_TRACK_OTHER = 1089;

// Modes (MCI_STATUS_MODE).
constexpr DWORD MCI_MODE_NOT_READY = 524;
constexpr DWORD MCI_MODE_STOP = 525;
constexpr DWORD MCI_MODE_PLAY = 526;
constexpr DWORD MCI_MODE_RECORD = 527;
constexpr DWORD MCI_MODE_SEEK = 528;
constexpr DWORD MCI_MODE_PAUSE = 529;
constexpr DWORD MCI_MODE_OPEN = 530;

// Set.
constexpr DWORD MCI_SET_DOOR_OPEN = 0x100;
constexpr DWORD MCI_SET_DOOR_CLOSED = 0x200;
constexpr DWORD MCI_SET_TIME_FORMAT = 0x400;
constexpr DWORD MCI_SET_AUDIO = 0x800;
constexpr DWORD MCI_SET_VIDEO = 0x1000;
constexpr DWORD MCI_SET_ON = 0x2000;
constexpr DWORD MCI_SET_OFF = 0x4000;

// Time formats.
constexpr DWORD MCI_FORMAT_MILLISECONDS = 0;
constexpr DWORD MCI_FORMAT_HMS = 1;
constexpr DWORD MCI_FORMAT_MSF = 2;
constexpr DWORD MCI_FORMAT_FRAMES = 3;
constexpr DWORD MCI_FORMAT_TMSF = 10;

// Digital video (MPEGVideo).
constexpr DWORD MCI_DGV_WINDOW_HWND = 0x10000;
constexpr DWORD MCI_DGV_WINDOW_STATE = 0x40000;
constexpr DWORD MCI_DGV_WINDOW_TEXT = 0x80000;
constexpr DWORD MCI_DGV_RECT = 0x10000;
constexpr DWORD MCI_DGV_PUT_DESTINATION = 0x40000;
constexpr DWORD MCI_DGV_UPDATE_HDC = 0x20000;
constexpr DWORD MCI_DGV_UPDATE_PAINT = 0x40000;
constexpr DWORD MCI_DGV_STEP_REVERSE = 0x10000;
constexpr DWORD MCI_DGV_STEP_FRAMES = 0x20000;
constexpr DWORD MCI_DGV_WHERE_DESTINATION = 0x40000;

// Packed times.
constexpr DWORD MCI_MAKE_MSF(DWORD m, DWORD s, DWORD f) {
  return (m & 0xFF) | ((s & 0xFF) << 8) | ((f & 0xFF) << 16);
}
constexpr DWORD MCI_MAKE_TMSF(DWORD t, DWORD m, DWORD s, DWORD f) {
  return (t & 0xFF) | ((m & 0xFF) << 8) | ((s & 0xFF) << 16) | ((f & 0xFF) << 24);
}
constexpr BYTE MCI_MSF_MINUTE(DWORD v) { return static_cast<BYTE>(v); }
constexpr BYTE MCI_MSF_SECOND(DWORD v) { return static_cast<BYTE>(v >> 8); }
constexpr BYTE MCI_MSF_FRAME(DWORD v) { return static_cast<BYTE>(v >> 16); }
constexpr BYTE MCI_TMSF_TRACK(DWORD v) { return static_cast<BYTE>(v); }
constexpr BYTE MCI_TMSF_MINUTE(DWORD v) { return static_cast<BYTE>(v >> 8); }
constexpr BYTE MCI_TMSF_SECOND(DWORD v) { return static_cast<BYTE>(v >> 16); }
constexpr BYTE MCI_TMSF_FRAME(DWORD v) { return static_cast<BYTE>(v >> 24); }

// Errors.
constexpr MCIERROR MCIERR_BASE = 256;
constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 257;
constexpr MCIERROR MCIERR_UNRECOGNIZED_KEYWORD = 259;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr MCIERROR MCIERR_HARDWARE = 262;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = 263;
constexpr MCIERROR MCIERR_OUT_OF_MEMORY = 264;
constexpr MCIERROR MCIERR_DEVICE_OPEN = 265;
constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = 266;
constexpr MCIERROR MCIERR_MISSING_PARAMETER = 273;
constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = 274;
constexpr MCIERROR MCIERR_FILE_NOT_FOUND = 275;
constexpr MCIERROR MCIERR_DEVICE_NOT_READY = 276;
constexpr MCIERROR MCIERR_INTERNAL = 277;
constexpr MCIERROR MCIERR_EXTENSION_NOT_FOUND = 281;
constexpr MCIERROR MCIERR_OUTOFRANGE = 282;
constexpr MCIERROR MCIERR_FLAGS_NOT_COMPATIBLE = 284;
constexpr MCIERROR MCIERR_BAD_TIME_FORMAT = 293;
constexpr MCIERROR MCIERR_INVALID_FILE = 296;
constexpr MCIERROR MCIERR_NULL_PARAMETER_BLOCK = 297;
constexpr MCIERROR MCIERR_FILENAME_REQUIRED = 304;

// Parameter blocks. Every block starts with the callback field; a window handle in it
// keeps its low 16 bits, as the callers store it.
struct MCI_GENERIC_PARMS {
  DWORD_PTR dwCallback;
};
struct MCI_OPEN_PARMSA {
  DWORD_PTR dwCallback;
  MCIDEVICEID wDeviceID;
  LPCSTR
  lpstrDeviceType;  // with MCI_OPEN_TYPE_ID: the type id in the low word of the pointer value
  LPCSTR lpstrElementName;
  LPCSTR lpstrAlias;
};
struct MCI_PLAY_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwFrom;
  DWORD dwTo;
};
struct MCI_SEEK_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTo;
};
struct MCI_STATUS_PARMS {
  DWORD_PTR dwCallback;
  DWORD_PTR dwReturn;
  DWORD dwItem;
  DWORD dwTrack;
};
struct MCI_SET_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTimeFormat;
  DWORD dwAudio;
};
struct MCI_DGV_STEP_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwFrames;
};
struct MCI_DGV_WINDOW_PARMSA {
  DWORD_PTR dwCallback;
  DWORD_PTR hWnd;
  UINT nCmdShow;
  LPSTR lpstrText;
};
struct MCI_DGV_RECT_VALUE {
  LONG left, top, right, bottom;  // for put and update: left, top, width, height
};
struct MCI_DGV_PUT_PARMS {
  DWORD_PTR dwCallback;
  MCI_DGV_RECT_VALUE rc;
};
struct MCI_DGV_UPDATE_PARMS {
  DWORD_PTR dwCallback;
  MCI_DGV_RECT_VALUE rc;
  DWORD_PTR hDC;
};

// Sends a command to a device (0 / MCI_ALL_DEVICE_ID as the open and close-all rules
// say). `param` is the address of the command's parameter block (0 where none).
// Returns 0 or an MCIERR_ code.
MCIERROR mciSendCommandA(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR param);

// Text of an MCI error into `buffer` (at most `size` bytes with the terminating zero);
// FALSE for a code that is no MCI error (the buffer then holds an empty text).
BOOL mciGetErrorStringA(MCIERROR error, LPSTR buffer, UINT size);

namespace platform::media {
// Closes every device of this process (tests; program exit).
void close_all_mci_devices();
}  // namespace platform::media
