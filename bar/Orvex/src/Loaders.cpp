/*
 * Translates between the texts, paths and numbers that describe media and the codes the bar works
 * with. Two tables turn format and type names into media kinds and a switch turns kinds back into
 * names; both length functions bring their input into range and end in one packing helper. The
 * path functions cut drive, file and track out of a text by character position, without looking at
 * the disk. Nothing is kept between calls, and only the shell link function goes to the system.
 */
#include "Loaders.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/com/com.h"
#include "platform/shell/shellapi.h"
#include "platform/text.h"

namespace orvex {

namespace {

struct FormatRow {
  const char* text;
  int kind;
};

// In the order the file opener compares them.
constexpr FormatRow kFileFormats[] = {
    {"CD Audio", kKindCdAudio},    {"AVI", kKindAvi},   {"MIDI", kKindMidi},
    {"QuickTime", kKindQuickTime}, {"MPEG", kKindMpeg}, {"AU", kKindAu},
    {"AIFF", kKindAiff},           {"WAVE", kKindWave}, {"MPEG AUDIO", kKindMpegAudio},
    {"MPEG2", kKindMpeg2},
};

// "VIDEO CD" gives the track kind here, while KindOfFormat gives kKindVideoCd for the same text.
// FormatOfKind writes both kinds as "VIDEO CD", so a kKindVideoCd stored by name and read back
// through this table becomes kKindVideoCdTrack.
constexpr FormatRow kTypeNames[] = {
    {"CD Audio", kKindCdAudio},
    {"VIDEO CD", kKindVideoCdTrack},
    {"WAVE", kKindWave},
    {"AU", kKindAu},
    {"AIFF", kKindAiff},
    {"MPEG", kKindMpeg},
    {"MPEG AUDIO", kKindMpegAudio},
    {"MPEG2", kKindMpeg2},
    {"AVI", kKindAvi},
    {"MIDI", kKindMidi},
    {"QuickTime", kKindQuickTime},
    {"(Unknown)", kKindUnknown},
};

// 61500 ms of track 3 is 1 minute, 1 second and 500 * 75 / 1000 = 37 frames, packed as 0x25010103.
// Minutes wrap at 256, so the callers cap the length first.
DWORD Packed(long long ms, int track) {
  const DWORD minutes = static_cast<DWORD>(ms / 60000) & 0xFF;
  const DWORD seconds = static_cast<DWORD>((ms % 60000) / 1000);
  const DWORD frames = static_cast<DWORD>((ms % 1000) * 75 / 1000);
  return static_cast<DWORD>(track & 0xFF) | minutes << 8 | seconds << 16 | frames << 24;
}

// The cast is needed: isdigit is undefined for a negative char, which a non-ASCII byte of a path
// can be.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

int KindOfFormat(const CString& format, bool packageContent) {
  for (const FormatRow& row : kFileFormats)
    if (format == row.text) return row.kind;
  if (packageContent && format == "VIDEO CD") return kKindVideoCd;
  return -1;
}

int KindOfTypeName(const CString& typeName) {
  for (const FormatRow& row : kTypeNames)
    if (typeName == row.text) return row.kind;
  return kKindUnknown;
}

CString FormatOfKind(int kind) {
  switch (kind) {
    case kKindWave: return "WAVE";
    case kKindAu: return "AU";
    case kKindAiff: return "AIFF";
    case kKindMpegAudio: return "MPEG AUDIO";
    case kKindMidi: return "MIDI";
    case kKindCdAudio: return "CD Audio";
    case kKindAvi: return "AVI";
    case kKindMpeg: return "MPEG";
    case kKindQuickTime: return "QuickTime";
    case kKindVideoCd:
    case kKindVideoCdTrack: return "VIDEO CD";
    case kKindMpeg2: return "MPEG2";
    default: return "(Unknown)";
  }
}

// The path's form is tested before the device: only a path of none of the first three forms gets
// as far as "cdaudio", where path "E:" and track 7 give drive "E:" and file "Track07.cda".
MediumPlace MediumPlaceOfItem(const CString& path, const CString& device, int track) {
  MediumPlace place;
  const CString trackFile = CString::Formatted("Track%02d.cda", track);
  if (path.size() > 2 && path[2] == '\\') {
    place.drive = path.Left(2);
    place.file = path.Mid(3);
  } else if (!path.empty() && path[0] == '\\') {
    place.file = path;
  } else if (path.Left(2) == "CD") {
    place.changer = true;
    place.device = path.Left(3);
    place.file = trackFile;
  } else if (device == "cdaudio") {
    place.drive = path.Left(2);
    place.file = trackFile;
  }
  return place;
}

DWORD PackFileLength(double seconds, int track) {
  // Negated so that NaN is caught as well; the result is then 0 as a whole, without the track
  // number.
  if (!(seconds > 0) || !std::isfinite(seconds)) return 0;
  // A length past what the packed form holds stops at its largest minute count.
  const double ms = std::min(seconds * 1000.0, 255.0 * 60000 + 59999);
  return Packed(static_cast<long long>(ms), track);
}

DWORD PackContentLength(double seconds, int track) {
  // Zero, negative, NaN and infinite lengths keep this 1 second. 200.7 s of track 5 becomes 200 s,
  // that is 3:20, packed as 0x00140305.
  long long whole = 1;
  if (seconds >= 1 && std::isfinite(seconds)) whole = static_cast<long long>(seconds);
  if (whole > 255LL * 60 + 59) whole = 255LL * 60 + 59;
  return Packed(whole * 1000, track) & 0x00FFFFFFu;
}

CString FileNameOfPath(const CString& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : CString(path.substr(slash + 1));
}

int TrackOfCdaPath(const CString& path) {
  const size_t slash = path.find_last_of('\\');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (path.size() < start + 7) return 0;
  const char tens = path.at(start + 5), ones = path.at(start + 6);
  // Both characters must be digits: "Track7.cda" has "7." here and gives 0, where TrackOfLocation
  // would give 7.
  if (!IsDigit(tens) || !IsDigit(ones)) return 0;
  return (tens - '0') * 10 + (ones - '0');
}

int TrackOfLocation(const CString& location) {
  const std::string& text = location;
  size_t end = text.find('.');
  if (end == std::string::npos) end = text.size();
  if (end >= 2 && IsDigit(text[end - 2]) && IsDigit(text[end - 1]))
    return (text[end - 2] - '0') * 10 + (text[end - 1] - '0');
  if (end >= 1 && IsDigit(text[end - 1])) return text[end - 1] - '0';
  return 0;
}

CString MediumDriveOfPath(const CString& path) {
  const std::string& text = path;
  const size_t slash = text.find('\\');
  if (slash == 2) return CString(text.substr(0, 2));
  if (slash == 0) return path;
  return CString();
}

HRESULT ResolveShellLink(const CString& path, CString& target) {
  target.Empty();
  IShellLinkA* link = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link));
  if (FAILED(hr) || !link) return FAILED(hr) ? hr : E_FAIL;
  IPersistFile* file = nullptr;
  hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr) && file) {
    const std::u16string wide = platform::text::utf8_to_utf16(path);
    hr = file->Load(reinterpret_cast<LPCOLESTR>(wide.c_str()), 0);
    if (SUCCEEDED(hr)) {
      char buffer[MAX_PATH] = {};
      // A failing GetPath does not change hr, so a caller can get a success status with an empty
      // target and has to test both.
      if (SUCCEEDED(link->GetPath(buffer, MAX_PATH, nullptr, 0))) target = buffer;
    }
    file->Release();
  }
  link->Release();
  return hr;
}

bool DriveCommandOfList(int kind, int id, WPARAM* wParam, LPARAM* lParam) {
  // Id 2015 is changer 2, disc 15: wParam 102, lParam 0x000F0001. Id 2000 names disc 0 and is
  // refused; on a refusal the outputs stay untouched.
  if (kind == 3) {
    const int changer = id / 1000, disc = id % 1000;
    if (id < 0 || changer < 1 || changer > 3 || disc < 1) return false;
    *wParam = static_cast<WPARAM>(changer + 100);
    *lParam = static_cast<LPARAM>(disc) << 16 | 1;
    return true;
  }
  if (kind == 4) {
    if (id < 1 || id > 26) return false;
    *wParam = static_cast<WPARAM>(id);
    *lParam = 0;
    return true;
  }
  return false;
}

}  // namespace orvex
