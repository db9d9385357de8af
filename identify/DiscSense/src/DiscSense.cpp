/*
 * Works out what kind of disc a drive holds and gathers its title, artist, tracks and related
 * files. SetDrive hands the drive to the stamp, clears the last disc's results, looks at
 * AUTORUN.INF and then lets the stamp's kind choose one analyser. For audio, CD Extra and Video
 * CDs, GetCDDAtracks first sizes and fills five parallel lists, and the analyser then writes
 * better texts over its defaults. The lists must stay equally long, because the accessors check an
 * index against the lengths alone. Analysers report failure with a result below 1, which SetDrive
 * passes on.
 */
#include "identify/DiscSense.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "cdaudio.h"
#include "common/RegistryKey.h"
#include "identify/CDTextReader.h"
#include "identify/ClipProbe.h"
#include "identify/disc_files.h"
#include "platform/fd.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// The module's strings.
constexpr const char* kStrVideoCdMusic = "Video CD MUSIC%02d.DAT";  // 1000
constexpr const char* kStrVideoCdAvseq = "Video CD AVSEQ%02d.DAT";  // 1001
constexpr const char* kStrCdAudioTrack = "CD audio Track %d";       // 1002
constexpr const char* kStrCdAudioDisc = "%sCD audio %d track(s)";   // 1003

std::optional<fs::path> native(const CString& path) {
  return platform::path::to_native(std::string_view(path));
}

// The whole of a small file on the disc; nullopt when it cannot be read.
std::optional<std::string> read_small_file(const CString& path, size_t limit = 1 << 20) {
  auto p = native(path);
  if (!p) return std::nullopt;
  // Only a plain file: a pipe or a device in its place is refused at once.
  uint64_t size = 0;
  platform::UniqueFd fd = platform::open_regular_file(*p, UINT64_MAX, nullptr, &size);
  if (!fd) return std::nullopt;
  // A file longer than the limit is not refused; only its first bytes are read.
  std::string data(static_cast<size_t>(std::min<uint64_t>(size, limit)), '\0');
  size_t done = 0;
  // read may deliver less than was asked for, so it is repeated until the buffer is full or the
  // file ends; a signal just causes another try.
  while (done < data.size()) {
    const ssize_t n = ::read(fd.get(), data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  data.resize(done);
  return data;
}

// The total in frames, with the track number in the low byte left out: 3 min 20 s 10 frames is 200
// * 75 + 10 = 15010.
uint32_t frames_of(DWORD packed) {
  return ((packed >> 8 & 0xFF) * 60 + (packed >> 16 & 0xFF)) * 75 + (packed >> 24 & 0xFF);
}

// A path inside the drive: "." and ".." are resolved without leaving the root, and
// separators become single backslashes; an icon index after a comma stays.
CString inside_drive(const CString& drive, const std::string& rest) {
  // With drive "D:", "..\icons/./disc.ico,0" becomes "D:\icons\disc.ico,0": the leading ".." finds
  // nothing to remove and is dropped.
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = rest.find_first_of("\\/", i);
    if (j == std::string::npos) j = rest.size();
    std::string piece = rest.substr(i, j - i);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    i = j + 1;
  }
  CString out = drive;
  for (const std::string& p : parts) out += "\\" + p;
  // With no piece left the result is the root, which needs its backslash.
  if (parts.empty()) out += "\\";
  return out;
}

// The text of an item of a CD Extra file, after CorrectString, as UTF-8.
std::string extra_text(const std::string& bytes, bool japanese) {
  if (japanese) return platform::text::cp932_to_utf8(bytes);
  std::string out;
  for (unsigned char c : bytes) platform::text::append_utf8(out, c);  // ISO 8859-1
  return out;
}

}  // namespace

CDiscSense::CDiscSense() {
  CSectionSettings trellum("Trellum");
  DWORD v = 0;
  if (trellum.ReadDword("CDEXReplaceChar1", v)) m_cReplace1 = static_cast<unsigned char>(v & 0xFF);
  if (trellum.ReadDword("CDEXReplaceChar2", v)) {
    // The high byte is the first byte of the pair, so a value of 0x8140 gives 0x81, 0x40, the same
    // as the default.
    m_cReplace2[0] = static_cast<unsigned char>((v >> 8) & 0xFF);
    m_cReplace2[1] = static_cast<unsigned char>(v & 0xFF);
  }
}

// Only a plain file that can be opened counts, so a folder of that name is taken as absent.
BOOL CDiscSense::IsExist(CString path) const {
  auto p = native(path);
  if (!p) return FALSE;
  return platform::open_regular_file(*p) ? TRUE : FALSE;
}

CString CDiscSense::Drive() const {
  CString drive;
  m_Stamp.GetDrive(drive);
  return drive;
}

// Follows m_nKind, so the shift starts only once AnalizeVideoCD has set 16 or 17 as its last step.
// Code inside the class uses the unshifted list positions.
int CDiscSense::Offset() const { return (m_nKind == 16 || m_nKind == 17) ? 1 : 0; }

int CDiscSense::Tracks() const {
  // An empty list on a Video CD would give 0 - 1 = -1, hence the floor at 0.
  int n = static_cast<int>(m_Lengths.size()) - Offset();
  return n > 0 ? n : 0;
}

unsigned long CDiscSense::TrackLength(int index) const {
  if (index < 0 || index >= Tracks()) return 0;
  return m_Lengths[static_cast<size_t>(index + Offset())];
}

// The bound comes from m_Lengths, not from the list being read, so any code that resizes one list
// must resize all five.
#define ZENTARO_ACCESSOR(name, list)                      \
  CString CDiscSense::name(int index) const {             \
    if (index < 0 || index >= Tracks()) return CString(); \
    return list[static_cast<size_t>(index + Offset())];   \
  }
ZENTARO_ACCESSOR(TrackTitle, m_Titles)
ZENTARO_ACCESSOR(TrackArtist, m_Artists)
ZENTARO_ACCESSOR(TrackPath, m_Paths)
ZENTARO_ACCESSOR(TrackResolution, m_Resolutions)
#undef ZENTARO_ACCESSOR

void CDiscSense::Clear() {
  // The disc title and the two kinds are not reset here: SetDrive sets the title right after this
  // call, and AnalizeAutorun resets the kinds.
  m_strAutoRun.Empty();
  m_strJacket.Empty();
  m_strArtist.Empty();
  m_Lengths.clear();
  m_Titles.clear();
  m_Artists.clear();
  m_Paths.clear();
  m_Resolutions.clear();
  m_dwDiscLength = 0;
}

int CDiscSense::SetDrive(CString drive) {
  // Must come first, since the analysers get the drive back from the stamp through Drive(). When
  // the stamp refuses the drive, the previous disc's results stay in place.
  if (!m_Stamp.SetDrive(drive)) return 0;
  Clear();
  // Stands as the title unless an analyser finds a better one.
  m_strTitle = drive + " drive";
  if (!AnalizeAutorun()) return 0;
  int r = 1;
  switch (m_Stamp.WhatIs()) {
    case 1: m_nKind = m_nKind2 = 1; return 1;
    case 4:
      r = AnalizeCDDA();
      if (r < 1) return r;
      if (IsReadCDText()) {
        // A disc without readable CD-Text gives 2 here, not a failure, so the plain audio result
        // of AnalizeCDDA is kept.
        r = AnalizeCDText();
        if (r < 1) return r;
      }
      return 1;
    case 5: r = AnalizeCDExtra(0); break;
    case 6: r = AnalizeDVDVideo(); break;
    case 7: r = AnalizeDVDAudio(); break;
    case 2:
    case 3: r = AnalizeVideoCD(); break;
    // Also takes back the kind 1 that AnalizeAutorun sets when it finds an AUTORUN.INF.
    default: m_nKind = m_nKind2 = 0; return 1;
  }
  return r < 1 ? r : 1;
}

int CDiscSense::AnalizeAutorun() {
  CString drive = Drive();
  if (drive.IsEmpty()) return 0;
  m_nKind = m_nKind2 = 0;
  CString inf = drive + "\\AUTORUN.INF";
  // A missing AUTORUN.INF is a normal result with kind 0; one that is there but cannot be read
  // ends the analysis with 0.
  if (!IsExist(inf)) return 1;
  m_nKind = m_nKind2 = 1;
  std::optional<std::string> text = read_small_file(inf);
  if (!text) return 0;
  // The file's bytes are the disc's (Shift JIS on Japanese discs).
  identify::disc_files::Autorun autorun = identify::disc_files::parse_autorun(*text);
  m_strAutoRun = CString(platform::text::cp932_to_utf8(autorun.open));
  if (!autorun.icon.empty())
    m_strJacket = inside_drive(drive, platform::text::cp932_to_utf8(autorun.icon));
  return 1;
}

int CDiscSense::GetCDDAtracks() {
  CString drive = Drive();
  if (drive.IsEmpty()) return 0;
  identify::cdaudio::Device device;
  if (DWORD e = device.Open(drive)) return -static_cast<int>(e);
  DWORD n = 0;
  if (DWORD e = device.Tracks(n)) return -static_cast<int>(e);
  // Keeps the number within two digits, as the "Track%02d.cda" names expect, and within the low
  // byte of a packed length.
  if (n > 99) n = 99;
  // All five lists get their size before the lengths are asked for, so an error further down still
  // leaves them equally long.
  m_Lengths.assign(n, 0);
  m_Titles.assign(n, CString());
  m_Artists.assign(n, CString());
  m_Paths.assign(n, CString());
  m_Resolutions.assign(n, CString());
  DWORD disc = 0;
  if (DWORD e = device.DiscLength(disc)) return -static_cast<int>(e);
  m_dwDiscLength = (disc & 0xFFFFFF) << 8;
  for (DWORD t = 1; t <= n; ++t) {
    DWORD msf = 0;
    if (DWORD e = device.TrackLength(static_cast<int>(t), msf)) return -static_cast<int>(e);
    size_t i = t - 1;
    // The device gives minutes in the low byte, then seconds, then frames; the shift makes room
    // for the track number. Track 2 with 3:20 and 10 frames is 0x0A1403 from the device and
    // 0x0A140302 here.
    m_Lengths[i] = t | ((msf & 0xFFFFFF) << 8);
    m_Titles[i] = CString::Formatted(kStrCdAudioTrack, static_cast<int>(t));
    m_Artists[i].Empty();
    m_Paths[i] = CString::Formatted("%s\\Track%02d.cda", drive.c_str(), static_cast<int>(t));
    m_Resolutions[i] = "0x0,16,44100";
  }
  AvoidMCIBug();
  return static_cast<int>(n);
}

void CDiscSense::AvoidMCIBug() {
  int kind = m_Stamp.WhatIs();
  if ((kind != 4 && kind != 5) || m_Lengths.empty()) return;
  // When track 1 seems as long as the whole disc, the reported values may be distances from each
  // track's start to the end of the disc. The low byte is masked out because it holds a track
  // number in one value and nothing in the other.
  if ((m_Lengths[0] & 0xFFFFFF00u) != (m_dwDiscLength & 0xFFFFFF00u)) return;
  for (size_t j = 1; j < m_Lengths.size(); ++j) {
    // Distances to the end can never grow from track to track, so one increase shows that these
    // are real lengths. The test also keeps the subtraction below from going under zero.
    if (frames_of(m_Lengths[j]) > frames_of(m_Lengths[j - 1])) return;
  }
  // Each real length is the distance to the end minus that of the next track: 60:00, 45:00, 20:00
  // become 15:00, 25:00, 20:00. The last track is already right. The loop must run upwards,
  // because it needs the next entry still unchanged.
  for (size_t j = 0; j + 1 < m_Lengths.size(); ++j) {
    uint32_t c = frames_of(m_Lengths[j]) - frames_of(m_Lengths[j + 1]);
    // A minute has 4500 frames: c = 67500 gives 15 minutes, 0 seconds and 0 frames.
    m_Lengths[j] = static_cast<DWORD>(j + 1) | ((c / 4500) & 0xFF) << 8 | ((c / 75 % 60) << 16) |
                   ((c % 75) << 24);
  }
}

int CDiscSense::AnalizeCDDA() {
  CString drive = Drive();
  if (drive.IsEmpty()) return 0;
  int r = GetCDDAtracks();
  if (r < 1) return r;
  m_strTitle = CString::Formatted(kStrCdAudioDisc, drive.c_str(), r);
  m_nKind = m_nKind2 = 32;
  return 1;
}

unsigned long CDiscSense::IsReadCDText() {
  CDatabaseSettings settings;
  // Starts at 1, so CD-Text is read unless the setting turns it off.
  DWORD v = 1;
  settings.ReadDword("ReadCDTEXT", v);
  return v;
}

int CDiscSense::AnalizeCDText() {
  CString drive = Drive();
  if (drive.IsEmpty()) return 0;
  CCDTextReader reader;
  if (!reader.Read(drive)) return 2;
  WORD code = reader.GetCharacterCode();
  // The limits are bytes of the disc's text, cut without splitting a character.
  auto text = [code](const char* raw, size_t limit) {
    // The cut comes before the conversion because the limits count disc bytes, and a character can
    // take more bytes in UTF-8.
    return CString(cdtext_to_utf8(platform::text::cut_cp932_bytes(raw, limit), code));
  };
  char buffer[129];
  reader.GetTitle(0, buffer, sizeof buffer);
  m_strTitle = text(buffer, 64);
  reader.GetPerformer(0, buffer, sizeof buffer);
  m_strArtist = text(buffer, 32);
  // Runs over the tracks GetCDDAtracks listed, so AnalizeCDDA must have run before. With at most
  // 99 tracks, i + 1 stays inside the reader's 100 entries.
  for (size_t i = 0; i < m_Titles.size(); ++i) {
    reader.GetTitle(static_cast<int>(i + 1), buffer, sizeof buffer);
    // Tracks from here on keep the names GetCDDAtracks gave them.
    if (buffer[0] == '\n') break;
    m_Titles[i] = text(buffer, 128);
    reader.GetPerformer(static_cast<int>(i + 1), buffer, sizeof buffer);
    m_Artists[i] = text(buffer, 64);
  }
  m_nKind = 32;
  m_nKind2 = 34;
  return 1;
}

int CDiscSense::AnalizeCDExtra(int language) {
  CString drive = Drive();
  if (drive.IsEmpty()) return 0;
  CString info_path = drive + "\\CDPLUS\\INFO.CDP";
  if (!IsExist(info_path)) return 0;
  // Sizes the lists to n entries, which the item callback below relies on when it writes to
  // position d - 1.
  int r = GetCDDAtracks();
  if (r < 1) return r;
  int n = r;
  std::optional<std::string> info = read_small_file(info_path);
  if (!info) return 0;
  std::optional<bool> japanese = identify::disc_files::cd_extra_language(*info, language);
  if (!japanese) return 0;
  std::optional<std::string> sub = read_small_file(
      CString::Formatted("%s\\CDPLUS\\SUB_INFO.%s", drive.c_str(), *japanese ? "JA" : "EN"));
  if (!sub) return 0;
  bool whole =
      identify::disc_files::cd_extra_items(*sub, n, [&](int type, int d, std::string& bytes) {
        // Has to happen before the conversion, as the correction works on the disc's own
        // single-byte or Shift JIS bytes.
        CorrectString(reinterpret_cast<unsigned char*>(bytes.data()), *japanese ? 2 : 1);
        CString text(extra_text(bytes, *japanese));
        CString* target = nullptr;
        if (type == 2) {
          target = &m_strTitle;
        } else if (type == 6) {
          // Track 3 goes to position 2 and track 0 means the disc itself; other numbers, such as
          // the -1 before any track item, are dropped.
          target = d > 0 && d <= n ? &m_Titles[static_cast<size_t>(d - 1)]
                   : d == 0        ? &m_strTitle
                                   : nullptr;
        } else {
          target = d > 0 && d <= n ? &m_Artists[static_cast<size_t>(d - 1)]
                   : d == 0        ? &m_strArtist
                                   : nullptr;
        }
        if (target) *target = text;
      });
  // Items before the break are already stored by then, but the kind does not become 33.
  if (!whole) return 0;
  // Takes the place of an icon found in AUTORUN.INF.
  m_strJacket = drive + "\\PICTURES\\JACKET01.00J";
  m_nKind = m_nKind2 = 33;
  return 1;
}

void CDiscSense::CorrectString(unsigned char* text, int mode) const {
  identify::disc_files::correct_string(text, mode, m_cReplace1, m_cReplace2);
}

int CDiscSense::AnalizeDVDVideo() {
  CString drive = Drive();
  if (drive.IsEmpty()) return 0;
  m_strTitle = CString::Formatted("%sDVD video", drive.c_str());
  m_dwDiscLength = 0;
  m_Lengths.assign(1, 0);
  m_Titles.assign(1, CString("package info"));
  m_Artists.assign(1, CString());
  m_Paths.assign(1, CString("package info path"));
  m_Resolutions.assign(1, CString());
  m_nKind = m_nKind2 = 256;
  return 1;
}

int CDiscSense::AnalizeDVDAudio() {
  CString drive = Drive();
  if (drive.IsEmpty()) return 0;
  m_strTitle = CString::Formatted("%sDVD audio", drive.c_str());
  // The lists stay empty after Clear, so Tracks() gives 0.
  m_nKind = m_nKind2 = 512;
  return 1;
}

int CDiscSense::AnalizeVideoCD() {
  CString drive = Drive();
  if (drive.IsEmpty()) return 0;
  CString info_path = drive + "\\VCD\\INFO.VCD";
  if (!IsExist(info_path)) return 0;
  // 26 bytes reach just to the end of the album name, which is 16 bytes from offset 10.
  std::optional<std::string> info = read_small_file(info_path, 26);
  if (!info) return 0;
  if (info->size() > 10) {
    std::string album = info->substr(10, 16);
    // A name that fills all 16 bytes has no zero; find then gives npos and the whole name is kept.
    album = album.substr(0, album.find('\0'));
    m_strTitle = CString(platform::text::cp932_to_utf8(album));
  }
  // The file only has to be readable; its content is not used.
  if (!read_small_file(drive + "\\VCD\\ENTRIES.VCD", 2048)) return 0;
  int r = GetCDDAtracks();
  if (r < 1) return r;

  // The track files of the MPEG folder; a file whose number has no entry is passed over.
  auto folder = native(drive + "\\MPEGAV");
  std::vector<std::string> names;
  std::error_code ec;
  if (folder && fs::is_directory(*folder, ec)) {
    for (const auto& e : fs::directory_iterator(*folder, ec))
      names.push_back(e.path().filename().string());
    // A folder is listed in no fixed order; sorting makes the result the same each time when two
    // names carry the same number.
    std::sort(names.begin(), names.end());
  }
  auto scan = [&](const char* prefix, const char* title_format) {
    size_t plen = std::strlen(prefix);
    for (const std::string& name : names) {
      // The length is tested first, so that size() - 4 cannot wrap round.
      if (name.size() < plen + 4 || !platform::text::equal_nocase(name.substr(0, plen), prefix) ||
          !platform::text::equal_nocase(name.substr(name.size() - 4), ".DAT")) {
        continue;
      }
      // Positions 5 and 6 hold the number only because both prefixes have five letters; a new
      // prefix must have five too.
      if (name.size() < 7 || name[5] < '0' || name[5] > '9' || name[6] < '0' || name[6] > '9')
        continue;
      size_t k = static_cast<size_t>((name[5] - '0') * 10 + (name[6] - '0'));
      // The number is used as the list position directly: AVSEQ01.DAT fills position 1, which
      // callers later see as index 0, since position 0 is the data track.
      if (k >= m_Lengths.size()) continue;
      CString path = drive + "\\MPEGAV\\" + CString(name);
      m_Paths[k] = path;
      m_Titles[k] = CString::Formatted(title_format, static_cast<int>(k));
      CClipProbe probe;
      CString resolution;
      // When the probe fails, the entry keeps the audio default set by GetCDDAtracks.
      if (probe.Init(path) && probe.GetResolution(resolution)) m_Resolutions[k] = resolution;
    }
  };
  // The order matters when both kinds of file carry the same number: the MUSIC file then replaces
  // the path and title of the AVSEQ file.
  scan("AVSEQ", kStrVideoCdAvseq);
  scan("MUSIC", kStrVideoCdMusic);
  m_nKind = m_nKind2 = IsExist(drive + "\\VCD\\PSD.VCD") ? 17 : 16;
  return 1;
}
