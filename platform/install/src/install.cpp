/*
 * Turns the tables of folders, registry rows and hooks into a usable home. The order matters: the
 * home comes first, then the drive table, the folders found through that table, the registry
 * values, and last the hooks that depend on these. Table texts carry placeholders, which
 * Context::expand fills with paths worked out by make_context. Drives and values already present
 * are kept, so a repeated run fills gaps only. A row that fails is logged and makes the result
 * false while the loop goes on; a home that cannot be made ends the run.
 */
#include "platform/install.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/home.h"
#include "platform/paths.h"

namespace platform::install {

namespace {

// Names the hive for log lines only; a hive outside these three is shown as a question mark.
const char* HiveName(HKEY hive) {
  if (hive == HKEY_CURRENT_USER) return "HKCU";
  if (hive == HKEY_LOCAL_MACHINE) return "HKLM";
  if (hive == HKEY_CLASSES_ROOT) return "HKCR";
  return "?";
}

// The stored bytes of a row's value.
bool Encode(const RegistryRow& row, const std::string& text, std::string& data) {
  switch (row.type) {
    case REG_DWORD: {
      char* end = nullptr;
      // Base 0 takes decimal, 0x hexadecimal and leading-zero octal text, so "010" is stored as 8.
      const unsigned long v = std::strtoul(text.c_str(), &end, 0);
      // Empty text needs its own test, since strtoul then leaves end on the terminator just as it
      // does after a good number.
      if (text.empty() || *end) return false;
      // Low byte first: the text "500" is 0x1F4 and gives the bytes F4 01 00 00.
      for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
      return true;
    }
    case REG_MULTI_SZ: {
      size_t start = 0;
      // Each line becomes one terminated string and an extra terminator closes the list: "a\nb"
      // gives a, 0, b, 0, 0. Empty text skips the loop and gives a lone terminator.
      while (start <= text.size() && !text.empty()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        data.append(text, start, end - start);
        data.push_back('\0');
        start = end + 1;
      }
      data.push_back('\0');
      return true;
    }
    default:
      data = text;
      data.push_back('\0');
      return true;
  }
}

void Say(std::ostream* log, const std::string& line) {
  if (log) *log << line << '\n';
}

}  // namespace

std::string Context::expand(std::string_view text) const {
  // The closing brace is part of each name, so "${INSTALL}" cannot match the start of
  // "${INSTALL_NATIVE}" and the order of the entries does not matter.
  const std::pair<const char*, std::string> names[] = {
      {"${HOME}", home.string()},
      {"${C}", drive_c.string()},
      {"${INSTALL_NATIVE}", install_native.string()},
      {"${INSTALL}", kInstallFolder},
      {"${BIN}", bin.string()},
      {"${LIB}", (bin.parent_path() / "lib").string()},
  };
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    bool replaced = false;
    if (text[pos] == '$') {
      for (const auto& [name, value] : names) {
        if (text.substr(pos).starts_with(name)) {
          out += value;
          // Moves past the placeholder in the input only; the inserted value is not searched for
          // further placeholders.
          pos += std::string_view(name).size();
          replaced = true;
          break;
        }
      }
    }
    // A dollar sign that starts no known name is copied as it stands, so a misspelled placeholder
    // stays visible in the result.
    if (!replaced) out.push_back(text[pos++]);
  }
  return out;
}

Context make_context(const fs::path& bin) {
  Context c;
  c.home = platform::home_dir();
  c.drive_c = c.home / "c";
  // What is left must be relative, because joining an absolute path to drive_c would discard
  // drive_c.
  std::string rest = std::string(kInstallFolder).substr(3);  // after "C:\"
  for (char& ch : rest)
    if (ch == '\\') ch = '/';
  c.install_native = c.drive_c / rest;
  if (bin.empty()) {
    std::error_code ec;
    // With the error code form, an unreadable link gives an empty path instead of an exception.
    c.bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
  } else {
    c.bin = bin;
  }
  return c;
}

bool install(const Context& c, std::ostream* log) {
  bool ok = true;
  std::error_code ec;

  // The home and the drive table.
  try {
    platform::ensure_home();
  } catch (const std::exception& e) {
    Say(log, std::string("cannot make the home ") + c.home.string() + ": " + e.what());
    return false;
  }
  Say(log, "home " + c.home.string());
  fs::create_directories(c.drive_c, ec);
  const std::pair<char, fs::path> drives[] = {{'C', c.drive_c}, {'Z', fs::path("/")}};
  for (const auto& [letter, target] : drives) {
    // Looks at the link itself, so a drive whose target is currently absent still counts as set
    // and is not replaced.
    const bool link_exists = fs::exists(fs::symlink_status(
        c.home / "drives" / (std::string(1, letter) + ":"), ec));
    if (link_exists) {
      Say(log, std::string("drive ") + letter + ": kept -> " +
                   platform::path::drive_root(letter).value_or("?").string());
    } else if (platform::path::set_drive(letter, target)) {
      Say(log, std::string("drive ") + letter + ": -> " + target.string());
    } else {
      Say(log, std::string("drive ") + letter + ": cannot be set");
      ok = false;
    }
  }

  // Folders.
  for (const Folder& f : folders()) {
    const std::string win = c.expand(f.path);
    // Goes through the drive table rather than c.drive_c, so the folders land wherever C: is
    // mapped now.
    auto native = platform::path::to_native(win);
    if (!native) {
      Say(log, "folder " + win + ": not on a drive of the table");
      ok = false;
      continue;
    }
    const bool existed = fs::is_directory(*native, ec);
    if (!existed) fs::create_directories(*native, ec);
    if (!fs::is_directory(*native, ec)) {
      Say(log, "folder " + win + ": cannot be made");
      ok = false;
    } else {
      Say(log, "folder " + win + (existed ? " kept" : " made") + " (" + native->string() + ")");
    }
  }

  // Registry values, and the steps after them (server registration writes the class
  // store). The installer may write the machine's hive even where the store keeps it
  // read-only for the programs.
  const bool machine_was_writable = platform::registry::machine_writable();
  platform::registry::set_machine_writable(true);
  for (const RegistryRow& row : registry_rows()) {
    const std::string where = std::string(HiveName(row.hive)) + "\\" + row.key + " \"" +
                              row.name + "\"";
    const std::string text = c.expand(row.value);
    std::string data;
    // Encoding comes before the key is created, so a bad table value leaves no empty key behind.
    if (!Encode(row, text, data)) {
      Say(log, where + ": bad value in the table: " + text);
      ok = false;
      continue;
    }
    auto key = platform::registry::Key::create(row.hive, row.key);
    if (!key) {
      Say(log, where + ": cannot open the key (error " + std::to_string(key.error()) + ")");
      ok = false;
      continue;
    }
    // Presence alone decides: a table value changed later does not replace one already stored.
    if (auto existing = key.get(row.name)) {
      Say(log, where + " kept");
      continue;
    }
    const LONG e = key.set(row.name, row.type, data);
    if (e != ERROR_SUCCESS) {
      Say(log, where + ": cannot be set (error " + std::to_string(e) + ")");
      ok = false;
    } else {
      Say(log, where + " = " + text);
    }
  }

  // Further steps.
  for (const Hook& hook : hooks()) {
    std::string detail;
    const bool done = hook.run(c, detail);
    Say(log, std::string(hook.what) + ": " + (done ? "" : "FAILED: ") + detail);
    // The hook has already run at this point, so an earlier failure does not hold back the later
    // hooks.
    ok = ok && done;
  }
  // Restored only after the hooks, since they still write to the store.
  platform::registry::set_machine_writable(machine_was_writable);
  return ok;
}

bool install(std::ostream* log) { return install(make_context(), log); }

}  // namespace platform::install
