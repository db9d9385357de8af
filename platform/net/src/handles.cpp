// The table of open internet handles, closing a handle from any thread, and the error
// dialog answered by a hook.
#include <unistd.h>

#include <map>

#include "internal.h"
#include "platform/log.h"

namespace platform::net {

namespace {

// Gives each open handle a number and finds the object behind it. The table holds weak pointers,
// so an entry does not keep its object alive; find_handle hands out a strong one for the length of
// a call. Closing removes the entry, sets the object's closed flag and wakes the transfers that
// must notice it. The dialog's hook and call record have a mutex of their own.
struct Entry {
  HandleKind kind;
  std::weak_ptr<void> object;
};

std::mutex g_handles_mu;
std::map<uintptr_t, Entry> g_handles;
// Grows by 4 and is not set back, so the number of a closed handle is not given out again.
uintptr_t g_next_handle = 0xCC0004;

std::mutex g_dlg_mu;
std::function<ErrorDlgAnswer(const ErrorDlgCall&)> g_dlg_hook;
std::vector<ErrorDlgCall> g_dlg_calls;

}  // namespace

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

uintptr_t add_handle(HandleKind kind, std::weak_ptr<void> object) {
  std::lock_guard g(g_handles_mu);
  uintptr_t h = g_next_handle;
  g_next_handle += 4;
  g_handles.emplace(h, Entry{kind, std::move(object)});
  return h;
}

void remove_handle(uintptr_t handle) {
  std::lock_guard g(g_handles_mu);
  g_handles.erase(handle);
}

bool find_handle(uintptr_t handle, FoundHandle* found) {
  std::lock_guard g(g_handles_mu);
  auto it = g_handles.find(handle);
  if (it == g_handles.end()) return false;
  auto object = it->second.object.lock();
  // The entry can outlast its object; such a handle counts as not open.
  if (!object) return false;
  *found = FoundHandle{it->second.kind, std::move(object)};
  return true;
}

void SessionCore::wake_all() {
  std::lock_guard g(mu);
  // curl_multi_wakeup may be called from another thread and makes a waiting curl_multi_poll
  // return.
  for (RequestCore* r : requests) curl_multi_wakeup(r->multi);
}

void set_error_dlg_hook(std::function<ErrorDlgAnswer(const ErrorDlgCall&)> hook) {
  std::lock_guard g(g_dlg_mu);
  g_dlg_hook = std::move(hook);
}

std::vector<ErrorDlgCall> error_dlg_calls() {
  std::lock_guard g(g_dlg_mu);
  return g_dlg_calls;
}

void clear_error_dlg_calls() {
  std::lock_guard g(g_dlg_mu);
  g_dlg_calls.clear();
}

}  // namespace platform::net

BOOL InternetCloseHandle(HINTERNET handle) {
  using namespace platform::net;
  auto h = reinterpret_cast<uintptr_t>(handle);
  FoundHandle found;
  if (!find_handle(h, &found)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  remove_handle(h);
  switch (found.kind) {
    case HandleKind::session: {
      auto s = std::static_pointer_cast<SessionCore>(found.object);
      // Set before the wake-up, or a request could wake, see the flag still clear and wait again.
      s->closed = true;
      s->wake_all();
      break;
    }
    case HandleKind::connection: {
      auto c = std::static_pointer_cast<ConnectionCore>(found.object);
      c->closed = true;
      // The list belongs to the session, so requests of its other connections are woken too.
      c->session->wake_all();
      break;
    }
    case HandleKind::request: {
      auto r = std::static_pointer_cast<RequestCore>(found.object);
      r->closed = true;
      curl_multi_wakeup(r->multi);
      break;
    }
  }
  return TRUE;
}

DWORD InternetErrorDlg(HWND owner, HINTERNET request, DWORD error, DWORD flags, void** data) {
  using namespace platform::net;
  FoundHandle found;
  if (!find_handle(reinterpret_cast<uintptr_t>(request), &found) ||
      found.kind != HandleKind::request)
    return ERROR_INVALID_HANDLE;
  auto r = std::static_pointer_cast<RequestCore>(found.object);

  ErrorDlgCall call;
  call.owner = owner;
  call.error = error;
  call.flags = flags;
  call.status = r->status;  // read on the request's own thread, which shows the dialog
  call.url = r->url;
  call.thread_id = static_cast<DWORD>(gettid());

  std::function<ErrorDlgAnswer(const ErrorDlgCall&)> hook;
  {
    std::lock_guard g(g_dlg_mu);
    g_dlg_calls.push_back(call);
    // Copied so that the hook runs without the lock and may itself call error_dlg_calls or set
    // another hook.
    hook = g_dlg_hook;
  }
  ErrorDlgAnswer answer;
  if (hook) {
    answer = hook(call);
  } else {
    platform::log_warning("net", "no one to answer the error dialog for %s (error %u): cancelled",
                          call.url.c_str(), error);
  }
  // An empty user name leaves the request's earlier credentials in place.
  if (answer.result == ERROR_INTERNET_FORCE_RETRY &&
      (flags & FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS) && !answer.user.empty()) {
    std::lock_guard g(r->cred_mu);
    r->user = answer.user;
    r->password = answer.password;
  }
  return answer.result;
}
