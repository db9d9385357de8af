// System queries: modules, the system version, the user, the multimedia clock; and the
// types of the system libraries the suite loads at run time by name, which the platform
// provides as small libraries of its own beside the suite's:
//   "NETAPI32"    NetUserGetInfo (level 1) and NetApiBufferFree: a user is an
//                 administrator when root, or a member of the group named by HKLM
//                 "Software\Zentaro\Users" "AdministratorGroup";
//   "MAPI32.DLL"  MAPISendMail: opens a new mail to the MAPI_TO recipients with the mail
//                 command of HKCR "mailto\shell\open\command" (the installation step
//                 writes "xdg-email"); the "mailto:" address is one argument, and the
//                 characters that would start a further field of it are escaped;
//   "hhctrl.ocx"  the help control: its export with ordinal 14 (HtmlHelpA) records the
//                 call like HtmlHelp (platform/shell_notify.h).
// A library exports ordinal n as the symbol "ordinal_<n>" (see GetProcAddress).
#pragma once

#include <string>

#include "platform/kernel/library.h"
#include "platform/types.h"

// The file of a module in Windows form: null is the running program, as it was started
// (through the install folder's link, the install folder's path). Answers the length
// copied; a path that does not fit is cut to `size` - 1 with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR file, DWORD size);
// A module already loaded in this process (no load is added): null is the running
// program, which also answers to its own file name ("Orvex.exe"). Null with
// ERROR_MOD_NOT_FOUND otherwise.
HMODULE GetModuleHandleA(LPCSTR name);
// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, `name` is an address: the module whose code
// or data holds it (a library's handle, or the program's), so a library can name itself.
// Without GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT the module is held once more (a
// FreeLibrary lets it go). FALSE with ERROR_MOD_NOT_FOUND when no module holds it.
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2,
                GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;
BOOL GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module);

constexpr DWORD VER_PLATFORM_WIN32s = 0, VER_PLATFORM_WIN32_WINDOWS = 1, VER_PLATFORM_WIN32_NT = 2;
struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
// Always the same answer: NT family, 5.1, build 2600. FALSE with
// ERROR_INSUFFICIENT_BUFFER when dwOSVersionInfoSize is not the structure's size.
BOOL GetVersionExA(OSVERSIONINFOA* info);

// The effective user's login name. `*size` is the buffer's size in and the characters
// copied with the terminator out; too small: FALSE, ERROR_INSUFFICIENT_BUFFER and the
// size needed.
BOOL GetUserNameA(LPSTR name, DWORD* size);

// Milliseconds of the platform clock, wrapping at 2^32.
DWORD timeGetTime();

namespace platform::shell {
// The registry setting that names the administrators' group.
inline constexpr const char* kUsersKey = "Software\\Zentaro\\Users";
inline constexpr const char* kAdministratorGroupValue = "AdministratorGroup";
// True when `user` (a login name; empty: the effective user) is root or a member of the
// administrators' group.
bool is_administrator(const std::string& user = {});
}  // namespace platform::shell

// --- network user information (the "NETAPI32" library) -----------------------------

using NET_API_STATUS = DWORD;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
constexpr NET_API_STATUS NERR_Success = 0;
constexpr NET_API_STATUS ERROR_INVALID_LEVEL = 124;
constexpr NET_API_STATUS NERR_UserNotFound = 2221;
constexpr NET_API_STATUS NERR_InvalidComputer = 2351;
constexpr DWORD USER_PRIV_GUEST = 0, USER_PRIV_USER = 1, USER_PRIV_ADMIN = 2;

struct USER_INFO_1 {
  LPWSTR usri1_name;
  LPWSTR usri1_password;
  DWORD usri1_password_age;
  DWORD usri1_priv;
  LPWSTR usri1_home_dir;
  LPWSTR usri1_comment;
  DWORD usri1_flags;
  LPWSTR usri1_script_path;
};

extern "C" {
using NetUserGetInfoFn = NET_API_STATUS (*)(LPCWSTR server, LPCWSTR user, DWORD level,
                                            BYTE** buffer);
using NetApiBufferFreeFn = NET_API_STATUS (*)(void* buffer);
}

// --- simple mail (the "MAPI32.DLL" library) ----------------------------------------

using LHANDLE = uint64_t;
using FLAGS = ULONG;
constexpr ULONG MAPI_ORIG = 0, MAPI_TO = 1, MAPI_CC = 2, MAPI_BCC = 3;
constexpr FLAGS MAPI_LOGON_UI = 0x1, MAPI_DIALOG = 0x8;
constexpr ULONG SUCCESS_SUCCESS = 0, MAPI_USER_ABORT = 1, MAPI_E_FAILURE = 2,
                MAPI_E_LOGIN_FAILURE = 3, MAPI_E_INVALID_RECIPS = 25;

struct MapiRecipDesc {
  ULONG ulReserved;
  ULONG ulRecipClass;
  LPSTR lpszName;
  LPSTR lpszAddress;
  ULONG ulEIDSize;
  void* lpEntryID;
};
struct MapiFileDesc {
  ULONG ulReserved;
  ULONG flFlags;
  ULONG nPosition;
  LPSTR lpszPathName;
  LPSTR lpszFileName;
  void* lpFileType;
};
struct MapiMessage {
  ULONG ulReserved;
  LPSTR lpszSubject;
  LPSTR lpszNoteText;
  LPSTR lpszMessageType;
  LPSTR lpszDateReceived;
  LPSTR lpszConversationID;
  FLAGS flFlags;
  MapiRecipDesc* lpOriginator;
  ULONG nRecipCount;
  MapiRecipDesc* lpRecips;
  ULONG nFileCount;
  MapiFileDesc* lpFiles;
};

extern "C" {
using MAPISendMailFn = ULONG (*)(LHANDLE session, uint64_t ui_param, MapiMessage* message,
                                 FLAGS flags, ULONG reserved);
// HtmlHelpA, export ordinal 14 of "hhctrl.ocx".
using HtmlHelpAFn = void* (*)(void* owner, LPCSTR file, UINT command, uint64_t data);
}
