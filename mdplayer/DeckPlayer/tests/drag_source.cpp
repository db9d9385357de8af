// Another program of the desktop tests, in its own process: a window titled "Packages" that
// drags a catalogue package as a package list ("CF_Orvex", kind 1) when the mouse button
// goes down on it, as the bar and the search window offer theirs.
//   deckplayer_drag_source <package id>
// The drag's answer (the drop effect) goes into $ZENTARO_HOME/drag_source.effect; WM_CLOSE
// ends it.
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/PackageListBlock.h"
#include "platform/classlib/ole.h"
#include "platform/home.h"
#include "platform/ui.h"

namespace {

class Source : public CWnd {
 public:
  explicit Source(int package) : m_package(package) {
    CreateEx(0, nullptr, "Packages", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 420, 80, 200, 120,
             nullptr, nullptr);
  }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_LBUTTONDOWN) {
      CPackageListBlock block;
      block.kind = kPackageListPackage;
      block.id = m_package;
      COleDataSource source;
      source.CacheGlobalData(
          static_cast<CLIPFORMAT>(RegisterClipboardFormat(kOrvexClipboardFormat)),
          block.ToGlobalMemory());
      const DROPEFFECT effect = source.DoDragDrop(DROPEFFECT_COPY);
      std::ofstream(platform::home_dir() / "drag_source.effect") << effect << "\n";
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
  int m_package;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Source window(std::atoi(argv[1]));
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return 0;
}
