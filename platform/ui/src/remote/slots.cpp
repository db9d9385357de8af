// This process's slot among the processes of one ZENTARO_HOME and its window server; the
// live slots of the others.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fd.h"
#include "platform/home.h"
#include "platform/kernel/power.h"
#include "remote/remote.h"
#include "remote/transport.h"

namespace platform::ui {

std::string runtime_dir() {
  auto run = platform::home_subdir("run") / "ui";
  if (::mkdir(run.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return run.string();
}

bool peer_allowed(uint32_t peer_uid) { return peer_uid == static_cast<uint32_t>(::geteuid()); }

uint32_t process_slot() { return detail::my_slot(); }

}  // namespace platform::ui

namespace platform::ui::detail {

std::string socket_path(const std::string& dir, uint32_t slot) {
  return dir + "/p" + std::to_string(slot) + ".sock";
}

namespace {

std::string slot_lock_path(const std::string& dir, uint32_t slot) {
  return dir + "/slot-" + std::to_string(slot) + ".lock";
}

std::mutex g_slot_mu;  // serialises ensure_slot
std::atomic<uint32_t> g_slot{0};
platform::UniqueFd g_slot_lock;  // holds the slot for the life of the process

bool slot_alive(const std::string& dir, uint32_t slot) {
  platform::UniqueFd fd(::open(slot_lock_path(dir, slot).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  // closing it also drops a lock taken just now
  return ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

}  // namespace

uint32_t my_slot() { return g_slot.load(std::memory_order_acquire); }

uint32_t ensure_slot() {
  if (uint32_t s = my_slot()) return s;
  std::lock_guard g(g_slot_mu);
  if (uint32_t s = my_slot()) return s;
  std::string dir = platform::ui::runtime_dir();
  if (dir.empty()) return 0;
  // The table lock serialises the choice; a slot is held by an exclusive lock on its
  // file for the life of the process (the system drops it when the process dies).
  platform::UniqueFd table(
      ::open((dir + "/slots.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!table) return 0;
  ::flock(table.get(), LOCK_EX);
  char buf[32] = {0};
  ssize_t n = ::pread(table.get(), buf, sizeof buf - 1, 0);
  uint32_t next = n > 0 ? static_cast<uint32_t>(std::strtoul(buf, nullptr, 10)) : 1;
  uint32_t chosen = 0;
  platform::UniqueFd held;
  for (uint32_t i = 0; i < kMaxSlot && !chosen; ++i) {
    uint32_t s = ((next - 1 + i) % kMaxSlot) + 1;
    platform::UniqueFd fd(
        ::open(slot_lock_path(dir, s).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      chosen = s;
      held = std::move(fd);
    }
  }
  if (chosen) {
    std::string v = std::to_string(chosen % kMaxSlot + 1);
    if (::ftruncate(table.get(), 0) == 0 && ::pwrite(table.get(), v.data(), v.size(), 0) < 0) {
      // the counter is only a hint; a failed write leaves the old one
    }
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(held.get(), 0) == 0 && ::pwrite(held.get(), pid.data(), pid.size(), 0) < 0) {
    }
  }
  ::flock(table.get(), LOCK_UN);
  table.reset();
  if (!chosen) return 0;
  // The server socket: a stale one of a dead process of the same slot goes first.
  std::string path = socket_path(dir, chosen);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path) return 0;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  platform::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  mode_t old = ::umask(0077);
  bool bound = listener && ::bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::umask(old);
  if (!bound || ::listen(listener.get(), 64) != 0) return 0;
  ::chmod(path.c_str(), 0600);
  g_slot_lock = std::move(held);
  remote::serve(std::move(listener), &window_server());
  g_slot.store(chosen, std::memory_order_release);
  // The system's suspend and resume reach the windows as power broadcasts.
  platform::kernel::subscribe_power([](platform::kernel::PowerEvent e) {
    WPARAM event =
        e == platform::kernel::PowerEvent::Suspend ? PBT_APMSUSPEND : PBT_APMRESUMESUSPEND;
    for (uint32_t h : local_top_level()) {
      ULONG_PTR r;
      SendMessageTimeout(hwnd_of(h), WM_POWERBROADCAST, event, 0, SMTO_NORMAL, 5000, &r);
    }
  });
  return chosen;
}

std::vector<uint32_t> live_slots() {
  std::vector<uint32_t> out;
  std::string dir = platform::ui::runtime_dir();
  if (dir.empty()) return out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    unsigned s = 0;
    char tail[8] = {0};
    if (std::sscanf(e->d_name, "slot-%u.%7s", &s, tail) == 2 && std::strcmp(tail, "lock") == 0 &&
        s >= 1 && s <= kMaxSlot && s != my_slot() && slot_alive(dir, s))
      out.push_back(s);
  }
  ::closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace platform::ui::detail
