#include "identify/ClipProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>

#include "identify/clip_parsers.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

using identify::clip::FileSource;
using identify::clip::ProbeResult;

std::optional<std::string> native(const CString& path) {
  auto p = platform::path::to_native(std::string_view(path));
  if (!p) return std::nullopt;
  return p->string();
}

}  // namespace

CClipProbe::CClipProbe() { identify::clip::fill_bitrate_table(m_BitRateTable); }

CClipProbe::CClipProbe(const CString& path) : CClipProbe() {
  if (IsExist(path)) Init(path);
}

KindOfFile CClipProbe::GetKindOfFile(const CString& path) {
  int dot = path.ReverseFind('.');
  std::string_view ext(path);
  if (dot >= 0) ext = ext.substr(static_cast<size_t>(dot) + 1);
  struct Entry { const char* ext; KindOfFile kind; };
  static const Entry kTable[] = {
      {"WAV", KIND_WAVE},  {"ENC", KIND_MPEG}, {"MPA", KIND_MPEG},  {"M1V", KIND_MPEG},
      {"MP2", KIND_MPEG},  {"MP3", KIND_MPEG}, {"MPE", KIND_MPEG},  {"MPEG", KIND_MPEG},
      {"MPG", KIND_MPEG},  {"AVI", KIND_AVI},  {"MOV", KIND_QT},    {"QT", KIND_QT},
      {"MID", KIND_MIDI},  {"RMI", KIND_MIDI}, {"SMF", KIND_MIDI},  {"CDA", KIND_CDDA},
      {"AU", KIND_AU},     {"SND", KIND_AU},   {"AIFF", KIND_AIFF}, {"AIF", KIND_AIFF},
      {"AIFC", KIND_AIFF}, {"DAT", KIND_VCD_MPEG},
  };
  for (const Entry& e : kTable) {
    if (platform::text::compare_mb_nocase(ext, e.ext) == 0) return e.kind;
  }
  return KIND_UNKNOWN;
}

BOOL CClipProbe::IsExist(const CString& path) {
  auto p = native(path);
  if (!p) return FALSE;
  int fd = ::open(p->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FALSE;
  ::close(fd);
  return TRUE;
}

int CClipProbe::Init(const CString& path) {
  m_bLength = m_bResolution = m_bSampleNum = m_bTitle = 0;
  identify::clip::fill_bitrate_table(m_BitRateTable);
  if (!IsExist(path)) {
    m_nInitResult = 0;
    return 0;
  }
  m_strPath = path;
  m_Kind = GetKindOfFile(path);
  int r = 0;
  switch (m_Kind) {
    case KIND_AIFF: r = SetAIFFInfo(); break;
    case KIND_AU: r = SetAUInfo(); break;
    case KIND_AVI: r = SetAVIInfo(); break;
    case KIND_CDDA: r = SetCDDAInfo(); break;
    case KIND_MIDI: r = SetMIDIInfo(); break;
    case KIND_MPEG:
    case KIND_VCD_MPEG: r = SetMPEGInfo(); break;
    case KIND_QT: r = SetQTInfo(); break;
    case KIND_WAVE: r = SetWAVEInfo(); break;
    default: r = 0; break;
  }
  m_nInitResult = r;
  return r;
}

int CClipProbe::GetFormat(CString& name) {
  if (!m_nInitResult || m_Kind == KIND_UNKNOWN) return 0;
  static const char* const kNames[] = {"",     "AIFF",       "AU",    "AVI",       "CD Audio", "MIDI",
                                       "MPEG", "MPEG AUDIO", "MPEG2", "QuickTime", "WAVE",     "MPEG"};
  if (m_Kind < 0 || m_Kind > KIND_VCD_MPEG) return 0;
  name = kNames[m_Kind];
  return 1;
}

int CClipProbe::GetLength(double* seconds) {
  if (!m_bLength || !m_nInitResult || !seconds) return 0;
  *seconds = m_dLength;
  return 1;
}

int CClipProbe::GetSampleNum(double* samples) {
  if (!m_bSampleNum || !m_nInitResult || !samples) return 0;
  *samples = m_dSampleNum;
  return 1;
}

int CClipProbe::GetResolution(CString& text) {
  if (!m_bResolution || !m_nInitResult) return 0;
  text = m_strResolution;
  return 1;
}

int CClipProbe::GetTitle(CString& title) {
  if (!m_bTitle || !m_nInitResult) return 0;
  title = m_strTitle;
  return 1;
}

namespace {

// Runs one parser over the object's file and copies what it made available.
template <typename Parse>
int run_parser(const CString& path, KindOfFile& kind, int& has_length, int& has_res, int& has_samples,
               int& has_title, double& length, double& samples, CString& res, CString& title, Parse parse) {
  auto p = native(path);
  if (!p) return 0;
  FileSource src(*p);
  if (!src.ok()) return 0;
  ProbeResult r;
  r.kind = kind;
  int ok = parse(src, r);
  if (!ok) return 0;
  kind = static_cast<KindOfFile>(r.kind);
  if (r.has_length) { length = r.length; has_length = 1; }
  if (r.has_resolution) { res = r.resolution; has_res = 1; }
  if (r.has_samples) { has_samples = 1; }
  samples = r.samples;
  if (r.has_title) { title = r.title; has_title = 1; }
  return 1;
}

}  // namespace

#define ZENTARO_RUN(parse)                                                                        \
  run_parser(m_strPath, m_Kind, m_bLength, m_bResolution, m_bSampleNum, m_bTitle, m_dLength, \
             m_dSampleNum, m_strResolution, m_strTitle, parse)

int CClipProbe::SetAIFFInfo() { return ZENTARO_RUN(identify::clip::parse_aiff); }
int CClipProbe::SetAUInfo() { return ZENTARO_RUN(identify::clip::parse_au); }
int CClipProbe::SetAVIInfo() { return ZENTARO_RUN(identify::clip::parse_avi); }
int CClipProbe::SetCDDAInfo() { return ZENTARO_RUN(identify::clip::parse_cdda); }
int CClipProbe::SetWAVEInfo() { return ZENTARO_RUN(identify::clip::parse_wave); }

// The movie library is not present on this system; the movie is measured from its
// "mvhd" and "tkhd" atoms.
int CClipProbe::SetQTInfo() { return ZENTARO_RUN(identify::clip::parse_qt_atoms); }

int CClipProbe::SetMIDIInfo() {
  // The sequencer's measure of the song; then the title from the first meta events.
  return ZENTARO_RUN([](const identify::clip::ByteSource& src, ProbeResult& r) {
    double ms = identify::clip::midi_length_ms(src);
    if (ms < 0) return 0;
    r.length = ms * 0.001;
    r.has_length = true;
    r.resolution = "0x0,0,0";
    r.has_resolution = true;
    return identify::clip::parse_midi_title(src, r);
  });
}

int CClipProbe::SetMPEGInfo() {
  int r = ZENTARO_RUN(identify::clip::parse_mpeg);
  if (r && m_bLength && (m_Kind == KIND_MPEG || m_Kind == KIND_MPEG_AUDIO || m_Kind == KIND_MPEG2 ||
                         m_Kind == KIND_VCD_MPEG)) {
    // The graph's duration, when it can render the file, is better than the byte-rate
    // estimate; its failure leaves the estimate.
    double seconds = m_dLength;
    CString path = m_strPath;
    if (SUCCEEDED(GetLengthByDShow(&seconds, path))) m_dLength = seconds;
  }
  return r;
}

#undef ZENTARO_RUN

HRESULT CClipProbe::GetLengthByDShow(double* seconds, CString& path) {
  // The media graph is not part of this build yet: no graph can render the file.
  (void)seconds;
  (void)path;
  return REGDB_E_CLASSNOTREG;
}
