// The bar's window lives in a module of its own, libOrvexBar.so, that the program loads
// only once it knows that it is the bar: a second start, which passes its command line to
// the running bar and ends, never loads the window, the players, the changer link and the
// libraries they bring (the media stack among them), so it reaches the running bar in a
// fraction of the time.
#pragma once

#include "CommandLine.h"
#include "platform/cstring.h"
#include "platform/kernel/handles.h"
#include "platform/ui/types.h"

namespace orvex {

inline constexpr const char* kBarModule = "libOrvexBar.so";
inline constexpr const char* kRunBarEntry = "OrvexRunBar";
inline constexpr const char* kBarFilterEntry = "OrvexBarFilter";

// What the start-up hands to the bar's window.
struct BarStart {
  const CommandValues* cmd = nullptr;
  HANDLE waitHwndMutex = nullptr;  // the window lets it go once it is shown
  const char* helpPath = "";
  DWORD helpTopic = 0;
};

}  // namespace orvex

extern "C" {
// Runs the bar's window modally as the application's main window; answers when it closed.
using OrvexRunBarFn = int (*)(const orvex::BarStart* start);
// The message filter of the module's own dialogs (the lookup's); TRUE when it took the
// message.
using OrvexBarFilterFn = BOOL (*)(MSG* msg);
}
