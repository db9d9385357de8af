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
#include <cstdlib>
#include <mutex>
#include <string>

#include "core/state.h"
#include "platform/clipboard.h"
#include "platform/fd.h"
#include "platform/text.h"
#include "remote/remote.h"

namespace {

using namespace platform::ui::detail;

std::mutex g_mu;            // guards the four below
platform::UniqueFd g_open;  // the lock held while open
DWORD g_open_thread = 0;
uint32_t g_open_owner = 0;
bool g_changed = false;
std::vector<HGLOBAL> g_owned;  // blocks handed to or by the clipboard, freed when it closes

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
  platform::UniqueFd lock(::open((d + "/state.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock) ::flock(lock.get(), LOCK_EX);
  return fn(d);  // closing the lock releases it
}

// The whole file; nothing when it cannot be read, or (with *too_long set) when it is
// longer than `limit` bytes.
std::optional<std::vector<uint8_t>> read_file(const std::string& path, size_t limit,
                                              bool* too_long = nullptr) {
  // Only a plain file counts: a pipe or a device put in its place is never waited for.
  int why = 0;
  auto data = platform::read_regular_file(path, limit, &why);
  if (!data) {
    if (why == EFBIG && too_long) *too_long = true;
    return std::nullopt;
  }
  return std::vector<uint8_t>(data->begin(), data->end());
}

// Writes the file whole or not at all (through a temporary file renamed over it).
bool write_file(const std::string& path, const void* data, size_t size) {
  std::string tmp = path + ".tmp";
  platform::UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t done = 0; done < size;) {
    ssize_t w = ::write(fd.get(), p + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  fd.reset();
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

std::vector<uint32_t> read_list(const std::string& path) {
  std::vector<uint32_t> v;
  auto bytes = read_file(path, 1 << 20);
  if (!bytes) return v;
  std::string text(bytes->begin(), bytes->end());
  const char* p = text.c_str();
  for (;;) {
    char* end = nullptr;
    unsigned long x = std::strtoul(p, &end, 10);
    if (end == p) break;
    v.push_back(static_cast<uint32_t>(x));
    p = end;
  }
  return v;
}

void write_list(const std::string& path, const std::vector<uint32_t>& v) {
  std::string text;
  for (uint32_t x : v) text += std::to_string(x) + "\n";
  write_file(path, text.data(), text.size());
}

uint32_t read_one(const std::string& path) {
  auto v = read_list(path);
  return v.empty() ? 0 : v.front();
}

bool is_open_here() { return g_open && g_open_thread == platform::ui::current_thread_id(); }

std::vector<UINT> formats(const std::string& d) {
  std::vector<UINT> out;
  for (UINT f : read_list(d + "/formats")) out.push_back(f);
  return out;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  std::lock_guard g(g_mu);
  if (g_open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::string d = dir();
  if (d.empty()) return FALSE;
  platform::UniqueFd fd(::open((d + "/open.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return FALSE;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  g_open = std::move(fd);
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
  std::vector<HGLOBAL> owned;
  {
    std::lock_guard g(g_mu);
    g_open.reset();  // releases the lock
    g_open_thread = 0;
    owned.swap(g_owned);
  }
  for (HGLOBAL h : owned) GlobalFree(h);
  if (changed) {
    // Posted, not sent: a viewer that is busy or gone never holds up the writer.
    if (head) PostMessage(hwnd_of(head), WM_DRAWCLIPBOARD, 0, 0);
    std::vector<uint32_t> gone;
    for (uint32_t l : listeners)
      if (!PostMessage(hwnd_of(l), WM_CLIPBOARDUPDATE, 0, 0)) gone.push_back(l);
    if (!gone.empty())
      with_state_lock([&](const std::string& d) {
        auto v = read_list(d + "/listeners");
        v.erase(std::remove_if(v.begin(), v.end(),
                               [&](uint32_t x) { return std::count(gone.begin(), gone.end(), x); }),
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
  if (!write_file(data_path(d, format), data, size)) {
    SetLastError(ERROR_CANTWRITE);
    return FALSE;
  }
  auto f = formats(d);
  if (std::find(f.begin(), f.end(), format) == f.end()) {
    f.push_back(format);
    write_list(d + "/formats", std::vector<uint32_t>(f.begin(), f.end()));
  }
  g_changed = true;
  return TRUE;
}

namespace {
// Text of one clipboard form in the other (`to`: CF_TEXT or CF_UNICODETEXT), up to the
// first NUL of the source, with a NUL of its own.
std::vector<uint8_t> convert_text(const std::vector<uint8_t>& in, UINT to) {
  std::vector<uint8_t> out;
  if (to == CF_UNICODETEXT) {
    std::string_view text(reinterpret_cast<const char*>(in.data()), in.size());
    text = text.substr(0, text.find('\0'));
    for (char16_t c : platform::text::utf8_to_utf16(text)) {
      out.push_back(uint8_t(c & 0xFF));
      out.push_back(uint8_t(c >> 8));
    }
    out.insert(out.end(), {0, 0});
  } else {
    std::u16string units;
    for (size_t i = 0; i + 1 < in.size(); i += 2) {
      char16_t c = char16_t(in[i] | in[i + 1] << 8);
      if (!c) break;
      units.push_back(c);
    }
    std::string text = platform::text::utf16_to_utf8(units);
    out.assign(text.begin(), text.end());
    out.push_back(0);
  }
  return out;
}
}  // namespace

std::optional<std::vector<uint8_t>> GetClipboardBytes(UINT format) {
  std::lock_guard g(g_mu);
  if (!is_open_here()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return std::nullopt;
  }
  std::string d = dir();
  bool too_long = false;
  auto out = read_file(data_path(d, format), kMaxClipboardBlock, &too_long);
  if (!out && !too_long && (format == CF_TEXT || format == CF_UNICODETEXT)) {
    // text put in one form is read in the other: the program's text (UTF-8) and UTF-16,
    // each ending with its NUL
    UINT other = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
    if (auto in = read_file(data_path(d, other), kMaxClipboardBlock, &too_long)) {
      out = convert_text(*in, format);
      if (out->size() > kMaxClipboardBlock) {
        out.reset();
        too_long = true;
      }
    }
  }
  // a longer block was not written by us: refused
  if (!out) SetLastError(too_long ? ERROR_NOT_ENOUGH_MEMORY : ERROR_NOT_FOUND);
  return out;
}

HANDLE SetClipboardData(UINT format, HANDLE mem) {
  SIZE_T size = GlobalSize(mem);
  if (!mem || (!size && GlobalFlags(mem) == GMEM_INVALID_HANDLE)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const void* data = GlobalLock(mem);
  BOOL ok = SetClipboardBytes(format, data, size);
  DWORD error = GetLastError();
  GlobalUnlock(mem);
  if (!ok) {
    SetLastError(error);
    return nullptr;
  }
  std::lock_guard g(g_mu);
  if (std::find(g_owned.begin(), g_owned.end(), mem) == g_owned.end()) g_owned.push_back(mem);
  return mem;
}

HANDLE GetClipboardData(UINT format) {
  auto bytes = GetClipboardBytes(format);
  if (!bytes) return nullptr;
  HGLOBAL h = platform::kernel::global_copy(bytes->data(), bytes->size());
  if (!h) return nullptr;
  std::lock_guard g(g_mu);
  g_owned.push_back(h);
  return h;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  auto f = formats(dir());
  auto has = [&](UINT x) { return std::find(f.begin(), f.end(), x) != f.end(); };
  if (format == CF_TEXT || format == CF_UNICODETEXT)
    return has(CF_TEXT) || has(CF_UNICODETEXT) ? TRUE : FALSE;
  return has(format) ? TRUE : FALSE;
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
