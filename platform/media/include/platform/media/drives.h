// Optical drives: a drive letter marked as a CD-ROM drive and served by a disc source.
//
// Today a disc is a fixture: a folder holding "disc.info" (the descriptor below) and
// "root/" (the files the drive shows: a data disc, a Video CD or DVD tree, the data
// session of a CD Extra; an audio CD's root may stay empty), and for an audio CD whose
// sound is played, "disc.cue" with its bin file. Inserting a disc points the
// drive letter at its root; ejecting it points the letter at an empty folder. The state
// lives under $ZENTARO_HOME/optical, so every process of the user sees the same disc.
// A real CD device can later serve the same DiscSource interface.
//
// Descriptor format ("disc.info"): UTF-8 text, one "keyword value" per line; blank lines
// and lines starting with '#' are skipped.
//   kind audio|data|videocd|cdextra|dvd
//   track <number 1..99> <audio|data> <start address in frames, 75 a second>
//   leadout <address in frames>
//   cdtext <hex bytes>         (may repeat; the pieces are joined)
//   mediakey <text>            (what the key library reports for this medium)
//   vendor <text> / product <text> / revision <text>   (the drive's SCSI identity)
//   quirk lengths-to-end       (the CD audio device reports every track's length as the
//                               time from its start to the end of the disc, as some
//                               drives do; the catalogue repairs such tables)
// Addresses are absolute disc addresses (the first track of a pressed CD starts at 150,
// 00:02:00). Tracks are numbered 1, 2, 3 ... in order and start at rising addresses
// below the lead-out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace platform::media {

namespace fs = std::filesystem;

// Drive types, as the drive-type query answers them.
constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

constexpr uint32_t kFramesPerSecond = 75;
constexpr uint32_t kLeadInFrames = 150;

enum class DiscKind { Audio, Data, VideoCd, CdExtra, Dvd };

struct TocEntry {
  int track = 0;
  bool audio = true;
  uint32_t start = 0;  // absolute address in frames
};

struct DiscDescriptor {
  DiscKind kind = DiscKind::Audio;
  std::vector<TocEntry> tracks;
  uint32_t leadout = 0;
  std::vector<uint8_t> cdtext;
  std::string media_key;
  std::string vendor, product, revision;
  bool lengths_to_end = false;

  int first_track() const { return tracks.empty() ? 0 : tracks.front().track; }
  int last_track() const { return tracks.empty() ? 0 : tracks.back().track; }
  // Start and length of a track in frames; nullopt for a track not on the disc.
  std::optional<uint32_t> track_start(int track) const;
  std::optional<uint32_t> track_length(int track) const;
  // The track holding an absolute address (the last one for the lead-out).
  int track_at(uint32_t address) const;
};

// Parses a descriptor; nullopt (and a reason in *error) when anything is malformed.
std::optional<DiscDescriptor> parse_descriptor(std::string_view text, std::string* error = nullptr);
std::string format_descriptor(const DiscDescriptor& d);
const char* kind_name(DiscKind kind);

// A fixture folder: reads "<folder>/disc.info"; its files are in "<folder>/root".
std::optional<DiscDescriptor> read_fixture(const fs::path& folder, std::string* error = nullptr);
bool write_fixture_descriptor(const fs::path& folder, const DiscDescriptor& d);

// What a drive reads from the medium in it.
class DiscSource {
 public:
  virtual ~DiscSource() = default;
  virtual const DiscDescriptor& descriptor() const = 0;
  // The folder holding the disc's files.
  virtual fs::path root() const = 0;
  // Where the disc's sound can be read digitally (a CD image's cue sheet, a drive's
  // device); empty when it has none, and a "cdaudio" device then plays it silently.
  virtual std::string audio_source() const { return {}; }
};

// Makes `letter` a CD-ROM drive with no disc in it (the drive letter exists and is
// empty). Idempotent; keeps a disc already inserted.
bool add_optical_drive(char letter);
// Makes `letter` a CD-ROM drive served by an optical drive's device (such as "/dev/sr0"):
// its disc's table of contents and sound are read from the device. A disc arriving or
// going is noticed by looking at the drive every kMediaPollMs of the clock, from the first
// such drive of the process on; it raises WM_DEVICECHANGE as inserting and ejecting do.
bool add_device_drive(char letter, const std::string& device);
constexpr uint64_t kMediaPollMs = 1000;
// Serves the machine's CD drives as drive letters (add_device_drive). The devices are the
// ones HKCU "Software\Zentaro\Drives" value "CdDevices" lists (paths separated by ';', in
// order; an empty value: none), else the optical drives the system lists (/dev/sr0 ...).
// The environment variable ZENTARO_CD_DEVICES, when set, stands for the value (the test
// programs set it empty, so that a machine's drive does not take letters in their tests).
// A device keeps the letter it has; a new one takes the first letter from D: that the
// drive table does not use, in the list's order. A device that cannot be opened is
// skipped (one log line). Letters this gave earlier to devices no longer listed go.
// Returns the letters now served, in the list's order. Done once in each process on its
// first look at its drives (the queries below), which also starts looking for discs there;
// call it again after changing the setting.
std::vector<char> add_machine_drives();
// Forgets the drive (and its letter).
bool remove_optical_drive(char letter);
std::vector<char> optical_drives();
bool is_optical_drive(char letter);

// Test actions. Insert refuses a folder without a valid descriptor (and a drive that is
// not optical). Both raise WM_DEVICECHANGE with the drive's unit mask; ejecting an empty
// drive raises nothing.
bool insert_disc(char letter, const fs::path& fixture);
bool eject_disc(char letter);

// A CD image (a cue sheet and the one image file it names) as the disc in an optical
// drive: its table of contents is read from the image and its sound is what the drive
// plays. The drive's fixture is made under $ZENTARO_HOME/optical/<L>/image (a copy of the
// cue sheet beside a link to the image file), then inserted as insert_disc does. False,
// with the reason in *why, when the drive is not optical or the image cannot be read.
bool insert_cd_image(char letter, const fs::path& cue_sheet, std::string* why = nullptr);

// The medium in an optical drive; null when the drive has none (or is not optical).
std::unique_ptr<DiscSource> disc_in(char letter);
// Whether the disc in the drive is still the one a reader opened (changes on every
// insert and eject).
uint64_t media_serial(char letter);

// The drive-type query, for a root such as "D:\" or "D:" (0 / NULL: unknown).
UINT drive_type(std::string_view root);

// The drive letter a text such as "D:", "d:\", "D:\Track01.cda" names; 0 when none.
char drive_letter_of(std::string_view text);

}  // namespace platform::media
