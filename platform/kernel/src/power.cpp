/*
 * Keeps power-event callbacks by id and one execution state for the whole process.
 * inject_power_event delivers an event by copying the callbacks under the lock and calling the
 * copies in id order. The state is stored and handed back, with nothing done to the system.
 */
#include "platform/kernel/power.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace platform::kernel {
namespace {
struct Listeners {
  std::mutex mu;
  int next = 1;
  std::map<int, std::function<void(PowerEvent)>> all;
};
Listeners& listeners() {
  static auto* l = new Listeners;
  return *l;
}
std::atomic<DWORD> g_execution_state{ES_CONTINUOUS};
}  // namespace

int subscribe_power(std::function<void(PowerEvent)> listener) {
  Listeners& l = listeners();
  std::lock_guard g(l.mu);
  int id = l.next++;
  l.all[id] = std::move(listener);
  return id;
}

void unsubscribe_power(int id) {
  Listeners& l = listeners();
  std::lock_guard g(l.mu);
  l.all.erase(id);
}

void inject_power_event(PowerEvent e) {
  std::vector<std::function<void(PowerEvent)>> copy;
  {
    Listeners& l = listeners();
    std::lock_guard g(l.mu);
    for (auto& [id, f] : l.all) copy.push_back(f);
  }
  for (auto& f : copy) f(e);  // outside the lock: a listener may unsubscribe
}

bool system_power_events_available() { return false; }

}  // namespace platform::kernel

DWORD SetThreadExecutionState(DWORD flags) {
  // Flags without ES_CONTINUOUS leave the stored state alone; the current value is still returned.
  if (!(flags & ES_CONTINUOUS)) return platform::kernel::g_execution_state.load();
  return platform::kernel::g_execution_state.exchange(flags);
}
