// The description of a sound format that the sound devices, the wave calls and the
// graph's sound media types share: 18 bytes, as stored in files and format blocks.
#pragma once

#include "platform/types.h"

constexpr WORD WAVE_FORMAT_PCM = 1;

#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag = 0;
  WORD nChannels = 0;
  DWORD nSamplesPerSec = 0;
  DWORD nAvgBytesPerSec = 0;
  WORD nBlockAlign = 0;
  WORD wBitsPerSample = 0;
  WORD cbSize = 0;  // bytes of format-specific data that follow (0 for PCM)
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

using PWAVEFORMATEX = WAVEFORMATEX*;
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;
