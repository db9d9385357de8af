// The program's loop: the pre-translation chain, the modeless dialogs' hook, idle
// processing, the process's "input idle" signal, and the key input action.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "messages/messages.h"
#include "platform/kernel/process.h"
#include "platform/ui/extension.h"

namespace platform::ui::detail {

namespace {
// Takes a thread's messages through the filters, then the modeless dialog hook, then translation
// and dispatch; a filter or hook that returns TRUE ends the trip there. The loop and the two pump
// functions share this path and differ in how they wait and when they run idle work. Filters, hook
// and idle state belong to the whole process, hence the mutexes and atomics.
std::mutex g_idle_mu;  // guards g_idle_handler
std::function<void()> g_idle_handler;
std::atomic<bool> g_idle_reached{false};
}  // namespace

bool input_idle_raised() { return g_idle_reached.load(); }

void raise_input_idle() {
  // The exchange lets one caller through, however many threads start to wait at once; a handler
  // set after that is not called.
  if (g_idle_reached.exchange(true)) return;
  platform::kernel::signal_input_idle();
  // Copied out so that the handler runs without the lock and may itself call
  // set_input_idle_handler.
  std::function<void()> h;
  {
    std::lock_guard g(g_idle_mu);
    h = g_idle_handler;
  }
  if (h) h();
}

}  // namespace platform::ui::detail

namespace platform::ui {

namespace {
std::mutex g_filter_mu;  // guards g_filters and g_next_filter
std::vector<std::pair<int, MessageFilter>> g_filters;
int g_next_filter = 1;
std::atomic<LoopHook> g_modeless_hook{nullptr};
}  // namespace

int add_message_filter(MessageFilter filter) {
  std::lock_guard g(g_filter_mu);
  int id = g_next_filter++;
  g_filters.emplace_back(id, std::move(filter));
  return id;
}

void remove_message_filter(int id) {
  std::lock_guard g(g_filter_mu);
  g_filters.erase(
      std::remove_if(g_filters.begin(), g_filters.end(), [id](auto& p) { return p.first == id; }),
      g_filters.end());
}

BOOL run_message_filters(MSG* msg) {
  // A copy, so a filter may add or remove filters while the chain runs; the change counts from the
  // next message.
  std::vector<MessageFilter> chain;
  {
    std::lock_guard g(g_filter_mu);
    for (auto& [id, f] : g_filters) chain.push_back(f);
  }
  for (auto& f : chain)
    if (f(msg)) return TRUE;
  return FALSE;
}

void set_modeless_dialog_hook(LoopHook hook) { g_modeless_hook.store(hook); }

BOOL run_modeless_dialog_hook(MSG* msg) {
  LoopHook hook = g_modeless_hook.load();
  return hook ? hook(msg) : FALSE;
}

namespace {
void process(MSG& msg) {
  if (run_message_filters(&msg)) return;
  if (run_modeless_dialog_hook(&msg)) return;
  TranslateMessage(&msg);
  DispatchMessage(&msg);
}

void idle(const std::function<BOOL(LONG)>& on_idle) {
  if (!on_idle) return;
  // n counts up from 0 while on_idle asks for more; a waiting message ends the work early.
  for (LONG n = 0; on_idle(n); ++n) {
    MSG peek;
    if (PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) break;
  }
}
}  // namespace

int run_message_loop(const std::function<BOOL(LONG)>& on_idle) {
  MSG msg;
  for (;;) {
    if (on_idle) {
      MSG peek;
      if (!PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) idle(on_idle);
    }
    if (!GetMessage(&msg, nullptr, 0, 0)) return static_cast<int>(msg.wParam);
    process(msg);
  }
}

BOOL pump_message() {
  MSG msg;
  if (!GetMessage(&msg, nullptr, 0, 0)) {
    // GetMessage took the quit off the queue; posting it again lets an enclosing loop end too,
    // with the same exit code.
    PostQuitMessage(static_cast<int>(msg.wParam));
    return FALSE;
  }
  process(msg);
  return TRUE;
}

BOOL pump_waiting_messages(const std::function<BOOL(LONG)>& on_idle) {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return FALSE;
    }
    process(msg);
  }
  idle(on_idle);
  return TRUE;
}

void set_input_idle_handler(std::function<void()> handler) {
  std::lock_guard g(detail::g_idle_mu);
  detail::g_idle_handler = std::move(handler);
}

bool input_idle_reached() { return detail::input_idle_raised(); }

}  // namespace platform::ui
