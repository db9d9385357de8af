// The playlist window in the test's own process, as the bar has it: made through
// RunLibrary with a window of the test in the bar's place (and one in the search
// window's), its messages run through FilterDLLMsg, message boxes answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ListColumns.h"
#include "MessageBoxes.h"
#include "PlayListDlg.h"
#include "SettingsKeys.h"
#include "ShelfViewApp.h"
#include "ShelfViewResources.h"
#include "fixture.h"
#include "library/ShelfViewNames.h"
#include "platform/controls/message_box.h"
#include "platform/ui.h"
#include "platform/ui/extension.h"

namespace shelfview_test {

using namespace shelfview;

// A click on a dialog's button, posted as a person's click comes: the dialog's own loop
// takes it.
inline void Post(HWND dialog, int id) { PostMessage(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// What reaches the window in the bar's place.
inline std::vector<std::string> g_barHeard;

inline LRESULT BarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == RegisterWindowMessageA(library::kClosedMessage)) {
    g_barHeard.push_back("closed");
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

inline HWND MakeWindow(const char* cls, WNDPROC proc, int x, int y, int w, int h) {
  WNDCLASS wc{};
  wc.lpszClassName = cls;
  wc.lpfnWndProc = proc;
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, cls, cls, WS_POPUP, x, y, w, h, nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOW);
  return window;
}

class PlayListWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    g_barHeard.clear();
    platform::ui::set_monitors({{RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984}}});
    platform::ui::clear_message_box_calls();
    platform::ui::set_message_box_hook([this](const platform::ui::MessageBoxCall& call) {
      boxes.push_back(call.text);
      captions.push_back(call.caption);
      if (onBox) onBox(call);
      return (call.type & MB_TYPEMASK) == MB_YESNO ? answer : IDOK;
    });
    bar = MakeWindow("TestBar", BarProc, 100, 40, 500, 30);
    search = MakeWindow("TestSearch", DefWindowProc, 700, 40, 200, 30);
  }
  void TearDown() override {
    if (HWND w = Published(); w && IsWindow(w)) SendMessage(w, WM_CLOSE, 0, 0);
    Pump();
    DestroyWindow(bar);
    DestroyWindow(search);
    platform::ui::set_message_box_hook(nullptr);
    platform::ui::set_monitors({});
  }

  // This thread's messages, run as the bar runs them.
  static void Pump() {
    MSG m;
    for (int round = 0; round < 3; ++round)
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (platform::ui::run_message_filters(&m) || FilterDLLMsg(&m) ||
            platform::ui::run_modeless_dialog_hook(&m))
          continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
  }
  HWND Published() {
    DWORD h = 0;
    CDatabaseKey().ReadDword(library::kMainWindowHandleValue, h);
    return h ? DwordToHandle(h) : nullptr;
  }
  int Run(long package, long order) {
    const int r = RunLibrary(cat.Root(), nullptr, bar, package, order, 0);
    Pump();
    return r;
  }
  CPlayListDlg* Dlg() { return static_cast<CPlayListDlg*>(CWnd::FromHandlePermanent(Published())); }
  HWND Item(int id) { return GetDlgItem(Published(), id); }
  CRect ClientRectOf(HWND h) {
    CRect r;
    GetClientRect(h, &r);
    return r;
  }
  CRect PlaceOf(int id) {
    CRect r;
    GetWindowRect(Item(id), &r);
    POINT tl{r.left, r.top};
    ScreenToClient(Published(), &tl);
    return CRect(tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height());
  }
  std::vector<int> SelectedRows() {
    std::vector<int> rows;
    HWND list = Item(kContentsList);
    for (int i = ListView_GetNextItem(list, -1, LVNI_SELECTED); i != -1;
         i = ListView_GetNextItem(list, i, LVNI_SELECTED))
      rows.push_back(i);
    return rows;
  }
  std::string Text(int id) {
    char text[300] = {};
    GetWindowText(Item(id), text, sizeof text);
    return text;
  }
  long Albums() {
    first = cat.Package("Alpha", "CD Audio", "Someone", "liner notes");
    for (const char* n : {"One", "Two", "Three", "Four"}) cat.Content(first, {n});
    second = cat.Package("Beta");
    for (const char* n : {"Five", "Six"}) cat.Content(second, {n});
    return first;
  }

  Catalogue cat;
  HWND bar = nullptr, search = nullptr;
  std::vector<std::string> boxes, captions;
  std::function<void(const platform::ui::MessageBoxCall&)> onBox;
  int answer = IDYES;
  long first = 0, second = 0;
};

// The window with the recorder in the bar's place (no start recorded yet), and the
// package's content names and links as the catalogue holds them.
class RecordedWindow : public PlayListWindow {
 protected:
  void SetUp() override {
    PlayListWindow::SetUp();
    InstallRecorder();
    ForgetStarts();
  }
  // The package's content names in playing order, joined by ",".
  std::string Names(long package) {
    return cat.Text(
        "SELECT IFNULL(group_concat(name, ','), '') FROM (SELECT c.name FROM [order] o JOIN "
        "contents c ON c.[contents ID] = o.[contents ID] WHERE o.[package ID] = " +
        std::to_string(package) + " ORDER BY o.[order])");
  }
  // The package's links in their order as "title=address", joined by ",".
  std::string Links(long package) {
    return cat.Text(
        "SELECT IFNULL(group_concat(title || '=' || url, ','), '') FROM (SELECT "
        "title, url FROM pkgurl WHERE [package ID] = " +
        std::to_string(package) + " ORDER BY [order])");
  }
};

}  // namespace shelfview_test
