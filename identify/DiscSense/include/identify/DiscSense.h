// CDiscSense: finds out what disc is in a drive (audio CD, audio CD with CD-Text, CD
// Extra, Video CD, DVD-Video, DVD-Audio, data disc) and collects what the suite shows
// and stores about it: disc title and artist, the tracks with their lengths, titles,
// artists, paths and resolutions, the autorun command, a jacket picture and the media
// key. One object serves disc after disc.
//
// Packed track length (TrackLength): bits 0-7 track number (from 1), 8-15 minutes,
// 16-23 seconds, 24-31 frames (75 a second). For Video CDs (kinds 16, 17) the lists also
// hold the data track at position 0: accessor index i reads position i + 1.
#pragma once

#include <vector>

#include "outside/DiscStamp.h"
#include "platform/cstring.h"
#include "platform/types.h"

class CDiscSense {
 public:
  CDiscSense();
  ~CDiscSense() = default;

  // 1 the disc was analysed (also when nothing was recognised); 0 the drive or a file
  // the analysis needs could not be read; a negative value is minus the MCI error of
  // the track table read.
  int SetDrive(CString drive);
  int GetDrive(CString& drive) const { return m_Stamp.GetDrive(drive); }
  int WhatIs() const { return m_nKind; }
  int WhatIs2() const { return m_nKind2; }
  int Tracks() const;
  CString Title() const { return m_strTitle; }
  CString Artist() const { return m_strArtist; }
  CString AutoRun() const { return m_strAutoRun; }
  CString Jacket() const { return m_strJacket; }
  // An index outside 0 .. Tracks() - 1 gives 0 or an empty text.
  unsigned long TrackLength(int index) const;
  CString TrackTitle(int index) const;
  CString TrackArtist(int index) const;
  CString TrackPath(int index) const;
  CString TrackResolution(int index) const;
  int GetMediaKey(CString& key) const { return m_Stamp.GetMediaKeyStr(key); }
  // Reads the track table through the CD audio device into the lists: the number of
  // tracks, 0 when the drive is not known, or minus the MCI error.
  int GetCDDAtracks();

  // Replaces, in place, characters the suite cannot show: mode 1 single-byte text,
  // mode 2 Shift JIS text; other modes change nothing.
  void CorrectString(unsigned char* text, int mode) const;

 private:
  int AnalizeAutorun();
  int AnalizeCDDA();
  int AnalizeCDText();
  int AnalizeCDExtra(int language);
  int AnalizeDVDVideo();
  int AnalizeDVDAudio();
  int AnalizeVideoCD();
  void AvoidMCIBug();
  BOOL IsExist(CString path) const;
  unsigned long IsReadCDText();
  void Clear();
  int Offset() const;
  CString Drive() const;

  int m_nKind = 0;
  int m_nKind2 = 0;
  CString m_strAutoRun;
  std::vector<DWORD> m_Lengths;
  std::vector<CString> m_Titles;
  std::vector<CString> m_Artists;
  std::vector<CString> m_Paths;
  CString m_strTitle;
  CString m_strArtist;
  CString m_strJacket;
  CDiscStamp m_Stamp;
  DWORD m_dwDiscLength = 0;
  std::vector<CString> m_Resolutions;
  unsigned char m_cReplace1 = 0x20;
  unsigned char m_cReplace2[2] = {0x81, 0x40};
};
