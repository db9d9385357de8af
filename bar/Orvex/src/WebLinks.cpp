/*
 * Checks a link's address and builds the browser's argument vector, splitting the stored command
 * before the address goes in, so that blanks or quotes in the address cannot make further
 * arguments.
 */
#include "WebLinks.h"

#include <cctype>

#include "platform/kernel/process.h"

namespace orvex {

bool IsWebAddress(const std::string& url) {
  auto starts = [&](const char* scheme) {
    const std::string s(scheme);
    if (url.size() <= s.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != s[i]) return false;
    return true;
  };
  if (!starts("http://") && !starts("https://")) return false;
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

std::optional<std::vector<std::string>> BrowserArguments(const std::string& command,
                                                         const std::string& url) {
  if (!IsWebAddress(url)) return std::nullopt;
  std::vector<std::string> args = platform::kernel::split_command_line(command);
  if (args.empty() || args[0].empty()) return std::nullopt;
  bool placed = false;
  // Starts past the program's own name; only the first "%1" found is filled.
  for (size_t i = 1; i < args.size(); ++i) {
    const size_t at = args[i].find("%1");
    if (at == std::string::npos) continue;
    args[i].replace(at, 2, url);
    placed = true;
    break;
  }
  if (!placed) args.push_back(url);
  return args;
}

}  // namespace orvex
