// The registry: hives HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE kept
// in one SQLite file, $ZENTARO_HOME/registry.db, shared by every process of the suite.
//
// Key names match without regard to (ASCII) case and keep the spelling they were made
// with; value names keep their case too. A lookup by name (RegQueryValueExA,
// RegSetValueExA, RegDeleteValueA) matches without regard to case, as the original
// system does; enumeration gives the exact stored names, in the order the values and
// subkeys were first made. Value names may contain backslashes; the empty name is the
// key's default value. Data of any type is kept byte for byte.
//
// Subkey names given to the open, create and delete calls are paths ("Software\Kova
// Corporation\Zentaro\general"); empty components are ignored.
//
// Several processes may read and write at once (WAL, busy waits); a committed write is
// seen by every other process at once. Handles may be used from several threads.
//
// A registry file that cannot be read or is corrupt is reported once on stderr; from
// then on the calls fail with ERROR_BADDB or ERROR_REGISTRY_CORRUPT. Nothing throws.
//
// Who may write HKEY_LOCAL_MACHINE (and HKEY_CLASSES_ROOT, which lives beside it on the
// original system) is a setting of the store: allowed unless ZENTARO_REGISTRY_MACHINE is
// "readonly" or set_machine_writable(false) was called; then writes fail with
// ERROR_ACCESS_DENIED.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Create options and dispositions.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Longest key name component (bytes), as on the original system.
constexpr DWORD REG_MAX_KEY_NAME = 255;

// The calls. Names and data are UTF-8 / raw bytes. Lengths are in bytes. `reserved`
// arguments are ignored; `securityAttributes` and `lastWriteTime` may be null (a
// FILETIME given as lastWriteTime is zeroed: write times are not kept).
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM access, const void* securityAttributes, PHKEY result,
                     DWORD* disposition);
LONG RegCloseKey(HKEY key);
LONG RegFlushKey(HKEY key);
// Lengths of names come without the terminating zero; every output may be null.
LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, DWORD* classLength, DWORD* reserved, DWORD* subKeys,
                      DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values,
                      DWORD* maxValueNameLength, DWORD* maxValueLength,
                      DWORD* securityDescriptorLength, void* lastWriteTime);
// nameLength: in, the buffer's size including the zero; out, the name's length without
// it. dataLength: in, the buffer's size; out, the data's size. A buffer too small gives
// ERROR_MORE_DATA (dataLength then holds the size needed); past the end,
// ERROR_NO_MORE_ITEMS. data may be null to ask for the size only.
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameLength, DWORD* reserved,
                   DWORD* type, BYTE* data, DWORD* dataLength);
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameLength, DWORD* reserved,
                   LPSTR keyClass, DWORD* classLength, void* lastWriteTime);
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataLength);
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataLength);
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
// Deletes a key that has no subkeys (one with subkeys: ERROR_ACCESS_DENIED).
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Deletes the subkey with everything under it; with a null or empty subKey, deletes the
// values and subkeys of `key` itself and keeps the key.
LONG RegDeleteTreeA(HKEY key, LPCSTR subKey);

namespace platform::registry {

// The file of the registry of the current ZENTARO_HOME.
std::filesystem::path default_file();

// The registry of the current home as it stands: a mark taken later compares unequal once
// anything in it changed since (by this process or another) or another home's registry is
// current. A reader that keeps what it read compares marks to know when to read again.
struct ChangeMark {
  uint64_t store = 0;
  int64_t version = -1;
  int64_t changes = -1;
  bool operator==(const ChangeMark&) const = default;
};
ChangeMark change_mark();

// The store setting: whether HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT accept writes
// (for the store of the current home).
void set_machine_writable(bool writable);
bool machine_writable();

// One value as stored.
struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;  // raw bytes
};

// Reads the value `name` of the key at `path` below `key` (a path as RegOpenKeyExA takes
// it) in one read of the store: the value's name as stored (the name matches without
// regard to case, as RegQueryValueExA's does), its type and data. ERROR_FILE_NOT_FOUND
// when the key or the value is missing.
LONG read_value(HKEY key, std::string_view path, std::string_view name, Value& out);

// An open key: closes itself. Movable, not copyable. A Key that failed to open is
// empty (`!key`) and its `error()` tells why.
class Key {
 public:
  Key() = default;
  ~Key();
  Key(Key&& other) noexcept;
  Key& operator=(Key&& other) noexcept;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  static Key open(HKEY parent, std::string_view path, REGSAM access = KEY_READ);
  // Creates the missing keys of the path; `created` tells whether the last one was new.
  static Key create(HKEY parent, std::string_view path, bool* created = nullptr);

  explicit operator bool() const { return handle_ != nullptr; }
  HKEY handle() const { return handle_; }
  LONG error() const { return error_; }

  std::optional<Value> get(std::string_view name) const;
  std::optional<std::string> get_string(std::string_view name) const;  // up to the first zero
  std::optional<DWORD> get_dword(std::string_view name) const;         // 4 bytes, LE
  LONG set(std::string_view name, DWORD type, std::string_view data);
  LONG set_string(std::string_view name, std::string_view text, DWORD type = REG_SZ);
  LONG set_dword(std::string_view name, DWORD value);
  LONG remove(std::string_view name);

  std::vector<Value> values() const;         // in insertion order
  std::vector<std::string> subkeys() const;  // in insertion order
  LONG remove_tree(std::string_view path);   // RegDeleteTreeA

 private:
  explicit Key(HKEY h, LONG e) : handle_(h), error_(e) {}
  HKEY handle_ = nullptr;
  LONG error_ = ERROR_SUCCESS;
};

}  // namespace platform::registry
