// The shell link object (CLSID_ShellLink): IShellLinkA over the shell layer's link reader
// and desktop-entry writer, with IPersistFile to load and save it.
#include <cstring>

#include "platform/com/server.h"
#include "platform/com/taskmem.h"
#include "platform/guard.h"
#include "platform/paths.h"
#include "platform/shell/resolve.h"
#include "platform/shell/shellapi.h"
#include "platform/text.h"

namespace {

using platform::com::ComObject;
using platform::shell::LinkInfo;

// Copies `text` with its terminator when it fits in `max` bytes; a text that does not
// fit is refused rather than cut.
HRESULT copy_out(const std::string& text, LPSTR out, int max) {
  if (!out || max <= 0) return E_INVALIDARG;
  // `max` counts bytes including the terminator, so a text of 10 bytes needs at least 11. When
  // refused, the caller still gets an empty string and not stale content.
  if (text.size() + 1 > static_cast<size_t>(max)) {
    out[0] = '\0';
    return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return S_OK;
}

// A path as the link keeps it: made full where the shell layer can.
std::string full_or_given(LPCSTR path) {
  if (!path) return {};
  DWORD error = 0;
  std::string full = platform::shell::full_path(path, &error);
  // A path that full_path refuses, such as a network path, is kept as the caller wrote it, so
  // setting it does not fail.
  return full.empty() ? std::string(path) : full;
}

// Holds one link in memory: the setters change link_ and mark it dirty, the getters copy out of
// it, and nothing reaches the disk until Save. Load replaces the whole content.
class ShellLink final : public ComObject<IShellLinkA, IPersistFile> {
 public:
  explicit ShellLink(IUnknown* outer) : ComObject(outer) {}

  IUnknown* FindInterface(REFIID iid) override {
    // IPersist is the base of IPersistFile and not in the template's list, so a request for it is
    // answered here.
    return iid == IPersist::kIID ? static_cast<IPersist*>(this) : nullptr;
  }

  // IShellLinkA
  HRESULT GetPath(LPSTR file, int max, WIN32_FIND_DATAA* data, DWORD) override {
    return platform::hresult_guard([&]() -> HRESULT {
      // Cleared before anything else, so a link without a target leaves zeros in the caller's
      // record and not old data.
      if (data) std::memset(data, 0, sizeof *data);
      if (link_.target.empty()) {
        if (file && max > 0) file[0] = '\0';
        return S_FALSE;
      }
      HRESULT hr = copy_out(link_.target, file, max);
      if (SUCCEEDED(hr) && data) {
        // Used only to fill `data` about the target; the search handle is closed at once. A target
        // that cannot be found does not change the result, since the path itself was delivered.
        HANDLE h = FindFirstFileA(link_.target.c_str(), data);
        if (h != INVALID_HANDLE_VALUE) FindClose(h);
      }
      return hr;
    });
  }
  HRESULT GetIDList(LPITEMIDLIST*) override { return E_NOTIMPL; }
  HRESULT SetIDList(LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT GetDescription(LPSTR name, int max) override {
    return copy_out(link_.description, name, max);
  }
  HRESULT SetDescription(LPCSTR name) override {
    return set(link_.description, [&] { return std::string(name ? name : ""); });
  }
  HRESULT GetWorkingDirectory(LPSTR dir, int max) override {
    return copy_out(link_.working_dir, dir, max);
  }
  HRESULT SetWorkingDirectory(LPCSTR dir) override {
    // Made full when set, so a later change of the current directory does not alter what the link
    // means. SetPath does the same, while the icon path is stored as given.
    return set(link_.working_dir, [&] { return full_or_given(dir); });
  }
  HRESULT GetArguments(LPSTR args, int max) override {
    return copy_out(link_.arguments, args, max);
  }
  HRESULT SetArguments(LPCSTR args) override {
    return set(link_.arguments, [&] { return std::string(args ? args : ""); });
  }
  HRESULT GetHotkey(WORD* hotkey) override {
    if (!hotkey) return E_POINTER;
    *hotkey = link_.hotkey;
    return S_OK;
  }
  HRESULT SetHotkey(WORD hotkey) override {
    link_.hotkey = hotkey;
    dirty_ = true;
    return S_OK;
  }
  HRESULT GetShowCmd(int* show) override {
    if (!show) return E_POINTER;
    *show = link_.show_command;
    return S_OK;
  }
  HRESULT SetShowCmd(int show) override {
    link_.show_command = show;
    dirty_ = true;
    return S_OK;
  }
  HRESULT GetIconLocation(LPSTR path, int max, int* icon) override {
    if (icon) *icon = link_.icon_index;
    return copy_out(link_.icon_path, path, max);
  }
  HRESULT SetIconLocation(LPCSTR path, int icon) override {
    link_.icon_index = icon;
    return set(link_.icon_path, [&] { return std::string(path ? path : ""); });
  }
  HRESULT SetRelativePath(LPCSTR, DWORD) override { return S_OK; }
  HRESULT Resolve(void*, DWORD) override { return S_OK; }
  HRESULT SetPath(LPCSTR file) override {
    return set(link_.target, [&] { return full_or_given(file); });
  }

  // IPersist / IPersistFile
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ShellLink;
    return S_OK;
  }
  // Both answers are success codes, so a caller has to compare with S_OK; SUCCEEDED would be true
  // either way.
  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT Load(LPCOLESTR file, DWORD) override {
    return platform::hresult_guard([&]() -> HRESULT {
      const std::string path = platform::com::utf8_from_olestr(file);
      DWORD error = 0;
      auto native = platform::shell::native_path(path, &error);
      if (!native) return HRESULT_FROM_WIN32(error);
      // Read into a local first: if reading fails, the link, its file name and the dirty flag stay
      // as they were.
      LinkInfo loaded;
      error = platform::shell::read_link(*native, &loaded);
      if (error) return HRESULT_FROM_WIN32(error);
      link_ = std::move(loaded);
      file_ = path;
      dirty_ = false;
      return S_OK;
    });
  }
  HRESULT Save(LPCOLESTR file, BOOL remember) override {
    return platform::hresult_guard([&]() -> HRESULT {
      // A null `file` means the file last loaded or remembered. Without one the path is empty and
      // the call is refused.
      const std::string path = file ? platform::com::utf8_from_olestr(file) : file_;
      if (path.empty()) return E_INVALIDARG;
      DWORD error = 0;
      auto native = platform::shell::native_path(path, &error);
      if (!native) return HRESULT_FROM_WIN32(error);
      // The name is taken from the caller's path, not from the native one, which may already end
      // in ".desktop" for a shortcut in the autostart folder.
      error = platform::shell::write_link(*native, link_, platform::path::split(path).fname);
      if (error) return error == ERROR_INVALID_PARAMETER ? E_INVALIDARG : HRESULT_FROM_WIN32(error);
      // Saving to a named file without `remember` writes a copy: the object keeps its earlier file
      // name and stays dirty if it was.
      if (remember || !file) {
        file_ = path;
        dirty_ = false;
      }
      return S_OK;
    });
  }
  HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT GetCurFile(LPOLESTR* file) override {
    return platform::hresult_guard([&]() -> HRESULT {
      if (!file) return E_POINTER;
      *file = nullptr;
      // With no file yet, the caller gets a null pointer and S_FALSE, so success alone does not
      // mean there is a string.
      if (file_.empty()) return S_FALSE;
      std::u16string w = platform::text::utf8_to_utf16(file_);
      // The caller owns this block and releases it with CoTaskMemFree. The extra unit is for the
      // terminator, which c_str supplies to the copy.
      auto* out = static_cast<OLECHAR*>(CoTaskMemAlloc((w.size() + 1) * sizeof(OLECHAR)));
      if (!out) return E_OUTOFMEMORY;
      std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(OLECHAR));
      *file = out;
      return S_OK;
    });
  }

 private:
  // Stores a text (made by `make`, which may run out of memory).
  template <typename F>
  HRESULT set(std::string& field, F&& make) {
    return platform::hresult_guard([&]() -> HRESULT {
      // `make` finishes before the field is assigned, so if it throws, the old text and the dirty
      // flag are unchanged.
      field = make();
      dirty_ = true;
      return S_OK;
    });
  }

  LinkInfo link_;
  // Kept in the caller's spelling, in UTF-8; Save converts it to a native path again, and
  // GetCurFile returns it as it stands.
  std::string file_;
  bool dirty_ = false;
};

// Ties CLSID_ShellLink, the same id GetClassID reports, to the factory that makes ShellLink
// objects; the export macro below is given this table.
const platform::com::ClassEntry kClasses[] = {
    {CLSID_ShellLink, nullptr, "Shell link", &platform::com::make_factory<ShellLink>},
};

}  // namespace

ZENTARO_COM_SERVER_EXPORTS(kClasses)
