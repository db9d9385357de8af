#include "lookup/cddb.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "platform/fd.h"
#include "platform/text.h"

namespace lookup::cddb {

namespace {

int digit_sum(uint32_t n) {
  int sum = 0;
  for (; n; n /= 10) sum += static_cast<int>(n % 10);
  return sum;
}

void append_number(std::string& out, uint64_t n) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view trim_left(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  return s;
}

// Groups of keyed lines ("TTITLE0=...", "EXTT0=..."): from the first line at or after `i`
// that begins with `prefix`, while lines begin with it, one text per key, the texts of
// directly following lines with the same key joined. Returns the index after the group,
// or `i` when no line begins with `prefix`.
size_t read_keyed(const std::vector<std::string_view>& lines, size_t i, std::string_view prefix,
                  std::vector<std::string>& out) {
  size_t first = i;
  while (first < lines.size() && !starts_with(lines[first], prefix)) ++first;
  if (first == lines.size()) return i;  // none: what follows is still read
  i = first;
  while (i < lines.size() && starts_with(lines[i], prefix)) {
    const size_t eq = lines[i].find('=');
    if (eq == std::string_view::npos) {  // a key without text
      out.emplace_back();
      ++i;
      continue;
    }
    // The key with its "=", so that "TTITLE1=" never takes a line of "TTITLE10=".
    const std::string_view key = lines[i].substr(0, eq + 1);
    std::string text;
    while (i < lines.size() && starts_with(lines[i], key)) {
      text.append(lines[i].substr(key.size()));
      ++i;
    }
    out.push_back(std::move(text));
  }
  return i;
}

// The names of a cache folder by disc id, so that a disc not in the cache costs no walk
// through thousands of names. A listing is used again while the folder's change time is
// what it was, and only when that time lay at least two seconds before the listing was
// taken: a file made in the same clock tick as the listing could otherwise go unseen.
class FolderIndex {
 public:
  static FolderIndex& instance() {
    static FolderIndex index;
    return index;
  }

  // The first name in name order (letter case ignored) of "<id>-*.xmcd", or empty.
  std::string best(const std::filesystem::path& folder, const struct stat& st, uint32_t disc_id) {
    std::lock_guard lock(mu_);
    if (!(folder_ == folder && dev_ == st.st_dev && ino_ == st.st_ino &&
          same_time(mtime_, st.st_mtim) && trusted_))
      rebuild(folder, st);
    const auto it = names_.find(disc_id);
    return it == names_.end() ? std::string() : it->second;
  }

 private:
  static bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }

  void rebuild(const std::filesystem::path& folder, const struct stat& st) {
    folder_ = folder;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    mtime_ = st.st_mtim;
    names_.clear();
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    trusted_ = now.tv_sec - st.st_mtim.tv_sec >= 2;
    DIR* list = ::opendir(folder.c_str());
    if (!list) {
      trusted_ = false;
      return;
    }
    while (const dirent* e = ::readdir(list)) {
      const size_t len = std::strlen(e->d_name);
      if (len < 14 || e->d_name[8] != '-' || ::strcasecmp(e->d_name + len - 5, ".xmcd") != 0)
        continue;
      uint32_t id = 0;
      const auto r = std::from_chars(e->d_name, e->d_name + 8, id, 16);
      if (r.ec != std::errc() || r.ptr != e->d_name + 8) continue;
      std::string& best = names_[id];
      if (best.empty() || ::strcasecmp(e->d_name, best.c_str()) < 0) best = e->d_name;
    }
    ::closedir(list);
  }

  std::mutex mu_;
  std::filesystem::path folder_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  timespec mtime_{};
  bool trusted_ = false;
  std::unordered_map<uint32_t, std::string> names_;
};

}  // namespace

Disc disc_of(const DriveToc& toc) {
  Disc d;
  const int n = static_cast<int>(toc.starts.size());
  if (n == 0) return d;
  d.tracks = n;
  d.offsets.reserve(static_cast<size_t>(n));
  int digits = 0;
  for (const Msf& s : toc.starts) {
    d.offsets.push_back(s.frames());
    digits += digit_sum(static_cast<uint32_t>(s.minute * 60 + s.second));
  }
  const uint32_t leadout = toc.starts.back().frames() + toc.last_length.frames() + 1;
  const Msf& first = toc.starts.front();
  d.seconds = static_cast<int>(leadout / 75) - (first.minute * 60 + first.second);
  d.id = (((static_cast<uint32_t>(digits % 255) << 16) | static_cast<uint32_t>(d.seconds)) << 8) |
         static_cast<uint32_t>(n);
  return d;
}

void append_query_text(std::string& out, const Disc& disc) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kHex[(disc.id >> shift) & 0xF]);
  out.push_back('+');
  append_number(out, static_cast<uint64_t>(disc.tracks));
  out.push_back('+');
  for (int i = 0; i < disc.tracks && i < static_cast<int>(disc.offsets.size()); ++i) {
    append_number(out, disc.offsets[static_cast<size_t>(i)]);
    out.push_back('+');
  }
  if (disc.seconds < 0) out.push_back('-');
  append_number(out, static_cast<uint64_t>(disc.seconds < 0 ? -static_cast<int64_t>(disc.seconds)
                                                            : disc.seconds));
}

std::string query_text(const Disc& disc) {
  std::string out;
  out.reserve(16 + disc.offsets.size() * 7);
  append_query_text(out, disc);
  return out;
}

int reply_status(std::string_view reply) {
  if (reply.size() < 3) return -1;
  int status = 0;
  for (int i = 0; i < 3; ++i) {
    const char c = reply[static_cast<size_t>(i)];
    if (c < '0' || c > '9') return -1;
    status = status * 10 + (c - '0');
  }
  return status;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    if (i > start) lines.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return lines;
}

std::vector<std::string_view> listed_lines(std::string_view reply) {
  std::vector<std::string_view> lines = lines_of(reply);
  std::vector<std::string_view> listed;
  for (size_t i = 1; i < lines.size() && lines[i] != "."; ++i) listed.push_back(lines[i]);
  return listed;
}

MatchFields match_fields(std::string_view line) {
  MatchFields f;
  line = trim_left(line);
  size_t blank = line.find_first_of(" \t");
  f.category = line.substr(0, blank);
  if (blank == std::string_view::npos) return f;
  line = trim_left(line.substr(blank));
  f.disc_id = line.substr(0, line.find_first_of(" \t"));
  return f;
}

bool safe_match(std::string_view category, std::string_view disc_id) {
  if (category.empty() || category.size() > 32 || disc_id.size() != 8) return false;
  for (char c : category)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  for (char c : disc_id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::string_view entry_of(std::string_view reply) {
  const size_t lf = reply.find('\n');
  if (lf == std::string_view::npos) return {};
  std::string_view entry = reply.substr(lf + 1);
  // The closing line "." ends the entry; whatever a server sends after it is not kept.
  size_t pos = 0;
  while (pos < entry.size()) {
    size_t end = entry.find('\n', pos);
    const size_t next = end == std::string_view::npos ? entry.size() : end + 1;
    std::string_view line =
        entry.substr(pos, (end == std::string_view::npos ? entry.size() : end) - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == ".") return entry.substr(0, next);
    pos = next;
  }
  return entry;
}

Entry parse_xmcd(std::string_view text) {
  Entry e;
  const std::vector<std::string_view> lines = lines_of(text);
  size_t i = 0;
  while (i < lines.size() && !starts_with(lines[i], "DISCID")) ++i;
  if (i == lines.size()) return e;
  e.has_disc_id = true;
  size_t dtitle_at = i;
  while (dtitle_at < lines.size() && !starts_with(lines[dtitle_at], "DTITLE")) ++dtitle_at;
  if (dtitle_at < lines.size()) i = dtitle_at;
  std::string dtitle;
  for (; i < lines.size() && starts_with(lines[i], "DTITLE"); ++i)
    if (lines[i].size() > 7) dtitle.append(lines[i].substr(7));
  const size_t slash = dtitle.find('/');
  if (slash == std::string::npos) {
    e.title = dtitle;
  } else {
    e.artist = trim_right(std::string_view(dtitle).substr(0, slash));
    e.title = trim_left(std::string_view(dtitle).substr(slash + 1));
  }
  i = read_keyed(lines, i, "TTITLE", e.track_titles);
  size_t extd = i;
  while (extd < lines.size() && !starts_with(lines[extd], "EXTD")) ++extd;
  if (extd < lines.size()) i = extd;
  for (; i < lines.size() && starts_with(lines[i], "EXTD"); ++i)
    if (lines[i].size() > 5) e.extd.append(lines[i].substr(5));
  read_keyed(lines, i, "EXTT", e.extt);
  return e;
}

bool is_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<size_t>(more) >= s.size()) return false;  // cut short
    for (int k = 1; k <= more; ++k) {
      const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

std::string as_utf8(std::string_view bytes) {
  if (is_utf8(bytes)) return std::string(bytes);
  return platform::text::cp932_to_utf8(bytes);
}

std::filesystem::path find_cached(const std::filesystem::path& folder, uint32_t disc_id) {
  // The categories of CDDB servers and the store's entries, in name order.
  static constexpr const char* kKnown[] = {"blues",  "cdnow",  "classical", "country",
                                           "data",   "folk",   "jazz",      "misc",
                                           "newage", "reggae", "rock",      "soundtrack"};
  char lower[9], upper[9];
  std::snprintf(lower, sizeof lower, "%08x", disc_id);
  std::snprintf(upper, sizeof upper, "%08X", disc_id);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return {};
  // Names are looked up relative to the folder, so its path is walked once.
  struct stat st;
  char name[64];
  for (const char* category : kKnown) {
    for (const char* id : {lower, upper}) {
      std::snprintf(name, sizeof name, "%s-%s.xmcd", id, category);
      if (::fstatat(dir, name, &st, 0) == 0) {
        ::close(dir);
        return folder / name;
      }
    }
  }
  // Any other name: from the folder's index.
  struct stat dir_st;
  const bool have_st = ::fstat(dir, &dir_st) == 0;
  ::close(dir);
  if (!have_st) return {};
  std::string best = FolderIndex::instance().best(folder, dir_st, disc_id);
  return best.empty() ? std::filesystem::path() : folder / best;
}

bool read_small_file(const std::filesystem::path& path, size_t max, std::string& out) {
  // A pipe or a device in the cache folder is refused at once, never waited for.
  auto data = platform::read_regular_file(path, max);
  out = data ? std::move(*data) : std::string();
  return data.has_value();
}

std::string folder_text(std::string_view text) {
  // Text is UTF-8 here, where no character ends in a backslash byte: a last backslash is
  // always a separator.
  if (text == "\\") return {};
  if (!text.empty() && text.back() == '\\') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace lookup::cddb
