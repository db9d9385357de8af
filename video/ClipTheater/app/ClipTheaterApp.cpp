/*
 * Takes the player from process start to exit inside InitInstance, which answers FALSE on each
 * path because the window runs modally there and no main message loop is needed afterwards. The
 * checks run in a fixed order: registered messages, the suite's file types, the drive setting, the
 * single copy, the drive check tool and the UI library, and only then the window. The free
 * functions feed these steps with registry strings and with the drive number from the command
 * line. A path that ends early calls CoUninitialize itself before it returns.
 */
#include "ClipTheaterApp.h"

#include <cstdlib>
#include <cstring>

#include "ClipTheaterDlg.h"
#include "common/RegistryKey.h"
#include "common/SingleInstance.h"
#include "options/PrefsSheet.h"
#include "outside/FxPane.h"
#include "outside/MarkerGate.h"
#include "outside/SpinKnob.h"
#include "platform/com/com.h"
#include "platform/com/dispatch.h"
#include "platform/kernel/library.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/process.h"
#include "platform/media/drives.h"
#include "platform/registry.h"
#include "platform/shell/help.h"
#include "platform/shell_notify.h"
#include "platform/ui/pictures.h"
#include "uilibrary/uilibrary.h"

namespace cliptheater {

namespace {

constexpr const char* kZentaroKey = "Software\\Kova Corporation\\Zentaro\\";
// Error boxes of the started program go to the program, not to this process.
constexpr DWORD kCreateDefaultErrorMode = 0x04000000;

// A string value of at most 260 bytes; empty when it cannot be read.
CString ReadMachineString(HKEY root, const CString& path, const char* name) {
  platform::registry::Value v;
  // A null name reads the key's default value, which is how InitInstance gets the AutoPlay
  // command.
  if (platform::registry::read_value(root, path, name ? name : "", v) != ERROR_SUCCESS) return {};
  if (v.type != REG_SZ && v.type != REG_EXPAND_SZ) return {};
  // Registry strings usually carry their closing zero in the data, so the text is cut at the first
  // zero after the length limit is applied.
  std::string text = v.data.substr(0, 260);
  if (const size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}

}  // namespace

// "/Drive:4 /DevChg" splits at index 8, and the digits from index 7 give 4. On false *drive keeps
// its value, so InitInstance can use one variable for both of its calls.
bool ParseDriveCommand(const char* command_line, int* drive) {
  const std::string line = command_line ? command_line : "";
  size_t split = line.find(' ');
  if (split == std::string::npos) split = line.find('\t');
  if (split == std::string::npos) return false;
  const std::string first = line.substr(0, split), second = line.substr(split + 1);
  if (first.compare(0, 7, "/Drive:") != 0 || second != "/DevChg") return false;
  *drive = std::atoi(first.c_str() + 7);
  return true;
}

// "C:\Tools\DriveAudit.exe" in quotes, followed by options, gives DriveAudit.exe. A quote that is
// never closed takes the rest of the line; a path without quotes ends at its first blank, even
// inside a folder name.
CString AutoPlayProgram(const char* command) {
  std::string text = command ? command : "";
  if (!text.empty() && text[0] == '"') {
    const size_t end = text.find('"', 1);
    text = text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  } else if (const size_t blank = text.find(' '); blank != std::string::npos) {
    text.resize(blank);
  }
  if (const size_t slash = text.rfind('\\'); slash != std::string::npos) text.erase(0, slash + 1);
  return text;
}

// A configured drive is answered as it stands, without a look at whether it is still a CD-ROM
// drive. InitInstance ignores the result and calls this for the setting it leaves behind.
CString GetCdromDrive() {
  CString drive;
  if (CRegistryKey(kZentaroMaker, "Zentaro", "VIDEO CD").ReadString("cdrom_drive", drive))
    return drive;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string root{letter, ':'};
    if (platform::media::drive_type(root) == platform::media::DRIVE_CDROM) {
      CRegistryKey(kZentaroMaker, "Zentaro", "VIDEO CD").WriteString("cdrom_drive", root);
      return root;
    }
  }
  return {};
}

void ShowHelp(HWND owner) {
  const CString general = CString(kZentaroKey) + "general";
  const CString file = ReadMachineString(HKEY_LOCAL_MACHINE, general, "HelpPath");
  DWORD topic = 0;
  platform::registry::Value v;
  // Topic stays 0 unless the value is a DWORD with all four bytes present; the copy avoids reading
  // a number straight out of a byte string.
  if (platform::registry::read_value(HKEY_LOCAL_MACHINE, general, "HelpTopicVCD", v) ==
          ERROR_SUCCESS &&
      v.type == REG_DWORD && v.data.size() >= 4)
    std::memcpy(&topic, v.data.data(), 4);
  if (file.empty()) return;
  platform::shell::CallHtmlHelp(owner, file, HH_HELP_CONTEXT, topic);
}

}  // namespace cliptheater

using namespace cliptheater;

BOOL CClipTheaterApp::InitInstance() {
  if (FAILED(CoInitialize(nullptr)))
    ::MessageBox(nullptr, cliptheater::LoadText(102), cliptheater::LoadText(120),
                 MB_OK | MB_ICONEXCLAMATION);
  for (const char* name : {kMarkerReleaseRequestMessage, kPrefsSheetModifiedMessage,
                           kSpinKnobMessage, kEffectOperationMessage, kEffectOffMessage})
    RegisterWindowMessageA(name);

  // Without the suite's file types the settings program runs first, in place of this one.
  HKEY types = nullptr;
  // The key is opened only to learn whether it exists, and is closed again unused.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, CString(kZentaroKey) + "FileTypes", 0, KEY_READ, &types) !=
      ERROR_SUCCESS) {
    CString command = ReadMachineString(HKEY_LOCAL_MACHINE, CString(kZentaroKey) + "PlaybackPrefs",
                                        "InstalledPath");
    if (!command.empty()) {
      STARTUPINFOA start{};
      start.cb = sizeof start;
      PROCESS_INFORMATION info{};
      // CreateProcessA takes a writable command line, hence data(). Closing both handles does not
      // end the started program; nothing here waits for it.
      if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, kCreateDefaultErrorMode,
                         nullptr, nullptr, &start, &info)) {
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
      }
    }
    CoUninitialize();
    return FALSE;
  }
  RegCloseKey(types);

  GetCdromDrive();

  int drive = -1;
  // Lives until InitInstance returns, so it spans the whole run of the window below.
  const CSingleInstance instance(kMutexName);
  if (instance.Result() == CSingleInstance::kAnotherRuns) {
    // Another copy runs: bring it forward and hand it the drive request.
    if (HWND running = CSingleInstance::ActivateRunning(cliptheater::LoadText(120))) {
      // SendMessageA returns only after the running copy has handled the request, so this process
      // does not end before that.
      if (ParseDriveCommand(m_lpCmdLine, &drive))
        SendMessageA(running, kMsgDriveRequest, static_cast<WPARAM>(drive), 0);
    }
    CoUninitialize();
    return FALSE;
  }

  // When the drive check tool owns audio-CD AutoPlay, it runs beside the player.
  const CString autoplay =
      ReadMachineString(HKEY_CLASSES_ROOT, "AudioCD\\shell\\play\\command", nullptr);
  if (!autoplay.empty() && strcasecmp(AutoPlayProgram(autoplay).c_str(), "DriveAudit.exe") == 0) {
    const CString tool =
        ReadMachineString(HKEY_LOCAL_MACHINE, CString(kZentaroKey) + "DriveAudit", "Installedpath");
    if (!tool.empty()) WinExec(tool + " /App", SW_SHOW);
  }

  bool ui_library = false;
  {
    // Only a probe: the inner block releases the object before the window opens. Without the
    // library no window is made and the program ends.
    COleDispatchDriver ui;
    ui_library = ui.CreateDispatch(outside::uilibrary::CLSID_UILibrary);
  }
  if (ui_library) {
    // The dialog is destroyed at the end of this block, so the COM objects it holds are released
    // before CoUninitialize.
    CClipTheaterDlg dlg;
    m_pMainWnd = &dlg;
    // Must come before DoModal, because OnInitDialog reads the start drive.
    if (ParseDriveCommand(m_lpCmdLine, &drive)) dlg.SetStartDrive(drive);
    dlg.DoModal();
    m_pMainWnd = nullptr;
  }
  CoUninitialize();
  return FALSE;
}
