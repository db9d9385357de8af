/*
 * Reads and writes single registry values. The typed readers go through query and the writers
 * through write; both open the key, do one operation and close it again, so no handle or cached
 * value outlives a call. The readers check the stored type and leave the output untouched on
 * failure.
 */
#include "settings.h"

#include <vector>

namespace lookup::settings {

namespace {

// The value's type and bytes; false when the key or the value is missing.
bool query(HKEY root, const CString& key, const char* name, DWORD& type, std::vector<BYTE>& data) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  // Without a buffer this call yields just the type and the size in bytes.
  LONG r = RegQueryValueExA(k, name, nullptr, &type, nullptr, &size);
  if (r == ERROR_SUCCESS) {
    data.resize(size);
    r = RegQueryValueExA(k, name, nullptr, &type, data.data(), &size);
    // size now holds the bytes delivered, which may be fewer than first reported. A value that
    // grew in between makes the second call fail, and so the query.
    data.resize(size);
  }
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

bool write(HKEY root, const CString& key, const char* name, DWORD type, const BYTE* data,
           DWORD size) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  const bool ok = RegSetValueExA(k, name, 0, type, data, size) == ERROR_SUCCESS;
  RegCloseKey(k);
  return ok;
}

}  // namespace

bool read_string(HKEY root, const CString& key, const char* name, CString& out) {
  DWORD type = 0;
  std::vector<BYTE> data;
  // REG_EXPAND_SZ text is returned as stored, with its %variables% unexpanded.
  if (!query(root, key, name, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  out.assign(reinterpret_cast<const char*>(data.data()), data.size());
  // Stored text may or may not end in a zero byte. Without one, find gives npos, and min turns
  // that into the size, so nothing is erased.
  out.erase(std::min(out.find('\0'), out.size()));
  return true;
}

bool read_dword(HKEY root, const CString& key, const char* name, DWORD& out) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!query(root, key, name, type, data) || type != REG_DWORD || data.size() != sizeof(DWORD))
    return false;
  // Lowest byte first: 78 56 34 12 gives 0x12345678. The cast keeps a top byte of 0x80 or more
  // from overflowing int.
  out = static_cast<DWORD>(data[0] | data[1] << 8 | data[2] << 16 |
                           static_cast<DWORD>(data[3]) << 24);
  return true;
}

bool exists(HKEY root, const CString& key, const char* name) {
  DWORD type = 0;
  std::vector<BYTE> data;
  // A value of whatever type counts.
  return query(root, key, name, type, data);
}

bool write_string(HKEY root, const CString& key, const char* name, const CString& value) {
  // The terminating zero is stored too: "abc" takes 4 bytes.
  return write(root, key, name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
               static_cast<DWORD>(value.size() + 1));
}

bool write_dword(HKEY root, const CString& key, const char* name, DWORD value) {
  return write(root, key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

CString string_or(HKEY root, const CString& key, const char* name, const char* fallback) {
  CString value;
  return read_string(root, key, name, value) ? value : CString(fallback);
}

CString string_or_write(HKEY root, const CString& key, const char* name, const char* fallback) {
  CString value;
  if (read_string(root, key, name, value)) return value;
  // Also replaces a value that is not text. The fallback is returned whether or not the write
  // succeeds.
  write_string(root, key, name, fallback);
  return fallback;
}

}  // namespace lookup::settings
