// The desktop folder (names of the id lists the folder browser hands out) and the shell's
// allocator over the task allocator.
#include "platform/shell_folder.h"

#include <cstring>

#include "platform/com/object.h"
#include "platform/com/taskmem.h"

namespace {

// Holds no state: each call goes to the task allocator, so a block from CoTaskMemAlloc can be
// released through Free here.
class ShellMalloc final : public platform::com::ComObject<IMalloc> {
 public:
  void* Alloc(size_t size) override { return CoTaskMemAlloc(size); }
  void* Realloc(void* p, size_t size) override { return CoTaskMemRealloc(p, size); }
  void Free(void* p) override { CoTaskMemFree(p); }
  // -1 says the size can't be told, and DidAlloc likewise answers -1 for "unknown".
  size_t GetSize(void*) override { return static_cast<size_t>(-1); }
  int DidAlloc(void*) override { return -1; }
  void HeapMinimize() override {}
};

// Only GetDisplayNameOf does real work; the other methods declared here refuse with E_NOTIMPL.
class DesktopFolder final : public platform::com::ComObject<IShellFolder> {
 public:
  HRESULT ParseDisplayName(HWND, void*, LPOLESTR, ULONG*, LPITEMIDLIST* list, ULONG*) override {
    if (list) *list = nullptr;
    return E_NOTIMPL;
  }
  HRESULT EnumObjects(HWND, DWORD, void** list) override { return none(list); }
  HRESULT BindToObject(LPCITEMIDLIST, void*, REFIID, void** out) override { return none(out); }
  HRESULT BindToStorage(LPCITEMIDLIST, void*, REFIID, void** out) override { return none(out); }
  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT CreateViewObject(HWND, REFIID, void** out) override { return none(out); }
  HRESULT GetAttributesOf(UINT, LPCITEMIDLIST*, ULONG*) override { return E_NOTIMPL; }
  HRESULT GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID, UINT*, void** out) override {
    return none(out);
  }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST list, DWORD flags, STRRET* name) override {
    if (!name) return E_POINTER;
    char path[MAX_PATH];
    // A null list or the empty desktop list has no path and ends here.
    if (!SHGetPathFromIDList(list, path)) return E_INVALIDARG;
    name->uType = STRRET_CSTR;
    const char* shown = path;
    // "D:\\Music\\Live" is shown as "Live". A drive root such as "D:\\" is kept whole, since
    // nothing follows its backslash.
    if (!(flags & SHGDN_FORPARSING) && std::strlen(path) > 3) shown = std::strrchr(path, '\\') + 1;
    std::strcpy(name->cStr, shown);  // never longer than the path, which fits MAX_PATH
    return S_OK;
  }
  HRESULT SetNameOf(HWND, LPCITEMIDLIST, LPCOLESTR, DWORD, LPITEMIDLIST* out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

 private:
  // Nulls the result as well, so a caller that ignores the error does not use a stale pointer.
  static HRESULT none(void** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
};

}  // namespace

// Each call makes a new object, which the caller must release.
HRESULT SHGetMalloc(IMalloc** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) ShellMalloc();
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT SHGetDesktopFolder(IShellFolder** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) DesktopFolder();
  return *out ? S_OK : E_OUTOFMEMORY;
}
