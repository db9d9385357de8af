/*
 * Turns values into the search window's texts and filters, and some of those texts back into
 * values. The functions keep no state between calls, so they can be called in any order; what ties
 * them together is format. TimeText and SecondsOfTimeText share fixed character positions, and
 * FormatPlacement and ParsePlacement share a field order. A typed search text goes through
 * MakeLikePattern, which escapes it and decides on the surrounding asterisks, before the package
 * and contents filters place it in a condition. An empty filter string stands for no filter, so a
 * refused text has to yield something else.
 */
#include "rows.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "catalog/CatalogAid.h"
#include "platform/text.h"

namespace seekpane {

// The inverse of ChangerValue for changers 1 to 3. The whole value is compared, not single bits,
// so a combination such as 0x4 | 0x8 gives 0.
int ChangerOfValue(DWORD value) {
  switch (value) {
    case 0x4: return 1;
    case 0x8: return 2;
    case 0x10: return 3;
    default: return 0;
  }
}

CString RowNumber(int n) { return CString::Formatted("%5d", n); }

CString TimeText(double seconds) {
  // Eight blanks are as wide as "00:00:00", and SecondsOfTimeText reads the leading blank as 0.
  if (seconds < 0) return CString("        ");
  const auto total = static_cast<long long>(seconds);
  return CString::Formatted("%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
}

int SecondsOfTimeText(std::string_view text) {
  if (text.empty() || text[0] == ' ') return 0;
  // Reads up to two digits at a fixed position. Past the end of the text, or where no digit
  // stands, the field counts as 0: "01:02" gives 3600 + 120 + 0 = 3720.
  auto number = [&](size_t at) {
    int v = 0;
    if (at >= text.size()) return 0;
    const char* first = text.data() + at;
    const char* last = text.data() + std::min(text.size(), at + 2);
    std::from_chars(first, last, v);
    return v;
  };
  return number(0) * 3600 + number(3) * 60 + number(6);
}

// Minutes are not carried into hours, so 3723 seconds become "62:03". Zero and negative lengths
// both give "00:00".
CString FileTimeText(double seconds) {
  const auto total = seconds > 0 ? static_cast<long long>(seconds) : 0;
  return CString::Formatted("%02lld:%02lld", total / 60, total % 60);
}

namespace {

// The order carries the grouping: in_group selects by index, 0-8 for movies, 9-16 for music and
// 17-19 for MIDI. Adding or moving a name means adjusting those bounds as well.
constexpr std::array<const char*, 20> kAll = {"AVI",  "MPG",  "MOV",  "ENC", "MPA", "M1V", "MPE",
                                              "MPEG", "QT",   "WAV",  "AIF", "SND", "MP2", "MP3",
                                              "AU",   "AIFF", "AIFC", "SMF", "MID", "RMI"};

bool in_group(std::string_view ext, int format) {
  // All: 20 extensions; music: WAV .. AIFC; movies: AVI .. QT; MIDI: SMF, MID, RMI.
  size_t first = 0, last = kAll.size();
  switch (format) {
    case 0: break;
    case 1: first = 9, last = 17; break;
    case 2: first = 0, last = 9; break;
    case 3: first = 17, last = 20; break;
    default: return false;
  }
  for (size_t i = first; i < last; ++i)
    if (platform::text::equal_nocase(ext, kAll[i])) return true;
  return false;
}

}  // namespace

bool MatchesFormat(std::string_view file_name, int format) {
  // The last dot decides, so "a.mid.mp3" is tested as "mp3". A name without a dot belongs to no
  // group, not even to group 0.
  const size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return false;
  return in_group(file_name.substr(dot + 1), format);
}

CString SearchRoot(const CString& folder) {
  if (folder.size() == 3 && folder[2] == '\\') return folder.Left(2);
  return folder;
}

std::vector<CString> PutFolderFirst(std::vector<CString> folders, const CString& chosen,
                                    size_t keep) {
  // Removing the old entry first keeps `chosen` from appearing twice and lets its new spelling
  // replace the old one. With five other folders and keep = 5, the last of them drops off.
  std::erase_if(folders, [&](const CString& f) {
    return f.IsEmpty() || platform::text::compare_mb_nocase(f, chosen) == 0;
  });
  folders.insert(folders.begin(), chosen);
  if (folders.size() > keep) folders.resize(keep);
  return folders;
}

// A byte search is enough here: in UTF-8 the bytes of "*" and "?" do not occur inside a longer
// character.
bool HasTypedWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos ||
         text.find("\xEF\xBC\x8A") != std::string_view::npos ||  // full-width asterisk
         text.find("\xEF\xBC\x9F") != std::string_view::npos;    // full-width question mark
}

CString MakeLikePattern(const CString& text) {
  // The conversion changes its argument in place, so it gets a copy; the wildcard test below still
  // needs the text as typed. "abc" becomes "*abc*" and matches anywhere, while "ab*" is not
  // wrapped and so matches at the start.
  CString escaped = text;
  if (!CCatalogAid::ConvSearchStr(escaped)) return CString();
  if (HasTypedWildcard(text)) return escaped;
  return CString::Formatted("*%s*", escaped.c_str());
}

const char* PackageKindName(int index) {
  static constexpr const char* kNames[] = {"*", "CD Audio", "My Select"};
  return index >= 0 && index < 3 ? kNames[index] : "*";
}

const char* ContentsFormatName(int index) {
  static constexpr const char* kNames[] = {"*",    "CD Audio", "WAVE", "MIDI",     "AU",
                                           "AIFF", "AVI",      "MPEG", "QuickTime"};
  return index >= 0 && index < 9 ? kNames[index] : "*";
}

// Cases are chosen by the typed texts, not by their patterns: a name that the escaping refuses
// still gives a condition, with an empty pattern, instead of dropping out of the filter. Kind 0
// contributes "*" beside a name or memo, and with both of those empty it gives no filter at all.
CString PackageSearchFilter(const CString& name, int kind, const CString& memo) {
  const char* k = PackageKindName(kind);
  const CString n = MakeLikePattern(name), m = MakeLikePattern(memo);
  if (!name.IsEmpty() && memo.IsEmpty())
    return CString::Formatted("package.[name] like '%s' and pkgkind.[kind] like '%s'", n.c_str(),
                              k);
  if (!name.IsEmpty())
    return CString::Formatted(
        "package.[name] like '%s' and pkgkind.[kind] like '%s'  and package.[memo] like '%s'",
        n.c_str(), k, m.c_str());
  if (!memo.IsEmpty())
    return CString::Formatted("package.[memo] like '%s' and pkgkind.[kind] like '%s'", m.c_str(),
                              k);
  if (kind != 0) return CString::Formatted("pkgkind.[kind] like '%s'", k);
  return CString();
}

CString ContentsSearchFilter(const CString& name, int format, const CString& memo) {
  const char* f = ContentsFormatName(format);
  const CString n = MakeLikePattern(name), m = MakeLikePattern(memo);
  if (!name.IsEmpty()) {
    CString filter = CString::Formatted("contents.[name] like '%s' and [format].[format] like '%s'",
                                        n.c_str(), f);
    if (!memo.IsEmpty()) filter += CString::Formatted("  and contents.[memo] like '%s'", m.c_str());
    return filter;
  }
  if (!memo.IsEmpty())
    return CString::Formatted("contents.[memo] like '%s' and [format].[format] like '%s'",
                              m.c_str(), f);
  if (format != 0) return CString::Formatted("[format].[format] like '%s'", f);
  return CString();
}

CString ArtistSearchFilter(const CString& text) {
  if (text.IsEmpty()) return CString();
  CString escaped = text;
  // An empty string would mean no filter, so a refused text is compared with '' instead.
  if (!CCatalogAid::ConvSearchStr(escaped)) return CString("artname.[name] LIKE ''");
  if (HasTypedWildcard(text))
    return CString::Formatted("artname.[name] LIKE '%s'", escaped.c_str());
  return CString::Formatted("artname.[name] LIKE '*%s*'", escaped.c_str());
}

bool CreatorContains(std::string_view creator, std::string_view text) {
  // On the multibyte forms, a match may only start on a character's first byte.
  const std::string c = platform::text::utf8_to_cp932(creator);
  const std::string t = platform::text::utf8_to_cp932(text);
  if (t.empty()) return true;
  for (size_t i = 0; i + t.size() <= c.size();) {
    if (c.compare(i, t.size(), t) == 0) return true;
    // The second byte of a CP932 character can have the value of an ASCII character. Stepping over
    // both bytes keeps such a byte from being taken for the start of a match.
    i += platform::text::is_cp932_lead_byte(static_cast<uint8_t>(c[i])) ? 2 : 1;
  }
  return false;
}

CString DurationLine(double seconds) {
  // An unknown length still takes up a line, which keeps the durations level with the other
  // line-by-line label texts.
  if (seconds < 0) return CString("\n");
  const auto total = static_cast<long long>(seconds);
  const long long h = total / 3600, m = total / 60 % 60, s = total % 60;
  if (h > 0) return CString::Formatted("%02lld:%02lld'%02lld\"\n", h, m, s);
  return CString::Formatted("%02lld'%02lld\"\n", m, s);
}

std::optional<Placement> ParsePlacement(std::string_view text) {
  int v[10];
  size_t at = 0;
  for (int i = 0; i < 10; ++i) {
    if (at >= text.size()) return std::nullopt;
    const char* first = text.data() + at;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(first, end, v[i]);
    if (ec != std::errc() || ptr == first) return std::nullopt;
    at = static_cast<size_t>(ptr - text.data());
    // The separator is consumed along with its number. A colon after the tenth number therefore
    // ends exactly at the text's end, whereas an eleventh field leaves `at` short of it and fails
    // the check after the loop.
    if (at < text.size()) {
      if (text[at] != ':') return std::nullopt;
      ++at;
    } else if (i < 9) {
      return std::nullopt;
    }
  }
  if (at != text.size()) return std::nullopt;
  return Placement{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
}

// Writes the fields in the order in which ParsePlacement fills the struct, with the trailing colon
// it accepts. Changing the order in one place requires the same change in the other.
CString FormatPlacement(const Placement& p) {
  return CString::Formatted("%i:%i:%i:%i:%i:%i:%i:%i:%i:%i:", p.flags, p.length, p.max_x, p.max_y,
                            p.min_x, p.min_y, p.left, p.top, p.right, p.bottom);
}

}  // namespace seekpane
