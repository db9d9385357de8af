// Another program of the suite beside the playlist window, in its own process, as the search
// window or a second window of the suite meets it:
//
//   shelfview_list_peer clip <form> <kind> <id> <entry>...
//       puts a "CF_Orvex" block on the clipboard and posts "WM_QVCLIPBOARD" to the playlist
//       window ("MainWindowHandle"); exits 0 when it was posted.
//   shelfview_list_peer text
//       writes the clipboard's text to $ZENTARO_HOME/list_peer.text and exits.
//   shelfview_list_peer drag <x> <y> <form> <kind> <id> <entry>...
//       a window "List Source" at (x, y), 160 x 100; a left-button press in it drags the
//       block until the button is let go; writes "dragging" to $ZENTARO_HOME/list_peer.log
//       when the drag begins and "effect <n>" when it ends, and exits.
//   shelfview_list_peer target <x> <y>
//       a window "List Target" at (x, y), 160 x 100, that takes a dropped block: writes
//       "form kind id count" and a line "packageId order location" per entry to
//       $ZENTARO_HOME/list_peer.dropped and exits.
//
// An entry is "<package>:<order>" (a content of the catalogue) or a file's path.
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/PackageListBlock.h"
#include "common/RegistryKey.h"
#include "library/ShelfViewNames.h"
#include "platform/classlib/ole.h"
#include "platform/clipboard.h"
#include "platform/home.h"
#include "platform/ui.h"

namespace {

CPackageListBlock PeerBlock(char** argv, int first, int argc) {
  CPackageListBlock block;
  block.form = std::atoi(argv[first]);
  block.kind = std::atoi(argv[first + 1]);
  block.id = std::atoi(argv[first + 2]);
  for (int i = first + 3; i < argc && block.count < kPackageListMaxEntries; ++i) {
    PackageListEntry& e = block.entries[static_cast<size_t>(block.count++)];
    const std::string entry = argv[i];
    const size_t colon = entry.find(':');
    if (colon != std::string::npos && colon > 0 &&
        entry.find_first_not_of("0123456789:") == std::string::npos) {
      e.packageId = std::atoi(entry.substr(0, colon).c_str());
      e.order = std::atoi(entry.substr(colon + 1).c_str());
    } else {
      e.location = entry;
    }
  }
  return block;
}

void PeerLog(const std::string& line) {
  std::ofstream(platform::home_dir() / "list_peer.log", std::ios::app) << line << std::endl;
}

UINT OrvexFormat() { return RegisterClipboardFormat(kOrvexClipboardFormat); }

void PaintPeer(HWND h, COLORREF colour) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &ps.rcPaint, brush);
  DeleteObject(brush);
  EndPaint(h, &ps);
}

CPackageListBlock g_peerDrag;

class PeerSource : public CWnd {
 public:
  PeerSource(int x, int y) {
    CreateEx(0, nullptr, "List Source", WS_POPUP | WS_VISIBLE, x, y, 160, 100, nullptr, nullptr);
  }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_LBUTTONDOWN) {
      COleDataSource source;
      source.CacheGlobalData(static_cast<CLIPFORMAT>(OrvexFormat()), g_peerDrag.ToGlobalMemory());
      PeerLog("dragging");
      const DROPEFFECT effect = source.DoDragDrop(DROPEFFECT_COPY);
      PeerLog("effect " + std::to_string(effect));
      DestroyWindow();
      PostQuitMessage(0);
      return 0;
    }
    if (msg == WM_PAINT) {
      PaintPeer(m_hWnd, RGB(40, 120, 200));
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

// Takes a block dropped on the window, writes it out and ends the program.
class PeerDropTarget : public COleDropTarget {
 public:
  static DROPEFFECT Answer(COleDataObject* data) {
    return data && data->IsDataAvailable(static_cast<CLIPFORMAT>(OrvexFormat())) ? DROPEFFECT_COPY
                                                                                 : DROPEFFECT_NONE;
  }
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint) override {
    const DROPEFFECT effect = Answer(data);
    PeerLog("enter " + std::to_string(effect));
    return effect;
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint) override {
    return Answer(data);
  }
  void OnDragLeave(CWnd*) override { PeerLog("leave"); }
  BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT, CPoint) override {
    PeerLog("drop");
    HGLOBAL mem = data ? data->GetGlobalData(static_cast<CLIPFORMAT>(OrvexFormat())) : nullptr;
    PeerLog(mem ? "block" : "no block");
    if (!mem) return FALSE;
    auto block = CPackageListBlock::FromGlobalMemory(mem);
    GlobalFree(mem);
    if (!block) return FALSE;
    std::ofstream out(platform::home_dir() / "list_peer.dropped");
    out << block->form << " " << block->kind << " " << block->id << " " << block->ValidCount()
        << "\n";
    for (int i = 0; i < block->ValidCount(); ++i) {
      const PackageListEntry& e = block->entries[static_cast<size_t>(i)];
      out << e.packageId << " " << e.order << " " << e.location << "\n";
    }
    out.close();
    ::PostMessage(wnd->m_hWnd, WM_CLOSE, 0, 0);
    return TRUE;
  }
};

class PeerTarget : public CWnd {
 public:
  PeerTarget(int x, int y) {
    CreateEx(0, nullptr, "List Target", WS_POPUP | WS_VISIBLE, x, y, 160, 100, nullptr, nullptr);
    target_.Register(this);
  }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_PAINT) {
      PaintPeer(m_hWnd, RGB(60, 160, 80));
      return 0;
    }
    if (msg == WM_CLOSE) {
      target_.Revoke();
      DestroyWindow();
      PostQuitMessage(0);
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }

 private:
  PeerDropTarget target_;
};

int RunPeerLoop() {
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string role = argc > 1 ? argv[1] : "";
  if (role == "clip" && argc > 4) {
    const CPackageListBlock block = PeerBlock(argv, 2, argc);
    if (!OpenClipboard(nullptr)) return 2;
    EmptyClipboard();
    SetClipboardData(OrvexFormat(), block.ToGlobalMemory());
    CloseClipboard();
    DWORD h = 0;
    CDatabaseSettings().ReadDword(library::kMainWindowHandleValue, h);
    if (!h) return 3;
    return PostMessage(DwordToHandle(h), RegisterWindowMessageA(kOrvexClipboardMessage), 0, 0) ? 0
                                                                                               : 4;
  }
  if (role == "text") {
    if (!OpenClipboard(nullptr)) return 2;
    auto bytes = GetClipboardBytes(CF_TEXT);
    CloseClipboard();
    if (!bytes) return 3;
    std::string text(bytes->begin(), bytes->end());
    std::ofstream(platform::home_dir() / "list_peer.text", std::ios::binary)
        << text.substr(0, text.find('\0'));
    return 0;
  }
  if (role == "drag" && argc > 6) {
    g_peerDrag = PeerBlock(argv, 4, argc);
    PeerSource window(std::atoi(argv[2]), std::atoi(argv[3]));
    return RunPeerLoop();
  }
  if (role == "target" && argc > 3) {
    PeerTarget window(std::atoi(argv[2]), std::atoi(argv[3]));
    return RunPeerLoop();
  }
  return 1;
}
