/*
 * Keeps one atomic count that module_lock raises, module_unlock lowers and module_lock_count
 * reads.
 */
#include <atomic>

#include "platform/com/object.h"

namespace platform::com {
namespace {
std::atomic<LONG> g_locks{0};
}
void module_lock() { ++g_locks; }
void module_unlock() { --g_locks; }
LONG module_lock_count() { return g_locks.load(); }
}  // namespace platform::com
