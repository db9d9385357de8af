/*
 * Reads and writes single registry values. A read leaves its raw bytes in one static buffer, so
 * callers must use the result before the next read replaces it. The writers share one helper,
 * which creates a missing key.
 */
#include "options/RegValue.h"

#include <cstring>

namespace {

BYTE g_value[kRegValueBufferSize];

BOOL write_value(HKEY root, const char* path, const char* name, DWORD type, const BYTE* data,
                 DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return FALSE;
  const LONG r = RegSetValueExA(key, name, 0, type, data, size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

}  // namespace

BYTE* RegValueBuffer() { return g_value; }

// Takes the buffer's first four bytes whatever the value's type, so it means something only after
// a successful read of a DWORD.
DWORD RegValueDword() {
  DWORD v = 0;
  std::memcpy(&v, g_value, sizeof v);
  return v;
}

BOOL RegReadValue(HKEY root, const char* path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  // Read aside first: a value that does not fit leaves the buffer as it was.
  BYTE data[kRegValueBufferSize];
  DWORD size = sizeof data;
  const LONG r = RegQueryValueExA(key, name, nullptr, nullptr, data, &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return FALSE;
  // Only the bytes read are replaced; after a shorter value the rest of the buffer keeps older
  // data.
  std::memcpy(g_value, data, size);
  return TRUE;
}

// The terminating zero is stored too: "COM1" is written as 5 bytes.
BOOL RegWriteString(HKEY root, const char* path, const char* name, const char* text) {
  return write_value(root, path, name, REG_SZ, reinterpret_cast<const BYTE*>(text),
                     static_cast<DWORD>(std::strlen(text) + 1));
}

BOOL RegWriteBinary(HKEY root, const char* path, const char* name, const void* data,
                    unsigned size) {
  return write_value(root, path, name, REG_BINARY, static_cast<const BYTE*>(data), size);
}

BOOL RegWriteDword(HKEY root, const char* path, const char* name, DWORD value) {
  return write_value(root, path, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                     sizeof value);
}
