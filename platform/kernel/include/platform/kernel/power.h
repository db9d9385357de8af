// Power events (suspend and resume) and the "keep the system awake" request.
//
// Tests inject events; there is no system source of them in this build yet
// (system_power_events_available() is false), so listeners only hear injected ones.
#pragma once

#include <functional>

#include "platform/types.h"

namespace platform::kernel {

enum class PowerEvent { Suspend, Resume };

// Listeners run on the thread that raises the event. Returns an id for unsubscribe.
int subscribe_power(std::function<void(PowerEvent)> listener);
void unsubscribe_power(int id);
// Delivers `e` to every listener now.
void inject_power_event(PowerEvent e);
bool system_power_events_available();

}  // namespace platform::kernel

constexpr DWORD ES_SYSTEM_REQUIRED = 0x00000001;
constexpr DWORD ES_DISPLAY_REQUIRED = 0x00000002;
constexpr DWORD ES_CONTINUOUS = 0x80000000;
// Records the request (no system sleep inhibitor is taken in this build) and returns
// the previous state (ES_CONTINUOUS at start).
DWORD SetThreadExecutionState(DWORD flags);
