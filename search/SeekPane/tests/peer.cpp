// The other programs of the search window's hand-over tests, in their own processes:
//
//   seekpane_peer reader <file>      copies the "CF_Orvex" block on the clipboard, byte for
//                                    byte, into <file> (nothing when there is none)
//   seekpane_peer target <name> <x> <y> [playlist <package>]
//                                    a window at (x, y), 200 x 150, that takes "CF_Orvex"
//                                    drops (the block's bytes into $ZENTARO_HOME/<name>.drop)
//                                    and, as the library browser's playlist window, the
//                                    blocks announced by "WM_QVCLIPBOARD" (into
//                                    <name>.clip); with "playlist" it publishes itself as
//                                    "MainWindowHandle" showing package <package>. Its
//                                    handle goes into <name>.hwnd; WM_CLOSE ends it.
//   seekpane_peer /Package:<n> /Order:<m> ...
//                                    started as the MD player: appends its arguments, each
//                                    followed by "|", and a new line to recorder.log
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "common/PackageListBlock.h"
#include "platform/classlib/ole.h"
#include "platform/clipboard.h"
#include "platform/home.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace {

std::string g_name;
UINT g_format = 0;

void Write(const std::string& file, const void* data, size_t size) {
  std::ofstream(platform::home_dir() / file, std::ios::binary)
      .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void SetUserDword(const char* name, DWORD value) {
  HKEY h = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Kova Corporation\\Zentaro\\database", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &h, nullptr);
  RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(h);
}

class Target : public CWnd {
 public:
  class Drop : public COleDropTarget {
   public:
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint) override {
      return data->IsDataAvailable(static_cast<CLIPFORMAT>(g_format)) ? DROPEFFECT_COPY
                                                                      : DROPEFFECT_NONE;
    }
    DROPEFFECT OnDragOver(CWnd* w, COleDataObject* data, DWORD k, CPoint p) override {
      return OnDragEnter(w, data, k, p);
    }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint) override {
      HGLOBAL h = data->GetGlobalData(static_cast<CLIPFORMAT>(g_format));
      if (!h) return FALSE;
      Write(g_name + ".drop", GlobalLock(h), GlobalSize(h));
      GlobalUnlock(h);
      GlobalFree(h);
      return TRUE;
    }
  };

  Target(int x, int y) {
    CreateEx(0, nullptr, g_name.c_str(), WS_POPUP | WS_VISIBLE, x, y, 200, 150, nullptr, nullptr);
    drop_.Register(this);
  }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    static const UINT clipboard = RegisterWindowMessageA(kOrvexClipboardMessage);
    if (msg == clipboard) {
      if (OpenClipboard(nullptr)) {
        if (auto bytes = GetClipboardBytes(g_format))
          Write(g_name + ".clip", bytes->data(), bytes->size());
        CloseClipboard();
      }
      return 0;
    }
    if (msg == WM_CLOSE) {
      DestroyWindow();
      PostQuitMessage(0);
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }

 private:
  Drop drop_;
};

}  // namespace

int main(int argc, char** argv) {
  g_format = RegisterClipboardFormat(kOrvexClipboardFormat);
  const std::string role = argc > 1 ? argv[1] : "";
  if (role.rfind("/Package:", 0) == 0) {
    std::ofstream log(platform::home_dir() / "recorder.log", std::ios::app);
    for (int i = 1; i < argc; ++i) log << argv[i] << "|";
    log << "\n";
    return 0;
  }
  if (role == "reader" && argc > 2) {
    if (!OpenClipboard(nullptr)) return 2;
    auto bytes = GetClipboardBytes(g_format);
    CloseClipboard();
    if (!bytes) return 3;
    std::ofstream(argv[2], std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()),
               static_cast<std::streamsize>(bytes->size()));
    return 0;
  }
  if (role == "target" && argc > 4) {
    g_name = argv[2];
    Target window(std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc > 6 && std::string(argv[5]) == "playlist") {
      SetUserDword("MainWindowHandle", HandleToDword(window.m_hWnd));
      SetUserDword("StartupPackageId", static_cast<DWORD>(std::atoi(argv[6])));
    }
    std::ofstream(platform::home_dir() / (g_name + ".hwnd")) << HandleToDword(window.m_hWnd);
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    return 0;
  }
  return 1;
}
