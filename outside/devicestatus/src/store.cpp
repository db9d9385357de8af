/*
 * Keeps device records and lists of event names as files shared between processes, and sets the
 * listed events when a record changes. These files are used under one store-wide lock; the helpers
 * ending in _locked expect the caller to hold it. A state write compares and replaces the record
 * under the lock, then sets the events after releasing it. The call log does not take the lock and
 * relies on appending.
 */
#include "devicestatus/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/fd.h"
#include "platform/home.h"
#include "platform/kernel/objects.h"
#include "platform/text.h"

namespace outside::devicestatus {
namespace fs = std::filesystem;

namespace {

// Two hex digits per byte of the folded name: "Ab" becomes "ab", then "6162". An empty name gives
// "-", which no other name can produce.
std::string key_of(std::string_view device) {
  static const char* hex = "0123456789abcdef";
  std::string folded = platform::text::to_lower_ascii(device), key;
  for (unsigned char c : folded) {
    key += hex[c >> 4];
    key += hex[c & 15];
  }
  return key.empty() ? "-" : key;
}

fs::path devices_dir() { return store_dir() / "devices"; }

// Holds the store's lock (between processes and threads) for one change.
class StoreLock {
 public:
  // Also makes the folders, so files can be created in them afterwards. Not re-entrant: each lock
  // opens the file anew, and flock would block a second one in the same thread.
  StoreLock() {
    std::error_code ec;
    fs::create_directories(devices_dir(), ec);
    fd_.reset(::open((store_dir() / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd_) ::flock(fd_.get(), LOCK_EX);
  }

 private:
  platform::UniqueFd fd_;  // closing it releases the lock
};

bool read_file(const fs::path& p, std::string* out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// Writes beside the target and renames over it, so the old content stays until then. The temporary
// name is fixed per target, so callers hold the store's lock.
bool write_file(const fs::path& p, const std::string& data) {
  fs::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(tmp, p, ec);
  return !ec;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// A file of another size counts as no record. Zeroing comes first, so a failed read leaves zeros.
bool read_state_locked(std::string_view device, DeviceStateRecord* out) {
  std::memset(out, 0, sizeof *out);
  std::string data;
  if (!read_file(devices_dir() / (key_of(device) + ".state"), &data) || data.size() != sizeof *out)
    return false;
  std::memcpy(out, data.data(), sizeof *out);
  return true;
}

bool write_state_locked(std::string_view device, const DeviceStateRecord& record) {
  return write_file(devices_dir() / (key_of(device) + ".state"),
                    std::string(reinterpret_cast<const char*>(&record), sizeof record));
}

}  // namespace

fs::path store_dir() { return platform::home_subdir("outside/devicestatus"); }

bool read_state(std::string_view device, DeviceStateRecord* out) {
  StoreLock lock;
  return read_state_locked(device, out);
}

bool ensure_device(std::string_view device) {
  StoreLock lock;
  DeviceStateRecord r;
  if (read_state_locked(device, &r)) return true;
  // The failed read has zeroed r, so this stores an all-zero record.
  return write_state_locked(device, r);
}

bool write_state(std::string_view device, const DeviceStateRecord& record) {
  std::vector<std::string> watchers;
  {
    StoreLock lock;
    DeviceStateRecord old;
    bool existed = read_state_locked(device, &old);
    if (!write_state_locked(device, record)) return false;
    // A first record counts as a change even when all zero.
    if (existed && std::memcmp(&old, &record, sizeof record) == 0) return true;
    std::string text;
    if (read_file(devices_dir() / (key_of(device) + ".watch"), &text)) watchers = lines_of(text);
  }
  // Runs after the lock is released, because remove_watcher takes it again and would otherwise
  // wait for ever.
  for (const std::string& name : watchers) {
    HANDLE e = OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str());
    if (!e) {
      remove_watcher(device, name);  // its process has gone
      continue;
    }
    SetEvent(e);
    CloseHandle(e);
  }
  return true;
}

bool add_watcher(std::string_view device, const std::string& event_name) {
  StoreLock lock;
  fs::path p = devices_dir() / (key_of(device) + ".watch");
  std::string text;
  // A missing file leaves text empty, so the first watcher starts the list. A name added twice is
  // listed twice; remove_watcher drops both.
  read_file(p, &text);
  return write_file(p, text + event_name + "\n");
}

void remove_watcher(std::string_view device, const std::string& event_name) {
  StoreLock lock;
  fs::path p = devices_dir() / (key_of(device) + ".watch");
  std::string text, kept;
  if (!read_file(p, &text)) return;
  for (const std::string& line : lines_of(text))
    if (line != event_name) kept += line + "\n";
  write_file(p, kept);
}

void log_call(const std::string& line) {
  std::error_code ec;
  fs::create_directories(store_dir(), ec);
  std::string entry = std::to_string(::getpid()) + " " + line + "\n";
  const platform::UniqueFd fd(
      ::open((store_dir() / "calls.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (!fd) return;
  (void)!::write(fd.get(), entry.data(), entry.size());  // one write: lines of processes do not mix
}

std::vector<std::string> read_log(bool with_pid) {
  std::string text;
  read_file(store_dir() / "calls.log", &text);
  std::vector<std::string> lines = lines_of(text);
  // Without a blank, npos + 1 wraps to 0 and the whole line is kept.
  if (!with_pid)
    for (std::string& l : lines) l = l.substr(l.find(' ') + 1);
  return lines;
}

}  // namespace outside::devicestatus
