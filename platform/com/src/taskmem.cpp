#include "platform/com/taskmem.h"

#include <cstdlib>
#include <cstring>

// One allocator for every module of the process, so a block may be freed by a module
// other than the one that allocated it.
void* CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }
void* CoTaskMemRealloc(void* p, size_t size) { return std::realloc(p, size ? size : 1); }
void CoTaskMemFree(void* p) { std::free(p); }

namespace platform::com {
char* task_strdup(std::string_view text) {
  auto* p = static_cast<char*>(CoTaskMemAlloc(text.size() + 1));
  if (!p) return nullptr;
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  p[text.size()] = '\0';
  return p;
}

HRESULT task_strdup_out(std::string_view text, char** out) {
  *out = task_strdup(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}
}  // namespace platform::com
