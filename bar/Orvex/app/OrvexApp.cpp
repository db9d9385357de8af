/*
 * Takes the bar's process from its first check to its end. InitInstance passes a row of gates in a
 * fixed order, and a gate that refuses ends the start: the file-types key, a DVD command, the UI
 * library, then the check for another running copy. What is left of the start fills the filter
 * pointers and runs the bar's window modally inside InitInstance, so PreTranslateMessage serves
 * that window's loop while InitInstance is still on the stack. The two mutex handles and the
 * parsed command line are the state these steps share.
 */
#include "OrvexApp.h"

#include "BarModule.h"
#include "OrvexText.h"
#include "common/DriverLibrary.h"
#include "common/RegistryKey.h"
#include "orvex/OrvexNames.h"
#include "platform/com/com.h"
#include "platform/controls/message_box.h"
#include "platform/kernel.h"
#include "platform/kernel/library.h"
#include "platform/kernel/power.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/shell/files.h"
#include "platform/shell/system.h"
#include "platform/ui.h"
#include "uilibrary/uilibrary.h"

using namespace orvex;

namespace {

constexpr UINT kStringOleFailed = 556, kStringNoUiLibrary = 560, kStringHolderRuns = 340,
               kStringVoiceServer = 57353, kStringVoiceProgram = 57355;

CRegistryKey Section(const char* section) {
  return CRegistryKey(kZentaroMaker, kZentaroFamily, section);
}

CString CurrentDirectory() {
  // One byte longer than the size passed and filled with zeros, so the text is terminated even
  // when the call writes nothing.
  char buffer[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(MAX_PATH, buffer);
  return buffer;
}

// Starts the program that "InstalledPath" of `section` names, as the shell's default verb
// does, with `parameters`; nothing when the path is not set.
void StartInstalled(const char* section, const char* parameters) {
  CString path;
  if (!Section(section).ReadString("InstalledPath", path) || path.empty()) return;
  ShellExecuteA(nullptr, nullptr, path, parameters, CurrentDirectory(), SW_SHOWDEFAULT);
}

void Box(const CString& text, UINT type) { ::MessageBox(nullptr, text, kProgramName, type); }

}  // namespace

BOOL COrvexApp::CheckFileTypes() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  // A failed version query counts as an older system. NT 5.1 looks under the machine's key; NT 4.0
  // or a system that is not NT looks under the user's.
  const bool nt5 = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
                   version.dwMajorVersion >= 5;
  HKEY key = nullptr;
  if (RegOpenKeyExA(nt5 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                    "Software\\Kova Corporation\\Zentaro\\FileTypes", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return FALSE;
  RegCloseKey(key);
  return TRUE;
}

BOOL COrvexApp::RequireUiLibrary() {
  DWORD disabled = 0;
  Section(kSection).ReadDword("DisableCUIL", disabled);
  // Tried even when "DisableCUIL" is set: the setting excuses a missing library, it does not keep
  // an installed one from being used.
  if (m_uiLibrary.CreateDispatch(outside::uilibrary::CLSID_UILibrary)) {
    m_uiLibrary.Invoke1Two(0, static_cast<LONG>(GetThreadId()), kProgramName);
    return TRUE;
  }
  if (disabled) return TRUE;
  Box(LoadText(kStringNoUiLibrary), MB_OK | MB_ICONSTOP);
  return FALSE;
}

BOOL COrvexApp::ForwardToRunningBar() {
  m_hInstanceMutex = CreateMutexA(nullptr, TRUE, kInstanceMutex);
  if (!m_hInstanceMutex) return FALSE;  // no mutex at all: this process is the bar
  // CreateMutexA also succeeds when the name exists and tells the difference through the last
  // error alone, so no other system call may come between the two.
  if (GetLastError() == ERROR_ALREADY_EXISTS) return ForwardCommand();
  if (m_cmd.mode == 2 || m_cmd.mode == 3) return TRUE;  // only ever for a running bar
  if (!m_pVpmLock->Acquire()) {
    CString holder;
    if (CRegistryKey(kZentaroMaker, kVpmFamily, kVpmSection).ReadString(kVpmValueAppName, holder))
      Box(FormatText(kStringHolderRuns, holder), MB_OK);
    return TRUE;
  }
  // Owned from its creation, so a second start that waits on it in ForwardCommand blocks until the
  // window lets it go at the end of its set-up.
  m_hWaitHwndMutex = CreateMutexA(nullptr, TRUE, kWaitHwndMutex);
  if (m_hWaitHwndMutex) {
    CString help;
    if (Section("general").ReadString("HelpPath", help)) m_strHelpPath = help;
    m_nHelpTopic = 0;
    Section("general").ReadDword("HelpTopicOrvex", m_nHelpTopic);
  }
  return FALSE;
}

BOOL COrvexApp::ForwardCommand() {
  CRegistryKey bar = Section(kSection);
  // Reads the registry again at each call, because the second call, after the wait, must see a
  // handle published in the meantime. A stored 0 or a window that is gone counts as no bar.
  auto running = [&bar]() -> HWND {
    DWORD value = 0;
    bar.ReadDword(kValueHwnd, value);
    HWND window = DwordToHandle(value);
    return value && IsWindow(window) && GetLastActivePopup(window) ? window : nullptr;
  };
  HWND window = running();
  if (!window) {
    // The running bar has not shown its window yet: its wait mutex is let go then.
    HANDLE wait = CreateMutexA(nullptr, TRUE, kWaitHwndMutex);
    if (!wait) return TRUE;  // a second start never becomes a second bar
    WaitForSingleObject(wait, 10000);
    ReleaseMutex(wait);
    CloseHandle(wait);
    window = running();
  }
  if (!window) return TRUE;
  bar.ReadString(kValueCdromDrive, m_strCdromDrive);
  if (BringsBarToFront(m_cmd)) ::SetForegroundWindow(GetLastActivePopup(window));
  const CommandMessage m =
      SecondStartMessage(m_cmd, m_strCdromDrive, CurrentDirectory(), CommandMessages::Registered());
  if (m.how == CommandMessage::How::None) return TRUE;
  if (!m.path.empty()) {
    // The path goes with its message; "PlayFileName" keeps it too.
    bar.WriteString(kValuePlayFileName, m.path);
    // The size includes the terminating zero: "a.mp3" travels as 6 bytes. The receiver refuses
    // text without that zero or longer than 4096 bytes.
    COPYDATASTRUCT data{kCopyDataPlayFile, static_cast<DWORD>(m.path.size() + 1),
                        const_cast<char*>(m.path.c_str())};
    ULONG_PTR answer = 0;
    // Sent, not posted, since WM_COPYDATA's memory is valid just for the length of the call. It
    // also puts the path in the bar's hands before the message posted below. A hung bar costs five
    // seconds at most.
    SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                        5000, &answer);
  }
  ::PostMessage(window, m.message, m.wParam, m.lParam);
  return TRUE;
}

void COrvexApp::LoadFilters() {
  // The search window's library is the suite's own; the library browser is where its
  // "InstalledPath" says. Either may not be installed.
  m_hSeekPane = LoadLibraryA("libSeekPane.so");
  if (m_hSeekPane)
    m_pfnSeekPaneFilter =
        reinterpret_cast<FilterFn>(GetProcAddress(m_hSeekPane, "SeekPaneFilterMsg"));
  CString shelf;
  // When the path is missing or not accepted, the filter stays null and PreTranslateMessage passes
  // over it.
  if (Section("database").ReadString("InstalledPath", shelf) && IsAbsoluteLibraryPath(shelf)) {
    m_hShelfView = LoadLibraryA(shelf);
    if (m_hShelfView)
      m_pfnLibraryFilter = reinterpret_cast<FilterFn>(GetProcAddress(m_hShelfView, "FilterDLLMsg"));
  }
}

BOOL COrvexApp::RunBar() {
  m_hBarModule = LoadLibraryA(kBarModule);
  auto run = m_hBarModule
                 ? reinterpret_cast<OrvexRunBarFn>(GetProcAddress(m_hBarModule, kRunBarEntry))
                 : nullptr;
  if (!run) {
    CString text;
    text.Format("The bar's window cannot be loaded: %s is missing or damaged.", kBarModule);
    Box(text, MB_OK | MB_ICONSTOP);
    // No window will release the mutex now, so it is done here; otherwise a waiting second start
    // would sit until this process ends or its ten seconds are over.
    if (m_hWaitHwndMutex) {
      ReleaseMutex(m_hWaitHwndMutex);
      CloseHandle(m_hWaitHwndMutex);
      m_hWaitHwndMutex = nullptr;
    }
    return FALSE;
  }
  // Must be set before run, which comes back when the window has ended.
  m_pfnBarFilter = reinterpret_cast<FilterFn>(GetProcAddress(m_hBarModule, kBarFilterEntry));
  BarStart start;
  start.cmd = &m_cmd;
  start.waitHwndMutex = m_hWaitHwndMutex;
  m_hWaitHwndMutex = nullptr;  // the window's own now
  start.helpPath = m_strHelpPath.c_str();
  start.helpTopic = m_nHelpTopic;
  run(&start);
  m_pfnBarFilter = nullptr;
  return TRUE;
}

BOOL COrvexApp::PreTranslateMessage(MSG* pMsg) {
  // The first filter that claims the message ends the chain, and the later ones do not see it.
  if (CWinApp::PreTranslateMessage(pMsg)) return TRUE;
  if (m_pfnSeekPaneFilter && m_pfnSeekPaneFilter(pMsg)) return TRUE;
  if (m_pfnBarFilter && m_pfnBarFilter(pMsg)) return TRUE;
  return m_pfnLibraryFilter && m_pfnLibraryFilter(pMsg);
}

BOOL COrvexApp::InitInstance() {
  platform::res::set_program_module(kModule);
  platform::ui::set_app_title(kProgramName);
  // 1. A fresh installation first runs the playback settings program, in the bar's place.
  if (!CheckFileTypes()) {
    StartInstalled("PlaybackPrefs", nullptr);
    return FALSE;
  }
  // 2, 3.
  if (FAILED(CoInitialize(nullptr))) Box(LoadText(kStringOleFailed), MB_OK);
  SplitCommandLine(m_lpCmdLine, m_cmd);
  m_strCmdPath = m_cmd.path;
  // 4. The DVD player in the bar's place.
  if (m_cmd.deviceDvd) {
    StartInstalled("DVD", nullptr);
    return FALSE;
  }
  // 5-8.
  if (!RequireUiLibrary()) return FALSE;
  m_pVpmLock = std::make_unique<CVpmLock>();
  // A start with recMode 3 may hand its command to a running bar but does not become the bar
  // itself.
  if (ForwardToRunningBar() || m_cmd.recMode == 3) {
    m_pVpmLock.reset();
    return FALSE;
  }
  LoadFilters();
  // 10, 11.
  if (HANDLE voice = OpenMutexA(SYNCHRONIZE, FALSE, kVoiceServerMutex)) {
    CloseHandle(voice);
    CString text = LoadText(kStringVoiceServer);
    text.Replace("%s", LoadText(kStringVoiceProgram));
    Box(text, MB_OK | MB_ICONINFORMATION);
  }
  StartInstalled("DriveAudit", " /App");
  // 12-14. The bar's window; its loop is the bar's main loop.
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  // ES_CONTINUOUS without other flags clears the thread's standing power requests. NT 4.0 and
  // older NT skip the call, NT 5.0 makes it.
  if (!GetVersionExA(&version)) {
    CString text;
    text.Format("The system's version cannot be read (error %u).",
                static_cast<unsigned>(GetLastError()));
    ::MessageBox(nullptr, text, "COM Port Server Error", MB_OK | MB_ICONINFORMATION);
  } else if (!(version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion <= 4)) {
    SetThreadExecutionState(ES_CONTINUOUS);
  }
  RunBar();
  // 15.
  m_pVpmLock.reset();
  // Given up after the VPM lock: the next start to own this mutex asks for that lock at once.
  if (m_hInstanceMutex) {
    ReleaseMutex(m_hInstanceMutex);
    CloseHandle(m_hInstanceMutex);
    m_hInstanceMutex = nullptr;
  }
  // The bar's loop has already run, so FALSE keeps the framework from starting another.
  return FALSE;
}

int COrvexApp::ExitInstance() {
  m_uiLibrary.ReleaseDispatch();
  // Still set when InitInstance ended early; the normal end has closed and nulled it, so it is not
  // closed twice.
  if (m_hInstanceMutex) CloseHandle(m_hInstanceMutex);
  m_hInstanceMutex = nullptr;
  return CWinApp::ExitInstance();
}
