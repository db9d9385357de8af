// Windows-style file calls over the drive table: search with wildcards, copy, move,
// delete, folders, attributes, temporary files, free space and the current directory.
//
// Paths. Every call takes a Windows path: "D:\Media\a.mpg", "D:rel" (relative to drive
// D's own current directory), "\rel" (rooted on the current drive) or "rel" (relative
// to the current directory); an absolute native path ("/tmp/x") passes through. A path
// is refused with
//   ERROR_FILENAME_EXCED_RANGE  when it, or the full path it makes, is longer than 259
//                               characters (MAX_PATH with its terminator);
//   ERROR_INVALID_NAME          when ".." would climb above its drive's root;
//   ERROR_BAD_NETPATH           for a network ("\\server\share") path;
//   ERROR_PATH_NOT_FOUND        when its drive is not in the drive table.
// Names are looked up exactly first, then without regard to case.
//
// The current directory is process-wide. Setting it also changes the process's working
// folder, so every other layer resolves relative paths the same way; each drive keeps
// the last directory set on it for the "D:rel" form.
//
// Search. A pattern's last component may hold "*" and "?"; it matches names without
// regard to case (ASCII letters), "*.*" matches every name. Results come sorted by
// name without regard to case, with "." and ".." first in every folder but a drive's
// root, folders included. A symbolic link to a folder that contains it (a loop) is left
// out, so a recursive walk always ends; so are entries that cannot be named in a Windows
// path (a backslash in the name, or a name longer than 259 bytes) and dangling links.
//
// In the user's autostart folder a shortcut "Name.lnk" is the autostart entry
// "Name.desktop" (see shellapi.h): every call here that names it reaches that entry,
// and a search lists the entry under its shortcut name.
#pragma once

#include <cstdint>

#include "platform/kernel/objects.h"
#include "platform/types.h"

constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_BAD_NETPATH = 53;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_GEN_FAILURE = 31;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;  // the time of the last status change (Linux keeps no birth time here)
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  char cFileName[MAX_PATH];
  char cAlternateFileName[14];  // always empty: there are no short names
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  uint64_t QuadPart;
};
#pragma GCC diagnostic pop

// Search. FindFirstFileA answers INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when
// nothing matches (ERROR_PATH_NOT_FOUND when the folder is missing); FindNextFileA
// answers FALSE with ERROR_NO_MORE_FILES after the last match. Close with FindClose.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

// Attributes of a file or folder; INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND when it does not exist. A file the user may not write is
// read-only; a name that begins with "." is hidden.
DWORD GetFileAttributesA(LPCSTR path);

// Copies a file (not a folder). The copy is written beside the destination and put in
// its place whole, so a failed copy leaves an existing destination as it was.
// ERROR_FILE_EXISTS when `fail_if_exists` and the destination exists.
BOOL CopyFileA(LPCSTR existing, LPCSTR destination, BOOL fail_if_exists);
// Moves or renames a file or folder; never replaces (ERROR_ALREADY_EXISTS). A file moves
// between file systems by copying; a folder cannot (ERROR_NOT_SAME_DEVICE).
BOOL MoveFileA(LPCSTR existing, LPCSTR destination);
// Deletes a file; a folder is refused with ERROR_ACCESS_DENIED.
BOOL DeleteFileA(LPCSTR path);
// Makes one folder: ERROR_ALREADY_EXISTS when it exists, ERROR_PATH_NOT_FOUND when its
// parent does not. Security attributes are not used.
BOOL CreateDirectoryA(LPCSTR path, void* security_attributes);

// The folder for temporary files, with a trailing backslash: the private folder "temp"
// of the suite's home (made when missing), never a folder other users can write. Answers
// the length written without the terminator, or the size needed (terminator included)
// when `size` is too small.
DWORD GetTempPathA(DWORD size, LPSTR buffer);
// "<folder>\<up to 3 characters of prefix><hex number>.tmp" into `buffer` (MAX_PATH
// bytes). With `unique` 0 a number is chosen and the file is created empty (never one
// that exists); otherwise the name is only formed. Answers the number, or 0 with the
// error set (ERROR_DIRECTORY when the folder is missing).
UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR buffer);
// Space of the volume that holds `folder` (null: the current directory). Any output may
// be null.
BOOL GetDiskFreeSpaceExA(LPCSTR folder, ULARGE_INTEGER* free_to_caller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* total_free);

// The current directory in Windows form ("C:\Program Files\Kova"), without a trailing
// backslash except at a drive's root. Answers the length without the terminator, or the
// size needed (terminator included) when `size` is too small.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);
