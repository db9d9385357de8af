// The search window's rules that need no window: what a row's value means, how times and
// numbers are written into the lists and read back, the media file groups of the hard-disk
// search, the catalogue filters built from what the user typed, the texts handed to the
// label maker and the saved window placement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cstring.h"
#include "platform/types.h"

namespace seekpane {

// ---- Row values ----------------------------------------------------------------------
// Devices: drive << 16 | 1 the hard disk, drive << 16 | 2 an optical drive, 0x4 / 0x8 /
// 0x10 changer 1 / 2 / 3.
// Packages: a catalogue package id (1 .. 0x1FFFFFFF); 0x40000000 | changer an empty slot
// of a changer; 0x80000000 | drive a disc that is not in the catalogue; 0 a summary row.
// Contents: a catalogue content id; 0x20000000 a file of the hard disk; 0x80000000 |
// drive << 16 | track an audio track of a disc.
constexpr DWORD kIdMask = 0x1FFFFFFF;
constexpr DWORD kSlotBit = 0x40000000;
constexpr DWORD kDiscBit = 0x80000000;
constexpr DWORD kHddFile = 0x20000000;
constexpr DWORD kDeviceHdd = 0x1, kDeviceOptical = 0x2;
constexpr DWORD kDeviceChangers = 0x4 | 0x8 | 0x10;

inline DWORD DeviceValue(int drive, DWORD kind) { return static_cast<DWORD>(drive) << 16 | kind; }
inline DWORD ChangerValue(int changer) { return 0x4u << (changer - 1); }
// 1..3 for a changer row's value, 0 otherwise.
int ChangerOfValue(DWORD value);
// A catalogue package or content: neither bit 30 nor bit 31, and a nonzero id.
inline bool IsCatalogueRow(DWORD value) {
  return !(value & (kSlotBit | kDiscBit)) && (value & kIdMask) != 0;
}

// ---- Texts of the lists ----------------------------------------------------------------
// Column 0: "%5d".
CString RowNumber(int n);
// "%02d:%02d:%02d" of whole seconds; a negative length (none stored) is eight blanks.
CString TimeText(double seconds);
// The length a "Time" column holds: 0 for an empty text or one that begins with a blank,
// otherwise hours x 3600 + minutes x 60 + seconds from characters 0-1, 3-4 and 6-7.
int SecondsOfTimeText(std::string_view text);
// "%02d:%02d" minutes and seconds of a probed file's length.
CString FileTimeText(double seconds);

// ---- Hard-disk search ------------------------------------------------------------------
// Whether a file name belongs to the group (0 all media, 1 music, 2 movies, 3 MIDI): the
// text after its last "." compared without regard to case.
bool MatchesFormat(std::string_view file_name, int format);
// A drive root such as "C:\" loses its backslash; any other folder stays as it is.
CString SearchRoot(const CString& folder);
// The folder list after `chosen` was picked or typed: an item equal to it without regard
// to case is moved to the front, else it is put there; at most `keep` stay.
std::vector<CString> PutFolderFirst(std::vector<CString> folders, const CString& chosen,
                                    size_t keep = 5);

// ---- Objective search ------------------------------------------------------------------
// Whether the user typed a wildcard of their own (* or ?, also full-width).
bool HasTypedWildcard(std::string_view text);
// The LIKE pattern of a typed text: escaped by the catalogue's rule; empty when the rule
// refuses the text; taken as it stands when the user typed a wildcard, else "*text*".
CString MakeLikePattern(const CString& text);
// Filters of the package and the contents search (empty: none). `kind` / `format` is the
// index of the type combo.
CString PackageSearchFilter(const CString& name, int kind, const CString& memo);
CString ContentsSearchFilter(const CString& name, int format, const CString& memo);
CString ArtistSearchFilter(const CString& text);
const char* PackageKindName(int index);     // "*", "CD Audio", "My Select"
const char* ContentsFormatName(int index);  // "*", "CD Audio", "WAVE", ...
inline constexpr const char* kPackageSearchSort =
    "pkgkind.[kind],package.[name],package.[length (sec)]";
inline constexpr const char* kContentsSearchSort = "contents.[name],contents.[length (sec)]     ";
inline constexpr const char* kArtistSearchSort = "[artname].[name],[artkind].[artist kind ID]";
// Whether `text` appears in `creator` (multibyte-aware, case-sensitive).
bool CreatorContains(std::string_view creator, std::string_view text);

// ---- Label texts -----------------------------------------------------------------------
// One line of the durations text: "%02d:%02d'%02d\"\n" with hours, "%02d'%02d\"\n"
// without, "\n" for a negative length.
CString DurationLine(double seconds);

// ---- Saved placement -------------------------------------------------------------------
struct Placement {
  int flags = 0, length = 0;
  int max_x = 0, max_y = 0, min_x = 0, min_y = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
};
// Ten integers separated by ":" (a trailing ":" allowed); nothing for any other text.
std::optional<Placement> ParsePlacement(std::string_view text);
CString FormatPlacement(const Placement& p);

}  // namespace seekpane
