// The desktop folder and the shell's allocator, as far as the programs use them with the
// folder browser: the parsing name (the Windows path) of an item id list, and freeing the
// lists and texts the shell hands out.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/common_dialogs.h"
#include "platform/kernel/objects.h"

// The shell's allocator: the task allocator.
struct IMalloc : IUnknown {
  static constexpr IID kIID = platform::com::guid("{00000002-0000-0000-C000-000000000046}");
  virtual void* Alloc(size_t size) = 0;
  virtual void* Realloc(void* p, size_t size) = 0;
  virtual void Free(void* p) = 0;
  virtual size_t GetSize(void* p) = 0;  // -1: not known
  virtual int DidAlloc(void* p) = 0;    // -1: not known
  virtual void HeapMinimize() = 0;

 protected:
  ~IMalloc() = default;
};
HRESULT SHGetMalloc(IMalloc** out);

// A name the shell answers: a text of its own (STRRET_CSTR) or one from the allocator
// (STRRET_WSTR, UTF-16, freed by the receiver).
constexpr UINT STRRET_WSTR = 0, STRRET_OFFSET = 1, STRRET_CSTR = 2;
struct STRRET {
  UINT uType = STRRET_CSTR;
  union {
    LPOLESTR pOleStr;
    UINT uOffset;
    char cStr[MAX_PATH];
  };
};
constexpr DWORD SHGDN_NORMAL = 0, SHGDN_INFOLDER = 0x1, SHGDN_FOREDITING = 0x1000,
                SHGDN_FORADDRESSBAR = 0x4000, SHGDN_FORPARSING = 0x8000;

struct IShellFolder : IUnknown {
  static constexpr IID kIID = platform::com::guid("{000214E6-0000-0000-C000-000000000046}");
  // Not offered (E_NOTIMPL): ParseDisplayName, EnumObjects, BindToObject, BindToStorage,
  // CompareIDs, CreateViewObject, GetAttributesOf, GetUIObjectOf, SetNameOf.
  virtual HRESULT ParseDisplayName(HWND owner, void* bind, LPOLESTR name, ULONG* eaten,
                                   LPITEMIDLIST* list, ULONG* attributes) = 0;
  virtual HRESULT EnumObjects(HWND owner, DWORD flags, void** list) = 0;
  virtual HRESULT BindToObject(LPCITEMIDLIST list, void* bind, REFIID riid, void** out) = 0;
  virtual HRESULT BindToStorage(LPCITEMIDLIST list, void* bind, REFIID riid, void** out) = 0;
  virtual HRESULT CompareIDs(LPARAM how, LPCITEMIDLIST a, LPCITEMIDLIST b) = 0;
  virtual HRESULT CreateViewObject(HWND owner, REFIID riid, void** out) = 0;
  virtual HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* lists, ULONG* attributes) = 0;
  virtual HRESULT GetUIObjectOf(HWND owner, UINT count, LPCITEMIDLIST* lists, REFIID riid,
                                UINT* reserved, void** out) = 0;
  // The folder's name: with SHGDN_FORPARSING its Windows path, else its display name; as
  // STRRET_CSTR. E_INVALIDARG for a list that names no folder.
  virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST list, DWORD flags, STRRET* name) = 0;
  virtual HRESULT SetNameOf(HWND owner, LPCITEMIDLIST list, LPCOLESTR name, DWORD flags,
                            LPITEMIDLIST* out) = 0;

 protected:
  ~IShellFolder() = default;
};
inline constexpr IID IID_IShellFolder = IShellFolder::kIID;
inline constexpr IID IID_IMalloc = IMalloc::kIID;

HRESULT SHGetDesktopFolder(IShellFolder** out);
