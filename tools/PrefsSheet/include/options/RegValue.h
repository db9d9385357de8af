// One registry value read or written under a root key and a full key path, touching
// exactly that hive. Each module that links these has its own value buffer: a successful
// read leaves the value's raw bytes there (a DWORD in its first four bytes, a string with
// its terminating zero); a failed read leaves it as it was. Every failure answers 0.
#pragma once

#include "platform/registry.h"

#pragma GCC visibility push(hidden)

constexpr unsigned kRegValueBufferSize = 260;

// The module's value buffer (kRegValueBufferSize bytes).
BYTE* RegValueBuffer();
// The buffer's first four bytes as a DWORD.
DWORD RegValueDword();

BOOL RegReadValue(HKEY root, const char* path, const char* name);
BOOL RegWriteString(HKEY root, const char* path, const char* name, const char* text);
BOOL RegWriteBinary(HKEY root, const char* path, const char* name, const void* data, unsigned size);
BOOL RegWriteDword(HKEY root, const char* path, const char* name, DWORD value);

#pragma GCC visibility pop
