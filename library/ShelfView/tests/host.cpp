// A program in the place of the launcher bar for the playlist window's tests: it opens the
// catalogue root, shows its own window (the bar's), loads the library from the path of
// "InstalledPath" of section "database" as the bar does, looks up its two exports by name
// and runs its loop through FilterDLLMsg after its own pre-translation.
//
//   shelfview_host [package order] [--bar x y width height] [--search]
//
// It calls RunLibrary(root, 0, bar window, package, order, 0) once its window is up, and
// again whenever its window hears the registered message "ShelfViewHost_Run" (wParam the
// package, lParam the order), answering with RunLibrary's result. With --search it also
// shows a window in the search window's place and publishes it as "SeekPane_hWnd".
// What reaches the bar's window is written to $ZENTARO_HOME/shelfview_host.log, a line
// each: "bar <handle>", "search <handle>", "run <package> <order> <result>", "closed",
// "prefs <page set>". WM_CLOSE to the bar's window closes the playlist window first and
// ends the program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "catalog/avdb.h"
#include "common/RegistryKey.h"
#include "library/ShelfViewNames.h"
#include "platform/classlib/app.h"
#include "platform/com/com.h"
#include "platform/home.h"
#include "platform/kernel/library.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace {

library::RunLibraryFn g_run = nullptr;
library::FilterDLLMsgFn g_filter = nullptr;
IAVDBRoot* g_root = nullptr;
UINT g_msgClosed, g_msgPrefs, g_msgRun;

void Log(const std::string& line) {
  std::ofstream(platform::home_dir() / "shelfview_host.log", std::ios::app) << line << std::endl;
}

HWND PlayListWindow() {
  DWORD h = 0;
  CDatabaseSettings().ReadDword(library::kMainWindowHandleValue, h);
  return h ? DwordToHandle(h) : nullptr;
}

LRESULT BarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == g_msgClosed && msg) {
    Log("closed");
    return 0;
  }
  if (msg == g_msgPrefs && msg) {
    Log("prefs " + std::to_string(static_cast<long>(w)));
    return 0;
  }
  if (msg == g_msgRun && msg) {
    const int result =
        g_run(g_root, nullptr, h, static_cast<long>(static_cast<int>(w)), static_cast<long>(l), 0);
    Log("run " + std::to_string(static_cast<int>(w)) + " " + std::to_string(l) + " " +
        std::to_string(result));
    return result;
  }
  switch (msg) {
    case WM_CLOSE:
      // The playlist window goes before the root it uses.
      if (HWND list = PlayListWindow(); list && IsWindow(list)) SendMessage(list, WM_CLOSE, 0, 0);
      DestroyWindow(h);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProc(h, msg, w, l);
  }
}

LRESULT PlainProc(HWND h, UINT msg, WPARAM w, LPARAM l) { return DefWindowProc(h, msg, w, l); }

class CShelfViewHostApp : public CWinApp {
 public:
  CShelfViewHostApp() : CWinApp("shelfview_host") {}

  BOOL InitInstance() override {
    if (PRIMARYLANGID(GetUserDefaultLCID()) == LANG_JAPANESE)
      platform::res::set_language(LANGID_JAPANESE);
    long package = 0, order = 0;
    int x = 100, y = 60, width = 360, height = 40;
    bool search = false;
    for (size_t i = 1; i < m_args.size(); ++i) {
      const std::string& a = m_args[i];
      if (a == "--bar" && i + 4 < m_args.size()) {
        x = std::atoi(m_args[i + 1].c_str());
        y = std::atoi(m_args[i + 2].c_str());
        width = std::atoi(m_args[i + 3].c_str());
        height = std::atoi(m_args[i + 4].c_str());
        i += 4;
      } else if (a == "--search") {
        search = true;
      } else if (i + 1 < m_args.size() && package == 0) {
        package = std::atol(a.c_str());
        order = std::atol(m_args[++i].c_str());
      }
    }
    CoInitialize(nullptr);
    if (FAILED(CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBRoot::kIID,
                                reinterpret_cast<void**>(&g_root))) ||
        FAILED(g_root->Open(nullptr, FALSE, FALSE))) {
      std::fprintf(stderr, "shelfview_host: no catalogue\n");
      return FALSE;
    }
    g_msgClosed = RegisterWindowMessageA(library::kClosedMessage);
    g_msgPrefs = RegisterWindowMessageA(library::kPrefsSheetRequestedMessage);
    g_msgRun = RegisterWindowMessageA("ShelfViewHost_Run");

    WNDCLASS wc{};
    wc.lpszClassName = "ShelfViewHostBar";
    wc.lpfnWndProc = BarProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_3DFACE + 1));
    RegisterClass(&wc);
    bar_ = CreateWindowEx(0, "ShelfViewHostBar", "Bar", WS_POPUP | WS_BORDER, x, y, width, height,
                          nullptr, nullptr, nullptr);
    ShowWindow(bar_, SW_SHOW);
    Log("bar " + std::to_string(HandleToDword(bar_)));
    if (search) {
      WNDCLASS sc{};
      sc.lpszClassName = "ShelfViewHostSearch";
      sc.lpfnWndProc = PlainProc;
      sc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
      RegisterClass(&sc);
      HWND s = CreateWindowEx(0, "ShelfViewHostSearch", "Search", WS_POPUP | WS_BORDER, x,
                              y + height + 600, 200, 40, nullptr, nullptr, nullptr);
      ShowWindow(s, SW_SHOW);
      CSectionSettings("SeekPane").WriteDword("SeekPane_hWnd", HandleToDword(s));
      Log("search " + std::to_string(HandleToDword(s)));
    }

    CString path;
    CDatabaseSettings().ReadString(library::kInstalledPathValue, path);
    HMODULE lib = path.IsEmpty() ? nullptr : LoadLibraryA(path);
    if (lib) {
      g_run =
          reinterpret_cast<library::RunLibraryFn>(GetProcAddress(lib, library::kRunLibraryName));
      g_filter = reinterpret_cast<library::FilterDLLMsgFn>(
          GetProcAddress(lib, library::kFilterDLLMsgName));
    }
    if (!g_run || !g_filter) {
      std::fprintf(stderr, "shelfview_host: no library at %s\n", path.c_str());
      return FALSE;
    }
    m_pMainWnd = nullptr;
    // As the bar does on a command: once its own window is up.
    PostMessage(bar_, g_msgRun, static_cast<WPARAM>(package), static_cast<LPARAM>(order));
    return TRUE;
  }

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

 private:
  HWND bar_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) { return AfxWinMain<CShelfViewHostApp>(argc, argv); }
