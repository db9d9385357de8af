/*
 * Maps POSIX locale names to Windows language identifiers, with US English (0x0409) as the
 * fallback.
 */
#include "platform/locale.h"

#include <cstdlib>
#include <string>

namespace platform {

LCID lcid_of_locale_name(std::string_view name) {
  // "zh_TW.UTF-8" gives "zh" and "TW", hence 0x0404.
  std::string lang(name.substr(0, name.find_first_of("_.@")));
  std::string region;
  if (size_t u = name.find('_'); u != std::string_view::npos) {
    region = std::string(name.substr(u + 1, 2));
  }
  if (lang == "ja") return 0x0411;
  if (lang == "ko") return 0x0412;
  if (lang == "zh") return (region == "TW" || region == "HK") ? 0x0404 : 0x0804;
  if (lang == "en" && region == "GB") return 0x0809;
  return 0x0409;
}

}  // namespace platform

LCID GetUserDefaultLCID() {
  // The first variable that is not empty decides, even when its language is unknown.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return platform::lcid_of_locale_name(v);
  }
  return 0x0409;
}
