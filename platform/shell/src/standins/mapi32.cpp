// Simple mail: MAPISendMail opens a new mail to the message's recipients with the mail
// command the installation step registered, the "mailto:" address as one argument.
#include <string>
#include <vector>

#include "platform/kernel/process.h"
#include "platform/registry.h"
#include "platform/shell/system.h"

namespace {

// The program of HKCR "mailto\shell\open\command" (its first word).
std::string mail_program() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return {};
  char buf[1024] = {};
  DWORD size = sizeof buf - 1, type = 0;
  std::string command;
  if (RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
          ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ))
    command = buf;
  RegCloseKey(key);
  auto args = platform::kernel::split_command_line(command);
  return args.empty() ? std::string() : args[0];
}

// An address as the "to" part of a mailto URL: the characters that would end it or start
// a header field of the URL (?, &, #, %, blanks, controls, and anything not ASCII) are
// percent-escaped, so a text can only ever name recipients.
std::string escape_address(std::string_view address) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : address) {
    if (c <= 0x20 || c >= 0x7F || c == '?' || c == '&' || c == '#' || c == '%' || c == '"' ||
        c == '<' || c == '>' || c == '\\') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ULONG MAPISendMail(LHANDLE, uint64_t,
                                                                     MapiMessage* message, FLAGS,
                                                                     ULONG) {
  if (!message) return MAPI_E_FAILURE;
  std::string to;
  for (ULONG i = 0; i < message->nRecipCount; ++i) {
    const MapiRecipDesc& r = message->lpRecips[i];
    if (r.ulRecipClass != MAPI_TO || !r.lpszAddress || !*r.lpszAddress) continue;
    std::string_view a = r.lpszAddress;
    if (a.size() > 5 && (a.substr(0, 5) == "SMTP:" || a.substr(0, 5) == "smtp:"))
      a.remove_prefix(5);
    if (!to.empty()) to += ',';
    to += escape_address(a);
  }
  if (to.empty()) return MAPI_E_INVALID_RECIPS;
  const std::string program = mail_program();
  auto resolved = program.empty() ? std::nullopt : platform::kernel::resolve_program(program);
  if (!resolved) return MAPI_E_FAILURE;
  platform::kernel::LaunchRequest request;
  request.program = *resolved;
  request.args = {program, "mailto:" + to};
  return platform::kernel::start_process(request) ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}
