// Shell services: file operations on lists of paths, the special folders, and shell
// links (shortcuts).
//
// Special folders map to the user's XDG folders: Startup (also the all-users one, since
// the suite is installed per user) is the autostart folder, Desktop the desktop folder.
//
// Shell links. The shell link object (CLSID_ShellLink, served by the library
// libplatform_shell_link.so that the installation step registers) loads three kinds of
// link: a ".lnk" file (its local target path; the parts of the format a target needs are
// read, bounds-checked), a symbolic link (its final target), and an autostart entry it
// wrote. GetPath answers the target's Windows path. Save writes an XDG desktop entry
// that starts the target in its working directory; in the autostart folder a shortcut
// "Name.lnk" is saved as the entry "Name.desktop", so the desktop starts it at log-in,
// and every file call that names "Name.lnk" there reaches that entry.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/shell/files.h"
#include "platform/shell/resolve.h"

// --- file operations -------------------------------------------------------------

constexpr UINT FO_MOVE = 0x1, FO_COPY = 0x2, FO_DELETE = 0x3, FO_RENAME = 0x4;
using FILEOP_FLAGS = WORD;
constexpr FILEOP_FLAGS FOF_MULTIDESTFILES = 0x001, FOF_CONFIRMMOUSE = 0x002, FOF_SILENT = 0x004,
                       FOF_RENAMEONCOLLISION = 0x008, FOF_NOCONFIRMATION = 0x010,
                       FOF_WANTMAPPINGHANDLE = 0x020, FOF_ALLOWUNDO = 0x040, FOF_FILESONLY = 0x080,
                       FOF_SIMPLEPROGRESS = 0x100, FOF_NOCONFIRMMKDIR = 0x200,
                       FOF_NOERRORUI = 0x400;

struct SHFILEOPSTRUCTA {
  void* hwnd;
  UINT wFunc;
  LPCSTR pFrom;  // paths, each ended by a zero, the list by a second zero
  LPCSTR pTo;    // the same form (one path unless FOF_MULTIDESTFILES)
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  void* hNameMappings;
  LPCSTR lpszProgressTitle;
};

// FO_DELETE removes every path of pFrom; a last component with wildcards removes what it
// matches (folders with their contents, unless FOF_FILESONLY); "." and ".." never. A
// wildcard that matches nothing is no error. FO_COPY copies each path of pFrom (files,
// folders with their contents) into the folder pTo names, or to the file name pTo names
// when there is one source that is a file (or to the matching name of pTo with
// FOF_MULTIDESTFILES), replacing what is there. No dialog is shown and nothing goes to a
// recycle bin: the confirmation, progress and undo flags change nothing. FO_MOVE and
// FO_RENAME are not offered (ERROR_INVALID_FUNCTION). Answers 0, or the Win32 error of
// the first failure (the operation stops there).
int SHFileOperationA(SHFILEOPSTRUCTA* operation);

// --- special folders -------------------------------------------------------------

constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_STARTUP = 0x0007;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_COMMON_STARTUP = 0x0018;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019;

// The folder's Windows path (MAX_PATH bytes), made first when `create` is set (the
// autostart folder is made whenever asked for: the start-up shortcut is written there).
// FALSE for another folder, or when it does not exist and is not to be made.
BOOL SHGetSpecialFolderPathA(void* owner, LPSTR path, int folder, BOOL create);

// --- shell links -----------------------------------------------------------------

constexpr DWORD SLGP_SHORTPATH = 0x1, SLGP_UNCPRIORITY = 0x2, SLGP_RAWPATH = 0x4;
constexpr DWORD STGM_READ = 0x0;

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

inline constexpr CLSID CLSID_ShellLink =
    platform::com::guid("{00021401-0000-0000-C000-000000000046}");

struct IShellLinkA : IUnknown {
  static constexpr IID kIID = platform::com::guid("{000214EE-0000-0000-C000-000000000046}");
  // The target's Windows path into `file` (`max` bytes); S_FALSE with an empty text when
  // the link has no target path; ERROR_INSUFFICIENT_BUFFER (as an HRESULT) when it does
  // not fit, never a cut path. `data` (may be null) receives the target's find data.
  virtual HRESULT GetPath(LPSTR file, int max, WIN32_FIND_DATAA* data, DWORD flags) = 0;
  virtual HRESULT GetIDList(LPITEMIDLIST* list) = 0;  // E_NOTIMPL
  virtual HRESULT SetIDList(LPCITEMIDLIST list) = 0;  // E_NOTIMPL
  virtual HRESULT GetDescription(LPSTR name, int max) = 0;
  virtual HRESULT SetDescription(LPCSTR name) = 0;
  virtual HRESULT GetWorkingDirectory(LPSTR dir, int max) = 0;
  virtual HRESULT SetWorkingDirectory(LPCSTR dir) = 0;
  virtual HRESULT GetArguments(LPSTR args, int max) = 0;
  virtual HRESULT SetArguments(LPCSTR args) = 0;
  virtual HRESULT GetHotkey(WORD* hotkey) = 0;
  virtual HRESULT SetHotkey(WORD hotkey) = 0;
  virtual HRESULT GetShowCmd(int* show) = 0;
  virtual HRESULT SetShowCmd(int show) = 0;
  virtual HRESULT GetIconLocation(LPSTR path, int max, int* icon) = 0;
  virtual HRESULT SetIconLocation(LPCSTR path, int icon) = 0;
  virtual HRESULT SetRelativePath(LPCSTR path, DWORD reserved) = 0;
  virtual HRESULT Resolve(void* window, DWORD flags) = 0;  // S_OK: nothing to repair
  virtual HRESULT SetPath(LPCSTR file) = 0;

 protected:
  ~IShellLinkA() = default;
};

struct IPersistFile : IPersist {
  static constexpr IID kIID = platform::com::guid("{0000010B-0000-0000-C000-000000000046}");
  virtual HRESULT IsDirty() = 0;
  // Reads a link. A missing file, a path the shell layer refuses and a damaged or
  // lying ".lnk" answer the Win32 error as an HRESULT (ERROR_BAD_FORMAT for damage).
  virtual HRESULT Load(LPCOLESTR file, DWORD mode) = 0;
  // Writes the link as a desktop entry (null: to the file it was loaded from). A target
  // or working directory that holds a control character is refused (E_INVALIDARG).
  virtual HRESULT Save(LPCOLESTR file, BOOL remember) = 0;
  virtual HRESULT SaveCompleted(LPCOLESTR file) = 0;
  virtual HRESULT GetCurFile(LPOLESTR* file) = 0;

 protected:
  ~IPersistFile() = default;
};

inline constexpr IID IID_IShellLinkA = IShellLinkA::kIID;
inline constexpr IID IID_IPersistFile = IPersistFile::kIID;

namespace platform::shell {

// What a link says, as the shell link object reads it.
struct LinkInfo {
  std::string target;       // Windows path; empty when the link has none
  std::string working_dir;  // Windows path or empty
  std::string arguments;
  std::string description;
  std::string icon_path;
  int icon_index = 0;
  int show_command = 1;
  WORD hotkey = 0;
};

// Parses the bytes of a ".lnk" file. False with `*error` saying what is wrong when the
// bytes are not a well-formed link (every size and offset is checked against the data).
bool parse_lnk(std::string_view bytes, LinkInfo* out, std::string* error);

// Reads the link at a native path: a symbolic link, a ".lnk" file or a desktop entry.
// ERROR_SUCCESS or the Win32 error (ERROR_BAD_FORMAT for damage, with `*detail` saying
// what).
DWORD read_link(const fs::path& native, LinkInfo* out, std::string* detail = nullptr);

// The text of the desktop entry that starts `link`'s target; empty with `*error` when
// the target cannot be mapped to a file or holds a control character.
std::string desktop_entry(const LinkInfo& link, std::string_view name, DWORD* error);

// Writes `link` as the desktop entry named `name` at a native path, whole (a reader never
// sees half of it). ERROR_SUCCESS or the Win32 error (ERROR_INVALID_PARAMETER for a
// control character).
DWORD write_link(const fs::path& native, const LinkInfo& link, std::string_view name);

}  // namespace platform::shell
