// A program the drag-and-drop tests start as another process.
//   ole_test_peer target NAME   a window NAME at (400, 100), 200 x 150, whose drop target
//                               answers copy for "CF_Orvex" and files; it logs each event
//                               to NAME.log and writes a dropped block to NAME.bin
#include <fstream>
#include <string>

#include "platform/classlib/ole.h"
#include "platform/home.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace {

// Set once in main before the window exists; the log, the .bin file, the window title and the
// registry key all take their name from it.
std::string g_name;

// Opens for append and closes again on each call, so a line is out of the stream's buffer when the
// call returns and can be read while this process still runs. Lines from an earlier run with the
// same name stay in front.
void log_line(const std::string& line) {
  std::ofstream f(platform::home_dir() / (g_name + ".log"), std::ios::app);
  f << line << "\n";
}

class Target : public COleDropTarget {
 public:
  UINT orvex = RegisterClipboardFormat("CF_Orvex");
  // Shared by enter and over, so both give the same effect for the same data.
  DROPEFFECT answer(COleDataObject* data) const {
    return data->IsDataAvailable(static_cast<CLIPFORMAT>(orvex)) || data->IsDataAvailable(CF_HDROP)
               ? DROPEFFECT_COPY
               : DROPEFFECT_NONE;
  }
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint p) override {
    log_line("enter " + std::to_string(p.x) + "," + std::to_string(p.y));
    return answer(data);
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint) override {
    log_line("over");
    return answer(data);
  }
  void OnDragLeave(CWnd*) override { log_line("leave"); }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint p) override {
    HGLOBAL h = data->GetGlobalData(static_cast<CLIPFORMAT>(orvex));
    if (h) {
      // The stream closes at the end of this block, before the drop line is logged: whoever sees
      // that line finds the .bin file complete.
      std::ofstream f(platform::home_dir() / (g_name + ".bin"), std::ios::binary);
      f.write(static_cast<const char*>(GlobalLock(h)), static_cast<std::streamsize>(GlobalSize(h)));
      GlobalUnlock(h);
      // The handle from GetGlobalData belongs to the caller.
      GlobalFree(h);
    }
    log_line("drop " + std::to_string(effect) + " " + std::to_string(p.x) + "," +
             std::to_string(p.y));
    return h != nullptr;
  }
};

class Window : public CWnd {
 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    // Ends the loop that main runs once the window is destroyed.
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return CWnd::WindowProc(msg, w, l);
  }
};

void publish(const std::string& name, HWND h) {
  HKEY key = nullptr;
  std::string path = "Software\\ZentaroTest\\" + name;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  DWORD v = HandleToDword(h);
  RegSetValueExA(key, "hWnd", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) != "target") return 2;
  g_name = argv[2];
  Window w;
  if (!w.CreateEx(0, nullptr, g_name.c_str(), WS_POPUP | WS_VISIBLE, 400, 100, 200, 150, nullptr,
                  nullptr))
    return 3;
  Target t;
  if (!t.Register(&w)) return 4;
  // Published only after Register succeeded, so a process that finds the handle can start dragging
  // at once.
  publish(g_name, w.m_hWnd);
  return platform::ui::run_message_loop();
}
