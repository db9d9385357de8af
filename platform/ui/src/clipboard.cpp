// The clipboard in files under $ZENTARO_HOME/run/ui/clipboard: one file per format, a
// sequence number, the owner, the viewer chain's first window and the listeners. An
// exclusive lock on "open.lock" is held from OpenClipboard to CloseClipboard; the small
// state files change under "state.lock".
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "core/state.h"
#include "platform/clipboard.h"
#include "remote/remote.h"

namespace {

using namespace platform::ui::detail;

std::mutex g_mu;
int g_open_fd = -1;         // the lock held while open
DWORD g_open_thread = 0;
uint32_t g_open_owner = 0;
bool g_changed = false;

std::string dir() {
  std::string run = platform::ui::runtime_dir();
  if (run.empty()) return {};
  std::string d = run + "/clipboard";
  if (::mkdir(d.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return d;
}

std::string data_path(const std::string& d, UINT f) { return d + "/data-" + std::to_string(f); }

// Runs `fn` with the state lock held.
template <typename F>
auto with_state_lock(F fn) {
  std::string d = dir();
  int fd = ::open((d + "/state.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::flock(fd, LOCK_EX);
  auto r = fn(d);
  if (fd >= 0) {
    ::flock(fd, LOCK_UN);
    ::close(fd);
  }
  return r;
}

std::vector<uint32_t> read_list(const std::string& path) {
  std::vector<uint32_t> v;
  std::ifstream f(path);
  for (uint32_t x; f >> x;) v.push_back(x);
  return v;
}

void write_list(const std::string& path, const std::vector<uint32_t>& v) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::trunc);
    for (uint32_t x : v) f << x << "\n";
  }
  std::rename(tmp.c_str(), path.c_str());
}

uint32_t read_one(const std::string& path) {
  auto v = read_list(path);
  return v.empty() ? 0 : v.front();
}

bool is_open_here() { return g_open_fd >= 0 && g_open_thread == platform::ui::current_thread_id(); }

std::vector<UINT> formats(const std::string& d) {
  std::vector<UINT> out;
  for (UINT f : read_list(d + "/formats")) out.push_back(f);
  return out;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  std::lock_guard g(g_mu);
  if (g_open_fd >= 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::string d = dir();
  if (d.empty()) return FALSE;
  int fd = ::open((d + "/open.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return FALSE;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  g_open_fd = fd;
  g_open_thread = platform::ui::current_thread_id();
  g_open_owner = hval(owner);
  g_changed = false;
  return TRUE;
}

BOOL CloseClipboard() {
  bool changed;
  {
    std::lock_guard g(g_mu);
    if (!is_open_here()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    changed = g_changed;
    g_changed = false;
  }
  std::vector<uint32_t> listeners;
  uint32_t head = 0;
  if (changed) {
    with_state_lock([&](const std::string& d) {
      write_list(d + "/seq", {read_one(d + "/seq") + 1});
      listeners = read_list(d + "/listeners");
      head = read_one(d + "/viewer");
      return 0;
    });
  }
  {
    std::lock_guard g(g_mu);
    ::flock(g_open_fd, LOCK_UN);
    ::close(g_open_fd);
    g_open_fd = -1;
    g_open_thread = 0;
  }
  if (changed) {
    // Posted, not sent: a viewer that is busy or gone never holds up the writer.
    if (head) PostMessage(hwnd_of(head), WM_DRAWCLIPBOARD, 0, 0);
    std::vector<uint32_t> gone;
    for (uint32_t l : listeners)
      if (!PostMessage(hwnd_of(l), WM_CLIPBOARDUPDATE, 0, 0)) gone.push_back(l);
    if (!gone.empty())
      with_state_lock([&](const std::string& d) {
        auto v = read_list(d + "/listeners");
        v.erase(std::remove_if(v.begin(), v.end(), [&](uint32_t x) { return std::count(gone.begin(), gone.end(), x); }),
                v.end());
        write_list(d + "/listeners", v);
        return 0;
      });
  }
  return TRUE;
}

BOOL EmptyClipboard() {
  std::lock_guard g(g_mu);
  if (!is_open_here()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  std::string d = dir();
  for (UINT f : formats(d)) ::unlink(data_path(d, f).c_str());
  write_list(d + "/formats", {});
  write_list(d + "/owner", {g_open_owner});
  g_changed = true;
  return TRUE;
}

BOOL SetClipboardBytes(UINT format, const void* data, size_t size) {
  std::lock_guard g(g_mu);
  if (!is_open_here()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  if (format == 0 || (size && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (size > kMaxClipboardBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::string d = dir();
  std::string path = data_path(d, format), tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!f) {
      SetLastError(ERROR_CANTWRITE);
      return FALSE;
    }
  }
  std::rename(tmp.c_str(), path.c_str());
  auto f = formats(d);
  if (std::find(f.begin(), f.end(), format) == f.end()) {
    f.push_back(format);
    write_list(d + "/formats", std::vector<uint32_t>(f.begin(), f.end()));
  }
  g_changed = true;
  return TRUE;
}

std::optional<std::vector<uint8_t>> GetClipboardBytes(UINT format) {
  std::lock_guard g(g_mu);
  if (!is_open_here()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return std::nullopt;
  }
  std::string d = dir();
  std::ifstream f(data_path(d, format), std::ios::binary);
  if (!f) {
    SetLastError(ERROR_NOT_FOUND);
    return std::nullopt;
  }
  f.seekg(0, std::ios::end);
  auto n = static_cast<size_t>(f.tellg());
  if (n > kMaxClipboardBlock) {  // not written by us: refused
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return std::nullopt;
  }
  f.seekg(0);
  std::vector<uint8_t> out(n);
  f.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
  return out;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  auto f = formats(dir());
  return std::find(f.begin(), f.end(), format) != f.end() ? TRUE : FALSE;
}

int CountClipboardFormats() { return static_cast<int>(formats(dir()).size()); }

UINT EnumClipboardFormats(UINT format) {
  auto f = formats(dir());
  if (format == 0) return f.empty() ? 0 : f.front();
  auto it = std::find(f.begin(), f.end(), format);
  return (it == f.end() || it + 1 == f.end()) ? 0 : *(it + 1);
}

UINT RegisterClipboardFormat(const char* name) { return register_name(name); }

DWORD GetClipboardSequenceNumber() { return read_one(dir() + "/seq"); }

HWND GetClipboardOwner() {
  HWND h = hwnd_of(read_one(dir() + "/owner"));
  return IsWindow(h) ? h : nullptr;
}

HWND SetClipboardViewer(HWND viewer) {
  uint32_t old = with_state_lock([&](const std::string& d) {
    uint32_t head = read_one(d + "/viewer");
    write_list(d + "/viewer", {hval(viewer)});
    return head;
  });
  PostMessage(viewer, WM_DRAWCLIPBOARD, 0, 0);  // a new viewer is told of the contents at once
  return hwnd_of(old);
}

BOOL ChangeClipboardChain(HWND remove, HWND next) {
  uint32_t head = with_state_lock([&](const std::string& d) {
    uint32_t h = read_one(d + "/viewer");
    if (h == hval(remove)) write_list(d + "/viewer", {hval(next)});
    return h;
  });
  if (head && head != hval(remove)) {
    ULONG_PTR r;
    SendMessageTimeout(hwnd_of(head), WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(remove),
                       reinterpret_cast<LPARAM>(next), SMTO_NORMAL, 5000, &r);
  }
  return TRUE;
}

BOOL AddClipboardFormatListener(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return with_state_lock([&](const std::string& d) {
    auto v = read_list(d + "/listeners");
    if (std::find(v.begin(), v.end(), hval(hwnd)) == v.end()) v.push_back(hval(hwnd));
    write_list(d + "/listeners", v);
    return TRUE;
  });
}

BOOL RemoveClipboardFormatListener(HWND hwnd) {
  return with_state_lock([&](const std::string& d) {
    auto v = read_list(d + "/listeners");
    auto it = std::find(v.begin(), v.end(), hval(hwnd));
    if (it == v.end()) return FALSE;
    v.erase(it);
    write_list(d + "/listeners", v);
    return TRUE;
  });
}
