// Shell links: the ".lnk" reader, symbolic links, and desktop entries.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "platform/fd.h"
#include "platform/home.h"
#include "platform/kernel/process.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/shell/resolve.h"
#include "platform/shell/shellapi.h"
#include "platform/text.h"

namespace platform::shell {

namespace {

// A ".lnk" larger than this is not taken for one.
constexpr size_t kMaxLinkFile = 1 << 20;

// Reads little-endian values from a bounded byte range; every read is checked.
class Reader {
 public:
  // Keeps only a view, so the bytes must outlive the reader.
  explicit Reader(std::string_view bytes) : b_(bytes) {}
  size_t size() const { return b_.size(); }
  bool u16(size_t at, uint32_t* v) const { return get(at, 2, v); }
  bool u32(size_t at, uint32_t* v) const { return get(at, 4, v); }

 private:
  bool get(size_t at, size_t n, uint32_t* v) const {
    // Comparing `at` first keeps the subtraction from wrapping, and no sum of offsets is formed
    // that could overflow. On failure *v is left alone, so a caller's initial 0 stands.
    if (at > b_.size() || b_.size() - at < n) return false;
    uint32_t r = 0;
    for (size_t i = 0; i < n; ++i)
      r |= static_cast<uint32_t>(static_cast<uint8_t>(b_[at + i])) << (8 * i);
    *v = r;
    return true;
  }
  std::string_view b_;
};

// A zero-terminated string inside `block`: multibyte (CP932) or UTF-16, as UTF-8.
bool terminated_string(std::string_view block, size_t at, bool wide, std::string* out) {
  if (at >= block.size()) return false;
  if (!wide) {
    // A zero byte is never the second half of a CP932 character, so a plain byte search finds the
    // true end.
    const size_t end = block.find('\0', at);
    if (end == std::string_view::npos) return false;
    *out = text::cp932_to_utf8(block.substr(at, end - at));
    return true;
  }
  std::u16string s;
  // Takes two bytes at a time, low byte first, and stops before a lone last byte. Without a zero
  // unit inside the block the result is false and *out is unchanged.
  for (size_t i = at; i + 1 < block.size(); i += 2) {
    char16_t c = static_cast<char16_t>(static_cast<uint8_t>(block[i]) |
                                       (static_cast<uint8_t>(block[i + 1]) << 8));
    if (c == 0) {
      *out = text::utf16_to_utf8(s);
      return true;
    }
    s += c;
  }
  return false;
}

// Bits of the header's flag word. They tell parse_lnk which optional parts follow the header and
// whether the strings are UTF-16.
constexpr uint32_t kHasIdList = 0x1, kHasLinkInfo = 0x2, kHasName = 0x4, kHasRelativePath = 0x8,
                   kHasWorkingDir = 0x10, kHasArguments = 0x20, kHasIconLocation = 0x40,
                   kIsUnicode = 0x80, kForceNoLinkInfo = 0x100;

// Lets a parser record the reason and return false in one statement; `error` may be null.
bool fail_with(std::string* error, const char* what) {
  if (error) *error = what;
  return false;
}

// Works on bytes: those of multibyte UTF-8 characters are 0x80 or above and pass.
bool has_control(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// A desktop entry's string value: backslash, line ends and tabs escaped.
std::string escape_value(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

// Undoes the escapes of a string value. An unknown escape yields the character itself, and a lone
// backslash at the end is kept. For example, a\\b\sc becomes a\b c.
std::string unescape_value(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    switch (s[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      default: out += s[i]; break;
    }
  }
  return out;
}

// One argument of an Exec line: quoted where the desktop entry rules ask for it.
std::string exec_argument(std::string_view a) {
  // An empty argument is quoted too, since it would otherwise vanish from the line. For example, a
  // b$ becomes "a b\$".
  if (!a.empty() && a.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string_view::npos)
    return std::string(a);
  std::string out = "\"";
  for (char c : a) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// The first argument of an Exec line (after "env NAME=value" words), unquoted.
std::string exec_program(std::string_view exec) {
  // For env A=1 "/opt/my app" x the words "env" and "A=1" are passed over and the result is
  // /opt/my app.
  size_t i = 0;
  for (;;) {
    while (i < exec.size() && exec[i] == ' ') ++i;
    std::string arg;
    bool quoted = false;
    for (; i < exec.size(); ++i) {
      char c = exec[i];
      // A backslash escapes only inside quotes; outside them it is an ordinary character.
      if (quoted && c == '\\' && i + 1 < exec.size()) {
        arg += exec[++i];
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ' ' && !quoted) {
        break;
      } else {
        arg += c;
      }
    }
    // The line has run out without a program. This also ends the loop when only "env" and
    // assignments were present.
    if (arg.empty() && i >= exec.size()) return {};
    // A word with "=" is taken for an assignment unless it starts with "/", so a program path may
    // itself contain "=".
    if (arg == "env" || (arg.find('=') != std::string::npos && arg[0] != '/')) continue;
    return arg;
  }
}

// Reads keys only from the "[Desktop Entry]" group, and a repeated key overrides the earlier one.
// Without that group the result is false and *out is untouched, so read_link can still try the
// other format.
bool parse_desktop_entry(std::string_view text, LinkInfo* out) {
  bool in_entry = false, found = false;
  std::string exec, path;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find('\n', i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(i, end - i);
    // Steps past the line end. On a last line without one this lands beyond the text and ends the
    // loop.
    i = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in_entry = line == "[Desktop Entry]";
      // Stays true once the group was seen, even when other groups follow it.
      found |= in_entry;
      continue;
    }
    if (!in_entry) continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (key == "X-Zentaro-Target")
      out->target = unescape_value(value);
    else if (key == "X-Zentaro-WorkingDirectory")
      out->working_dir = unescape_value(value);
    else if (key == "X-Zentaro-Arguments")
      out->arguments = unescape_value(value);
    else if (key == "Comment")
      out->description = unescape_value(value);
    else if (key == "Exec")
      exec = unescape_value(value);
    else if (key == "Path")
      path = unescape_value(value);
  }
  if (!found) return false;
  // An entry written elsewhere: its program and folder.
  if (out->target.empty()) {
    // Exec is used only when no target key was given. A program that is not an absolute path
    // leaves the target empty, and the entry still counts as read.
    std::string program = exec_program(exec);
    if (!program.empty() && program[0] == '/') out->target = path::to_windows(program);
  }
  if (out->working_dir.empty() && !path.empty() && path[0] == '/')
    out->working_dir = path::to_windows(path);
  return true;
}

}  // namespace

// Walks the link front to back: a fixed header of 0x4C bytes, an item id list, link information,
// then up to five strings. After the header `at` marks the next unread byte and never passes the
// end, so the subtractions from bytes.size() cannot wrap. A failure after the header checks may
// leave *out partly filled.
bool parse_lnk(std::string_view bytes, LinkInfo* out, std::string* error) {
  static constexpr uint8_t kClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  Reader r(bytes);
  uint32_t header_size = 0, flags = 0, icon = 0, show = 0, hotkey = 0;
  if (!r.u32(0, &header_size) || header_size != 0x4C || bytes.size() < 0x4C)
    return fail_with(error, "not a shell link (header size)");
  if (std::memcmp(bytes.data() + 4, kClsid, 16) != 0)
    return fail_with(error, "not a shell link (class id)");
  // The size check above covers these offsets, so the results of the reads need no test.
  r.u32(20, &flags);
  r.u32(56, &icon);
  r.u32(60, &show);
  r.u16(64, &hotkey);
  *out = LinkInfo{};
  out->icon_index = static_cast<int>(icon);
  out->show_command = static_cast<int>(show);
  out->hotkey = static_cast<WORD>(hotkey);
  size_t at = 0x4C;

  if (flags & kHasIdList) {
    uint32_t id_size = 0;
    // The successful read proves that two bytes exist at `at`, which keeps the subtraction from
    // going below zero. The list is skipped unread: a size of 20 moves `at` from 76 to 98.
    if (!r.u16(at, &id_size) || bytes.size() - at - 2 < id_size)
      return fail_with(error, "item id list runs past the end");
    at += 2 + id_size;
  }

  if (flags & kHasLinkInfo) {
    uint32_t size = 0, header = 0, info_flags = 0, local_off = 0, suffix_off = 0;
    // The size includes its own field. The minimum of 0x1C (28) bytes covers the fields read
    // below, the last being four bytes at offset 24.
    if (!r.u32(at, &size) || size < 0x1C || bytes.size() - at < size)
      return fail_with(error, "link information runs past the end");
    // The offsets inside count from the start of this block, and the view keeps a bad one from
    // reaching into the rest of the file.
    std::string_view block = bytes.substr(at, size);
    Reader b(block);
    b.u32(4, &header);
    b.u32(8, &info_flags);
    b.u32(16, &local_off);
    b.u32(24, &suffix_off);
    if (header < 0x1C || header > size) return fail_with(error, "link information header size");
    // Otherwise the block is only stepped over and the target stays empty.
    if ((info_flags & 0x1) && !(flags & kForceNoLinkInfo)) {
      std::string base, suffix;
      if (!terminated_string(block, local_off, false, &base) ||
          !terminated_string(block, suffix_off, false, &suffix))
        return fail_with(error, "link target is not terminated inside its block");
      // The UTF-16 form, where the longer header has it, is the exact one.
      uint32_t local_w = 0, suffix_w = 0;
      // A header of at least 0x24 (36) bytes has room for the two UTF-16 offsets at 28 and 32. The
      // suffix is cleared first, so that a missing UTF-16 suffix does not leave the CP932 one
      // attached to the new base.
      if (header >= 0x24 && b.u32(28, &local_w) && b.u32(32, &suffix_w) && local_w != 0) {
        suffix.clear();
        if (!terminated_string(block, local_w, true, &base) ||
            (suffix_w != 0 && !terminated_string(block, suffix_w, true, &suffix)))
          return fail_with(error, "link target (UTF-16) is not terminated inside its block");
      }
      // The path is stored in two pieces: "C:\a\" and "b.exe" give "C:\a\b.exe".
      out->target = base + suffix;
    }
    at += size;
  }

  // The strings, each a 16-bit count of characters and the characters.
  const bool wide = (flags & kIsUnicode) != 0;
  // Slots and bits pair up by index and follow the order in the file, so neither may be reordered
  // alone. The null slot stands for the relative path, which has to be read to reach the strings
  // after it but is not kept.
  std::string* slots[] = {&out->description, nullptr, &out->working_dir, &out->arguments,
                          &out->icon_path};
  const uint32_t bits[] = {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments,
                           kHasIconLocation};
  for (int k = 0; k < 5; ++k) {
    if (!(flags & bits[k])) continue;
    uint32_t count = 0;
    if (!r.u16(at, &count)) return fail_with(error, "string count runs past the end");
    at += 2;
    // The count is in characters, so 5 means 10 bytes in UTF-16 and 5 otherwise. The 16-bit count
    // keeps the product small enough not to overflow.
    const size_t bytes_needed = static_cast<size_t>(count) * (wide ? 2 : 1);
    if (bytes.size() - at < bytes_needed) return fail_with(error, "string runs past the end");
    std::string_view raw = bytes.substr(at, bytes_needed);
    at += bytes_needed;
    std::string value;
    if (wide) {
      std::u16string s;
      // The length is twice the count and so even, which keeps i + 1 inside the string.
      for (size_t i = 0; i < raw.size(); i += 2)
        s += static_cast<char16_t>(static_cast<uint8_t>(raw[i]) |
                                   (static_cast<uint8_t>(raw[i + 1]) << 8));
      value = text::utf16_to_utf8(s);
    } else {
      value = text::cp932_to_utf8(raw);
    }
    if (slots[k]) *slots[k] = std::move(value);
  }
  return true;
}

// Accepts three forms of link: a symbolic link, a desktop entry and a ".lnk" file. `detail` may be
// null; it is filled in only on some failures.
DWORD read_link(const fs::path& native, LinkInfo* out, std::string* detail) {
  *out = LinkInfo{};
  struct stat st;
  // lstat is needed to see a symbolic link as such, as stat would report what it leads to.
  if (::lstat(native.c_str(), &st) != 0) return missing_error(native);
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    // The weak form also accepts a path whose last parts do not exist. Only the target is filled
    // in for a symbolic link.
    fs::path target = fs::weakly_canonical(native, ec);
    if (ec) {
      if (detail) *detail = "the symbolic link cannot be followed";
      return ERROR_PATH_NOT_FOUND;
    }
    out->target = path::to_windows(target);
    return ERROR_SUCCESS;
  }
  if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  if (static_cast<uint64_t>(st.st_size) > kMaxLinkFile) {
    log_debug("shell", "%s is not a shell link: too large", native.c_str());
    if (detail) *detail = "too large for a shell link";
    return ERROR_BAD_FORMAT;
  }
  if (!S_ISREG(st.st_mode)) {
    // A pipe or a device is never opened (a pipe's open would wait for a writer).
    if (detail) *detail = "not a regular file";
    return ERROR_ACCESS_DENIED;
  }
  int open_error = 0;
  platform::UniqueFd fd = platform::open_regular_file(native, UINT64_MAX, &open_error);
  if (!fd) {
    // Checked again because the name may lead to something else by the time it is opened.
    if (open_error == ENODEV || open_error == EISDIR) {
      if (detail) *detail = "not a regular file";
      return ERROR_ACCESS_DENIED;
    }
    return error_from_errno(open_error);
  }
  // One byte more than the limit, so a file that has grown since lstat shows up as too large
  // instead of being cut off unnoticed.
  std::string bytes(kMaxLinkFile + 1, '\0');
  size_t got = 0;
  for (;;) {
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    if (got == bytes.size()) break;
  }
  bytes.resize(got);
  std::string why;
  // Bytes that begin with the ".lnk" header size, 0x4C in little-endian form, go straight to
  // parse_lnk. Others are first tried as a desktop entry, and if that fails parse_lnk supplies the
  // reason to report.
  if (got > kMaxLinkFile) {
    why = "too large for a shell link";
  } else if (bytes.compare(0, 4, std::string_view("L\0\0\0", 4)) != 0 &&
             parse_desktop_entry(bytes, out)) {
    return ERROR_SUCCESS;
  } else if (parse_lnk(bytes, out, &why)) {
    return ERROR_SUCCESS;
  }
  log_debug("shell", "%s is not a shell link: %s", native.c_str(), why.c_str());
  if (detail) *detail = why;
  return ERROR_BAD_FORMAT;
}

// Builds the text of a desktop entry, or returns an empty string with *error set. The icon, show
// command and hotkey of the link are not written.
std::string desktop_entry(const LinkInfo& link, std::string_view name, DWORD* error) {
  *error = ERROR_SUCCESS;
  // Each value takes one line of the entry, so a line end inside one would start a new key.
  for (const std::string* s :
       {&link.target, &link.working_dir, &link.arguments, &link.description}) {
    if (has_control(*s)) {
      *error = ERROR_INVALID_PARAMETER;
      return {};
    }
  }
  if (has_control(name) || link.target.empty()) {
    *error = ERROR_INVALID_PARAMETER;
    return {};
  }
  auto program = native_path(link.target, error);
  if (!program) return {};
  std::optional<fs::path> folder;
  if (!link.working_dir.empty()) {
    folder = native_path(link.working_dir, error);
    if (!folder) return {};
  }
  // The command line: the program and the link's arguments, split by the Windows rule.
  std::string exec;
  // Carries a non-empty ZENTARO_HOME over to the program when the entry is started; exec_program
  // skips these words when reading back.
  if (const char* home = std::getenv("ZENTARO_HOME"); home && *home)
    exec = "env " + exec_argument(std::string("ZENTARO_HOME=") + home) + " ";
  exec += exec_argument(program->string());
  if (!link.arguments.empty()) {
    // The "x" stands in for the program name that leads a command line, and the loop starts at 1
    // to drop it. The arguments -a "b c" come back as two words and are quoted again one by one.
    auto args = platform::kernel::split_command_line("x " + link.arguments);
    for (size_t k = 1; k < args.size(); ++k) exec += " " + exec_argument(args[k]);
  }
  std::string exec_value;
  // In an Exec line "%" starts a field code, so a literal one is doubled: 50% becomes 50%%.
  for (char c : exec) exec_value += c == '%' ? std::string("%%") : std::string(1, c);

  std::string out = "[Desktop Entry]\nType=Application\n";
  out += "Name=" + escape_value(name) + "\n";
  if (!link.description.empty()) out += "Comment=" + escape_value(link.description) + "\n";
  // Two layers of escaping meet here. A "$" in an argument became \$ in exec_argument and now
  // becomes \\$; unescape_value removes the outer layer and exec_program the inner one.
  out += "Exec=" + escape_value(exec_value) + "\n";
  if (folder) out += "Path=" + escape_value(folder->string()) + "\n";
  // The Windows forms are stored beside the native ones, so parse_desktop_entry gets back the
  // exact strings and need not derive them from Exec and Path.
  out += "X-Zentaro-Target=" + escape_value(link.target) + "\n";
  if (!link.working_dir.empty())
    out += "X-Zentaro-WorkingDirectory=" + escape_value(link.working_dir) + "\n";
  if (!link.arguments.empty()) out += "X-Zentaro-Arguments=" + escape_value(link.arguments) + "\n";
  return out;
}

DWORD write_link(const fs::path& native, const LinkInfo& link, std::string_view name) {
  DWORD error = 0;
  const std::string text = desktop_entry(link, name, &error);
  // A successful text starts with the group header, so empty can only mean failure. Nothing has
  // been written at this point, and an existing link stays as it was.
  if (text.empty()) return error;
  return write_file_atomically(native, text);
}

}  // namespace platform::shell
