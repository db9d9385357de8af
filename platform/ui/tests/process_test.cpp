// Windows of several real processes: handles, posting and sending across processes,
// callbacks without deadlock, dead peers, the socket's checks.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <cstring>

#include "fixture.h"
#include "peer.h"
#include "platform/ui.h"
#include "remote/operations.h"
#include "remote/remote.h"
#include "remote/wire.h"

using namespace uitest;

namespace {

std::atomic<int> g_posts{0};
std::atomic<WPARAM> g_last_w{0};
std::atomic<LPARAM> g_last_l{0};
UINT g_post, g_echo, g_callback, g_hang;

LRESULT test_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == g_post) {
    g_last_w = w;
    g_last_l = l;
    ++g_posts;
    return 0;
  }
  if (msg == g_echo) return static_cast<LRESULT>(w) + l;
  if (msg == g_callback) return SendMessage(DwordToHandle(static_cast<DWORD>(w)), g_echo, 1000, l) + 1;
  return DefWindowProc(h, msg, w, l);
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_post = RegisterWindowMessage("ZT_POST");
    g_echo = RegisterWindowMessage("ZT_ECHO");
    g_callback = RegisterWindowMessage("ZT_CALLBACK");
    g_hang = RegisterWindowMessage("ZT_HANG");
    g_posts = 0;
    WNDCLASS wc;
    wc.lpfnWndProc = test_proc;
    wc.lpszClassName = "ZentaroTestMain";
    RegisterClass(&wc);
  }
  HWND make_main(const char* title) {
    return CreateWindowEx(0, "ZentaroTestMain", title, WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  }
};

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
  EXPECT_TRUE(PostMessage(bh, WM_CLOSE, 0, 0));
  EXPECT_EQ(b.wait(), 0);
  EXPECT_FALSE(IsWindow(bh));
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
  char c;
  EXPECT_EQ(::read(fd, &c, 1), 0);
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
  EXPECT_EQ(log, (std::vector<std::string>{"X post 1 1", "X-decoy post 2 2", "X post 3 3", "X-decoy post 3 3"}));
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
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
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
         std::string both = c.fx.role_of(DwordToHandle(static_cast<uint32_t>(d::call_process_op(c.slot, d::Op::kFind, a).value)));
         a.arg = 2;
         a.s2 = "Popup";
         std::string title = c.fx.role_of(DwordToHandle(static_cast<uint32_t>(d::call_process_op(c.slot, d::Op::kFind, a).value)));
         a.arg = 1;
         a.s1 = "NoSuchClass";
         std::string none = c.fx.role_of(DwordToHandle(static_cast<uint32_t>(d::call_process_op(c.slot, d::Op::kFind, a).value)));
         return both + " " + title + " " + none;
       }},
      {d::Op::kTopLevel, [&](HWND, const Ctx& c) { return roles_of(d::call_process_op(c.slot, d::Op::kTopLevel, {}), c.fx); }},
      {d::Op::kThreadProcess,
       [&](HWND h, const Ctx& c) {
         DWORD pid = 0;
         DWORD tid = GetWindowThreadProcessId(h, &pid);
         // the windows belong to the main thread of their process
         return std::string(pid == c.pid ? "own process" : pid ? "other process" : "none") +
                (tid == c.pid ? " main thread" : tid ? " other thread" : " no thread") + err();
       }},
      {d::Op::kIsVisible, [&](HWND h, const Ctx&) { return std::to_string(IsWindowVisible(h)) + err(); }},
      {d::Op::kIsEnabled, [&](HWND h, const Ctx&) { return std::to_string(IsWindowEnabled(h)) + err(); }},
      {d::Op::kGetLong,
       [&](HWND h, const Ctx&) {
         std::string out;
         for (int i : {GWL_STYLE, GWL_EXSTYLE, GWLP_ID, GWLP_USERDATA}) out += std::to_string(GetWindowLongPtr(h, i)) + " ";
         out += GetWindowLongPtr(h, GWLP_WNDPROC) ? "proc" : "no proc";  // an address of its own process
         return out + err();
       }},
      {d::Op::kEnable,
       [&](HWND h, const Ctx&) {
         BOOL was_disabled = EnableWindow(h, FALSE);
         std::string out = std::to_string(was_disabled) + " " + std::to_string(IsWindowEnabled(h));
         out += " " + std::to_string(EnableWindow(h, was_disabled ? FALSE : TRUE)) + " " + std::to_string(IsWindowEnabled(h));
         return out + err();
       }},
      {d::Op::kShow,
       [&](HWND h, const Ctx&) {
         BOOL was = ShowWindow(h, SW_HIDE);
         std::string out = std::to_string(was) + " " + std::to_string(IsWindowVisible(h));
         out += " " + std::to_string(ShowWindow(h, was ? SW_SHOWNA : SW_HIDE)) + " " + std::to_string(IsWindowVisible(h));
         return out + err();
       }},
      {d::Op::kForeground, [&](HWND h, const Ctx&) { return std::to_string(SetForegroundWindow(h)) + err(); }},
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
      {d::Op::kLastActivePopup, [&](HWND h, const Ctx& c) { return c.fx.role_of(GetLastActivePopup(h)) + err(); }},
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

}  // namespace
