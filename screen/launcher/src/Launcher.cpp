/*
 * Turns the suite's registry settings into the launcher's decisions: which definition file fits,
 * how large the bar is and which command an icon runs. The flags from ReadInstallFlags choose the
 * file and give the icon count, from which the bar's width and the screen's place follow. A device
 * name becomes a command in CommandForDevice, and RunInstalledCommand starts it, as it does for
 * the drive audit. No state is kept here between calls.
 */
#include "Launcher.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "common/RegistryKey.h"
#include "platform/kernel/library.h"
#include "platform/kernel/process.h"
#include "platform/registry.h"
#include "platform/shell/files.h"
#include "platform/shell/help.h"
#include "platform/ui/pictures.h"
#include "screen/SpringboardNames.h"

namespace springboard {

namespace {

CRegistryKey Settings(const char* section) {
  return CRegistryKey(kZentaroMaker, kZentaroFamily, section);
}

// A default value of a key of the machine's hives, at most 260 bytes.
bool ReadDefault(HKEY root, const std::string& path, CString* out) {
  if (!out) return false;
  platform::registry::Value v;
  if (platform::registry::read_value(root, path, "", v) != ERROR_SUCCESS) return false;
  // The data can carry its terminating NUL, which would spoil later path lookups and substring
  // searches, so the text ends at the first one.
  std::string text = v.data.substr(0, 260);
  if (const size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  *out = text;
  return true;
}

}  // namespace

InstallFlags ReadInstallFlags() {
  CRegistryKey launcher = Settings(kSection);
  InstallFlags f;
  launcher.ReadDword(kValueVideoCd, f.videoCd);
  if (launcher.ReadDword(kValueDvd, f.dvd) && f.dvd) {
    // ReadDword leaves its target alone when the value is missing, so the flag is cleared first:
    // without "Installed" the DVD player counts as absent.
    f.dvd = 0;
    Settings(kSectionDvd).ReadDword(kValueInstalled, f.dvd);
  }
  launcher.ReadDword(kValueMd, f.md);
  if (launcher.ReadDword(kValueJukebox, f.jukebox) && f.jukebox) {
    CString path;
    f.jukebox = FindAppPath(kJukeboxExe, &path) ? 1 : 0;
  }
  return f;
}

// Flags are summed as stored numbers, not as yes or no: a Video CD value of 2 alone gives 2 + 1 =
// 3 icons.
DWORD IconCount(const InstallFlags& f) { return f.videoCd + f.dvd + f.md + f.jukebox + 1; }

// The remainder by 8 drops the jukebox: Video CD, MD and jukebox make 1 + 4 + 8 = 13, entry 5. The
// sum is 64-bit so that huge stored values land above 15 instead of wrapping back into the table.
const char* DefinitionFileFor(const InstallFlags& f) {
  const uint64_t t =
      uint64_t{f.videoCd} + 2 * uint64_t{f.dvd} + 4 * uint64_t{f.md} + 8 * uint64_t{f.jukebox};
  return t <= 15 ? kDefinitionFiles[t % 8] : "Springboard.ini";
}

// Three icons give (15 + 10) * 8 = 200 pixels; ScreenRect then ends at 165, leaving 35 on either
// side.
int BarWidth(DWORD icons) { return static_cast<int>((5 * icons + 10) * 8); }

RECT ScreenRect(DWORD icons) { return RECT{35, 4, static_cast<LONG>(40 * icons + 45), 40}; }

CString DefinitionFolder() {
  CString folder;
  if (Settings(kSection).ReadString(kValueIniFolder, folder)) return folder;
  char current[261] = {};
  GetCurrentDirectoryA(sizeof current - 1, current);
  folder = current;
  if (folder.empty() || folder.back() != '\\') folder += "\\";
  return folder + kIniFolderName;
}

// Bottom and right are tested last, on the rectangle as already moved: a window near two edges
// ends in the corner, and one larger than the work area lines up with the bottom or right.
bool SnapRect(const RECT& window, const RECT& work, int margin, RECT* out) {
  RECT r = window;
  bool moved = false;
  // Left and top go against the work area's own edges (a task bar there stays visible).
  if (work.left + margin > r.left) {
    OffsetRect(&r, work.left - r.left, 0);
    moved = true;
  }
  if (work.top + margin > r.top) {
    OffsetRect(&r, 0, work.top - r.top);
    moved = true;
  }
  if (work.bottom - margin < r.bottom) {
    OffsetRect(&r, 0, work.bottom - r.bottom);
    moved = true;
  }
  if (work.right - margin < r.right) {
    OffsetRect(&r, work.right - r.right, 0);
    moved = true;
  }
  if (moved) *out = r;
  return moved;
}

bool RunInstalledCommand(const CString& command, const char* tail) {
  if (command.empty()) return false;
  std::vector<std::string> extra;
  if (tail && *tail) {
    // The "x" fills the program's place so that the tail is split as arguments, then it is
    // dropped: " /App" becomes "/App".
    extra = platform::kernel::split_command_line(std::string("x ") + tail);
    extra.erase(extra.begin());
  }
  // The whole value names a program: it runs as it is, blanks and all.
  if (auto program = platform::kernel::resolve_program(command.c_str())) {
    platform::kernel::LaunchRequest request;
    request.program = *program;
    request.args.push_back(command);
    request.args.insert(request.args.end(), extra.begin(), extra.end());
    return platform::kernel::start_process(request) != nullptr;
  }
  // The tail is joined as plain text here, so it must bring its own leading blank.
  CString line = command;
  if (tail) line += tail;
  return WinExec(line.c_str(), SW_SHOW) > 31;
}

bool CommandForDevice(const CString& device, CString* command) {
  const char* section = nullptr;
  if (device == kDeviceBar) section = kSectionBar;
  if (device == kDeviceMd) section = kSectionMd;
  if (device == kDeviceVideoCd) section = kSectionVideoCd;
  if (device == kDeviceDvd) section = kSectionDvd;
  if (section) return Settings(section).ReadString(kValueInstalledPath, *command);
  if (device == kDeviceJukebox) return FindAppPath(kJukeboxExe, command);
  return false;
}

bool FindAppPath(const CString& exe, CString* out) {
  return ReadDefault(HKEY_LOCAL_MACHINE,
                     "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + exe, out);
}

bool ReadAutoPlayCommand(int kind, CString* out) {
  if (kind == 1) return ReadDefault(HKEY_CLASSES_ROOT, "AudioCD\\shell\\play\\command", out);
  if (kind == 2) return ReadDefault(HKEY_CLASSES_ROOT, "DVD\\shell\\play\\command", out);
  return false;
}

bool StartDriveAudit() {
  CString path;
  if (!Settings(kSectionDriveAudit).ReadString(kValueInstalledPath, path)) return false;
  CString audio, dvd;
  const bool inAudio = ReadAutoPlayCommand(1, &audio) && audio.find(path) != std::string::npos;
  const bool inDvd = ReadAutoPlayCommand(2, &dvd) && dvd.find(path) != std::string::npos;
  // An empty path would be found in any command, so it is ruled out here.
  if (!path.empty() && (inAudio || inDvd)) RunInstalledCommand(path, " /App");
  return true;
}

void ShowLauncherHelp(HWND window) {
  CRegistryKey general = Settings(kSectionGeneral);
  CString file;
  DWORD topic = 0;
  if (!general.ReadString(kValueHelpPath, file) || !general.ReadDword(kValueHelpTopic, topic))
    return;
  platform::shell::CallHtmlHelp(window, file.c_str(), 15 /* HH_HELP_CONTEXT */, topic);
}

}  // namespace springboard
