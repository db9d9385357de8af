// What the installation step sets up for the platform itself: the commands and settings
// its system services read, its own object servers and its folders. (The platform knows
// nothing of the installation program, so its rows are kept here.)
#include <exception>
#include <string>

#include "install/table.h"
#include "platform/shell/resolve.h"

namespace {

using namespace install;

const RegistryRow kPlatformRegistry[] = {
    // The browser and mail commands: a URL or mail address goes after them as one
    // argument (the openers take their command line whole).
    {HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "", REG_SZ, "xdg-open"},
    {HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", "", REG_SZ, "xdg-email"},
    // Who counts as an administrator besides root: the members of this group.
    {HKEY_LOCAL_MACHINE, "Software\\Zentaro\\Users", "AdministratorGroup", REG_SZ, "sudo"},
};

constexpr ServerLibrary kServers[] = {
    // The shell link object.
    {"${LIB}/libplatform_shell_link.so"},
    // The filter graph's class.
    {"${LIB}/libplatform_media_graph.so"},
};

// The suite's private folder for temporary files.
bool MakeTempFolder(const Context&, std::string& detail) {
  try {
    detail = platform::shell::temp_folder().string();
    return true;
  } catch (const std::exception& e) {
    detail = e.what();
    return false;
  }
}

const Hook kHooks[] = {
    {"make the folder for temporary files", MakeTempFolder},
};

}  // namespace

namespace install::tables {

const Table& platform() {
  static const Table table{"platform", {}, kPlatformRegistry, {}, {}, kServers, kHooks};
  return table;
}

}  // namespace install::tables
