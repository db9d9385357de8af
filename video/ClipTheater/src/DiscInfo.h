// What the player reads about a disc before it opens the engine: whether the drive holds
// a Video CD, its INFO version and album id, how many track files it has and the size of
// the volume. And the choices the drive dialog offers.
#pragma once

#include <string>
#include <vector>

#include "platform/cstring.h"
#include "platform/types.h"

class CVcdDiscInfo {
 public:
  // 1 when root + "VCD\INFO.VCD" is a Video CD's INFO file (exactly 2048 bytes,
  // beginning "VIDEO_CD"); 0 otherwise, and the disc counts as not loaded.
  int Load(const char* root);
  void MarkNotLoaded() { m_bLoaded = FALSE; }

  BOOL IsLoaded() const { return m_bLoaded; }
  const CString& GetRoot() const { return m_strRoot; }
  WORD GetVersion() const { return m_wVersion; }
  const CString& GetAlbumId() const { return m_strAlbum; }
  WORD GetVolumeCount() const { return m_wVolumeCount; }
  WORD GetVolumeNumber() const { return m_wVolumeNumber; }
  DWORD GetTrackFiles() const { return m_dwTracks; }
  DWORD GetTotalBytes() const { return m_dwTotalBytes; }
  DWORD GetSpare() const { return 0; }

 private:
  BOOL m_bLoaded = FALSE;
  CString m_strRoot;
  WORD m_wVersion = 0;
  CString m_strAlbum;
  WORD m_wVolumeCount = 0;
  WORD m_wVolumeNumber = 0;
  DWORD m_dwTracks = 0;
  DWORD m_dwTotalBytes = 0;
};

namespace cliptheater {

// The version as the property dialog shows it: 0x0200 is "2.0", 0x0101 "1.1".
CString VersionText(WORD version);

// The drive dialog's combo box at its start: the CD-ROM drives and the drives holding a
// Video CD's folders ("E:", ...; the given text alone when there is none), the entry
// selected (-1: none) and the edit text.
struct DriveChoices {
  std::vector<std::string> entries;
  int selected = -1;
  std::string edit;
};
DriveChoices MakeDriveChoices(const char* given);

}  // namespace cliptheater
