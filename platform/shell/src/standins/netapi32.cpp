// The network user library's two calls the suite makes: the level-1 information of a
// local user, whose privilege says whether the user is an administrator.
#include <pwd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/shell/system.h"
#include "platform/text.h"

namespace {

std::string utf8_of(LPCWSTR s) {
  std::u16string w;
  for (; s && *s; ++s) w += *s;
  return platform::text::utf16_to_utf8(w);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) NET_API_STATUS NetUserGetInfo(LPCWSTR server,
                                                                                LPCWSTR user,
                                                                                DWORD level,
                                                                                BYTE** buffer) {
  if (!buffer) return ERROR_INVALID_PARAMETER;
  *buffer = nullptr;
  if (level != 1) return ERROR_INVALID_LEVEL;
  if (server && *server) return NERR_InvalidComputer;  // only the local machine is known
  const std::string name = utf8_of(user);
  std::vector<char> buf(16384);
  passwd pw, *found = nullptr;
  if (name.empty() || getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &found) != 0 || !found)
    return NERR_UserNotFound;
  // One block: the record, then its texts (the name and the home folder).
  const std::u16string wname = platform::text::utf8_to_utf16(found->pw_name);
  const std::u16string whome = platform::text::utf8_to_utf16(found->pw_dir ? found->pw_dir : "");
  const size_t bytes =
      sizeof(USER_INFO_1) + (wname.size() + 1 + whome.size() + 1) * sizeof(char16_t);
  auto* info = static_cast<USER_INFO_1*>(std::calloc(1, bytes));
  if (!info) return ERROR_NOT_ENOUGH_MEMORY;
  auto* text = reinterpret_cast<char16_t*>(info + 1);
  info->usri1_name = text;
  std::memcpy(text, wname.c_str(), (wname.size() + 1) * sizeof(char16_t));
  text += wname.size() + 1;
  info->usri1_home_dir = text;
  std::memcpy(text, whome.c_str(), (whome.size() + 1) * sizeof(char16_t));
  info->usri1_priv =
      platform::shell::is_administrator(found->pw_name) ? USER_PRIV_ADMIN : USER_PRIV_USER;
  *buffer = reinterpret_cast<BYTE*>(info);
  return NERR_Success;
}

extern "C" __attribute__((visibility("default"))) NET_API_STATUS NetApiBufferFree(void* buffer) {
  std::free(buffer);
  return NERR_Success;
}
