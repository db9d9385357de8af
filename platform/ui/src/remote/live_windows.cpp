// The table of live windows: a memory file of one bit per window index, sealed so that its
// size never changes (a reader's mapping stays whole), written by its process only.
#include "remote/live_windows.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "core/state.h"
#include "platform/log.h"

namespace platform::ui::detail {

namespace {

constexpr size_t kWords = (static_cast<size_t>(kIndexMask) + 1) / 64;
constexpr size_t kBytes = kWords * sizeof(uint64_t);
constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW;

struct Table {
  platform::UniqueFd fd;
  uint64_t* words = nullptr;
};

// Made at the first window; never unmapped (a window may be marked until the process ends).
Table* table() {
  static Table* t = [] {
    auto* made = new Table;
    platform::UniqueFd fd(::memfd_create("zentaro-windows", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd || ::ftruncate(fd.get(), static_cast<off_t>(kBytes)) != 0 ||
        ::fcntl(fd.get(), F_ADD_SEALS, kSeals | F_SEAL_SEAL) != 0) {
      platform::log_error("ui", "table of live windows not made: posts to this process fail");
      return made;
    }
    void* p = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (p == MAP_FAILED) return made;
    made->fd = std::move(fd);
    made->words = static_cast<uint64_t*>(p);
    return made;
  }();
  return t;
}

}  // namespace

void mark_window_live(uint32_t h, bool live) {
  Table* t = table();
  if (!t->words) return;
  const uint32_t index = h & kIndexMask;
  std::atomic_ref<uint64_t> word(t->words[index / 64]);
  const uint64_t bit = uint64_t{1} << (index % 64);
  if (live)
    word.fetch_or(bit, std::memory_order_release);
  else
    word.fetch_and(~bit, std::memory_order_release);
}

std::shared_ptr<platform::UniqueFd> live_table_descriptor() {
  Table* t = table();
  if (!t->words) return nullptr;
  platform::UniqueFd copy(::fcntl(t->fd.get(), F_DUPFD_CLOEXEC, 0));
  if (!copy) return nullptr;
  return std::make_shared<platform::UniqueFd>(std::move(copy));
}

std::shared_ptr<LiveView> LiveView::map(int fd) {
  struct stat st {};
  const int seals = ::fcntl(fd, F_GET_SEALS);
  // a table that could shrink under the mapping could end the reader on a fault
  if (seals < 0 || (seals & kSeals) != kSeals || ::fstat(fd, &st) != 0 ||
      st.st_size != static_cast<off_t>(kBytes))
    return nullptr;
  void* p = ::mmap(nullptr, kBytes, PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return nullptr;
  return std::shared_ptr<LiveView>(new LiveView(static_cast<const uint64_t*>(p)));
}

LiveView::~LiveView() { ::munmap(const_cast<uint64_t*>(words_), kBytes); }

bool LiveView::live(uint32_t h) const {
  const uint32_t index = h & kIndexMask;
  // the word is only read here: a const atomic_ref reads a mapping without write access
  const uint64_t word = std::atomic_ref<uint64_t>(const_cast<uint64_t&>(words_[index / 64]))
                            .load(std::memory_order_acquire);
  return (word >> (index % 64)) & 1;
}

}  // namespace platform::ui::detail
