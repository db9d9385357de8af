// Queues, sending between threads, nested loops, timers on the virtual clock, filters.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "peer.h"
#include "platform/clock.h"
#include "platform/kernel/power.h"
#include "platform/ui.h"

using namespace uitest;

namespace {

// Drives the window message layer and checks the order in which messages come out of it. Most
// tests create windows whose procedures record what reaches them, then post, send or advance a
// virtual clock and compare the record. A Recorder travels as the creation parameter into the
// window's user data, so it must outlive its window. The tests' own thread keeps one queue from
// test to test, so messages or filters left behind would disturb later ones. Where a second thread
// is needed, it creates its own window, because a window's messages are served by the thread that
// made it.
struct Recorder {
  std::vector<std::pair<UINT, WPARAM>> seen;
  std::atomic<int> timers{0};
};

// The user data is read before WM_CREATE stores it, so messages up to and including creation see a
// null Recorder; the later lines therefore test r.
LRESULT rec_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto* r = reinterpret_cast<Recorder*>(GetWindowLongPtr(h, GWLP_USERDATA));
  if (msg == WM_CREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(l);
    SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    return 0;
  }
  if (r && msg == WM_TIMER) ++r->timers;
  // The WM_USER threshold keeps system traffic out of the record. Registered messages lie above
  // it, so the broadcast test is recorded too.
  if (r && msg >= WM_USER) r->seen.emplace_back(msg, w);
  if (msg == WM_USER + 1) return static_cast<LRESULT>(w) * 2;
  return DefWindowProc(h, msg, w, l);
}

// The static initialiser registers the class once even if several threads arrive together. Call
// this on the thread that is to pump the window.
HWND make(Recorder* r, const char* title = "w") {
  static bool registered = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = rec_proc;
    wc.lpszClassName = "Rec";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowEx(0, "Rec", title, 0, 0, 0, 10, 10, nullptr, nullptr, r);
}

TEST(Messages, PostPeekGetDispatchAndQuit) {
  Recorder r;
  HWND h = make(&r);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  PostMessage(h, WM_USER + 5, 1, 0);
  PostMessage(h, WM_USER + 6, 2, 0);
  PostThreadMessage(platform::ui::current_thread_id(), WM_USER + 7, 3, 0);
  // filtered peek without removal leaves the message in place
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 6, WM_USER + 6, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 2u);
  // Removing by filter takes the second post out of turn, so the unfiltered peek that follows
  // finds WM_USER + 5 as the oldest left.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 6, WM_USER + 6, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 5));
  DispatchMessage(&m);
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.hwnd, nullptr);  // the thread message
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 7));
  PostQuitMessage(3);
  PostMessage(h, WM_USER + 8, 4, 0);
  // quit comes after what was posted before it is looked at
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 8));
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, 3u);
  // The other messages were fetched but not dispatched, so the procedure saw just this one.
  EXPECT_EQ(r.seen, (std::vector<std::pair<UINT, WPARAM>>{{WM_USER + 5, 1}}));
  DestroyWindow(h);
  SetLastError(0);
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 1, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Two threads that send to each other from inside their handlers.
UINT kPingPong = WM_USER + 50;
// Each call hands w - 1 to the partner window and adds 1 to its answer; w == 0 ends the chain with
// 1. A chain started with w thus returns w + 1. Both windows need their partner in the user data
// first.
LRESULT pingpong_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == kPingPong) {
    HWND other = reinterpret_cast<HWND>(GetWindowLongPtr(h, GWLP_USERDATA));
    if (w == 0) return 1;
    // This blocks the thread until the partner answers, and the partner sends back here before it
    // does. The wait must serve incoming sends or both threads would hang.
    return SendMessage(other, kPingPong, w - 1, 0) + 1;
  }
  return DefWindowProc(h, msg, w, l);
}

TEST(Messages, SendsBetweenThreadsNestWithoutDeadlock) {
  WNDCLASS wc;
  wc.lpfnWndProc = pingpong_proc;
  wc.lpszClassName = "PingPong";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND mine = CreateWindowEx(0, "PingPong", "a", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr);
  HWND theirs = nullptr;
  // theirs is read right after this statement, which relies on the setup having finished when the
  // constructor returns.
  LoopThread t([&] {
    theirs = CreateWindowEx(0, "PingPong", "b", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr);
    SetWindowLongPtr(theirs, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(mine));
  });
  SetWindowLongPtr(mine, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(theirs));
  // 10 hops between the threads, each waiting in a send while serving the next
  EXPECT_EQ(SendMessage(theirs, kPingPong, 9, 0), 10);
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(theirs, &pid), t.tid());
  EXPECT_EQ(pid, static_cast<DWORD>(getpid()));
  // Sending runs the close on the owning thread and returns once it is handled, so the window can
  // be checked at once.
  SendMessage(theirs, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(theirs));
}

TEST(Messages, SendTimeoutRunsOnThePlatformClock) {
  platform::ScopedVirtualClock vc;
  Recorder r;
  std::atomic<HWND> other{nullptr};
  std::atomic<bool> release{false};
  std::thread t([&] {
    other = make(&r);
    // does not pump until released
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    DestroyWindow(other);
  });
  ASSERT_TRUE(eventually([&] { return other != nullptr; }));
  ULONG_PTR result = 7;
  // The test thread is blocked in the send, so another thread must move the clock. It waits for
  // the send to be waiting first: advancing earlier would put the deadline at 1000 with the clock
  // stopped at 500.
  std::thread advancer([&] {
    vc->await_waiters(1);
    vc->advance(500);
  });
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeout(other, WM_USER + 1, 21, 0, SMTO_NORMAL, 500, &result), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  advancer.join();
  release = true;
  t.join();
}

TEST(Messages, TimerOf400msFiresTenTimesIn4SecondsOfVirtualTime) {
  platform::ScopedVirtualClock vc;
  Recorder r;
  HWND h = nullptr;
  LoopThread loop([&] { h = make(&r); });
  // set from another thread; the ticks arrive on the window's thread
  ASSERT_EQ(SetTimer(h, 1, 400, nullptr), 1u);
  // Each tick is awaited before time moves on, because missed periods merge into one. At ms = 800
  // the count must be 2, at 4000 it must be 10.
  for (int ms = 100; ms <= 4000; ms += 100) {
    vc->advance(100);
    if (ms % 400 == 0) {
      ASSERT_TRUE(eventually([&] { return r.timers.load() == ms / 400; })) << ms;
    }
  }
  EXPECT_EQ(r.timers.load(), 10);
  EXPECT_TRUE(KillTimer(h, 1));
  EXPECT_FALSE(KillTimer(h, 1));
  vc->advance(4000);
  // The sends make a round trip through the window's thread, giving a stray tick the chance to
  // show before the count is read.
  SendMessage(h, WM_NULL, 0, 0);
  SendMessage(h, WM_NULL, 0, 0);
  EXPECT_EQ(r.timers.load(), 10);
}

TEST(Messages, TimerPeriodsMissedWhileBusyCoalesce) {
  platform::ScopedVirtualClock vc;
  Recorder r;
  HWND h = make(&r);
  SetTimer(h, 5, 100, nullptr);
  // Ten periods of 100 ms pass with nobody pumping, yet one WM_TIMER is expected. The timer then
  // carries on with its next period.
  vc->advance(1000);
  MSG m;
  int timers = 0;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_TIMER) ++timers;
    DispatchMessage(&m);
  }
  EXPECT_EQ(timers, 1);
  vc->advance(100);
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.wParam, 5u);
  DestroyWindow(h);
  EXPECT_FALSE(KillTimer(h, 5));
}

// A handler that runs a nested loop (as a modal dialog does) keeps serving posts.
TEST(Messages, NestedLoopInsideAHandlerPumpsAndQuitReachesTheOuterLoop) {
  struct Ctx {
    int nested_seen = 0;
    bool in_nested = false;
  } ctx;
  // A lambda without captures is needed for the procedure pointer, so the context is reached
  // through a static.
  static Ctx* g_ctx;
  g_ctx = &ctx;
  WNDCLASS wc;
  wc.lpszClassName = "Nest";
  wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_USER + 1) {
      g_ctx->in_nested = true;
      PostMessage(h, WM_USER + 2, 0, 0);
      PostMessage(h, WM_USER + 3, 0, 0);
      // nested loop until WM_USER+3 ends it
      MSG m;
      while (GetMessage(&m, nullptr, 0, 0)) {
        DispatchMessage(&m);
        // Leaving right after WM_USER + 3 matters: the queue is then empty, and another GetMessage
        // would take the WM_QUIT meant for the outer loop.
        if (m.message == WM_USER + 3) break;
      }
      g_ctx->in_nested = false;
      return 0;
    }
    if (msg == WM_USER + 2 && g_ctx->in_nested) ++g_ctx->nested_seen;
    return DefWindowProc(h, msg, w, l);
  };
  RegisterClass(&wc);
  HWND h = CreateWindowEx(0, "Nest", "n", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr);
  // The queue runs WM_USER + 1, then + 9; handling the first appends + 2 and + 3, so the nested
  // loop meets + 9 before its own two posts.
  PostMessage(h, WM_USER + 1, 0, 0);
  int id = platform::ui::add_message_filter(
      [](MSG* m) { return m->message == WM_USER + 9 ? TRUE : FALSE; });
  PostMessage(h, WM_USER + 9, 0, 0);
  PostQuitMessage(6);  // seen by the outer loop once the queue is empty
  EXPECT_EQ(platform::ui::run_message_loop(), 6);
  EXPECT_EQ(ctx.nested_seen, 1);
  platform::ui::remove_message_filter(id);
  DestroyWindow(h);
}

// The filters capture a local vector by reference, so they must be removed before the test
// returns.
TEST(Messages, FilterChainStopsAtTheFirstThatTakesTheMessage) {
  std::vector<int> order;
  int a = platform::ui::add_message_filter([&](MSG*) {
    order.push_back(1);
    return FALSE;
  });
  int b = platform::ui::add_message_filter([&](MSG* m) {
    order.push_back(2);
    return m->message == WM_USER ? TRUE : FALSE;
  });
  int c = platform::ui::add_message_filter([&](MSG*) {
    order.push_back(3);
    return FALSE;
  });
  MSG m{};
  m.message = WM_USER;
  EXPECT_TRUE(platform::ui::run_message_filters(&m));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  platform::ui::remove_message_filter(b);
  order.clear();
  EXPECT_FALSE(platform::ui::run_message_filters(&m));
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  platform::ui::remove_message_filter(a);
  platform::ui::remove_message_filter(c);
}

TEST(Messages, InputIdleIsRaisedOnceWhenTheLoopFirstWaits) {
  std::atomic<int> raised{0};
  platform::ui::set_input_idle_handler([&] { ++raised; });
  EXPECT_FALSE(platform::ui::input_idle_reached());
  Recorder r;
  HWND h = nullptr;
  {
    // The inner scope ends the loop thread before the final count, so a late second raise would be
    // caught.
    LoopThread loop([&] { h = make(&r); });
    EXPECT_TRUE(eventually([&] { return raised.load() == 1; }));
    PostMessage(h, WM_USER + 3, 0, 0);
    SendMessage(h, WM_NULL, 0, 0);
  }
  EXPECT_EQ(raised.load(), 1);
  EXPECT_TRUE(platform::ui::input_idle_reached());
}

TEST(Messages, IdleProcessingRunsUntilItAsksForNoMore) {
  std::vector<LONG> counts;
  PostQuitMessage(0);
  // the queue holds only WM_QUIT: idle runs first, until it answers FALSE
  EXPECT_EQ(platform::ui::run_message_loop([&](LONG n) {
              counts.push_back(n);
              // With the count starting at 0, the answers are TRUE, TRUE, FALSE, which gives calls
              // 0, 1 and 2 when idle processing runs.
              return n < 2 ? TRUE : FALSE;
            }),
            0);
  EXPECT_EQ(counts, (std::vector<LONG>{}));  // WM_QUIT waiting counts as input
  Recorder r;
  HWND h = make(&r);
  PostMessage(h, WM_USER + 2, 0, 0);
  EXPECT_TRUE(platform::ui::pump_waiting_messages([&](LONG n) {
    counts.push_back(n);
    return n < 2 ? TRUE : FALSE;
  }));
  EXPECT_EQ(counts, (std::vector<LONG>{0, 1, 2}));
  PostQuitMessage(4);
  EXPECT_FALSE(platform::ui::pump_waiting_messages());
  MSG m;
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));  // re-posted for the outer loop
  EXPECT_EQ(m.wParam, 4u);
  DestroyWindow(h);
}

TEST(Messages, BroadcastPostReachesEveryTopLevelWindow) {
  Recorder r1, r2;
  HWND a = make(&r1), b = make(&r2);
  // The child shares r1 with its parent, so a broadcast that reached it would appear as a second
  // entry there.
  HWND child =
      CreateWindowEx(0, "Rec", "c", WS_CHILD, 0, 0, 1, 1, a, reinterpret_cast<HMENU>(5), &r1);
  UINT msg = RegisterWindowMessage("ZT_BROADCAST_TEST");
  EXPECT_TRUE(PostMessage(HWND_BROADCAST, msg, 11, 0));
  platform::ui::pump_waiting_messages();
  EXPECT_EQ(r1.seen, (std::vector<std::pair<UINT, WPARAM>>{{msg, 11}}));  // not the child
  EXPECT_EQ(r2.seen, (std::vector<std::pair<UINT, WPARAM>>{{msg, 11}}));
  DestroyWindow(a);
  EXPECT_FALSE(IsWindow(child));
  DestroyWindow(b);
}

}  // namespace

namespace {

TEST(Messages, SystemSuspendAndResumeArriveAsPowerBroadcasts) {
  static std::vector<WPARAM> events;
  WNDCLASS wc;
  wc.lpszClassName = "PowerWatch";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_POWERBROADCAST) events.push_back(w);
    return DefWindowProc(h, m, w, l);
  };
  RegisterClass(&wc);
  HWND h = CreateWindowEx(0, "PowerWatch", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr);
  // Nothing pumps between the injections and the check, so the broadcasts must reach the procedure
  // inside these calls.
  platform::kernel::inject_power_event(platform::kernel::PowerEvent::Suspend);
  platform::kernel::inject_power_event(platform::kernel::PowerEvent::Resume);
  EXPECT_EQ(events, (std::vector<WPARAM>{PBT_APMSUSPEND, PBT_APMRESUMESUSPEND}));
  // a device change is delivered with its block
  static DWORD mask;
  // The unary plus turns the lambda into a plain function pointer, which the cast to LONG_PTR
  // requires.
  SetWindowLongPtr(h, GWLP_WNDPROC,
                   reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM a, LPARAM b) -> LRESULT {
                     if (m == WM_DEVICECHANGE && a == DBT_DEVICEREMOVECOMPLETE)
                       mask = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(b)->dbcv_unitmask;
                     return DefWindowProc(w, m, a, b);
                   }));
  DEV_BROADCAST_VOLUME v;
  // Bit 0 stands for drive A, so Q, 16 letters on, gives 1 << 16.
  v.dbcv_unitmask = 1u << ('Q' - 'A');
  v.dbcv_flags = DBTF_MEDIA;
  platform::ui::inject_device_change(DBT_DEVICEREMOVECOMPLETE, &v, sizeof v);
  EXPECT_EQ(mask, 1u << 16);
  DestroyWindow(h);
}

}  // namespace
