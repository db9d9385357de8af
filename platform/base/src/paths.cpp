/*
 * Translates between Windows-style paths and native ones through a table of drive letters. The
 * table is not held in memory: each drive is a symbolic link on disk, so a change made by
 * set_drive or remove_drive shows up in the next lookup. to_native picks a root from the form of
 * the path, cuts the rest into components and lets resolve match them against real names
 * regardless of ASCII case. to_windows goes the other way by finding the drive whose root is the
 * longest prefix. split and join work on text alone.
 */
#include "platform/paths.h"

#include <system_error>

#include "platform/home.h"
#include "platform/text.h"

namespace platform::path {
namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The letter is upper-cased first, so 'd' and 'D' name the same link, "D:".
fs::path link_for(char letter) {
  return home_subdir("drives") / (std::string(1, upper(letter)) + ":");
}

// Splits on both separators, dropping empty pieces and ".", resolving ".." without
// climbing above the root.
std::vector<std::string> components(std::string_view rest) {
  std::vector<std::string> out;
  size_t i = 0;
  // The bound is inclusive, so a trailing separator yields one last empty piece, which is dropped.
  // For "a\b" the pieces start at 0 and 2, and i = 4 ends the loop.
  while (i <= rest.size()) {
    size_t j = rest.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = rest.size();
    std::string piece(rest.substr(i, j - i));
    if (piece == "..") {
      if (!out.empty()) out.pop_back();
    } else if (!piece.empty() && piece != ".") {
      out.push_back(std::move(piece));
    }
    i = j + 1;
  }
  return out;
}

// Appends parts to base, giving each one the spelling found on disk. The result need not exist:
// from the first part with no match onward, the rest is appended as given, which lets callers name
// files they are about to create.
fs::path resolve(fs::path base, const std::vector<std::string>& parts) {
  // A path that exists as spelled is itself: every folder on the way exists too, so the
  // walk below would keep each spelling. One look instead of one for each component.
  fs::path whole = base;
  for (const std::string& p : parts) whole /= p;
  std::error_code whole_ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // present.
  if (const auto type = fs::symlink_status(whole, whole_ec).type();
      !whole_ec && type != fs::file_type::not_found && type != fs::file_type::none)
    return whole;
  bool exists_so_far = true;
  for (const std::string& p : parts) {
    fs::path exact = base / p;
    std::error_code ec;
    if (!exists_so_far || fs::symlink_status(exact, ec).type() != fs::file_type::not_found) {
      base = std::move(exact);
      continue;
    }
    // Not there under this spelling: look for the same name in other letter case.
    fs::path found;
    // If the folder cannot be listed, the loop ends at once and the part is handled as missing.
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      // When several names match, the bytewise smallest wins, so the result does not depend on
      // listing order: for "readme", "README" is chosen over "Readme".
      if (text::equal_nocase(name, p) && (found.empty() || name < found.filename().string()))
        found = it->path();
    }
    if (found.empty()) {
      // Nothing can exist below a missing folder, so later parts skip both the status check and
      // the listing.
      exists_so_far = false;
      base = std::move(exact);
    } else {
      base = std::move(found);
    }
  }
  return base;
}

}  // namespace

// Points a drive letter at target, replacing an earlier mapping. The returned value reflects the
// creation of the link; whether target exists is not checked.
bool set_drive(char letter, const fs::path& target) {
  if (!is_letter(letter)) return false;
  std::error_code ec;
  const fs::path link = link_for(letter);
  // Deletes the link, not the folder behind it. This has to come first, because creating a link
  // fails when the name is taken.
  fs::remove(link, ec);
  // A relative target would be read relative to the folder holding the link, hence the absolute
  // form.
  fs::create_directory_symlink(fs::absolute(target, ec), link, ec);
  return !ec;
}

// True when a link was there and has been removed. Removing Z brings back its fallback in
// drive_root.
bool remove_drive(char letter) {
  if (!is_letter(letter)) return false;
  std::error_code ec;
  return fs::remove(link_for(letter), ec);
}

std::optional<fs::path> drive_root(char letter) {
  if (!is_letter(letter)) return std::nullopt;
  std::error_code ec;
  const fs::path link = link_for(letter);
  fs::path target = fs::read_symlink(link, ec);
  if (!ec) return target;
  // Z stands for the whole native tree unless a link overrides it, so drives() lists it either
  // way.
  if (upper(letter) == 'Z') return fs::path("/");
  return std::nullopt;
}

std::vector<char> drives() {
  std::vector<char> out;
  for (char c = 'A'; c <= 'Z'; ++c)
    if (drive_root(c)) out.push_back(c);
  return out;
}

std::optional<fs::path> to_native(std::string_view p) {
  if (p.empty()) return std::nullopt;
  // Two leading separators mean a network share, which has no native counterpart here. The test
  // must precede the single-separator cases below, which would otherwise accept it.
  if (p.size() >= 2 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/'))
    return std::nullopt;
  if (p[0] == '/') return resolve(fs::path("/"), components(p));
  if (p.size() >= 2 && is_letter(p[0]) && p[1] == ':') {
    auto root = drive_root(p[0]);
    if (!root) return std::nullopt;
    return resolve(*root, components(p.substr(2)));
  }
  if (p[0] == '\\') {
    // Rooted on the current drive: taken as rooted on the drive of the current folder.
    auto cwd = to_native(to_windows(fs::current_path()).substr(0, 2));
    if (!cwd) return std::nullopt;
    return resolve(*cwd, components(p));
  }
  std::error_code ec;
  return resolve(fs::current_path(ec), components(p));
}

std::string to_windows(const fs::path& native) {
  const fs::path abs = fs::absolute(native).lexically_normal();
  const std::string s = abs.string();
  char best = 0;
  size_t best_len = 0;
  for (char c : drives()) {
    // Z is the fallback for paths that no other drive covers, so it does not compete.
    if (c == 'Z') continue;
    std::string root = drive_root(c)->lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // The character after the root must be a slash; otherwise a drive at /mnt/disc would also
    // claim /mnt/disc2.
    if (s == root ||
        (s.size() > root.size() && s.compare(0, root.size(), root) == 0 && s[root.size()] == '/')) {
      // With drives at /mnt and /mnt/disc, a file under the second gets the second's letter. On
      // equal lengths the earlier letter stays.
      if (root.size() > best_len) {
        best = c;
        best_len = root.size();
      }
    }
  }
  // With D: at /mnt/disc, "/mnt/disc/A/b" leaves "/A/b" and ends as "D:\A\b". A drive root itself
  // leaves nothing and becomes "D:\" below.
  std::string rest = best ? s.substr(best_len) : s;
  std::string out(1, best ? best : 'Z');
  out += ':';
  for (char& ch : rest)
    if (ch == '/') ch = '\\';
  if (rest.empty()) rest = "\\";
  if (rest.size() > 1 && rest.back() == '\\') rest.pop_back();
  return out + rest;
}

// Concatenating drive, dir, fname and ext gives the input back: dir keeps its final separator and
// ext its dot.
Parts split(std::string_view p) {
  Parts r;
  if (p.size() >= 2 && p[1] == ':') {
    r.drive = std::string(p.substr(0, 2));
    p.remove_prefix(2);
  }
  const size_t slash = p.find_last_of("\\/");
  std::string_view file = p;
  if (slash != std::string_view::npos) {
    r.dir = std::string(p.substr(0, slash + 1));
    file = p.substr(slash + 1);
  }
  // Searching after the last separator keeps dots in folder names out of it. The last dot counts,
  // so "a.tar.gz" gives "a.tar" and ".gz".
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) {
    r.fname = std::string(file);
  } else {
    r.fname = std::string(file.substr(0, dot));
    r.ext = std::string(file.substr(dot));
  }
  return r;
}

// Leading separators of name are dropped, so a rooted name still lands below dir. An empty dir
// adds no separator.
std::string join(std::string_view dir, std::string_view name) {
  std::string out(dir);
  while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.remove_prefix(1);
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '\\';
  out += name;
  return out;
}

}  // namespace platform::path
