// Windows of several real processes: handles, posting and sending across processes,
// callbacks without deadlock, dead peers, the socket's checks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "fixture.h"
#include "paint/paint.h"
#include "peer.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/ui.h"
#include "remote/operations.h"
#include "remote/remote.h"
#include "remote/wire.h"

using namespace uitest;

namespace {

std::atomic<int> g_posts{0};
std::atomic<WPARAM> g_last_w{0};
std::atomic<LPARAM> g_last_l{0};
UINT g_post, g_echo, g_callback, g_hang, g_ping;

LRESULT test_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == g_post) {
    g_last_w = w;
    g_last_l = l;
    ++g_posts;
    return 0;
  }
  if (msg == g_echo) return static_cast<LRESULT>(w) + l;
  if (msg == g_callback)
    return SendMessage(DwordToHandle(static_cast<DWORD>(w)), g_echo, 1000, l) + 1;
  if (msg == g_ping)
    return w == 0 ? 1
                  : SendMessage(DwordToHandle(static_cast<DWORD>(l)), g_ping, w - 1,
                                HandleToDword(h)) +
                        1;
  return DefWindowProc(h, msg, w, l);
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_post = RegisterWindowMessage("ZT_POST");
    g_echo = RegisterWindowMessage("ZT_ECHO");
    g_callback = RegisterWindowMessage("ZT_CALLBACK");
    g_hang = RegisterWindowMessage("ZT_HANG");
    g_ping = RegisterWindowMessage("ZT_PING");
    g_posts = 0;
    WNDCLASS wc;
    wc.lpfnWndProc = test_proc;
    wc.lpszClassName = "ZentaroTestMain";
    RegisterClass(&wc);
  }
  HWND make_main(const char* title) {
    return CreateWindowEx(0, "ZentaroTestMain", title, WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                          nullptr, nullptr);
  }
};

// A connection of our own to a peer's window server, for frames the window layer never
// makes (or makes too many of).
class RawClient {
 public:
  explicit RawClient(HWND peer_window) {
    std::string path = platform::ui::runtime_dir() + "/p" +
                       std::to_string(HandleToDword(peer_window) >> 20) + ".sock";
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  // Writes what the socket takes now; false once the server closed the connection.
  bool put(const std::vector<uint8_t>& bytes) {
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return n >= 0 || errno == EAGAIN;
  }
  bool put(const platform::ui::wire::Frame& f) { return put(platform::ui::wire::encode(f)); }
  // The next frame (waiting at most ~5 s); nothing when the connection ended.
  std::optional<platform::ui::wire::Frame> next() {
    auto need = [&](size_t n) {
      while (buf_.size() < n) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return false;
        uint8_t chunk[4096];
        ssize_t r = ::recv(fd_, chunk, sizeof chunk, 0);
        if (r <= 0) return false;
        buf_.insert(buf_.end(), chunk, chunk + r);
      }
      return true;
    };
    if (!need(4)) return std::nullopt;
    uint32_t len;
    std::memcpy(&len, buf_.data(), 4);
    if (!need(4 + size_t{len})) return std::nullopt;
    auto f = platform::ui::wire::decode(buf_.data() + 4, len);
    buf_.erase(buf_.begin(), buf_.begin() + 4 + len);
    return f;
  }
  // Whether the server has closed the connection (whatever it sent before); waits at most
  // `timeout_ms` for a sign.
  bool closed_by_server(int timeout_ms = 5000) {
    uint8_t chunk[4096];
    while (!closed_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, timeout_ms) != 1) return false;
      ssize_t r = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
      if (r <= 0 && !(r < 0 && errno == EAGAIN)) closed_ = true;
    }
    return true;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  std::vector<uint8_t> buf_;
};

platform::ui::wire::Frame send_frame(HWND to, UINT msg, WPARAM w, LPARAM l,
                                     std::vector<uint8_t> blob = {}) {
  platform::ui::wire::Frame f;
  f.kind = platform::ui::wire::kSend;
  f.id = 1;
  f.hwnd = HandleToDword(to);
  f.msg = msg;
  f.wparam = w;
  f.lparam = l;
  f.blob = std::move(blob);
  return f;
}

// A number from /proc/<pid>/status ("VmRSS", in kB; "Threads").
long proc_status(pid_t pid, const std::string& field) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

TEST_F(ProcessTest, PeerPostsAndSendsWithCallbackIntoTheSender) {
  HWND main = nullptr;
  LoopThread loop([&] {
    main = make_main("A");
    publish("A", main);
  });
  ASSERT_NE(main, nullptr);
  Peer b({"client", "A"});
  // B posts (7, -9) with the registered message, then sends ZT_CALLBACK whose handler
  // here sends back into B's window; B exits 0 when the answer is 1006.
  EXPECT_EQ(b.wait(), 0);
  EXPECT_TRUE(eventually([] { return g_posts.load() == 1; }));
  EXPECT_EQ(g_last_w.load(), 7u);
  EXPECT_EQ(g_last_l.load(), -9);
  SendMessage(main, WM_CLOSE, 0, 0);
}

TEST_F(ProcessTest, SendToPeerRunsItsHandlerAndPeerCallsBackIntoUs) {
  Peer b({"serve", "B"});
  HWND bh = lookup("B");
  ASSERT_NE(bh, nullptr);
  EXPECT_TRUE(IsWindow(bh));
  char title[16];
  EXPECT_EQ(GetWindowText(bh, title, sizeof title), 1);
  EXPECT_STREQ(title, "B");
  EXPECT_EQ(FindWindow("zentaropeer", "B"), bh);  // class names ignore case
  EXPECT_EQ(FindWindow(nullptr, "B"), bh);
  EXPECT_EQ(FindWindow(nullptr, "no such"), nullptr);
  // the peer's handler sends back to our window on this thread while we wait
  HWND mine = make_main("mine");
  EXPECT_EQ(SendMessage(bh, g_echo, 40, 2), 42);
  EXPECT_EQ(SendMessage(bh, g_callback, HandleToDword(mine), 5), 1006);
  // posts arrive in order with their integers
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(PostMessage(bh, g_post, i, -i));
  EXPECT_TRUE(eventually([] { return read_log("B").size() == 3; }));
  EXPECT_EQ(read_log("B"), (std::vector<std::string>{"post 1 -1", "post 2 -2", "post 3 -3"}));
  // WM_COPYDATA copies its block to the other process
  const char data[] = "block";
  COPYDATASTRUCT cds;
  cds.dwData = 100;
  cds.cbData = 5;
  cds.lpData = const_cast<char*>(data);
  EXPECT_EQ(SendMessage(bh, WM_COPYDATA, HandleToDword(mine), reinterpret_cast<LPARAM>(&cds)),
            100 + 'b' + 'l' + 'o' + 'c' + 'k');
  // the peer answers a suspend query with a denial
  EXPECT_EQ(platform::ui::inject_power_broadcast(PBT_APMQUERYSUSPEND), BROADCAST_QUERY_DENY);
  EXPECT_TRUE(PostMessage(bh, WM_CLOSE, 0, 0)) << GetLastError();
  EXPECT_EQ(b.wait(), 0);
  EXPECT_FALSE(IsWindow(bh));
  DestroyWindow(mine);
}

// Each side's handler sends back into the other from inside the send it is handling: the
// answers of the nested sends travel on the same connections as the sends around them.
TEST_F(ProcessTest, SendsBetweenProcessesNestTenDeep) {
  Peer b({"serve", "D"});
  HWND bh = lookup("D");
  ASSERT_NE(bh, nullptr);
  HWND mine = make_main("mine");
  EXPECT_EQ(SendMessage(bh, g_ping, 9, HandleToDword(mine)), 10);
  EXPECT_EQ(SendMessage(bh, g_echo, 1, 2), 3);
  DestroyWindow(mine);
}

TEST_F(ProcessTest, PeerIsInputIdleOnceItsLoopWaits) {
  Peer b({"serve", "I"});
  EXPECT_EQ(b.process().wait_input_idle(10000), WAIT_OBJECT_0);
  HWND bh = read_published("I");  // published before its loop started
  ASSERT_NE(bh, nullptr);
  EXPECT_TRUE(IsWindow(bh));
}

TEST_F(ProcessTest, KilledPeerFailsPromptly) {
  Peer b({"serve", "K"});
  HWND bh = lookup("K");
  ASSERT_NE(bh, nullptr);
  ASSERT_EQ(SendMessage(bh, g_echo, 1, 1), 2);
  b.kill();
  SetLastError(0);
  EXPECT_EQ(SendMessage(bh, g_echo, 1, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PostMessage(bh, g_post, 1, 1));
  EXPECT_FALSE(IsWindow(bh));
  ULONG_PTR r = 99;
  EXPECT_EQ(SendMessageTimeout(bh, g_echo, 1, 1, SMTO_NORMAL, 1000, &r), 0);
  EXPECT_EQ(r, 0u);
}

// Posts are not answered, but what one thread posts and sends to another process arrives
// in the order it was made: each send is handled after every post made before it.
TEST_F(ProcessTest, PostsAndSendsOfOneThreadArriveInTheOrderTheyWereMade) {
  Peer b({"serve", "O"});
  HWND bh = lookup("O");
  ASSERT_NE(bh, nullptr);
  const UINT mark = RegisterWindowMessage("ZT_MARK");  // handles the queued posts, then logs
  std::vector<std::string> made;
  for (int i = 1; i <= 300; ++i) {
    if (i % 7 == 0 || i == 300) {
      EXPECT_EQ(SendMessage(bh, mark, i, 0), 0);
      made.push_back("send " + std::to_string(i));
    } else {
      EXPECT_TRUE(PostMessage(bh, g_post, 1000 + i, -i));  // (0xB0 is not logged)
      made.push_back("post " + std::to_string(1000 + i) + " " + std::to_string(-i));
    }
  }
  const auto got = read_log("O");
  EXPECT_EQ(got.size(), made.size());
  for (size_t i = 0; i < std::min(got.size(), made.size()); ++i)
    ASSERT_EQ(got[i], made[i]) << "the first difference, at line " << i + 1;
}

// A post checks the window in its process's table of live windows: a window destroyed in a
// process that goes on refuses posts at once, as a window of this process does.
TEST_F(ProcessTest, APostToADestroyedWindowOfALiveProcessAnswersFalse) {
  Peer b({"flood", "G"});
  HWND main = lookup("G"), gone = lookup("G-busy");
  ASSERT_NE(main, nullptr);
  ASSERT_NE(gone, nullptr);
  EXPECT_TRUE(PostMessage(gone, g_post, 0xB0, 1));  // (not logged)
  ASSERT_EQ(SendMessage(gone, WM_CLOSE, 0, 0), 0);  // destroys it; its thread ends
  SetLastError(0);
  EXPECT_FALSE(PostMessage(gone, g_post, 2, 2));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // a handle of that process that never named a window is refused the same way
  SetLastError(0);
  EXPECT_FALSE(PostMessage(DwordToHandle(HandleToDword(main) | 0xFFFFF), g_post, 3, 3));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // the process's other window still takes posts
  EXPECT_TRUE(PostMessage(main, g_post, 4, 4));
  EXPECT_TRUE(eventually([] { return !read_log("G").empty(); }));
  EXPECT_EQ(read_log("G"), (std::vector<std::string>{"post 4 4"}));
}

TEST_F(ProcessTest, PeerDyingDuringASendEndsTheSend) {
  Peer b({"serve", "H"});
  HWND bh = lookup("H");
  ASSERT_NE(bh, nullptr);
  std::thread killer([&] {
    // kill once the peer is inside the handler that never returns
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    b.kill();
  });
  SetLastError(0);
  EXPECT_EQ(SendMessage(bh, g_hang, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  killer.join();
}

TEST_F(ProcessTest, RegisteredNamesAgreeAcrossProcesses) {
  // the peer registers its names at start; a post with our number reaches its handler
  Peer b({"serve", "N"});
  HWND bh = lookup("N");
  ASSERT_NE(bh, nullptr);
  EXPECT_EQ(RegisterWindowMessage("zt_post"), g_post);  // case is ignored
  EXPECT_GE(g_post, 0xC000u);
  EXPECT_NE(g_post, g_echo);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(SendMessage(bh, g_echo, 2, 3), 5);
}

TEST_F(ProcessTest, CredentialCheckAcceptsOnlyTheSameUser) {
  EXPECT_TRUE(platform::ui::peer_allowed(static_cast<uint32_t>(geteuid())));
  EXPECT_FALSE(platform::ui::peer_allowed(static_cast<uint32_t>(geteuid()) + 1));
  EXPECT_FALSE(platform::ui::peer_allowed(0xFFFFFFFFu));
}

TEST_F(ProcessTest, MalformedFramesAreDroppedAndGoodOnesStillServed) {
  Peer b({"serve", "M"});
  HWND bh = lookup("M");
  ASSERT_NE(bh, nullptr);
  uint32_t slot = HandleToDword(bh) >> 20;
  std::string path = platform::ui::runtime_dir() + "/p" + std::to_string(slot) + ".sock";
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  auto put = [&](const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  };
  namespace w = platform::ui::wire;
  w::Frame post;
  post.kind = w::kPost;
  post.hwnd = HandleToDword(bh);
  post.msg = g_post;
  post.wparam = 1;
  post.lparam = 1;
  // unknown kind; a post cut short; a send whose block claims more than the frame holds
  put({2, 0, 0, 0, 99, 0});
  auto cut = w::encode(post);
  cut.resize(cut.size() - 3);
  uint32_t len = static_cast<uint32_t>(cut.size() - 4);
  std::memcpy(cut.data(), &len, 4);
  put(cut);
  w::Frame send;
  send.kind = w::kSend;
  send.hwnd = HandleToDword(bh);
  send.blob = {1, 2, 3};
  auto lying = w::encode(send);
  uint32_t huge = 1000;
  std::memcpy(lying.data() + lying.size() - 7, &huge, 4);
  put(lying);
  post.wparam = 2;
  post.lparam = 22;
  put(w::encode(post));
  EXPECT_TRUE(eventually([] { return !read_log("M").empty(); }));
  EXPECT_EQ(read_log("M"), (std::vector<std::string>{"post 2 22"}));
  // a length beyond the largest frame closes the connection; the server lives on
  put({0xFF, 0xFF, 0xFF, 0x7F});
  char buf[256];
  ssize_t got;
  while ((got = ::read(fd, buf, sizeof buf)) > 0) {
  }  // the answers to the posts come first
  EXPECT_EQ(got, 0);
  ::close(fd);
  EXPECT_EQ(SendMessage(bh, g_echo, 1, 2), 3);
}

TEST_F(ProcessTest, PostToTheWindowOfIndexFFFFReachesOnlyThatWindow) {
  Peer b({"index", "X"});
  HWND target = lookup("X"), decoy = lookup("X-decoy");
  ASSERT_NE(target, nullptr);
  ASSERT_NE(decoy, nullptr);
  ASSERT_EQ(HandleToDword(target) & 0xFFFFF, 0xFFFFu);
  EXPECT_TRUE(PostMessage(target, g_post, 1, 1));
  // posts to one thread are handled in order: once the second is logged, the first is done
  EXPECT_TRUE(PostMessage(decoy, g_post, 2, 2));
  ASSERT_TRUE(eventually([] { return read_log("X").size() >= 2; }));
  EXPECT_EQ(read_log("X"), (std::vector<std::string>{"X post 1 1", "X-decoy post 2 2"}));
  // a broadcast still reaches every top-level window of the process
  EXPECT_TRUE(PostMessage(HWND_BROADCAST, g_post, 3, 3));
  ASSERT_TRUE(eventually([] { return read_log("X").size() >= 4; }));
  auto log = read_log("X");
  std::sort(log.begin() + 2, log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"X post 1 1", "X-decoy post 2 2", "X post 3 3",
                                           "X-decoy post 3 3"}));
}

// Every operation of the remote table, asked about each window of the fixture in another
// process, answers as the same call about the same window inside this process.
TEST_F(ProcessTest, EveryRemoteOperationAnswersAsInsideTheProcess) {
  namespace d = platform::ui::detail;
  Peer b({"fixture", "F"});
  Fixture remote;
  for (size_t i = 0; i < kRoles.size(); ++i) {
    remote.hwnd[i] = lookup(std::string("F-") + kRoles[i]);
    ASSERT_NE(remote.hwnd[i], nullptr) << kRoles[i];
  }
  Fixture local = make_fixture();
  const uint32_t remote_slot = HandleToDword(remote.hwnd[0]) >> 20;
  const DWORD remote_pid = static_cast<DWORD>(b.pid());

  // Each answer as text, with the last error; handles as the roles they name.
  struct Ctx {
    const Fixture& fx;
    uint32_t slot;
    DWORD pid;
  };
  using Ask = std::function<std::string(HWND, const Ctx&)>;
  auto err = [] { return " e" + std::to_string(GetLastError()); };
  auto text = [](HWND h) {
    char buf[64];
    int n = GetWindowText(h, buf, sizeof buf);
    return std::to_string(n) + ":" + buf + " len " + std::to_string(GetWindowTextLength(h));
  };
  auto rect = [](const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
  };
  auto roles_of = [](const d::Reply& r, const Fixture& fx) {
    std::vector<std::string> v;
    for (uint32_t h : r.list) v.push_back(fx.role_of(DwordToHandle(h)));
    std::sort(v.begin(), v.end());
    std::string out;
    for (auto& s : v) out += s + " ";
    return out;
  };
  std::map<d::Op, Ask> ask = {
      {d::Op::kIsWindow, [&](HWND h, const Ctx&) { return std::to_string(IsWindow(h)) + err(); }},
      {d::Op::kGetText, [&](HWND h, const Ctx&) { return text(h) + err(); }},
      {d::Op::kGetClass,
       [&](HWND h, const Ctx&) {
         char buf[32] = "-";
         int n = GetClassName(h, buf, sizeof buf);
         return std::to_string(n) + ":" + buf + err();
       }},
      {d::Op::kFind,
       [&](HWND h, const Ctx& c) {
         d::OpArgs a;
         a.arg = 3;
         a.s1 = "zentarofixture";
         a.s2 = "Hidden";
         std::string both = c.fx.role_of(DwordToHandle(
             static_cast<uint32_t>(d::call_process_op(c.slot, d::Op::kFind, a).value)));
         a.arg = 2;
         a.s2 = "Popup";
         std::string title = c.fx.role_of(DwordToHandle(
             static_cast<uint32_t>(d::call_process_op(c.slot, d::Op::kFind, a).value)));
         a.arg = 1;
         a.s1 = "NoSuchClass";
         std::string none = c.fx.role_of(DwordToHandle(
             static_cast<uint32_t>(d::call_process_op(c.slot, d::Op::kFind, a).value)));
         return both + " " + title + " " + none;
       }},
      {d::Op::kTopLevel,
       [&](HWND, const Ctx& c) {
         return roles_of(d::call_process_op(c.slot, d::Op::kTopLevel, {}), c.fx);
       }},
      {d::Op::kThreadProcess,
       [&](HWND h, const Ctx& c) {
         DWORD pid = 0;
         DWORD tid = GetWindowThreadProcessId(h, &pid);
         // the windows belong to the main thread of their process
         return std::string(pid == c.pid ? "own process"
                            : pid        ? "other process"
                                         : "none") +
                (tid == c.pid ? " main thread"
                 : tid        ? " other thread"
                              : " no thread") +
                err();
       }},
      {d::Op::kIsVisible,
       [&](HWND h, const Ctx&) { return std::to_string(IsWindowVisible(h)) + err(); }},
      {d::Op::kIsEnabled,
       [&](HWND h, const Ctx&) { return std::to_string(IsWindowEnabled(h)) + err(); }},
      {d::Op::kGetLong,
       [&](HWND h, const Ctx&) {
         std::string out;
         for (int i : {GWL_STYLE, GWL_EXSTYLE, GWLP_ID, GWLP_USERDATA})
           out += std::to_string(GetWindowLongPtr(h, i)) + " ";
         out += GetWindowLongPtr(h, GWLP_WNDPROC) ? "proc"
                                                  : "no proc";  // an address of its own process
         return out + err();
       }},
      {d::Op::kEnable,
       [&](HWND h, const Ctx&) {
         BOOL was_disabled = EnableWindow(h, FALSE);
         std::string out = std::to_string(was_disabled) + " " + std::to_string(IsWindowEnabled(h));
         out += " " + std::to_string(EnableWindow(h, was_disabled ? FALSE : TRUE)) + " " +
                std::to_string(IsWindowEnabled(h));
         return out + err();
       }},
      {d::Op::kShow,
       [&](HWND h, const Ctx&) {
         BOOL was = ShowWindow(h, SW_HIDE);
         std::string out = std::to_string(was) + " " + std::to_string(IsWindowVisible(h));
         out += " " + std::to_string(ShowWindow(h, was ? SW_SHOWNA : SW_HIDE)) + " " +
                std::to_string(IsWindowVisible(h));
         return out + err();
       }},
      {d::Op::kForeground,
       [&](HWND h, const Ctx&) { return std::to_string(SetForegroundWindow(h)) + err(); }},
      {d::Op::kSetText,
       [&](HWND h, const Ctx&) {
         char before[64] = "";
         GetWindowText(h, before, sizeof before);
         std::string out = std::to_string(SetWindowText(h, "新しい題名")) + " " + text(h);
         SetWindowText(h, before);
         return out + err();
       }},
      {d::Op::kIsIconic, [&](HWND h, const Ctx&) { return std::to_string(IsIconic(h)) + err(); }},
      {d::Op::kGetParent, [&](HWND h, const Ctx& c) { return c.fx.role_of(GetParent(h)) + err(); }},
      {d::Op::kIsZoomed, [&](HWND h, const Ctx&) { return std::to_string(IsZoomed(h)) + err(); }},
      {d::Op::kWindowRect,
       [&](HWND h, const Ctx&) {
         RECT r{-1, -1, -1, -1};
         return std::to_string(GetWindowRect(h, &r)) + " " + rect(r) + err();
       }},
      {d::Op::kClientRect,
       [&](HWND h, const Ctx&) {
         RECT r{-1, -1, -1, -1};
         return std::to_string(GetClientRect(h, &r)) + " " + rect(r) + err();
       }},
      {d::Op::kLastActivePopup,
       [&](HWND h, const Ctx& c) { return c.fx.role_of(GetLastActivePopup(h)) + err(); }},
      {d::Op::kDrawView,
       [&](HWND h, const Ctx&) {
         // where a window DC may draw, in its own units
         HDC dc = GetWindowDC(h);
         RECT r{-1, -1, -1, -1};
         int kind = dc ? GetClipBox(dc, &r) : -1;
         std::string answer =
             std::to_string(dc != nullptr) + " " + std::to_string(kind) + " " + rect(r) + err();
         if (dc) ReleaseDC(h, dc);
         return answer;
       }},
      {d::Op::kDamage,
       [&](HWND h, const Ctx&) {
         auto r = d::call_window_op(d::Op::kDamage,
                                    {HandleToDword(h), d::pack_box(RECT{0, 0, 4, 4}), {}, {}});
         return std::to_string(r.ok) + err();
       }},
      {d::Op::kDragHit,
       [&](HWND h, const Ctx& c) {
         // what lies under the window's middle; no window of the fixture takes drops
         RECT r{};
         GetWindowRect(h, &r);
         int64_t at =
             static_cast<uint32_t>((r.left + r.right) / 2) | int64_t{(r.top + r.bottom) / 2} << 32;
         auto a = d::call_process_op(c.slot, d::Op::kDragHit, {0, at, {}, {}});
         return std::to_string(a.ok) + " " + std::to_string(a.list.empty() ? 9 : a.list[0]) + " " +
                c.fx.role_of(DwordToHandle(static_cast<uint32_t>(a.value)));
       }},
      {d::Op::kDragEvent,
       [&](HWND h, const Ctx&) {
         auto a = d::call_window_op(d::Op::kDragEvent, {HandleToDword(h), 0, "not an event", {}});
         return std::to_string(a.ok) + " " + std::to_string(a.value) + err();
       }},
      {d::Op::kDragData,
       [&](HWND, const Ctx& c) {
         auto a = d::call_process_op(c.slot, d::Op::kDragData, {0, 12345, {}, {}});  // no drag runs
         return std::to_string(a.ok) + " " + std::to_string(a.fd != nullptr) + err();
       }},
      {d::Op::kLiveTable,
       [&](HWND, const Ctx& c) {
         auto a = d::call_process_op(c.slot, d::Op::kLiveTable, {});
         return std::to_string(a.ok) + " " + std::to_string(a.fd && *a.fd) + err();
       }},
  };
  Ctx here{local, platform::ui::process_slot(), static_cast<DWORD>(getpid())};
  Ctx there{remote, remote_slot, remote_pid};
  for (const d::Operation& op : d::operations()) {
    auto it = ask.find(op.op);
    ASSERT_NE(it, ask.end()) << "no question for the operation " << op.name;
    for (size_t i = 0; i < kRoles.size(); ++i) {
      SetLastError(0);
      std::string want = it->second(local.hwnd[i], here);
      SetLastError(0);
      std::string got = it->second(remote.hwnd[i], there);
      EXPECT_EQ(got, want) << op.name << " of " << kRoles[i];
    }
  }
  // the one the earlier serving side answered on its own: a child of a hidden parent
  EXPECT_FALSE(IsWindowVisible(remote.of("hidden_child")));
  EXPECT_TRUE(IsWindowVisible(remote.of("child")));
}

// Messages whose parameters point to data, sent to a window of another process: each
// comes back with the answer it gives inside that process, or is refused.
TEST_F(ProcessTest, PointerParametersAreCarriedAsCopiesOrRefused) {
  Peer b({"serve", "P"});
  HWND bh = lookup("P");
  ASSERT_NE(bh, nullptr);
  struct Case {
    const char* what;
    std::function<std::string()> run;  // the answer, with the last error where it tells
    std::string want;
  };
  auto err = [] { return " e" + std::to_string(GetLastError()); };
  const char data[] = "block";
  std::vector<Case> cases = {
      {"WM_SETTEXT carries its text",
       [&] {
         LRESULT r = SendMessage(bh, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("日本語のタイトル"));
         char t[64];
         GetWindowText(bh, t, sizeof t);
         return std::to_string(r) + " " + t;
       },
       "1 日本語のタイトル"},
      {"WM_GETTEXT fills the caller's buffer",
       [&] {
         char t[64] = "untouched";
         LRESULT r = SendMessage(bh, WM_GETTEXT, sizeof t, reinterpret_cast<LPARAM>(t));
         return std::to_string(r) + " " + t;
       },
       "24 日本語のタイトル"},
      {"WM_GETTEXT into a small buffer cuts on a character",
       [&] {
         char t[8] = "1234567";
         LRESULT r = SendMessage(bh, WM_GETTEXT, 5, reinterpret_cast<LPARAM>(t));
         return std::to_string(r) + " " + t + " " + std::string(t + 4);
       },
       "3 日 567"},
      {"WM_GETTEXT of no room writes nothing",
       [&] {
         char t[4] = "abc";
         LRESULT r = SendMessage(bh, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(t));
         return std::to_string(r) + " " + t;
       },
       "0 abc"},
      {"WM_GETTEXTLENGTH is a number",
       [&] { return std::to_string(SendMessage(bh, WM_GETTEXTLENGTH, 0, 0)); }, "24"},
      {"WM_SETTEXT of no text empties it",
       [&] {
         LRESULT r = SendMessage(bh, WM_SETTEXT, 0, 0);
         return std::to_string(r) + " " + std::to_string(GetWindowTextLength(bh));
       },
       "1 0"},
      {"WM_COPYDATA carries its block",
       [&] {
         COPYDATASTRUCT cds;
         cds.dwData = 100;
         cds.cbData = 5;
         cds.lpData = const_cast<char*>(data);
         return std::to_string(SendMessage(bh, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
       },
       std::to_string(100 + 'b' + 'l' + 'o' + 'c' + 'k')},
      {"WM_DEVICECHANGE carries its block",
       [&] {
         DEV_BROADCAST_VOLUME v;
         v.dbcv_unitmask = 1u << ('Q' - 'A');
         return std::to_string(
             SendMessage(bh, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&v)));
       },
       std::to_string(1u << 16)},
      {"a list box string is refused",
       [&] {
         LRESULT r = SendMessage(bh, 0x0180 /* LB_ADDSTRING */, 0, reinterpret_cast<LPARAM>("x"));
         return std::to_string(r) + err();
       },
       "0 e87"},
      {"a notification's header is refused",
       [&] {
         NMHDR n;
         LRESULT r = SendMessage(bh, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&n));
         return std::to_string(r) + err();
       },
       "0 e87"},
      {"an edit's selection pointers are refused",
       [&] {
         DWORD a = 0, e = 0;
         LRESULT r = SendMessage(bh, 0x00B0 /* EM_GETSEL */, reinterpret_cast<WPARAM>(&a),
                                 reinterpret_cast<LPARAM>(&e));
         return std::to_string(r) + err();
       },
       "0 e87"},
      {"a text is sent, never posted",
       [&] {
         BOOL r = PostMessage(bh, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x"));
         return std::to_string(r) + err();
       },
       "0 e1159"},
      {"a copied block is sent, never posted",
       [&] {
         COPYDATASTRUCT cds;
         BOOL r = PostMessage(bh, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
         return std::to_string(r) + err();
       },
       "0 e1159"},
  };
  for (auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.run(), c.want) << c.what;
  }

  // The receiving end refuses the same on its own, whatever a client writes: a pointer
  // parameter that is not carried, a block where none belongs. The peer lives on.
  RawClient raw(bh);
  ASSERT_TRUE(raw.connected());
  struct RawCase {
    const char* what;
    platform::ui::wire::Frame frame;
    bool ok;
    DWORD error;
  };
  std::vector<RawCase> raw_cases = {
      {"a pointer in a list box string", send_frame(bh, 0x0180, 0, 0x10), false,
       ERROR_INVALID_PARAMETER},
      {"a pointer in a notification", send_frame(bh, WM_NOTIFY, 0, 0x10), false,
       ERROR_INVALID_PARAMETER},
      {"a block with a number message", send_frame(bh, g_echo, 1, 2, {1, 2, 3}), false,
       ERROR_INVALID_PARAMETER},
      {"a window text named by an address", send_frame(bh, WM_SETTEXT, 0, 0x10), true, 0},
      {"a text buffer of a terabyte", send_frame(bh, WM_GETTEXT, 1ull << 40, 0x10), true, 0},
      {"a device block too short for its header",
       send_frame(bh, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0x10, {1, 2}), false,
       ERROR_INVALID_PARAMETER},
  };
  for (auto& c : raw_cases) {
    ASSERT_TRUE(raw.put(c.frame)) << c.what;
    auto reply = raw.next();
    ASSERT_TRUE(reply) << c.what;
    EXPECT_EQ(reply->ok, c.ok) << c.what;
    EXPECT_EQ(reply->error, c.error) << c.what;
  }
  platform::ui::wire::Frame post;
  post.kind = platform::ui::wire::kPost;
  post.hwnd = HandleToDword(bh);
  post.msg = WM_NOTIFY;
  post.lparam = 0x10;
  ASSERT_TRUE(raw.put(post));  // dropped unanswered: the next answer is the send's
  auto after = send_frame(bh, g_echo, 40, 1);
  after.id = 10;
  ASSERT_TRUE(raw.put(after));
  auto reply = raw.next();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->id, 10u);
  EXPECT_EQ(reply->lparam, 41);
  post.id = 11;  // a post that asks for its answer is told why it was not queued
  ASSERT_TRUE(raw.put(post));
  reply = raw.next();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->id, 11u);
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->error, DWORD(ERROR_MESSAGE_SYNC_ONLY));
  EXPECT_EQ(SendMessage(bh, g_echo, 40, 2), 42);
  EXPECT_TRUE(PostMessage(bh, WM_CLOSE, 0, 0));
  EXPECT_EQ(b.wait(), 0);
}

// A WM_TIMER that names a procedure runs it only for a timer the thread set with it.
TEST_F(ProcessTest, APostedTimerProcedureRunsOnlyForATimerOfTheThread) {
  static std::atomic<int> foreign{0}, own{0};
  foreign = own = 0;
  TIMERPROC foreign_proc = [](HWND, UINT, UINT_PTR, DWORD) { ++foreign; };
  TIMERPROC own_proc = [](HWND, UINT, UINT_PTR, DWORD) { ++own; };
  HWND h = make_main("timers");
  platform::ScopedVirtualClock vc;
  ASSERT_EQ(SetTimer(h, 7, 100, own_proc), 7u);
  // posted with a procedure of no timer, with the right procedure under another id, and
  // as a thread timer
  PostMessage(h, WM_TIMER, 7, reinterpret_cast<LPARAM>(foreign_proc));
  PostMessage(h, WM_TIMER, 8, reinterpret_cast<LPARAM>(own_proc));
  PostThreadMessage(platform::ui::current_thread_id(), WM_TIMER, 7,
                    reinterpret_cast<LPARAM>(foreign_proc));
  vc->advance(100);  // and the real tick of the timer
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_EQ(foreign.load(), 0);
  EXPECT_EQ(own.load(), 1);
  KillTimer(h, 7);
  DestroyWindow(h);

  // from another process: a post whose lParam is an address of the sender's choosing
  Peer b({"serve", "T"});
  HWND bh = lookup("T");
  ASSERT_NE(bh, nullptr);
  EXPECT_TRUE(PostMessage(bh, WM_TIMER, 1, 0x10));
  EXPECT_TRUE(PostMessage(bh, g_post, 5, 5));
  EXPECT_TRUE(eventually([] { return read_log("T").size() == 1; }));
  EXPECT_EQ(SendMessage(bh, g_echo, 1, 2), 3);  // still alive
}

// One peer floods a server with connections, frames that never end or are too long,
// posts beyond its queue's quota and sends whose answers it never reads; the server
// keeps answering another client at once, with bounded memory and threads.
TEST_F(ProcessTest, AFloodingPeerNeitherStallsNorBloatsTheServer) {
  namespace w = platform::ui::wire;
  Peer b({"flood", "F"});
  HWND main = lookup("F"), busy = lookup("F-busy");
  ASSERT_NE(main, nullptr);
  ASSERT_NE(busy, nullptr);
  ASSERT_EQ(SendMessage(main, g_echo, 1, 1), 2);
  const long rss_before = proc_status(b.pid(), "VmRSS");
  UINT busy_msg = RegisterWindowMessage("ZT_BUSY");

  // posts beyond the quota of a queue whose thread is busy are refused, as in one process:
  // every post answered TRUE is kept (counted once the thread is free again, below)
  ASSERT_TRUE(PostMessage(busy, busy_msg, 0, 0));
  int accepted = 0, refused = 0;
  for (int i = 0; i < 20000; ++i) {
    SetLastError(0);
    if (PostMessage(busy, g_post, 0xB0, i)) {
      ASSERT_EQ(refused, 0) << "post " << i << " taken after " << refused << " refused";
      ++accepted;
    } else {
      ASSERT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_QUOTA)) << "post " << i;
      ++refused;
    }
  }
  // the busy message held a place until the thread took it
  EXPECT_GE(accepted, 10000 - 1);
  EXPECT_LE(accepted, 10000);

  // sends whose answers are never read (on a connection made before the others)
  RawClient deaf(main);
  ASSERT_TRUE(deaf.put(send_frame(main, g_echo, 1, 2)));
  ASSERT_TRUE(deaf.next());
  // connections beyond the cap are closed at once
  std::vector<std::unique_ptr<RawClient>> conns;
  for (int i = 0; i < 300; ++i) conns.push_back(std::make_unique<RawClient>(main));
  // frames longer than any the suite sends close their connection; long frames that never
  // end hold at most one frame's room each
  std::vector<uint8_t> too_long = {0x00, 0x00, 0x00, 0x01};  // 16 MiB
  std::vector<uint8_t> never_ends(4 + 64 * 1024, 0x41);
  uint32_t len = w::kMaxBody;
  std::memcpy(never_ends.data(), &len, 4);
  for (size_t i = 0; i < conns.size(); ++i) conns[i]->put(i % 2 ? too_long : never_ends);
  auto echo = w::encode(send_frame(main, g_echo, 1, 2));
  std::vector<uint8_t> many;
  for (int i = 0; i < 2000; ++i) many.insert(many.end(), echo.begin(), echo.end());
  for (int i = 0; i < 100 && deaf.put(many); ++i) {
  }

  // another client is answered while the flood lasts: a server that waited on the deaf
  // peer or on a frame that never ends would let this call run into its time-out (how fast
  // the answer comes is the machine's business, not this test's)
  ULONG_PTR r = 0;
  EXPECT_TRUE(SendMessageTimeout(main, g_echo, 20, 22, SMTO_NORMAL, 5000, &r));
  EXPECT_EQ(r, 42u);
  EXPECT_TRUE(IsWindow(busy));
  EXPECT_TRUE(deaf.closed_by_server());
  // every connection beyond the cap, and every one that announced a frame too long, is
  // closed; at most the cap's worth wait in the middle of a frame
  EXPECT_TRUE(eventually([&] {
    int closed = 0;
    for (auto& c : conns) closed += c->closed_by_server(0) ? 1 : 0;
    return closed >= 300 - 128;
  }));
  EXPECT_LE(proc_status(b.pid(), "Threads"), 16);
  EXPECT_LT(proc_status(b.pid(), "VmRSS") - rss_before, 64 * 1024);  // kB

  std::ofstream(platform::home_dir() / "F.release").put('\n');
  // the busy thread handles what its queue kept (the busy message held a place until it
  // was taken), then a last post that comes after them
  const UINT count = RegisterWindowMessage("ZT_COUNT");
  EXPECT_TRUE(eventually([&] { return SendMessage(busy, count, 0, 0) >= accepted; }));
  EXPECT_TRUE(PostMessage(busy, g_post, 1, 1));
  EXPECT_TRUE(eventually([] { return !read_log("F").empty(); }));
  const LRESULT handled = SendMessage(busy, count, 0, 0) - 1;
  EXPECT_EQ(handled, accepted);
  EXPECT_TRUE(PostMessage(main, WM_CLOSE, 0, 0));
  EXPECT_EQ(b.wait(), 0);
}

// The window layer's descriptors (slot lock, server socket and its poller, connections,
// the clipboard's lock) are never inherited by a program started from this one.
TEST_F(ProcessTest, EveryDescriptorOfTheWindowLayerIsClosedOnExec) {
  Peer b({"serve", "C"});
  HWND bh = lookup("C");
  ASSERT_NE(bh, nullptr);
  HWND mine = make_main("mine");
  ASSERT_EQ(SendMessage(bh, g_echo, 1, 2), 3);
  ASSERT_TRUE(OpenClipboard(mine));
  std::string run = platform::ui::runtime_dir();
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    if (ec || !(target.rfind("socket:", 0) == 0 || target.rfind(run, 0) == 0 ||
                target == "anon_inode:[eventpoll]"))
      continue;
    int fd = std::stoi(e.path().filename().string());
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) continue;  // the directory listing's own descriptor, gone by now
    ++seen;
    EXPECT_TRUE(flags & FD_CLOEXEC) << target;
  }
  EXPECT_GE(seen, 4);
  CloseClipboard();
  DestroyWindow(mine);
}

}  // namespace
