// The task allocator: memory that one module hands to another, freed by the receiver
// with CoTaskMemFree whichever module allocated it.
#pragma once

#include <cstddef>
#include <string_view>

#include <platform/types.h>

void* CoTaskMemAlloc(size_t size);
void* CoTaskMemRealloc(void* p, size_t size);
void CoTaskMemFree(void* p);

namespace platform::com {
// A zero-terminated copy of `text` in a block from the task allocator (length + 1
// bytes); the receiver frees it with CoTaskMemFree. nullptr when memory runs out.
char* task_strdup(std::string_view text);
// The same copy handed to an out-parameter: S_OK, or E_OUTOFMEMORY with *out NULL.
HRESULT task_strdup_out(std::string_view text, char** out);
}  // namespace platform::com
