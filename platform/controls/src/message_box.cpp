// Message boxes: answered by the test hook (or, headless, by the default button) and
// recorded.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/controls/message_box.h"
#include "platform/fd.h"

namespace platform::ui {
namespace {
std::mutex g_mb_mu;
std::function<int(const MessageBoxCall&)> g_hook;
std::vector<MessageBoxCall> g_calls;
std::string g_title;

// The buttons of a message box type, in order.
std::vector<int> buttons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}
}  // namespace

void set_message_box_hook(std::function<int(const MessageBoxCall&)> hook) {
  std::lock_guard g(g_mb_mu);
  g_hook = std::move(hook);
}

std::vector<MessageBoxCall> message_box_calls() {
  std::lock_guard g(g_mb_mu);
  return g_calls;
}

void clear_message_box_calls() {
  std::lock_guard g(g_mb_mu);
  g_calls.clear();
}

void set_app_title(std::string title) {
  std::lock_guard g(g_mb_mu);
  g_title = std::move(title);
}

std::string app_title() {
  {
    std::lock_guard g(g_mb_mu);
    if (!g_title.empty()) return g_title;
  }
  // the program's name as the system knows it
  platform::UniqueFd fd(::open("/proc/self/comm", O_RDONLY | O_CLOEXEC));
  char buf[64];
  ssize_t n = fd ? ::read(fd.get(), buf, sizeof buf) : -1;
  std::string name(buf, n > 0 ? static_cast<size_t>(n) : 0);
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

}  // namespace platform::ui

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  platform::ui::MessageBoxCall call;
  call.owner = owner;
  call.text = text ? text : "";
  call.caption = caption ? caption : "Error";
  call.type = type;
  call.thread_id = platform::ui::current_thread_id();
  std::function<int(const platform::ui::MessageBoxCall&)> hook;
  {
    std::lock_guard g(platform::ui::g_mb_mu);
    platform::ui::g_calls.push_back(call);
    hook = platform::ui::g_hook;
  }
  auto allowed = platform::ui::buttons(type);
  if (hook) {
    int answer = hook(call);
    // an answer the box has no button for is read as its cancel (or only) button
    if (std::find(allowed.begin(), allowed.end(), answer) != allowed.end()) return answer;
    return std::find(allowed.begin(), allowed.end(), IDCANCEL) != allowed.end() ? IDCANCEL : allowed.back();
  }
  size_t def = (type & MB_DEFMASK) >> 8;
  int answer = allowed[def < allowed.size() ? def : 0];
  std::fprintf(stderr, "[message box] %s: %s -> %d\n", call.caption.c_str(), call.text.c_str(), answer);
  return answer;
}

