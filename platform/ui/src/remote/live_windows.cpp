// The table of live windows: a memory file sealed so that its size never changes (a reader's
// mapping stays whole), written by its process only. First a 16-bit queue number for each
// window index, then a 32-bit length for each queue number.
#include "remote/live_windows.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "core/state.h"
#include "platform/log.h"

namespace platform::ui::detail {

namespace {

constexpr size_t kWindows = static_cast<size_t>(kIndexMask) + 1;
constexpr uint32_t kQueues = 0x10000;
// A live window whose queue has no number: its queue's length is not told.
constexpr uint16_t kNoNumber = 0xFFFF;
constexpr size_t kLengthsAt = kWindows * sizeof(uint16_t);
constexpr size_t kBytes = kLengthsAt + kQueues * sizeof(uint32_t);
constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW;

struct Table {
  platform::UniqueFd fd;
  uint8_t* base = nullptr;
  std::mutex mu;  // the free numbers
  std::vector<uint16_t> free_numbers;
  uint32_t next_number = 1;

  uint16_t* windows() const { return reinterpret_cast<uint16_t*>(base); }
  uint32_t* lengths() const { return reinterpret_cast<uint32_t*>(base + kLengthsAt); }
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
    made->base = static_cast<uint8_t*>(p);
    return made;
  }();
  return t;
}

}  // namespace

uint32_t take_queue_number() {
  Table* t = table();
  std::lock_guard g(t->mu);
  if (!t->free_numbers.empty()) {
    const uint16_t n = t->free_numbers.back();
    t->free_numbers.pop_back();
    return n;
  }
  return t->next_number < kNoNumber ? t->next_number++ : 0;
}

void release_queue_number(uint32_t number) {
  if (number == 0) return;
  publish_queue_length(number, 0);
  Table* t = table();
  std::lock_guard g(t->mu);
  t->free_numbers.push_back(static_cast<uint16_t>(number));
}

void publish_queue_length(uint32_t number, size_t length) {
  Table* t = table();
  if (!t->base || number == 0 || number >= kQueues) return;
  std::atomic_ref<uint32_t>(t->lengths()[number])
      .store(static_cast<uint32_t>(length), std::memory_order_relaxed);
}

void mark_window_live(uint32_t h, uint32_t queue) {
  Table* t = table();
  if (!t->base) return;
  const uint16_t entry =
      queue == 0 || queue >= kNoNumber ? kNoNumber : static_cast<uint16_t>(queue);
  std::atomic_ref<uint16_t>(t->windows()[h & kIndexMask]).store(entry, std::memory_order_release);
}

void mark_window_gone(uint32_t h) {
  Table* t = table();
  if (!t->base) return;
  std::atomic_ref<uint16_t>(t->windows()[h & kIndexMask]).store(0, std::memory_order_release);
}

std::shared_ptr<platform::UniqueFd> live_table_descriptor() {
  Table* t = table();
  if (!t->base) return nullptr;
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
  return std::shared_ptr<LiveView>(new LiveView(static_cast<const uint8_t*>(p)));
}

LiveView::~LiveView() { ::munmap(const_cast<uint8_t*>(base_), kBytes); }

LiveView::Target LiveView::target(uint32_t h) const {
  // the table is only read here: a const atomic_ref reads a mapping without write access
  auto* windows = reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(base_));
  const uint16_t queue =
      std::atomic_ref<uint16_t>(windows[h & kIndexMask]).load(std::memory_order_acquire);
  Target t;
  t.live = queue != 0;
  if (!t.live || queue == kNoNumber) return t;
  auto* lengths = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(base_) + kLengthsAt);
  t.length_known = true;
  t.length = std::atomic_ref<uint32_t>(lengths[queue]).load(std::memory_order_relaxed);
  return t;
}

}  // namespace platform::ui::detail
