// CDiscStamp: the media key library. Tells the kind of disc in a drive and gives its
// media key, a text of 32 characters that names one disc or volume: the same disc gives
// the same key on every reading, two discs give two keys.
//
// Keys: an audio CD and a CD Extra are keyed by their table of contents exactly as the
// launcher bar keys a changer disc (outside/disc_key.h); other discs by the key their
// medium carries, else by a digest of their table of contents and volume contents; a
// fixed disk or folder by a digest of the volume it lies on.
#pragma once

#include <cstdint>

#include "platform/cstring.h"
#include "platform/types.h"

enum KindOfCD {
  KIND_CD_UNKNOWN = 0,
  KIND_CD_DATA = 1,
  KIND_CD_XA = 2,     // may hold a Video CD
  KIND_CD_MIXED = 3,  // may hold a Video CD
  KIND_CD_AUDIO = 4,
  KIND_CD_EXTRA = 5,
  KIND_DVD_VIDEO = 6,
  KIND_DVD_AUDIO = 7,
};

class CDiscStamp {
 public:
  CDiscStamp() = default;

  // "D:", a root "D:\" or a folder path ending in "\": nonzero when the drive was read.
  int SetDrive(CString path);
  // Letter and colon, no trailing "\"; 0 when no drive was set.
  int GetDrive(CString& drive) const;
  // 1 and the key on success; 0 on failure (GetMCIError tells why).
  int GetMediaKeyStr(CString& key) const;
  // Takes a key of 32 characters (stops early at a zero byte); GetMediaKeyStr then
  // answers with it.
  int SetMediaKey(unsigned char* keyText);
  // The MCI error of the last failed step (265: the drive's audio device is held by
  // another user).
  unsigned long GetMCIError() const { return m_mciError; }
  KindOfCD WhatIs() const { return m_kind; }

 private:
  CString m_drive;
  KindOfCD m_kind = KIND_CD_UNKNOWN;
  mutable CString m_key;
  mutable unsigned long m_mciError = 0;
  bool m_keySet = false;
  uint64_t m_serial = 0;
};
