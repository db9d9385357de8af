#include "identify/ClipProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>

#include "identify/clip_parsers.h"
#include "platform/fd.h"
#include "platform/media/graph.h"
#include "platform/media/source.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

using identify::clip::FileSource;
using identify::clip::ProbeResult;

// Longest path the graph is given, in UTF-16 units with the terminating zero.
constexpr size_t kMaxGraphPath = 260;

std::optional<std::string> native(const CString& path) {
  auto p = platform::path::to_native(std::string_view(path));
  if (!p) return std::nullopt;
  return p->string();
}

}  // namespace

CClipProbe::CClipProbe() { identify::clip::fill_bitrate_table(m_BitRateTable); }

CClipProbe::CClipProbe(const CString& path) : CClipProbe() {
  // Init finds out whether the file exists as it opens it.
  Init(path);
}

KindOfFile CClipProbe::GetKindOfFile(const CString& path) {
  int dot = path.ReverseFind('.');
  std::string_view ext(path);
  if (dot >= 0) ext = ext.substr(static_cast<size_t>(dot) + 1);
  struct Entry {
    const char* ext;
    KindOfFile kind;
  };
  static const Entry kTable[] = {
      {"WAV", KIND_WAVE},  {"ENC", KIND_MPEG},     {"MPA", KIND_MPEG},  {"M1V", KIND_MPEG},
      {"MP2", KIND_MPEG},  {"MP3", KIND_MPEG},     {"MPE", KIND_MPEG},  {"MPEG", KIND_MPEG},
      {"MPG", KIND_MPEG},  {"AVI", KIND_AVI},      {"MOV", KIND_QT},    {"QT", KIND_QT},
      {"MID", KIND_MIDI},  {"RMI", KIND_MIDI},     {"SMF", KIND_MIDI},  {"CDA", KIND_CDDA},
      {"AU", KIND_AU},     {"SND", KIND_AU},       {"AIFF", KIND_AIFF}, {"AIF", KIND_AIFF},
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
  // Never waiting for a writer: a named pipe opens at once (and is no media file).
  return platform::UniqueFd(::open(p->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) ? TRUE : FALSE;
}

int CClipProbe::Init(const CString& path) {
  m_bLength = m_bResolution = m_bSampleNum = m_bTitle = 0;
  identify::clip::fill_bitrate_table(m_BitRateTable);
  // The path is resolved and the file opened once; every parser reads it from there. What
  // is not a regular file cannot be probed (and would fail every parser).
  auto p = native(path);
  std::optional<FileSource> file;
  if (p) file.emplace(*p);
  if (!file || !file->ok()) {
    m_nInitResult = 0;
    return 0;
  }
  m_strPath = path;
  m_Kind = GetKindOfFile(path);
  m_pFile = &*file;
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
  m_pFile = nullptr;
  m_nInitResult = r;
  return r;
}

int CClipProbe::GetFormat(CString& name) {
  if (!m_nInitResult || m_Kind == KIND_UNKNOWN) return 0;
  static const char* const kNames[] = {"",         "AIFF",      "AU",   "AVI",
                                       "CD Audio", "MIDI",      "MPEG", "MPEG AUDIO",
                                       "MPEG2",    "QuickTime", "WAVE", "MPEG"};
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

int CClipProbe::Take(const ProbeResult& r) {
  m_Kind = static_cast<KindOfFile>(r.kind);
  if (r.has_length) {
    m_dLength = r.length;
    m_bLength = 1;
  }
  if (r.has_resolution) {
    m_strResolution = r.resolution;
    m_bResolution = 1;
  }
  if (r.has_samples) m_bSampleNum = 1;
  m_dSampleNum = r.samples;
  if (r.has_title) {
    m_strTitle = r.title;
    m_bTitle = 1;
  }
  return 1;
}

// Runs one parser over the file being probed and takes what it made available.
template <typename Parse>
int CClipProbe::Run(Parse parse, ProbeResult* result) {
  if (!m_pFile) return 0;
  ProbeResult r;
  r.kind = m_Kind;
  if (!parse(*m_pFile, r)) return 0;
  if (result) *result = r;
  return Take(r);
}

int CClipProbe::SetAIFFInfo() { return Run(identify::clip::parse_aiff); }
int CClipProbe::SetAUInfo() { return Run(identify::clip::parse_au); }
int CClipProbe::SetAVIInfo() { return Run(identify::clip::parse_avi); }
int CClipProbe::SetCDDAInfo() { return Run(identify::clip::parse_cdda); }
int CClipProbe::SetWAVEInfo() { return Run(identify::clip::parse_wave); }

// The movie library's answer: the file as a movie with at least one track (its box is
// the first video track's, 0x0 without one); otherwise the "mvhd" and "tkhd" atoms.
int CClipProbe::SetQTInfo() {
  platform::media::MediaInfo movie;
  if (platform::media::probe_file(std::string_view(m_strPath), &movie) ==
          platform::media::ProbeError::None &&
      movie.format.find("mov") != std::string::npos && !movie.streams.empty()) {
    const platform::media::StreamInfo* video = movie.first(platform::media::StreamInfo::Video);
    m_strResolution =
        CString::Formatted("%dx%d,0,0", video ? video->width : 0, video ? video->height : 0);
    m_bResolution = 1;
    m_dLength = movie.duration;
    m_bLength = 1;
    return 1;
  }
  return Run(identify::clip::parse_qt_atoms);
}

int CClipProbe::SetMIDIInfo() {
  // The file is read once: the sequencer's measure of the song (in milliseconds) and the
  // title come from the same bytes.
  if (!m_pFile || m_pFile->size() > platform::media::kMaxMidiFileBytes) return 0;
  std::string bytes(static_cast<size_t>(m_pFile->size()), '\0');
  bytes.resize(m_pFile->read_at(0, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
  const std::optional<uint32_t> ms = platform::media::midi_length_ms_of(bytes);
  if (!ms) return 0;
  const double seconds = static_cast<double>(*ms) * 0.001;
  const identify::clip::MemorySource song(reinterpret_cast<const uint8_t*>(bytes.data()),
                                          bytes.size());
  ProbeResult r;
  r.kind = m_Kind;
  r.length = seconds;
  r.has_length = true;
  r.resolution = "0x0,0,0";
  r.has_resolution = true;
  // Then the title from the first meta events.
  identify::clip::parse_midi_title(song, r);
  return Take(r);
}

int CClipProbe::SetMPEGInfo() {
  ProbeResult scanned;
  int r = Run(identify::clip::parse_mpeg, &scanned);
  if (r && scanned.length_from_bit_rate) {
    // The media layer's length of the file, when it can measure it, replaces the estimate
    // from the header's bit rate (a pack's mux rate is often far from the stream's real
    // rate); its failure leaves the estimate. A length from the WAVE or AVI parser of a RIFF file
    // that holds no MPEG stream is that parser's answer and stays.
    double seconds = m_dLength;
    CString path = m_strPath;
    if (SUCCEEDED(GetLengthByDShow(&seconds, path)) && seconds > 0) m_dLength = seconds;
  }
  return r;
}

// The length a graph gives the file, measured as the graph measures it (its file source's
// probe: an MPEG file from its first and last time stamps) without making the graph.
HRESULT CClipProbe::GetLengthByDShow(double* seconds, CString& path) {
  const std::u16string wide = platform::text::utf8_to_utf16(std::string_view(path));
  // A path of 260 units or more is refused: cut short, it could name another file.
  if (wide.size() >= kMaxGraphPath) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  platform::media::MediaInfo info;
  if (platform::media::probe_file(std::string_view(path), &info) !=
      platform::media::ProbeError::None)
    return VFW_E_UNSUPPORTED_STREAM;
  *seconds = info.duration;
  return S_OK;
}
