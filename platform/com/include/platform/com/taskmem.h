// The task allocator: memory that one module hands to another, freed by the receiver
// with CoTaskMemFree whichever module allocated it.
#pragma once

#include <cstddef>
#include <string_view>

void* CoTaskMemAlloc(size_t size);
void* CoTaskMemRealloc(void* p, size_t size);
void CoTaskMemFree(void* p);

namespace platform::com {
// A zero-terminated copy of `text` in a block from the task allocator (length + 1
// bytes); the receiver frees it with CoTaskMemFree. nullptr when memory runs out.
char* task_strdup(std::string_view text);
}  // namespace platform::com
