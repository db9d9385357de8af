// Starting the presenter: once per process, when the process first needs the screen.
#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/kernel/library.h"
#include "platform/ui/extension.h"

namespace platform::ui {

namespace {

// The display library, which registers its starter when it is loaded.
constexpr const char* kDisplayLibrary = "libplatform_display.so";

enum class Start { not_yet, starting, done };

std::mutex g_start_mu;  // guards the three below
std::condition_variable g_start_done;
Start g_start_state = Start::not_yet;
PresenterStarter g_presenter_starter = nullptr;
// The thread starting the presenter: what the starter itself asks of the screen meanwhile
// is answered from the window layer's own screen, not waited for.
thread_local bool t_starting = false;

bool headless_asked() {
  const char* want = std::getenv("ZENTARO_DISPLAY");
  return want && std::strcmp(want, "headless") == 0;
}

PresenterStarter load_starter() {
  {
    std::lock_guard g(g_start_mu);
    if (g_presenter_starter) return g_presenter_starter;
  }
  const std::string path = platform::kernel::native_library_path(kDisplayLibrary);
  dlerror();
  // kept for the life of the process, as if it had been linked
  if (!dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE)) {
    const char* why = dlerror();
    std::fprintf(stderr, "zentaro: cannot load the display library (%s); windows are not shown\n",
                 why ? why : path.c_str());
    return nullptr;
  }
  std::lock_guard g(g_start_mu);
  return g_presenter_starter;
}

}  // namespace

void set_presenter_starter(PresenterStarter starter) {
  std::lock_guard g(g_start_mu);
  g_presenter_starter = starter;
}

void ensure_presenter() {
  if (t_starting) return;
  {
    std::unique_lock lk(g_start_mu);
    if (g_start_state == Start::done) return;
    if (g_start_state == Start::starting) {
      g_start_done.wait(lk, [] { return g_start_state == Start::done; });
      return;
    }
    g_start_state = Start::starting;
  }
  t_starting = true;
  if (!headless_asked()) {
    if (PresenterStarter start = load_starter()) start();
  }
  t_starting = false;
  {
    std::lock_guard g(g_start_mu);
    g_start_state = Start::done;
  }
  g_start_done.notify_all();
}

PresenterStartScope::PresenterStartScope() : was_starting_(t_starting) {
  t_starting = true;
  std::lock_guard g(g_start_mu);
  if (g_start_state == Start::not_yet) g_start_state = Start::done;
}

PresenterStartScope::~PresenterStartScope() { t_starting = was_starting_; }

}  // namespace platform::ui
