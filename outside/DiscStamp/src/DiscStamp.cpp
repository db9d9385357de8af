/*
 * Ties a stamp to a drive letter, tells what kind of disc is in the drive and produces a key that
 * identifies it. SetDrive records the letter, the kind and the medium's serial; GetMediaKeyStr
 * later works the key out from these, and refuses when the serial of an optical drive no longer
 * matches. Audio sessions are read through the CD audio device and keyed by the disc_key
 * functions, other discs by a digest of their contents, fixed disks by a digest of their root
 * path. A key given through SetMediaKey bypasses all three until the next SetDrive.
 */
#include "outside/DiscStamp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "outside/disc_key.h"
#include "platform/media/drives.h"
#include "platform/media/mci.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fs = std::filesystem;
namespace media = platform::media;

namespace {

// MCI errors this library reports.
constexpr unsigned long kDeviceNotReady = 276;

// A 128-bit digest (two FNV-1a runs with different bases) as 32 lower-case hex digits.
// It names volumes; it is no protection against anyone.
class Digest {
 public:
  // Each call ends its field with a byte that valid UTF-8 text never contains, so field boundaries
  // count: "ab" then "c" gives another digest than "a" then "bc".
  void add(std::string_view s) {
    for (unsigned char c : s) {
      a_ = (a_ ^ c) * 0x100000001B3ull;
      b_ = (b_ ^ c) * 0x100000001B3ull;
    }
    a_ = (a_ ^ 0xFF) * 0x100000001B3ull;  // field separator
    b_ = (b_ ^ 0xFE) * 0x100000001B3ull;
  }
  void add(uint64_t v) { add(std::to_string(v)); }
  std::string hex() const {
    char out[33];
    std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(a_),
                  static_cast<unsigned long long>(b_));
    return out;
  }

 private:
  uint64_t a_ = 0xCBF29CE484222325ull;
  uint64_t b_ = 0x84222325CBF29CE4ull;
};

// Walks down one directory level per part, comparing names without case because the host's file
// system may be case-sensitive. A directory that can't be opened yields no entries, so the answer
// is false.
bool exists_nocase(const fs::path& root, std::initializer_list<const char*> parts) {
  fs::path p = root;
  for (const char* part : parts) {
    std::error_code ec;
    fs::path found;
    for (const auto& e : fs::directory_iterator(p, ec)) {
      if (platform::text::equal_nocase(e.path().filename().string(), part)) {
        found = e.path();
        break;
      }
    }
    if (found.empty()) return false;
    p = found;
  }
  return true;
}

KindOfCD kind_of(const media::DiscSource& disc) {
  switch (disc.descriptor().kind) {
    case media::DiscKind::Audio: return KIND_CD_AUDIO;
    case media::DiscKind::CdExtra: return KIND_CD_EXTRA;
    case media::DiscKind::VideoCd: return KIND_CD_XA;
    case media::DiscKind::Data: return KIND_CD_DATA;
    case media::DiscKind::Dvd:
      // Tested before VIDEO_TS, so a disc with both counts as DVD audio. The IFO file is required
      // because an AUDIO_TS folder alone doesn't decide it.
      if (exists_nocase(disc.root(), {"AUDIO_TS", "AUDIO_TS.IFO"})) return KIND_DVD_AUDIO;
      if (exists_nocase(disc.root(), {"VIDEO_TS"})) return KIND_DVD_VIDEO;
      return KIND_CD_DATA;
  }
  return KIND_CD_UNKNOWN;
}

// The audio session of the disc through the drive's CD audio device (opened shareable,
// minutes-seconds-frames): the audio tracks from the first one, ending where the gap
// before a following data track begins. 0 or the MCI error.
unsigned long read_audio_toc(const CString& drive, discstamp::Toc& toc) {
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "cdaudio";
  open.lpstrElementName = drive.c_str();
  MCIERROR e =
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_SHAREABLE | MCI_WAIT,
                      reinterpret_cast<DWORD_PTR>(&open));
  if (e) return e;
  const MCIDEVICEID id = open.wDeviceID;
  // Leaves `out` untouched when the query fails, so callers must look at the returned error first.
  auto status = [id](DWORD item, DWORD track, DWORD extra, DWORD& out) {
    MCI_STATUS_PARMS p{};
    p.dwItem = item;
    p.dwTrack = track;
    MCIERROR r = mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT | extra,
                                 reinterpret_cast<DWORD_PTR>(&p));
    if (!r) out = static_cast<DWORD>(p.dwReturn);
    return r;
  };
  auto frames = [](DWORD msf) {
    return MCI_MSF_MINUTE(msf) * 4500u + MCI_MSF_SECOND(msf) * 75u + MCI_MSF_FRAME(msf);
  };
  MCI_SET_PARMS set{};
  set.dwTimeFormat = MCI_FORMAT_MSF;
  e = mciSendCommandA(id, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT,
                      reinterpret_cast<DWORD_PTR>(&set));
  DWORD count = 0, length = 0, start = 0;
  // From here on an error only skips the remaining queries instead of returning, so that the
  // MCI_CLOSE at the end is reached and the device is released.
  if (!e) e = status(MCI_STATUS_NUMBER_OF_TRACKS, 0, 0, count);
  if (!e) e = status(MCI_STATUS_LENGTH, 0, 0, length);
  if (!e) e = status(MCI_STATUS_POSITION, 0, MCI_STATUS_START, start);
  toc = discstamp::Toc{};
  if (!e) toc.leadout = frames(start) + frames(length);
  for (DWORD t = 1; !e && t <= count && t <= 99; ++t) {
    DWORD type = 0, position = 0;
    e = status(MCI_CDA_STATUS_TYPE_TRACK, t, MCI_TRACK, type);
    if (!e) e = status(MCI_STATUS_POSITION, t, MCI_TRACK, position);
    if (e) break;
    if (type != MCI_CDA_TRACK_AUDIO) {
      if (!toc.starts.empty()) {
        constexpr uint32_t kSessionGap = 11400;
        uint32_t at = frames(position);
        // The gap is taken off only if the last audio track keeps a positive length. With that
        // track at 50000, a data track at 100000 gives a lead-out of 88600; one at 60000 is used
        // as it is, since 48600 would lie before the track's start.
        toc.leadout = at > toc.starts.back() + kSessionGap ? at - kSessionGap : at;
        break;
      }
      continue;
    }
    // Data tracks ahead of the audio are skipped, so a disc whose track 1 is data gets first_track
    // 2.
    if (toc.starts.empty()) toc.first_track = static_cast<int>(t);
    toc.starts.push_back(frames(position));
  }
  mciSendCommandA(id, MCI_CLOSE, 0, 0);
  return e;
}

std::string content_key(const media::DiscSource& disc) {
  const media::DiscDescriptor& d = disc.descriptor();
  // A 32-character key carried by the medium is used unchanged; one of another length is hashed
  // below to bring it to 32 digits.
  if (d.media_key.size() == 32) return d.media_key;
  Digest h;
  h.add("disc");
  if (!d.media_key.empty()) {
    h.add(d.media_key);
    return h.hex();
  }
  h.add(media::kind_name(d.kind));
  for (const media::TocEntry& t : d.tracks) h.add(t.start);
  h.add(d.leadout);
  // The volume's file names and sizes, in a stable order (bounded: a volume is named by
  // its first entries).
  std::vector<std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(disc.root(), ec);
       !ec && it != fs::recursive_directory_iterator() && entries.size() < 4096; it.increment(ec)) {
    std::error_code size_ec;
    uint64_t size = it->is_regular_file(size_ec) ? it->file_size(size_ec) : 0;
    entries.push_back(fs::relative(it->path(), disc.root(), ec).generic_string() + ":" +
                      std::to_string(size));
  }
  // Directory iteration has no guaranteed order and the digest depends on order, so the entries
  // are sorted before they are hashed.
  std::sort(entries.begin(), entries.end());
  for (const std::string& e : entries) h.add(e);
  return h.hex();
}

}  // namespace

// Everything from the previous drive, a key set by hand included, is cleared before the path is
// checked, and m_drive is filled in last. A refused path therefore leaves the stamp with no drive.
// Only the letter is kept: "d:\music" becomes "D:".
int CDiscStamp::SetDrive(CString path) {
  m_drive.Empty();
  m_kind = KIND_CD_UNKNOWN;
  m_key.Empty();
  m_keySet = false;
  m_mciError = 0;
  if (path.GetLength() < 2 || path[1] != ':') return 0;
  char letter = path[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return 0;
  if (media::is_optical_drive(letter)) {
    std::unique_ptr<media::DiscSource> disc = media::disc_in(letter);
    if (!disc) {
      m_mciError = kDeviceNotReady;
      return 0;
    }
    m_kind = kind_of(*disc);
    m_serial = media::media_serial(letter);
  } else {
    std::optional<fs::path> root = platform::path::drive_root(letter);
    std::error_code ec;
    if (!root || !fs::is_directory(*root, ec)) return 0;
  }
  m_drive = CString(std::string(1, letter) + ":");
  return 1;
}

int CDiscStamp::GetDrive(CString& drive) const {
  if (m_drive.IsEmpty()) return 0;
  drive = m_drive;
  return 1;
}

// Returns 1 only for a full 32 characters, but a shorter text is stored too and GetMediaKeyStr
// will hand it out. Reading stops at 32, so the text needs no terminator if it is that long.
int CDiscStamp::SetMediaKey(unsigned char* keyText) {
  if (!keyText) return 0;
  size_t n = 0;
  while (n < 32 && keyText[n] != 0) ++n;
  m_key = CString(reinterpret_cast<const char*>(keyText), n);
  m_keySet = true;
  return n == 32 ? 1 : 0;
}

// Without a key set by hand, the key is computed afresh on each call; m_key is not used as a
// cache. A call that failed because the device was busy can thus succeed when repeated.
int CDiscStamp::GetMediaKeyStr(CString& key) const {
  if (m_keySet) {
    key = m_key;
    return 1;
  }
  if (m_drive.IsEmpty()) return 0;
  char letter = m_drive[0];
  if (media::is_optical_drive(letter)) {
    std::unique_ptr<media::DiscSource> disc = media::disc_in(letter);
    if (!disc || media::media_serial(letter) != m_serial) {
      // No disc, or another disc than the one SetDrive read.
      m_mciError = kDeviceNotReady;
      return 0;
    }
    if (m_kind == KIND_CD_AUDIO || m_kind == KIND_CD_EXTRA) {
      // The table of contents comes from the drive's CD audio device, which another
      // program may hold (MCI error 265).
      discstamp::Toc toc;
      if (unsigned long e = read_audio_toc(m_drive, toc)) {
        m_mciError = e;
        return 0;
      }
      if (toc.starts.empty()) {
        m_mciError = kDeviceNotReady;
        return 0;
      }
      m_key = CString(discstamp::audio_cd_key(toc));
    } else {
      m_key = CString(content_key(*disc));
    }
  } else {
    std::optional<fs::path> root = platform::path::drive_root(letter);
    if (!root) return 0;
    std::error_code ec;
    // Symbolic links are resolved so that two routes to the same folder give one key. The key
    // depends on where the root lies, not on the files in it.
    fs::path canonical = fs::weakly_canonical(*root, ec);
    Digest h;
    h.add("volume");
    h.add((ec ? *root : canonical).string());
    m_key = CString(h.hex());
  }
  key = m_key;
  return 1;
}
