/*
 * Answers Win32 questions about the running process and its user from the Linux loader, the
 * password and group databases and the registry. The module calls share one handle for the program
 * itself, the one dlopen gives for a null name, and compare against it to tell the program from
 * its libraries. Failures of the Win32 calls go through fail, which takes the error code and the
 * value to return, while the administrator check just answers false. No result is kept between
 * calls, so each call asks again.
 */
#include "platform/shell/system.h"

#include <dlfcn.h>
#include <grp.h>
#include <link.h>
#include <pwd.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "internal.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using platform::shell::fail;

namespace {

// The running program's file as it was started (a link keeps its own path).
fs::path program_file() {
  // The kernel passes on the path given to exec. A relative one depends on the working directory
  // at that moment, so only an absolute one is used; otherwise /proc/self/exe answers, with links
  // resolved.
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (started && started[0] == '/') return fs::path(started).lexically_normal();
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec);
}

// Repeated calls give the same handle, which the comparisons below rely on. The main program is
// never unloaded, so the counts added here need no dlclose.
void* program_handle() { return dlopen(nullptr, RTLD_NOW); }

std::string registry_text(HKEY hive, const char* key, const char* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(hive, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
  char buf[256] = {};
  DWORD size = sizeof buf - 1, type = 0;
  std::string out;
  // Other value types count as no text. The stored size may include the terminating null, so
  // strnlen ends the text there and also copes with text stored without one.
  if (RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ)
    out.assign(buf, strnlen(buf, size));
  RegCloseKey(k);
  return out;
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE module, LPSTR file, DWORD size) {
  if (!file || size == 0) return fail(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
  fs::path native;
  // A null module and the program's own handle both mean the program. The loader's entry for the
  // program can carry an empty name, hence the second fallback below.
  if (module && module != program_handle()) {
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map)
      return fail(ERROR_MOD_NOT_FOUND, DWORD{0});
    native = map->l_name && *map->l_name ? fs::path(map->l_name) : program_file();
  } else {
    native = program_file();
  }
  const std::string windows = platform::path::to_windows(native);
  // A short buffer gets a cut but terminated path, and the return equals its size: with size 4,
  // "D:\a.exe" leaves "D:\" and returns 4. A complete path returns its length without the null,
  // which is always below size.
  if (windows.size() + 1 > size) {
    std::memcpy(file, windows.data(), size - 1);
    file[size - 1] = '\0';
    return fail(ERROR_INSUFFICIENT_BUFFER, size);
  }
  std::memcpy(file, windows.c_str(), windows.size() + 1);
  return static_cast<DWORD>(windows.size());
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) return program_handle();
  // The program answers to its own file name, with or without ".exe".
  std::string own = program_file().filename().string();
  std::string asked = platform::path::split(name).fname + platform::path::split(name).ext;
  auto strip_exe = [](std::string s) {
    // The length test keeps a name that is nothing but ".exe" from becoming empty.
    if (s.size() > 4 && platform::text::equal_nocase(s.substr(s.size() - 4), ".exe"))
      s.resize(s.size() - 4);
    return s;
  };
  if (platform::text::equal_nocase(strip_exe(own), strip_exe(asked))) return program_handle();
  const std::string native = platform::kernel::native_library_path(name);
  // RTLD_NOLOAD only finds a library that is already in the process, so asking for a handle never
  // loads one.
  void* h = native.empty() ? nullptr : dlopen(native.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
  dlclose(h);  // NOLOAD counted a load; the module stays loaded by its own holder
  return h;
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module) {
  if (!module) return fail(ERROR_INVALID_PARAMETER, FALSE);
  *module = nullptr;
  // Unless the caller asks for an unchanged count, it gets a load count of its own to give back.
  const bool hold = (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) == 0;
  if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) == 0) {
    HMODULE h = GetModuleHandleA(name);
    if (!h) return FALSE;
    // NOLOAD counts one more load of a library that is loaded already
    if (hold && h != program_handle())
      dlopen(platform::kernel::native_library_path(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
    *module = h;
    return TRUE;
  }
  // With the address flag, name is no text but an address inside the module wanted, and dladdr
  // finds the file mapped there.
  Dl_info info{};
  if (!name || dladdr(name, &info) == 0 || !info.dli_fname) return fail(ERROR_MOD_NOT_FOUND, FALSE);
  // The program itself is no library the loader opens by name: its handle then.
  void* h = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (!h) {
    *module = program_handle();
    return TRUE;
  }
  // The open above already added the caller's count, so it is dropped only when none was asked
  // for.
  if (!hold) dlclose(h);
  *module = h;
  return TRUE;
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA))
    return fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  // The version is fixed and does not depend on the host system.
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 2600;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  std::strcpy(info->szCSDVersion, "Service Pack 3");
  return TRUE;
}

BOOL GetUserNameA(LPSTR name, DWORD* size) {
  if (!size) return fail(ERROR_INVALID_PARAMETER, FALSE);
  std::string user;
  std::vector<char> buf(16384);
  passwd pw, *found = nullptr;
  // A user without an entry gives 0 with found left null, so both are tested. The entry's strings
  // lie in buf, so the name is copied out.
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found)
    user = found->pw_name;
  if (user.empty()) return fail(ERROR_ACCESS_DENIED, FALSE);
  // The size counts the terminating null, both here and on success: "guest" needs 6.
  if (!name || *size < user.size() + 1) {
    *size = static_cast<DWORD>(user.size() + 1);
    return fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  }
  std::memcpy(name, user.c_str(), user.size() + 1);
  *size = static_cast<DWORD>(user.size() + 1);
  return TRUE;
}

// The cast wraps to 0 after 2^32 ms, about 49.7 days; unsigned differences stay right across one
// wrap.
DWORD timeGetTime() { return static_cast<DWORD>(platform::clock().now_ms()); }

namespace platform::shell {

// An empty name means the effective user. User id 0 passes without a group; anyone else must
// belong to the group named in the registry, and a failed lookup on the way answers false.
bool is_administrator(const std::string& user) {
  std::vector<char> buf(16384);
  passwd pw, *found = nullptr;
  const int rc = user.empty() ? getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found)
                              : getpwnam_r(user.c_str(), &pw, buf.data(), buf.size(), &found);
  if (rc != 0 || !found) return false;
  if (found->pw_uid == 0) return true;
  const std::string group_name =
      registry_text(HKEY_LOCAL_MACHINE, kUsersKey, kAdministratorGroupValue);
  if (group_name.empty()) return false;
  std::vector<char> gbuf(16384);
  struct group gr, *g = nullptr;
  if (getgrnam_r(group_name.c_str(), &gr, gbuf.data(), gbuf.size(), &g) != 0 || !g) return false;
  // The user's groups: its primary one and every group that lists it.
  int count = 64;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  // A negative result means more than 64 groups, with the needed number left in count, so the
  // second call has room for them.
  if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<size_t>(count));
    if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
  }
  // Cutting to the real count matters: the unused entries are zero and would otherwise match a
  // group whose id is 0.
  groups.resize(static_cast<size_t>(count));
  for (gid_t id : groups)
    if (id == g->gr_gid) return true;
  return false;
}

}  // namespace platform::shell
