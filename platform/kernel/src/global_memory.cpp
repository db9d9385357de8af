// Global memory blocks of this process. Each block is known to a table, so a stale or
// made-up handle is refused instead of followed.
#include "platform/kernel/global_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct Block {
  void* data = nullptr;
  size_t size = 0;
  UINT locks = 0;
  bool moveable = false;
};

struct Table {
  std::mutex mu;
  std::unordered_map<HGLOBAL, Block> blocks;
};

Table& table() {
  static Table* t = new Table;  // blocks may be freed by threads that outlive main
  return *t;
}

// A handle of a moveable block: a distinct address that is never the data's.
HGLOBAL new_handle() { return static_cast<HGLOBAL>(new (std::nothrow) char); }

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (flags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // an empty block still has an address of its own
  void* data =
      (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Block b{data, bytes, 0, (flags & GMEM_MOVEABLE) != 0};
  HGLOBAL h = b.moveable ? new_handle() : data;
  if (!h) {
    std::free(data);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto& t = table();
  std::lock_guard g(t.mu);
  t.blocks.emplace(h, b);
  return h;
}

LPVOID GlobalLock(HGLOBAL h) {
  auto& t = table();
  std::lock_guard g(t.mu);
  auto it = t.blocks.find(h);
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (it->second.moveable && it->second.locks < GMEM_LOCKCOUNT) ++it->second.locks;
  return it->second.data;
}

BOOL GlobalUnlock(HGLOBAL h) {
  auto& t = table();
  std::lock_guard g(t.mu);
  auto it = t.blocks.find(h);
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Block& b = it->second;
  if (!b.moveable || b.locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b.locks == 0) {
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  }
  return TRUE;
}

SIZE_T GlobalSize(HGLOBAL h) {
  auto& t = table();
  std::lock_guard g(t.mu);
  auto it = t.blocks.find(h);
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return it->second.size;
}

UINT GlobalFlags(HGLOBAL h) {
  auto& t = table();
  std::lock_guard g(t.mu);
  auto it = t.blocks.find(h);
  return it == t.blocks.end() ? GMEM_INVALID_HANDLE : it->second.locks;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  if (!h) return nullptr;
  Block b;
  {
    auto& t = table();
    std::lock_guard g(t.mu);
    auto it = t.blocks.find(h);
    if (it == t.blocks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return h;
    }
    b = it->second;
    t.blocks.erase(it);
  }
  std::free(b.data);
  if (b.moveable) delete static_cast<char*>(h);
  return nullptr;
}

namespace platform::kernel {

HGLOBAL global_copy(const void* data, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!h) return nullptr;
  if (size) {
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
  }
  return h;
}

}  // namespace platform::kernel
