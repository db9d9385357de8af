// CClipProbe: tells the kind of a media file from its name and reads from its header
// the length in seconds, a resolution text, a title and a format name.
//
// Resolution texts join width x height, bits and rate ("352x240,0,30",
// "0x0,16,44100"). Only the first 102400 bytes of a file (or from a stated position)
// are read, in one read; no file stays open between calls.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

namespace identify::clip {
class ByteSource;
struct ProbeResult;
}  // namespace identify::clip

enum KindOfFile {
  KIND_UNKNOWN = 0,
  KIND_AIFF = 1,
  KIND_AU = 2,
  KIND_AVI = 3,
  KIND_CDDA = 4,
  KIND_MIDI = 5,
  KIND_MPEG = 6,
  KIND_MPEG_AUDIO = 7,
  KIND_MPEG2 = 8,
  KIND_QT = 9,
  KIND_WAVE = 10,
  KIND_VCD_MPEG = 11,
};

class CClipProbe {
 public:
  CClipProbe();
  explicit CClipProbe(const CString& path);
  CClipProbe(const CClipProbe& other) = default;
  CClipProbe& operator=(const CClipProbe& other) = default;
  ~CClipProbe() = default;

  // Probes the file; the result is kept as the last Init result and returned (1 or 0).
  int Init(const CString& path);
  // Each getter answers 1 and its value only when the last Init succeeded and the
  // value is available; otherwise 0 and the output stays untouched.
  int GetFormat(CString& name);
  int GetLength(double* seconds);
  int GetSampleNum(double* samples);
  int GetResolution(CString& text);
  int GetTitle(CString& title);

  // The kind the extension gives (the text after the last "."), without regard to case.
  static KindOfFile GetKindOfFile(const CString& path);
  // The file can be opened for reading.
  static BOOL IsExist(const CString& path);

 private:
  int SetAIFFInfo();
  int SetAUInfo();
  int SetAVIInfo();
  int SetCDDAInfo();
  int SetMIDIInfo();
  int SetMPEGInfo();
  int SetQTInfo();
  int SetWAVEInfo();
  HRESULT GetLengthByDShow(double* seconds, CString& path);
  // Takes the values a header parser made available.
  int Take(const identify::clip::ProbeResult& r);
  template <typename Parse>
  int Run(Parse parse, identify::clip::ProbeResult* result = nullptr);

  int m_bLength = 0;
  int m_bResolution = 0;
  int m_bSampleNum = 0;
  int m_bTitle = 0;
  int m_nInitResult = 0;
  CString m_strPath;
  double m_dLength = 0;
  double m_dSampleNum = 0;
  CString m_strTitle;
  CString m_strResolution;
  KindOfFile m_Kind = KIND_UNKNOWN;
  int m_BitRateTable[4][16];
  // The file Init opened, while it runs.
  const identify::clip::ByteSource* m_pFile = nullptr;
};
