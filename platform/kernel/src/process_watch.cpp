#include "platform/kernel/process_watch.h"

#include <sys/epoll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "internal.h"
#include "platform/fd.h"

namespace platform::kernel::detail {
namespace {

class WatchedProcess;

// One thread per process watches every opened process: each is a pidfd in an epoll set,
// readable once the process has ended.
class Watcher {
 public:
  static Watcher& get() {
    static auto* w = new Watcher;  // never destroyed: threads may outlive main
    return *w;
  }
  // False when the process cannot be watched (its pidfd is then closed).
  bool add(WatchedProcess* p);
  void remove(WatchedProcess* p);

 private:
  Watcher() : epoll_(::epoll_create1(EPOLL_CLOEXEC)) {}
  void run();

  std::mutex mu_;
  platform::UniqueFd epoll_;
  std::map<int, WatchedProcess*> watched_;  // by pidfd, under mu_
  bool started_ = false;
};

class WatchedProcess final : public Object {
 public:
  explicit WatchedProcess(int fd) : pidfd(fd) {}
  ~WatchedProcess() override { Watcher::get().remove(this); }
  bool waitable() const override { return true; }
  Take peek() override { return ended ? Take::kYes : Take::kNo; }  // under wait_mutex()

  bool ended = false;  // under wait_mutex()
  int pidfd;           // under the watcher's lock; -1 once closed
};

bool Watcher::add(WatchedProcess* p) {
  std::lock_guard g(mu_);
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.fd = p->pidfd;
  if (!epoll_ || ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, p->pidfd, &e) != 0) {
    platform::close_quietly(p->pidfd);
    p->pidfd = -1;
    return false;
  }
  watched_[p->pidfd] = p;
  if (!started_) {
    std::thread([this] { run(); }).detach();
    started_ = true;
  }
  return true;
}

void Watcher::remove(WatchedProcess* p) {
  std::lock_guard g(mu_);
  if (p->pidfd < 0) return;  // already seen ending
  watched_.erase(p->pidfd);
  ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, p->pidfd, nullptr);
  platform::close_quietly(p->pidfd);
  p->pidfd = -1;
}

void Watcher::run() {
  for (;;) {
    epoll_event events[16];
    const int n = ::epoll_wait(epoll_.get(), events, 16, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    std::lock_guard g(mu_);
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      auto it = watched_.find(fd);
      if (it == watched_.end()) continue;  // removed meanwhile
      WatchedProcess* p = it->second;
      {
        std::lock_guard w(wait_mutex());
        p->ended = true;
      }
      watched_.erase(it);
      ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
      platform::close_quietly(fd);
      p->pidfd = -1;
    }
    notify_waiters();
  }
}

}  // namespace
}  // namespace platform::kernel::detail

using namespace platform::kernel::detail;

HANDLE OpenProcess(DWORD, BOOL, DWORD pid) {
  const int pidfd =
      pid ? static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)) : -1;
  if (pidfd < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<WatchedProcess>(pidfd);
  if (!Watcher::get().add(p.get())) {
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return nullptr;
  }
  return add_handle(std::move(p));
}
