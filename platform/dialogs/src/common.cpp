// The machinery the common dialogs share, the item id lists and the filter lists.
#include <cstring>
#include <filesystem>

#include "internal.h"
#include "platform/com/taskmem.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/controls/listbox.h"
#include "platform/kernel/objects.h"
#include "platform/paths.h"
#include "platform/shell/resolve.h"
#include "platform/ui.h"

namespace platform::dialogs {
namespace {

// One per thread, so a dialog on another thread does not overwrite the error a caller is about to
// read.
thread_local DWORD t_error = 0;
// The window property under which proc() finds its Running object again.
constexpr const char* kProp = "zentaro.common_dialog";
// Posted to a dialog after its initialisation: it is up and its loop runs.
constexpr UINT kShown = WM_APP + 0x3F01;

std::mutex g_observer_mu;
std::function<void(HWND)> g_observer;

std::string trim(std::string s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

void set_dialog_observer(std::function<void(HWND dialog)> observer) {
  std::lock_guard g(g_observer_mu);
  g_observer = std::move(observer);
}

// Reads a list of zero-terminated strings in pairs, ended by an empty string:
// "Music\0*.mp3;*.wav\0\0" gives one pair, with the patterns still joined by the semicolon.
std::vector<std::pair<std::string, std::string>> parse_filter(const char* filter) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!filter) return out;
  const char* p = filter;
  while (*p) {
    std::string desc = p;
    p += desc.size() + 1;
    if (!*p) break;  // a description without patterns ends the list
    std::string patterns = p;
    p += patterns.size() + 1;
    out.emplace_back(trim(desc), trim(patterns));
  }
  return out;
}

namespace detail {

void set_error(DWORD error) { t_error = error; }

void add(DialogTemplate& t, int id, const char* cls, std::string text, DWORD style, int x, int y,
         int cx, int cy, DWORD ex_style) {
  DialogItem it;
  it.id = id;
  it.class_name = cls;
  it.text = std::move(text);
  it.style = style;
  it.ex_style = ex_style;
  it.x = x, it.y = y, it.cx = cx, it.cy = cy;
  // The order of the calls is the order of the controls, and callers may adjust the newest one
  // through items.back().
  t.items.push_back(std::move(it));
}

// Returns the folder's Windows path as rebuilt from the native one, or an empty string when the
// path does not resolve or is no folder. The error_code overload keeps a file-system error from
// throwing.
std::string existing_folder(const std::string& path) {
  DWORD error = 0;
  const auto native = platform::shell::native_path(path, &error);
  std::error_code ec;
  if (!native || !std::filesystem::is_directory(*native, ec)) return {};
  return platform::path::to_windows(*native);
}

std::string text_of(HWND h) {
  const int n = GetWindowTextLength(h);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  GetWindowText(h, s.data(), n + 1);
  // The reported length may be larger than the text copied, so the string is cut at its
  // terminator.
  s.resize(std::strlen(s.c_str()));
  return s;
}

std::string item_text(HWND h, int i, bool combo) {
  const LRESULT n =
      SendMessage(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  // A bad index gives a negative error value, which must not reach the size computed below.
  if (n < 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessage(h, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
              reinterpret_cast<LPARAM>(s.data()));
  s.resize(std::strlen(s.c_str()));
  return s;
}

// Blocks until the dialog ends, so the object and the caller's structure may live on the caller's
// stack.
INT_PTR Running::run(const DialogTemplate& tmpl, HWND owner, LPOFNHOOKPROC hook, void* caller) {
  hook_ = hook;
  caller_ = caller;
  return DialogBoxIndirectParam(&tmpl, owner, proc, reinterpret_cast<LPARAM>(this));
}

INT_PTR Running::proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<Running*>(l);
    // Only WM_INITDIALOG carries the object in its parameter; later messages look it up by the
    // window.
    SetProp(h, kProp, self);
    self->hwnd_ = h;
    // Runs before the hook, so the hook sees filled controls and can change them. The hook gets
    // the caller's structure here, not the Running object.
    self->init();
    PostMessage(h, kShown, 0, 0);
    if (self->hook_)
      return static_cast<INT_PTR>(self->hook_(h, msg, w, reinterpret_cast<LPARAM>(self->caller_)));
    return TRUE;
  }
  auto* self = static_cast<Running*>(GetProp(h, kProp));
  // Messages sent before WM_INITDIALOG or after WM_DESTROY have no object and get the default
  // handling.
  if (!self) return FALSE;
  if (msg == WM_DESTROY) RemoveProp(h, kProp);
  if (msg == kShown) {
    std::function<void(HWND)> observer;
    {
      std::lock_guard g(g_observer_mu);
      // Copied under the lock and called outside it, so an observer may itself set a new observer
      // without a deadlock.
      observer = g_observer;
    }
    if (observer) observer(h);
    return TRUE;
  }
  // A hook that returns nonzero has dealt with the message, and the dialog does not see it.
  if (self->hook_ && self->hook_(h, msg, w, l)) return TRUE;
  return self->message(msg, w, l);
}

}  // namespace detail
}  // namespace platform::dialogs

DWORD CommDlgExtendedError() { return platform::dialogs::t_error; }

// ---- Item id lists --------------------------------------------------------------------
// One item: the folder's Windows path with its terminator, then the ending zero item.

LPITEMIDLIST ILCreateFromPath(LPCSTR path) {
  if (!path) return nullptr;
  const std::string full = platform::dialogs::detail::existing_folder(path);
  if (full.empty()) return nullptr;
  // Two size bytes, the path and its zero. "C:\Music" has 8 characters, so cb is 11 and 13 bytes
  // are allocated, the last two for the ending item.
  const size_t cb = 2 + full.size() + 1;
  // The size field has only 16 bits.
  if (cb > 0xFFFF) return nullptr;
  auto* p = static_cast<BYTE*>(CoTaskMemAlloc(cb + 2));
  if (!p) return nullptr;
  p[0] = static_cast<BYTE>(cb & 0xFF);
  p[1] = static_cast<BYTE>(cb >> 8);
  std::memcpy(p + 2, full.c_str(), full.size() + 1);
  p[cb] = 0;
  p[cb + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(p);
}

void ILFree(LPITEMIDLIST list) { CoTaskMemFree(list); }

BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPSTR path) {
  if (!list || !path) return FALSE;
  const auto* p = reinterpret_cast<const BYTE*>(list);
  // Low byte first, as ILCreateFromPath writes it, and read bytewise so that alignment does not
  // matter.
  const size_t cb = p[0] | (static_cast<size_t>(p[1]) << 8);
  // an empty list (the desktop) or one not made here names no file-system folder
  if (cb < 4 || p[cb - 1] != 0) {
    path[0] = 0;
    return FALSE;
  }
  // Stays inside the item, because its last byte was just found to be zero.
  const size_t len = std::strlen(reinterpret_cast<const char*>(p + 2));
  // The text must fill the item exactly (for "C:\Music" 8 + 1 == 11 - 2) and fit with its zero
  // into the caller's buffer, which has to hold MAX_PATH characters.
  if (len + 1 != cb - 2 || len >= MAX_PATH) {
    path[0] = 0;
    return FALSE;
  }
  std::memcpy(path, p + 2, len + 1);
  return TRUE;
}
