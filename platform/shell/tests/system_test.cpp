// URLs and mail through the installed commands, the system libraries loaded by name,
// and the system queries.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>

#include "fixture.h"
#include "platform/clock.h"
#include "platform/kernel/process.h"
#include "platform/registry.h"
#include "platform/shell/help.h"
#include "platform/shell/system.h"
#include "platform/shell_notify.h"
#include "testkit/home.h"

using namespace shelltest;
namespace pk = platform::kernel;
using Strings = std::vector<std::string>;

namespace {

// Returns the default value of a key under HKEY_CLASSES_ROOT, or an empty string when the key
// cannot be opened. The query's own result is not checked: buf starts zeroed, so if nothing is
// written the caller also gets an empty string.
std::string hkcr_default(const char* key) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
  char buf[MAX_PATH] = {};
  // One byte less than the buffer is offered, so the last zero of buf always ends the string, even
  // for stored data that carries no terminator.
  DWORD size = sizeof buf - 1, type = 0;
  RegQueryValueExA(k, "", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  return buf;
}

// The browser and mail commands, as the installation step writes them.
void set_open_commands() {
  for (const auto& [key, command] : {std::pair{"htmlfile\\shell\\open\\command", "xdg-open"},
                                     std::pair{"mailto\\shell\\open\\command", "xdg-email"}}) {
    HKEY k = nullptr;
    // An ASSERT in a helper returns from the helper alone, not from the test; the caller notices a
    // failed setup when it reads the browser command back.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value counts its terminator, so "xdg-open" is stored as 9 bytes.
    EXPECT_EQ(RegSetValueExA(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(command),
                             static_cast<DWORD>(std::strlen(command) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }
}

}  // namespace

class System : public ShellTest {};

// The programs run the browser command with the URL written after it; the URL reaches
// the opener whole, blanks and quotes and all.
TEST_F(System, UrlsAndMailReachTheOpenerAsOneArgument) {
  set_open_commands();
  const std::string browser = hkcr_default("htmlfile\\shell\\open\\command");
  ASSERT_EQ(browser, "xdg-open");
  // In place before WinExec and the MAPI call, so that both requests land in the one list read at
  // the end of the test.
  pk::ScopedRecordingLauncher launcher;

  const std::string url = "http://example.test/a b/\"quoted\" name?x=1&y=\\2";
  // WinExec reports success with a value above 31; 31 and below are error codes.
  EXPECT_GT(WinExec((browser + " " + url).c_str(), 5), 31u);

  // Mail: the address from a text, with what would add fields of its own escaped.
  HMODULE mapi = LoadLibraryA("MAPI32.DLL");
  ASSERT_NE(mapi, nullptr);
  auto send = reinterpret_cast<MAPISendMailFn>(GetProcAddress(mapi, "MAPISendMail"));
  ASSERT_NE(send, nullptr);
  // In a mailto URL a bare "?" starts the header fields, so this address would add an attachment
  // if passed on as it stands. It has to come out with "%3F" in that place, which leaves the rest
  // as part of the address.
  MapiRecipDesc to{
      0, MAPI_TO, const_cast<char*>(""), const_cast<char*>("info@example.test?attach=/etc/passwd"),
      0, nullptr};
  MapiRecipDesc origin{0, MAPI_ORIG, const_cast<char*>(""), const_cast<char*>(""), 0, nullptr};
  MapiMessage message{};
  message.lpOriginator = &origin;
  message.nRecipCount = 1;
  message.lpRecips = &to;
  EXPECT_EQ(send(0, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0), SUCCESS_SUCCESS);
  // The same message with a recipient count of zero is refused and starts nothing, which is why
  // only two requests are expected below.
  message.nRecipCount = 0;
  EXPECT_EQ(send(0, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0), MAPI_E_INVALID_RECIPS);
  FreeLibrary(mapi);

  const auto requests = launcher->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].args, (Strings{"xdg-open", url}));
  EXPECT_EQ(requests[1].args,
            (Strings{"xdg-email", "mailto:info@example.test%3Fattach=/etc/passwd"}));
}

TEST_F(System, HelpControlIsBoundByOrdinal) {
  // The recorded calls outlive a single test, so the list is emptied before the count is checked.
  platform::ui::clear_help_calls();
  HMODULE help = LoadLibraryA("hhctrl.ocx");
  ASSERT_NE(help, nullptr);
  // GetProcAddress takes an ordinal in place of a name when the pointer's value fits in 16 bits.
  // Ordinal 14 is the help entry, and 15 shows that an ordinal not exported is reported as
  // missing.
  auto html_help =
      reinterpret_cast<HtmlHelpAFn>(GetProcAddress(help, reinterpret_cast<LPCSTR>(uintptr_t{14})));
  ASSERT_NE(html_help, nullptr);
  EXPECT_EQ(GetProcAddress(help, reinterpret_cast<LPCSTR>(uintptr_t{15})), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  html_help(nullptr, "C:\\Help\\Zentaro.chm", HH_HELP_CONTEXT, 1234);
  const auto calls = platform::ui::help_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, "C:\\Help\\Zentaro.chm");
  EXPECT_EQ(calls[0].command, HH_HELP_CONTEXT);
  EXPECT_EQ(calls[0].data, 1234u);
  EXPECT_TRUE(calls[0].html);
  FreeLibrary(help);
  EXPECT_EQ(LoadLibraryA("no-such-help.ocx"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// The help control a program reaches without linking it: the registered control first,
// else the one by name; a binding that finds neither stays failed, also once a control is
// registered later.
TEST_F(System, HelpControlIsTheRegisteredOneElseTheNamedOneAndAFailureIsKept) {
  namespace fs = std::filesystem;
  // A copy under a path of its own lets the first case pair a good registration with a name that
  // cannot be loaded, so a call that arrives can only have come through the registered path.
  const fs::path copy = platform::home_dir() / "help" / "registered-help.ocx";
  fs::create_directories(copy.parent_path());
  fs::copy_file(testkit::bin_dir().parent_path() / "lib" / "hhctrl.ocx", copy,
                fs::copy_options::overwrite_existing);
  auto key = platform::registry::Key::create(
      HKEY_CLASSES_ROOT, "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32");
  ASSERT_TRUE(key);
  struct Case {
    const char* what;
    std::string registered;
    const char* by_name;
    bool reached;
  };
  const Case cases[] = {
      {"the registered control", copy.string(), "no-such-help.ocx", true},
      {"a registered file that is missing, then the name",
       (copy.parent_path() / "missing.ocx").string(), "hhctrl.ocx", true},
      {"none registered: the name", "", "hhctrl.ocx", true},
      {"neither", "", "no-such-help.ocx", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(key.set_string("", c.registered), LONG(ERROR_SUCCESS));
    // A new object for each case, because the binding, found or failed, is kept by the object;
    // reusing one would carry the first case's result into the rest.
    platform::shell::HelpControl control(c.by_name);
    platform::ui::clear_help_calls();
    control.call(nullptr, "C:\\Help\\Zentaro.chm", HH_HELP_CONTEXT, 4711);
    const auto calls = platform::ui::help_calls();
    ASSERT_EQ(calls.size(), c.reached ? 1u : 0u);
    if (!c.reached) {
      // registered now, but the failure is kept: nothing is loaded again
      ASSERT_EQ(key.set_string("", copy.string()), LONG(ERROR_SUCCESS));
      EXPECT_EQ(control.call(nullptr, "C:\\Help\\Zentaro.chm", HH_HELP_CONTEXT, 1), nullptr);
      EXPECT_TRUE(platform::ui::help_calls().empty());
      continue;
    }
    EXPECT_EQ(calls[0].file, "C:\\Help\\Zentaro.chm");
    EXPECT_EQ(calls[0].command, HH_HELP_CONTEXT);
    EXPECT_EQ(calls[0].data, 4711u);
    EXPECT_TRUE(calls[0].html);
    // bound once: a second call goes to the same entry, whatever is registered now
    ASSERT_EQ(key.set_string("", ""), LONG(ERROR_SUCCESS));
    // The list has not been cleared since the first call, so two entries mean that this one
    // arrived as well.
    control.call(nullptr, "C:\\Help\\Other.chm", HH_DISPLAY_TOPIC, 0);
    EXPECT_EQ(platform::ui::help_calls().size(), 2u);
  }
}

// The administrator check of the network user library: root, or a member of the
// configured group.
TEST_F(System, AdministratorIsRootOrTheConfiguredGroup) {
  HMODULE net = LoadLibraryA("NETAPI32");
  ASSERT_NE(net, nullptr);
  auto get_info = reinterpret_cast<NetUserGetInfoFn>(GetProcAddress(net, "NetUserGetInfo"));
  auto free_buffer = reinterpret_cast<NetApiBufferFreeFn>(GetProcAddress(net, "NetApiBufferFree"));
  ASSERT_TRUE(get_info && free_buffer);
  // Returns the privilege level, or 100 plus the error code, so that an error cannot be mistaken
  // for a level, which runs from 0 to 2. The level is copied out before the buffer is freed, since
  // info points into it.
  auto privilege = [&](const char16_t* user) -> DWORD {
    BYTE* buffer = nullptr;
    const NET_API_STATUS rc = get_info(nullptr, user, 1, &buffer);
    if (rc != NERR_Success) return 100 + rc;
    auto* info = reinterpret_cast<USER_INFO_1*>(buffer);
    const DWORD priv = info->usri1_priv;
    EXPECT_EQ(platform::text::utf16_to_utf8(info->usri1_name), platform::text::utf16_to_utf8(user));
    free_buffer(buffer);
    return priv;
  };
  EXPECT_EQ(privilege(u"root"), USER_PRIV_ADMIN);
  ASSERT_NE(getpwnam("nobody"), nullptr);
  EXPECT_EQ(privilege(u"nobody"), USER_PRIV_USER);
  EXPECT_EQ(privilege(u"no-such-user-here"), 100 + NERR_UserNotFound);
  BYTE* buffer = nullptr;
  // Only the level differs from the calls above, which ask for 1; the next line varies only the
  // server name.
  EXPECT_EQ(get_info(nullptr, u"root", 2, &buffer), ERROR_INVALID_LEVEL);
  EXPECT_EQ(get_info(u"\\\\server", u"root", 1, &buffer), NERR_InvalidComputer);

  // The group of "nobody" named as the administrators' group.
  const passwd* nobody = getpwnam("nobody");
  // getpwnam and getgrgid may return storage that a later lookup overwrites, so the group id and
  // name are used before privilege() runs again.
  const group* g = getgrgid(nobody->pw_gid);
  ASSERT_NE(g, nullptr);
  auto key = platform::registry::Key::create(HKEY_LOCAL_MACHINE, platform::shell::kUsersKey);
  // Must follow the check that "nobody" is an ordinary user: the same account then turns
  // administrator through this value alone, with the library still loaded.
  ASSERT_EQ(key.set_string(platform::shell::kAdministratorGroupValue, g->gr_name),
            LONG(ERROR_SUCCESS));
  EXPECT_EQ(privilege(u"nobody"), USER_PRIV_ADMIN);
  EXPECT_TRUE(platform::shell::is_administrator("nobody"));
  FreeLibrary(net);

  char name[64];
  // Too small for a login name of two or more characters. The failed call puts the needed size,
  // terminator included, into size ("root" gives 5), and the second call passes that on as its
  // buffer size.
  DWORD size = 2;
  EXPECT_FALSE(GetUserNameA(name, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  const std::string me = getpwuid(geteuid())->pw_name;
  EXPECT_EQ(size, me.size() + 1);
  ASSERT_TRUE(GetUserNameA(name, &size));
  EXPECT_EQ(name, me);
}

TEST_F(System, ModulesVersionAndClock) {
  char file[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, file, MAX_PATH);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(platform::path::to_native(file), testkit::bin_dir() / "platform_shell_tests");
  char tiny[8];
  // Eight bytes hold seven characters and the terminator, hence the comparison with the first
  // seven of the full path.
  EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof tiny), 8u);  // cut, and said so
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(tiny), std::string(file, 7));

  // The program answers to its name with ".exe", although the file on disk has no extension.
  EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleA("platform_shell_tests.exe"));
  // GetModuleHandleA finds only modules already loaded. Tests that run earlier in the same process
  // must therefore have released the help library.
  EXPECT_EQ(GetModuleHandleA("hhctrl.ocx"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  HMODULE help = LoadLibraryA("hhctrl.ocx");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(GetModuleHandleA("hhctrl.ocx"), help);
  // A module named by an address inside it: the library's own code, the program's code.
  HMODULE by_address = nullptr;
  // With the reference count unchanged, the single FreeLibrary below still balances the single
  // load.
  const DWORD from =
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  ASSERT_TRUE(GetModuleHandleExA(
      from, reinterpret_cast<LPCSTR>(GetProcAddress(help, reinterpret_cast<LPCSTR>(uintptr_t{14}))),
      &by_address));
  EXPECT_EQ(by_address, help);
  // Static, so that its address lies in the program's image; the stack variable below belongs to
  // no module. by_address still holds the program's handle at that point, so the null check shows
  // that a failed lookup clears it.
  static const int in_program = 0;
  ASSERT_TRUE(GetModuleHandleExA(from, reinterpret_cast<LPCSTR>(&in_program), &by_address));
  EXPECT_EQ(by_address, GetModuleHandleA(nullptr));
  int on_stack = 0;
  EXPECT_FALSE(GetModuleHandleExA(from, reinterpret_cast<LPCSTR>(&on_stack), &by_address));
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(by_address, nullptr);
  ASSERT_GT(GetModuleFileNameA(help, file, MAX_PATH), 0u);
  EXPECT_EQ(platform::path::to_native(file),
            testkit::bin_dir().parent_path() / "lib" / "hhctrl.ocx");
  FreeLibrary(help);

  OSVERSIONINFOA version{};
  EXPECT_FALSE(GetVersionExA(&version));  // the size must be set
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_TRUE(GetVersionExA(&version));
  EXPECT_EQ(version.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_GE(version.dwMajorVersion, 5u);  // the branches for NT 5 and later are taken

  // Must exist before t0 is read, so both readings come from the virtual clock and differ by
  // exactly 1500 ms without waiting. The unsigned subtraction also holds if the counter wraps.
  platform::ScopedVirtualClock clock;
  const DWORD t0 = timeGetTime();
  clock->advance(1500);
  EXPECT_EQ(timeGetTime() - t0, 1500u);
}
