// A small program the window tests start as another process.
//   ui_test_peer serve NAME    makes a window titled NAME, publishes its handle and runs
//                              its loop until WM_CLOSE
//   ui_test_peer client NAME   finds NAME's window, posts and sends to it (see below)
//   ui_test_peer fixture NAME  makes the window fixture, publishes each window as NAME-role
//                              and runs its loop
//   ui_test_peer raw-echo NAME, raw-echo-hops NAME, raw-sink NAME
//                              a bare socket server that writes each frame back (the
//                              benchmark's reference), directly or through another thread,
//                              or (sink) only each frame of a one-byte body
//   ui_test_peer flood NAME    makes a window NAME and, on a second thread, NAME-busy
//   ui_test_peer index NAME    makes a window NAME-decoy, then a window NAME whose index in
//                              this process is 0xFFFF; their posts are logged with their title
//   ui_test_peer draw NAME     makes a window NAME that draws into another process's window
//                              when sent ZT_DRAW (see below)
//   ui_test_peer edit NAME     makes a window with an edit control, publishes the edit as NAME
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "platform/clipboard.h"
#include "platform/controls/input.h"
#include "platform/gdi.h"
#include "platform/home.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace {

std::string g_name;
UINT g_post, g_echo, g_callback, g_count, g_hang, g_busy, g_ping, g_draw, g_mark;
HDC g_drawing_dc = nullptr;  // the window DC ZT_DRAW keeps from step 1 to step 2
long g_posts = 0;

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

HWND lookup(const std::string& name) {
  for (int i = 0; i < 1000; ++i) {
    HKEY key = nullptr;
    std::string path = "Software\\ZentaroTest\\" + name;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      DWORD v = 0, type = 0, size = sizeof v;
      LONG r = RegQueryValueExA(key, "hWnd", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
      RegCloseKey(key);
      if (r == ERROR_SUCCESS && v) return DwordToHandle(v);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

void log_line(const std::string& line) {
  std::ofstream f(platform::home_dir() / (g_name + ".log"), std::ios::app);
  f << line << "\n";
}

bool g_titled = false;  // log lines start with the window's title

LRESULT proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == g_post) {
    ++g_posts;
    std::string prefix;
    if (g_titled) {
      char title[64];
      GetWindowText(h, title, sizeof title);
      prefix = std::string(title) + " ";
    }
    if (w != 0xB0) log_line(prefix + "post " + std::to_string(w) + " " + std::to_string(l));
    return 0;
  }
  if (msg == g_count) return g_posts;
  if (msg == g_mark) {
    // ZT_MARK(n): the posts queued before it are handled first, then "send n" is logged
    MSG m;
    while (PeekMessage(&m, h, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    log_line("send " + std::to_string(w));
    return 0;
  }
  if (msg == g_echo) return static_cast<LRESULT>(w) + l;
  if (msg == g_callback) {
    // Sends back to the caller's window from inside this handler.
    LRESULT back = SendMessage(reinterpret_cast<HWND>(static_cast<uintptr_t>(w)), g_echo, 1000, l);
    return back + 1;
  }
  if (msg == g_ping) {
    // w more hops between this window and the window in l, each inside the one before
    if (w == 0) return 1;
    return SendMessage(DwordToHandle(static_cast<DWORD>(l)), g_ping, w - 1, HandleToDword(h)) + 1;
  }
  if (msg == g_busy) {
    // busy until the test leaves NAME.release in the home (at most 30 s)
    auto release = platform::home_dir() / (g_name + ".release");
    for (int i = 0; i < 15000 && !std::filesystem::exists(release); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 0;
  }
  if (msg == g_draw) {
    // ZT_DRAW(step, window in l) through one window DC of that window kept across the steps:
    // step 1 gets it and draws a red line from (5, 5) to (44, 5) (then GdiFlush); step 2
    // draws one from (10, 70) to (129, 70) and gives the DC back. 1 when drawn.
    HWND target = DwordToHandle(static_cast<DWORD>(l));
    if (w == 1) g_drawing_dc = GetWindowDC(target);
    if (!g_drawing_dc) return 0;
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(g_drawing_dc, red);
    int y = w == 1 ? 5 : 70, x0 = w == 1 ? 5 : 10, x1 = w == 1 ? 45 : 130;
    MoveToEx(g_drawing_dc, x0, y, nullptr);
    BOOL drawn = LineTo(g_drawing_dc, x1, y);
    SelectObject(g_drawing_dc, old);
    DeleteObject(red);
    if (w == 1) {
      GdiFlush();
    } else {
      ReleaseDC(target, g_drawing_dc);
      g_drawing_dc = nullptr;
    }
    return drawn ? 1 : 0;
  }
  if (msg == g_hang) {
    for (;;) pause();
  }
  switch (msg) {
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<COPYDATASTRUCT*>(l);
      LRESULT sum = static_cast<LRESULT>(cds->dwData);
      for (DWORD i = 0; i < cds->cbData; ++i) sum += static_cast<const uint8_t*>(cds->lpData)[i];
      return sum;
    }
    case WM_DEVICECHANGE:
      // the unit mask of a volume's block
      if (l && reinterpret_cast<const DEV_BROADCAST_HDR*>(l)->dbch_devicetype == DBT_DEVTYP_VOLUME)
        return reinterpret_cast<const DEV_BROADCAST_VOLUME*>(l)->dbcv_unitmask;
      return -1;
    case WM_DRAWCLIPBOARD: log_line("drawclipboard"); return 0;
    case WM_CLIPBOARDUPDATE: log_line("clipboardupdate"); return 0;
    case WM_POWERBROADCAST:
      if (w == PBT_APMQUERYSUSPEND) return BROADCAST_QUERY_DENY;
      return TRUE;
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

HWND make_window(const std::string& title) {
  WNDCLASS wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = "ZentaroPeer";
  RegisterClass(&wc);
  return CreateWindowEx(0, "ZentaroPeer", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                        nullptr, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string mode = argv[1];
  g_name = argv[2];
  g_post = RegisterWindowMessage("ZT_POST");
  g_echo = RegisterWindowMessage("ZT_ECHO");
  g_callback = RegisterWindowMessage("ZT_CALLBACK");
  g_count = RegisterWindowMessage("ZT_COUNT");
  g_hang = RegisterWindowMessage("ZT_HANG");
  g_busy = RegisterWindowMessage("ZT_BUSY");
  g_ping = RegisterWindowMessage("ZT_PING");
  g_draw = RegisterWindowMessage("ZT_DRAW");
  g_mark = RegisterWindowMessage("ZT_MARK");
  if (mode == "serve") {
    HWND h = make_window(g_name);
    if (!h) return 3;
    if (argc > 3 && std::string(argv[3]) == "view") {
      // a clipboard viewer in both forms
      AddClipboardFormatListener(h);
      SetClipboardViewer(h);
    }
    publish(g_name, h);
    return platform::ui::run_message_loop();
  }
  if (mode == "raw-echo" || mode == "raw-echo-hops" || mode == "raw-sink") {
    // A bare socket server for the benchmark's reference: each frame (a 32-bit length and
    // that many bytes) is written back as it came, by the thread that read it, or (hops)
    // handed to another thread that writes it, as a window thread answers.
    bool hops = mode == "raw-echo-hops", sink = mode == "raw-sink";
    std::string path = platform::ui::runtime_dir() + "/raw-" + g_name + ".sock";
    ::unlink(path.c_str());
    int lfd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(lfd, 8) != 0)
      return 3;
    for (;;) {
      int fd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return 0;
      std::thread([fd, hops, sink] {
        auto read_frame = [fd](std::vector<uint8_t>& f) {
          uint32_t len;
          if (::recv(fd, &len, 4, MSG_WAITALL) != 4) return false;
          f.resize(4 + len);
          std::memcpy(f.data(), &len, 4);
          return ::recv(fd, f.data() + 4, len, MSG_WAITALL) == static_cast<ssize_t>(len);
        };
        auto write_frame = [fd](const std::vector<uint8_t>& f) {
          return ::send(fd, f.data(), f.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(f.size());
        };
        std::vector<uint8_t> frame;
        if (sink) {
          while (read_frame(frame) && (frame.size() != 5 || write_frame(frame))) {
          }
          ::close(fd);
          return;
        }
        if (!hops) {
          while (read_frame(frame) && write_frame(frame)) {
          }
          ::close(fd);
          return;
        }
        std::mutex m;
        std::condition_variable cv;
        std::deque<std::vector<uint8_t>> todo;
        bool end = false;
        std::thread writer([&] {
          for (;;) {
            std::unique_lock lk(m);
            cv.wait(lk, [&] { return end || !todo.empty(); });
            if (todo.empty()) return;
            auto f = std::move(todo.front());
            todo.pop_front();
            lk.unlock();
            write_frame(f);
          }
        });
        while (read_frame(frame)) {
          std::lock_guard g(m);
          todo.push_back(frame);
          cv.notify_one();
        }
        {
          std::lock_guard g(m);
          end = true;
          cv.notify_one();
        }
        writer.join();
        ::close(fd);
      }).detach();
    }
  }
  if (mode == "draw") {
    HWND h = make_window(g_name);
    if (!h) return 3;
    publish(g_name, h);
    return platform::ui::run_message_loop();
  }
  if (mode == "edit") {
    // the controls library registers "Edit" when it is loaded: a use of it keeps it linked
    [[maybe_unused]] void (*volatile keep)(HWND, const std::string&) = platform::ui::user_type;
    HWND h = make_window(g_name + "-frame");
    HWND field =
        CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE, 5, 5, 80, 20, h, nullptr, nullptr);
    if (!h || !field) return 3;
    SetFocus(field);
    publish(g_name, field);
    return platform::ui::run_message_loop();
  }
  if (mode == "flood") {
    // NAME on this thread; NAME-busy on a thread of its own
    HWND h = make_window(g_name);
    if (!h) return 3;
    std::thread([] {
      HWND busy = make_window(g_name + "-busy");
      publish(g_name + "-busy", busy);
      platform::ui::run_message_loop();
    }).detach();
    publish(g_name, h);
    return platform::ui::run_message_loop();
  }
  if (mode == "fixture") {
    uitest::Fixture f = uitest::make_fixture();
    for (size_t i = 0; i < uitest::kRoles.size(); ++i)
      publish(g_name + "-" + uitest::kRoles[i], f.hwnd[i]);
    return platform::ui::run_message_loop();
  }
  if (mode == "index") {
    g_titled = true;
    HWND decoy = make_window(g_name + "-decoy");
    // uses up the indexes below 0xFFFF with windows that end no loop
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ZentaroBurn";
    RegisterClass(&wc);
    for (;;) {
      HWND h = CreateWindowEx(0, "ZentaroBurn", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr);
      if (!h) return 3;
      uint32_t next = (HandleToDword(h) & 0xFFFFF) + 1;
      DestroyWindow(h);
      if (next == 0xFFFF) break;
    }
    HWND target = make_window(g_name);
    if (!decoy || !target || (HandleToDword(target) & 0xFFFFF) != 0xFFFF) return 3;
    publish(g_name + "-decoy", decoy);
    publish(g_name, target);
    return platform::ui::run_message_loop();
  }
  if (mode == "client") {
    // Finds the server's window, posts (7, -9), then sends a callback request that the
    // server answers by sending back to this process's window. Prints the result.
    HWND target = lookup(g_name);
    if (!target) return 4;
    HWND mine = make_window(g_name + "-client");
    if (!PostMessage(target, g_post, 7, -9)) return 5;
    LRESULT r = SendMessage(target, g_callback, HandleToDword(mine), 5);
    std::printf("%lld\n", static_cast<long long>(r));
    return r == 1006 ? 0 : 6;
  }
  if (mode == "clip-write") {
    // CF_TEXT = NAME, and a 56,848-byte block of the registered "CF_Orvex" format
    UINT orvex = RegisterClipboardFormat("CF_Orvex");
    std::vector<uint8_t> block(56848);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
    for (int i = 0; i < 500 && !OpenClipboard(nullptr); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!EmptyClipboard()) return 7;
    if (!SetClipboardBytes(CF_TEXT, g_name.c_str(), g_name.size() + 1)) return 8;
    if (!SetClipboardBytes(orvex, block.data(), block.size())) return 9;
    return CloseClipboard() ? 0 : 10;
  }
  return 2;
}
