// Choosing the presenter at run time.
#include "platform/display/presenter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "backend.h"
#include "platform/ui/extension.h"

namespace platform::display {

namespace {

std::mutex g_mu;  // guards g_presenter, g_backend and g_started
std::unique_ptr<detail::Presenter> g_presenter;
Backend g_backend = Backend::headless;
bool g_started = false;  // a presenter was started, by the window layer or by hand

// What the window layer runs when the process first needs the screen: the presenter the
// environment asks for, unless one was started already.
void start_for_window_layer() {
  {
    std::lock_guard g(g_mu);
    if (g_started) return;
  }
  start_presenter();
}

// Told to the window layer as this library is loaded.
[[maybe_unused]] const bool g_registered =
    (platform::ui::set_presenter_starter(&start_for_window_layer), true);

}  // namespace

Backend start_presenter() {
  const char* want = std::getenv("ZENTARO_DISPLAY");
  if (want && std::strcmp(want, "headless") == 0) return start_presenter(Backend::headless);
  const char* display = std::getenv("DISPLAY");
  if ((!want || std::strcmp(want, "x11") != 0) && (!display || !*display)) {
    static std::once_flag said;
    std::call_once(said, [] {
      std::fprintf(stderr, "zentaro: no X display (DISPLAY is not set); windows are not shown\n");
    });
    return start_presenter(Backend::headless);
  }
  return start_presenter(Backend::x11);
}

Backend start_presenter(Backend wanted, const char* display_name) {
  // before the lock: the presenter asks the window layer about the screen as it starts
  platform::ui::PresenterStartScope starting;
  std::lock_guard g(g_mu);
  g_started = true;
  g_presenter.reset();
  g_backend = Backend::headless;
  if (wanted == Backend::x11) {
    std::string why;
    g_presenter = detail::make_x11(display_name, &why);
    if (g_presenter) {
      g_backend = Backend::x11;
      return g_backend;
    }
    std::fprintf(stderr, "zentaro: no X display (%s); windows are not shown\n", why.c_str());
  }
  g_presenter = detail::make_headless();
  return g_backend;
}

void stop_presenter() {
  std::lock_guard g(g_mu);
  g_presenter.reset();
  g_backend = Backend::headless;
}

Backend current_backend() {
  std::lock_guard g(g_mu);
  if (g_backend == Backend::x11 && g_presenter && !g_presenter->alive()) return Backend::headless;
  return g_backend;
}

bool presenter_sync(int timeout_ms) {
  std::lock_guard g(g_mu);
  return !g_presenter || g_presenter->sync(timeout_ms);
}

unsigned long x11_window_of(HWND top) {
  std::lock_guard g(g_mu);
  return g_presenter ? g_presenter->window_of(top) : 0;
}

}  // namespace platform::display
