// Windows of several real processes: handles, posting and sending across processes,
// callbacks without deadlock, dead peers, the socket's checks.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cstring>

#include "peer.h"
#include "platform/ui.h"
#include "wire.h"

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

}  // namespace
