// A stand-in for the MD player in the bar's hand-over tests, started as the MD player is
// (by the path the tests' home names as the MD player's "InstalledPath"), or by a test:
//  - writes its arguments, one per line after "argv", to $ZENTARO_HOME/md_peer.log;
//  - holds "RIDEZARE_MUTEX_SYNCREC" from its start for $MD_PEER_HOLD_MS (default 300 ms),
//    or never takes it when $MD_PEER_NO_MUTEX is set;
//  - with $MD_PEER_NO_IDLE set, never runs a message loop (it sleeps till it is ended);
//  - publishes its window as "main_window_handle" of the section "MD";
//  - on "WM_QVCLIPBOARD" writes the clipboard's block to $ZENTARO_HOME/md_peer.block
//    (and "block" to the log); on "WM_REGISTER_CONTENTS" logs "register <w> <l>";
//  - ends on WM_CLOSE.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "common/PackageListBlock.h"
#include "mdplayer/DeckPlayerNames.h"
#include "platform/classlib/ole.h"
#include "platform/clipboard.h"
#include "platform/home.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace {

void Log(const std::string& line) {
  std::ofstream(platform::home_dir() / "md_peer.log", std::ios::app) << line << "\n";
}

HANDLE g_mutex = nullptr;
UINT g_clipboard = 0, g_register = 0;

class Peer : public CWnd {
 public:
  Peer() { CreateEx(0, nullptr, "MD Peer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_TIMER && w == 1) {
      KillTimer(1);
      if (g_mutex) ReleaseMutex(g_mutex);
      Log("ready");
      return 0;
    }
    if (msg == g_clipboard) {
      COleDataObject data;
      const CLIPFORMAT format =
          static_cast<CLIPFORMAT>(RegisterClipboardFormat(kOrvexClipboardFormat));
      if (data.AttachClipboard() && data.IsDataAvailable(format)) {
        HGLOBAL mem = data.GetGlobalData(format);
        if (auto block = CPackageListBlock::FromGlobalMemory(mem)) {
          const auto bytes = block->ToBytes();
          std::ofstream(platform::home_dir() / "md_peer.block", std::ios::binary)
              .write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
        }
        GlobalFree(mem);
      }
      Log("block");
      return 0;
    }
    if (msg == g_register) {
      Log("register " + std::to_string(static_cast<long>(w)) + " " +
          std::to_string(static_cast<long>(l)));
      return 0;
    }
    if (msg == WM_CLOSE) {
      DestroyWindow();
      PostQuitMessage(0);
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string line = "argv";
  for (int i = 0; i < argc; ++i) line += std::string("\n") + argv[i];
  Log(line);
  Log("pid " + std::to_string(getpid()));
  if (!std::getenv("MD_PEER_NO_MUTEX"))
    g_mutex = CreateMutexA(nullptr, TRUE, mdplayer::kSyncRecMutex);
  g_clipboard = RegisterWindowMessageA(mdplayer::kClipboardMessage);
  g_register = RegisterWindowMessageA(mdplayer::kRegisterContentsMessage);
  Peer window;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\MD", 0, nullptr, 0,
                      KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
    const DWORD value = HandleToDword(window.m_hWnd);
    RegSetValueExA(key, mdplayer::kValueMainWindow, 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  Log("published");
  if (std::getenv("MD_PEER_NO_IDLE")) {
    for (;;) pause();
  }
  const char* hold = std::getenv("MD_PEER_HOLD_MS");
  window.SetTimer(1, hold ? static_cast<UINT>(std::atoi(hold)) : 300u, nullptr);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (g_mutex) CloseHandle(g_mutex);
  return 0;
}
