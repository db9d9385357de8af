// The CDDB side of a title lookup as plain functions over text: a disc's id and query
// arguments from its table of contents as a CD audio drive reports it, the replies of a
// CDDB server, xmcd entries, and the names the local cache gives them. CTitleFetch
// (lookup/TitleFetch.h) puts these together with the drive, the server and the cache.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lookup::cddb {

constexpr int kMaxTracks = 99;

// A position or length in minutes, seconds and frames (75 frames a second).
struct Msf {
  int minute = 0, second = 0, frame = 0;
  uint32_t frames() const { return static_cast<uint32_t>((minute * 60 + second) * 75 + frame); }
};

// The table of contents as the drive reports it: each track's start and the length of
// the last track, which a drive gives one frame short of the lead-out.
struct DriveToc {
  std::vector<Msf> starts;  // track 1 first
  Msf last_length;
};

// What a disc is known by on a CDDB server.
struct Disc {
  uint32_t id = 0;
  int tracks = 0;
  int seconds = 0;                // from the start of track 1 to the lead-out
  std::vector<uint32_t> offsets;  // each track's start in frames from the start of the disc
};

// The disc id: the digit sums of the tracks' starts in whole seconds, the playing time in
// seconds and the number of tracks; the lead-out is one frame past the end of the last
// track as reported. A table without tracks gives the id 0.
Disc disc_of(const DriveToc& toc);

// The query arguments: "%08X" id, track count, each offset followed by "+", and the
// seconds, joined by "+" (the blank of the command, form-encoded), e.g.
// "1F033B03+3+150+18525+34275+827".
std::string query_text(const Disc& disc);
// The same, appended to `out` (no allocation once `out` has room).
void append_query_text(std::string& out, const Disc& disc);

// The CDDB status of a reply: its first three characters as a number, or -1 when they
// are no number.
int reply_status(std::string_view reply);

// The lines of a text split at CR and LF, without empty lines.
std::vector<std::string_view> lines_of(std::string_view text);

// The lines of a reply after its first line, up to (not including) the line "."; the
// whole rest when that line is missing.
std::vector<std::string_view> listed_lines(std::string_view reply);

// A match line "category discid title": its first two blank-separated fields.
struct MatchFields {
  std::string_view category;
  std::string_view disc_id;
};
MatchFields match_fields(std::string_view line);

// Whether a server's category and disc id may name a cache file and travel in the next
// command as they are: a category of 1 to 32 ASCII letters or digits, a disc id of
// exactly eight hexadecimal digits. Anything else (a path, a form field) is refused.
bool safe_match(std::string_view category, std::string_view disc_id);

// The entry of a read reply: what follows its first line feed, up to and including the
// line "." (the rest of the reply when there is none).
std::string_view entry_of(std::string_view reply);

// One xmcd entry as the lookup reads it.
struct Entry {
  bool has_disc_id = false;  // a DISCID line was found; without one nothing else is read
  std::string title;
  std::string artist;
  std::vector<std::string> track_titles;  // TTITLE0 first
  std::string extd;
  std::vector<std::string> extt;  // EXTT0 first
};

// Reads an xmcd text: from its DISCID line on, the joined DTITLE lines (split at the
// first "/" into artist and title; without "/" the whole text is the title), the
// TTITLEn lines in the order they come (lines with the same key joined), the joined
// EXTD lines and the EXTTn lines; comments and other lines are skipped.
Entry parse_xmcd(std::string_view text);

// Text of a server or a cache file as UTF-8: text that is valid UTF-8 stays as it is,
// any other is read as CP932, the code page such entries were written in.
std::string as_utf8(std::string_view bytes);
bool is_utf8(std::string_view bytes);

// The cache file of a disc in a native folder: a file named "<disc id>-<category>.xmcd",
// the id in hexadecimal in either letter case. The names the lookup itself writes (the
// CDDB categories and the store's entries) are looked for directly, in name order; only
// when none of them is there is the folder read, and the first matching name in name
// order (letter case ignored) is taken. Empty when there is none.
std::filesystem::path find_cached(const std::filesystem::path& folder, uint32_t disc_id);

// Reads a whole file of at most `max` bytes; false when it cannot be opened or read, or
// is larger.
bool read_small_file(const std::filesystem::path& path, size_t max, std::string& out);

// A folder text as the client keeps it: one trailing backslash removed, a single
// backslash made empty.
std::string folder_text(std::string_view text);

}  // namespace lookup::cddb
