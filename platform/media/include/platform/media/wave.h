// Sound input (the wave-input calls) and PlaySound, over the configured sound devices
// (platform/media/sound_settings.h).
//
// Recording: open a device (or WAVE_MAPPER, the first device that opens) in a PCM format,
// prepare and add buffers, start. Each buffer, once full, comes back marked done: as
// MM_WIM_DATA (wParam the device handle, lParam the header) posted to the window given
// with CALLBACK_WINDOW, or as WIM_DATA through the function given with CALLBACK_FUNCTION,
// called on the device's own thread (it should only post or signal, and must not call the
// wave functions of its own device). Sound that arrives while no buffer waits is lost,
// as on a sound card. Stop returns the buffer being filled (when it holds anything),
// Reset every buffer; Close refuses while buffers are out.
//
// Without any sound input the calls answer MMSYSERR_BADDEVICEID at once; nothing waits for
// a device.
#pragma once

#include <cstdint>

#include "platform/media/waveformat.h"
#include "platform/types.h"

using DWORD_PTR = uintptr_t;
using MMRESULT = UINT;
struct HWAVEIN__;
using HWAVEIN = HWAVEIN__*;

// Results.
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MMSYSERR_HANDLEBUSY = 12;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
constexpr MMRESULT WAVERR_SYNC = 35;

// Texts of waveInGetErrorText: at most this long (with the terminating zero).
constexpr UINT MAXERRORLENGTH = 256;

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;

// waveInOpen flags: how the owner hears of a full buffer, and the format query.
constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_WINDOW = 0x00010000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;

// Window messages (wParam the device handle; lParam the header for DATA) and the same
// events through a callback function.
constexpr UINT MM_WIM_OPEN = 0x3BE;
constexpr UINT MM_WIM_CLOSE = 0x3BF;
constexpr UINT MM_WIM_DATA = 0x3C0;
constexpr UINT WIM_OPEN = MM_WIM_OPEN;
constexpr UINT WIM_CLOSE = MM_WIM_CLOSE;
constexpr UINT WIM_DATA = MM_WIM_DATA;

// Format bits of the capabilities: rate (1 = 11,025, 2 = 22,050, 4 = 44,100, 48, 96 kHz),
// mono or stereo, 8 or 16 bits.
constexpr DWORD WAVE_FORMAT_1M08 = 0x00000001, WAVE_FORMAT_1S08 = 0x00000002,
                WAVE_FORMAT_1M16 = 0x00000004, WAVE_FORMAT_1S16 = 0x00000008,
                WAVE_FORMAT_2M08 = 0x00000010, WAVE_FORMAT_2S08 = 0x00000020,
                WAVE_FORMAT_2M16 = 0x00000040, WAVE_FORMAT_2S16 = 0x00000080,
                WAVE_FORMAT_4M08 = 0x00000100, WAVE_FORMAT_4S08 = 0x00000200,
                WAVE_FORMAT_4M16 = 0x00000400, WAVE_FORMAT_4S16 = 0x00000800,
                WAVE_FORMAT_48M08 = 0x00001000, WAVE_FORMAT_48S08 = 0x00002000,
                WAVE_FORMAT_48M16 = 0x00004000, WAVE_FORMAT_48S16 = 0x00008000,
                WAVE_FORMAT_96M08 = 0x00010000, WAVE_FORMAT_96S08 = 0x00020000,
                WAVE_FORMAT_96M16 = 0x00040000, WAVE_FORMAT_96S16 = 0x00080000;

// A buffer header: 32 bytes. The device keeps its own bookkeeping of queued buffers
// outside the header.
struct WAVEHDR {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
};
static_assert(sizeof(WAVEHDR) == 32);
using LPWAVEHDR = WAVEHDR*;

// dwFlags.
constexpr DWORD WHDR_DONE = 0x01;  // the device has finished with the buffer
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_BEGINLOOP = 0x04;
constexpr DWORD WHDR_ENDLOOP = 0x08;
constexpr DWORD WHDR_INQUEUE = 0x10;  // queued to the device

// Capabilities of an input device (the multibyte form).
struct WAVEINCAPSA {
  WORD wMid;
  WORD wPid;
  UINT vDriverVersion;
  char szPname[32];
  DWORD dwFormats;  // WAVE_FORMAT_* bits
  WORD wChannels;
  WORD wReserved1;
};
static_assert(sizeof(WAVEINCAPSA) == 48);
using WAVEINCAPS = WAVEINCAPSA;

// CALLBACK_FUNCTION: (device, WIM_*, instance data, header for WIM_DATA, 0).
using WAVEINPROC = void (*)(HWAVEIN hwi, UINT msg, DWORD_PTR instance, DWORD_PTR param1,
                            DWORD_PTR param2);

UINT waveInGetNumDevs();
MMRESULT waveInGetDevCapsA(UINT device, WAVEINCAPSA* caps, UINT size);
// Copies the text of `error`, cut to `size` characters with its terminating zero.
MMRESULT waveInGetErrorTextA(MMRESULT error, LPSTR text, UINT size);
// `device` is a device number or WAVE_MAPPER; `callback` a window handle (its 32-bit
// value) or a WAVEINPROC, by `flags`.
MMRESULT waveInOpen(HWAVEIN* handle, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags);
MMRESULT waveInClose(HWAVEIN handle);
MMRESULT waveInPrepareHeader(HWAVEIN handle, WAVEHDR* header, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header, UINT size);
MMRESULT waveInAddBuffer(HWAVEIN handle, WAVEHDR* header, UINT size);
MMRESULT waveInStart(HWAVEIN handle);
MMRESULT waveInStop(HWAVEIN handle);
MMRESULT waveInReset(HWAVEIN handle);

inline constexpr auto& waveInGetDevCaps = waveInGetDevCapsA;
inline constexpr auto& waveInGetErrorText = waveInGetErrorTextA;

// ---- PlaySound ----------------------------------------------------------------------
// Plays a RIFF WAVE file (PCM of 8 to 32 bits, or float) on the output device. A new
// sound ends the one playing; PlaySound(nullptr, ...) ends it. With SND_ASYNC the call
// returns once the file has been read and the device opened; otherwise after the sound
// has played. The name is a Windows path or a native one (also without SND_FILENAME;
// there are no sound aliases). FALSE when the file is missing or no sound, or there is no
// output device; SND_NODEFAULT is accepted (no default sound is played instead anyway).
constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_NOSTOP = 0x0010;  // FALSE, and nothing else, while a sound plays
constexpr DWORD SND_FILENAME = 0x00020000;

BOOL PlaySoundA(LPCSTR sound, void* module, DWORD flags);
inline constexpr auto& PlaySound = PlaySoundA;
