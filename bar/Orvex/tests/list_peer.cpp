// Another window of the suite handing the bar a "CF_Orvex" list, in its own process:
//
//   orvex_list_peer clip <form> <kind> <id> [location...]
//       puts the block (one entry per location) on the clipboard and posts
//       "WM_QVCLIPBOARD" to the bar's published window; exits 0 when it was posted.
//   orvex_list_peer drag <x> <y> <location...>
//       a window "List Peer" at (x, y), 160 x 100; a left-button press in it drags a block
//       of those files (form 1, kind 2) until the button is let go; writes the drop
//       effect to $ZENTARO_HOME/list_peer.effect and exits.
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/PackageListBlock.h"
#include "orvex/OrvexNames.h"
#include "platform/classlib/ole.h"
#include "platform/clipboard.h"
#include "platform/home.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace {

CPackageListBlock Block(int form, int kind, int id, int argc, char** argv, int first) {
  CPackageListBlock block;
  block.form = form;
  block.kind = kind;
  block.id = id;
  for (int i = first; i < argc && block.count < kPackageListMaxEntries; ++i)
    block.entries[static_cast<size_t>(block.count++)].location = argv[i];
  return block;
}

HWND PublishedBar() {
  HKEY h = nullptr;
  DWORD value = 0, size = sizeof value;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\Orvex", 0, KEY_READ,
                    &h) == ERROR_SUCCESS) {
    RegQueryValueExA(h, orvex::kValueHwnd, nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                     &size);
    RegCloseKey(h);
  }
  return DwordToHandle(value);
}

CPackageListBlock g_drag;

class Source : public CWnd {
 public:
  Source(int x, int y) {
    CreateEx(0, nullptr, "List Peer", WS_POPUP | WS_VISIBLE, x, y, 160, 100, nullptr, nullptr);
  }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_LBUTTONDOWN) {
      COleDataSource source;
      source.CacheGlobalData(
          static_cast<CLIPFORMAT>(RegisterClipboardFormat(kOrvexClipboardFormat)),
          g_drag.ToGlobalMemory());
      const DROPEFFECT effect = source.DoDragDrop(DROPEFFECT_COPY);
      std::ofstream(platform::home_dir() / "list_peer.effect") << effect;
      DestroyWindow();
      PostQuitMessage(0);
      return 0;
    }
    if (msg == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hWnd, &ps);
      HBRUSH brush = CreateSolidBrush(RGB(40, 120, 200));
      FillRect(dc, &ps.rcPaint, brush);
      DeleteObject(brush);
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string role = argc > 1 ? argv[1] : "";
  if (role == "clip" && argc > 4) {
    const CPackageListBlock block =
        Block(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), argc, argv, 5);
    if (!OpenClipboard(nullptr)) return 2;
    EmptyClipboard();
    SetClipboardData(RegisterClipboardFormat(kOrvexClipboardFormat), block.ToGlobalMemory());
    CloseClipboard();
    HWND bar = PublishedBar();
    if (!bar) return 3;
    return PostMessage(bar, RegisterWindowMessageA(kOrvexClipboardMessage), 0, 0) ? 0 : 4;
  }
  if (role == "drag" && argc > 3) {
    g_drag = Block(1, kPackageListContents, 0, argc, argv, 4);
    Source window(std::atoi(argv[2]), std::atoi(argv[3]));
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    return 0;
  }
  return 1;
}
