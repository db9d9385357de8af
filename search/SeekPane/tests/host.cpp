// A program in the place of the launcher bar for the search window's tests: it opens the
// catalogue root, shows an owner window, loads libSeekPane.so, looks up its two exports
// by name, opens the search window and runs its message loop through SeekPaneFilterMsg,
// as the bar does: its application object offers each message to its own windows first,
// then to the search window's filter.
//
//   seekpane_host [mode] [owner x y]
//
// The owner window logs what reaches it to $ZENTARO_HOME/seekpane_host.log, one line
// each: "owner <handle>" at start, "clipboard <form> <kind> <id> <count>" and one
// "entry <packageId> <order> <seconds> <source> <location>|<name>|<typeName>" line per
// entry for a block announced by "WM_QVCLIPBOARD", "deleted <id>" and "prefs <wParam>".
// The registered message "SeekPaneHost_Open" (wParam: mode) to the owner calls
// SeekPaneFunc again; WM_CLOSE to the owner ends the program (the search window first).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "catalog/avdb.h"
#include "common/PackageListBlock.h"
#include "platform/classlib/app.h"
#include "platform/clipboard.h"
#include "platform/com/com.h"
#include "platform/gdi/dc.h"
#include "platform/home.h"
#include "platform/kernel/library.h"
#include "platform/locale.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "search/SeekPane.h"

namespace {

SeekPaneFuncFn g_open = nullptr;
SeekPaneFilterMsgFn g_filter = nullptr;
IAVDBRoot* g_root = nullptr;
UINT g_msgClipboard, g_msgDeleted, g_msgPrefs, g_msgOpen;

void Log(const std::string& line) {
  std::ofstream(platform::home_dir() / "seekpane_host.log", std::ios::app) << line << "\n";
}

void LogClipboard() {
  const UINT format = RegisterClipboardFormat(kOrvexClipboardFormat);
  if (!OpenClipboard(nullptr)) {
    Log("clipboard busy");
    return;
  }
  const auto block = CPackageListBlock::FromGlobalMemory(GetClipboardData(format));
  CloseClipboard();
  if (!block) {
    Log("clipboard none");
    return;
  }
  char head[96];
  std::snprintf(head, sizeof head, "clipboard %d %d %d %d", block->form, block->kind, block->id,
                block->count);
  Log(head);
  for (int i = 0; i < block->count; ++i) {
    const PackageListEntry& e = block->entries[static_cast<size_t>(i)];
    Log("entry " + std::to_string(e.packageId) + " " + std::to_string(e.order) + " " +
        std::to_string(e.seconds) + " " + std::to_string(e.source) + " " + e.location + "|" +
        e.name + "|" + e.typeName);
  }
}

HWND SearchWindow() {
  platform::registry::Value v;
  if (platform::registry::read_value(HKEY_CURRENT_USER,
                                     "SOFTWARE\\Kova Corporation\\Zentaro\\SeekPane",
                                     kSeekPaneHwndValue, v) != ERROR_SUCCESS ||
      v.data.size() < 4)
    return nullptr;
  DWORD h = 0;
  std::memcpy(&h, v.data.data(), 4);
  return h ? DwordToHandle(h) : nullptr;
}

LRESULT OwnerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == g_msgClipboard) {
    LogClipboard();
    return 0;
  }
  if (msg == g_msgDeleted) {
    Log("deleted " + std::to_string(static_cast<long>(w)));
    return 0;
  }
  if (msg == g_msgPrefs) {
    Log("prefs " + std::to_string(static_cast<long>(w)));
    return 0;
  }
  if (msg == g_msgOpen) {
    g_open(g_root, 0, h, static_cast<int>(w));
    Log("opened");
    return 0;
  }
  switch (msg) {
    case WM_CLOSE:
      // The search window goes before the root it uses.
      if (HWND search = SearchWindow(); search && IsWindow(search))
        SendMessage(search, WM_CLOSE, 0, 0);
      DestroyWindow(h);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProc(h, msg, w, l);
  }
}

class CSeekPaneHostApp : public CWinApp {
 public:
  CSeekPaneHostApp() : CWinApp("seekpane_host") {}

  BOOL InitInstance() override {
    if (PRIMARYLANGID(GetUserDefaultLCID()) == LANG_JAPANESE)
      platform::res::set_language(LANGID_JAPANESE);
    const int mode = m_args.size() > 1 ? std::atoi(m_args[1].c_str()) : 0;
    const bool placed = m_args.size() > 3;
    const int x = placed ? std::atoi(m_args[2].c_str()) : 100;
    const int y = placed ? std::atoi(m_args[3].c_str()) : 80;

    CoInitialize(nullptr);
    if (FAILED(CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBRoot::kIID,
                                reinterpret_cast<void**>(&g_root))) ||
        FAILED(g_root->Open(nullptr, FALSE, FALSE))) {
      std::fprintf(stderr, "seekpane_host: no catalogue\n");
      return FALSE;
    }
    g_msgClipboard = RegisterWindowMessageA(kOrvexClipboardMessage);
    g_msgDeleted = RegisterWindowMessageA(kSeekPaneToBarPkgDeleteMessage);
    g_msgPrefs = RegisterWindowMessageA("WM_PREFSSHEET_REQUESTED");
    g_msgOpen = RegisterWindowMessageA("SeekPaneHost_Open");

    WNDCLASS wc{};
    wc.lpszClassName = "SeekPaneHost";
    wc.lpfnWndProc = OwnerProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_3DFACE + 1));
    RegisterClass(&wc);
    HWND owner =
        CreateWindowEx(0, "SeekPaneHost", "SeekPane Host", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                       x, y, 240, 50, nullptr, nullptr, nullptr);
    ShowWindow(owner, SW_SHOW);
    Log("owner " + std::to_string(HandleToDword(owner)));

    HMODULE library = LoadLibraryA(kSeekPaneLibrary);
    if (library) {
      g_open = reinterpret_cast<SeekPaneFuncFn>(GetProcAddress(library, kSeekPaneFuncName));
      g_filter =
          reinterpret_cast<SeekPaneFilterMsgFn>(GetProcAddress(library, kSeekPaneFilterMsgName));
    }
    if (!g_open || !g_filter) {
      std::fprintf(stderr, "seekpane_host: no search window library\n");
      return FALSE;
    }
    // As the bar does on a command: once its own window is up.
    PostMessage(owner, g_msgOpen, static_cast<WPARAM>(mode), 0);
    return TRUE;
  }

  // The bar's own windows first, then the search window's filter.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (CWinApp::PreTranslateMessage(msg)) return TRUE;
    return g_filter && g_filter(msg);
  }

  int ExitInstance() override {
    if (g_root) g_root->Release();
    g_root = nullptr;
    CoUninitialize();
    return CWinApp::ExitInstance();
  }
};

}  // namespace

int main(int argc, char** argv) { return AfxWinMain<CSeekPaneHostApp>(argc, argv); }
