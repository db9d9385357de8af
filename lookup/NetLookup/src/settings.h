// Registry values of the lookup: read with a fallback, written with the key made when it
// is missing. A number counts as on when the value exists and is not zero.
#pragma once

#include "platform/cstring.h"
#include "platform/registry.h"

namespace lookup::settings {

inline constexpr const char* kDefaultKey = "Software\\Kova Corporation\\Zentaro\\ISearch";
inline constexpr const char* kPlayerKey = "Software\\Kova Corporation\\Zentaro\\Orvex";
inline constexpr const char* kGeneralKey = "SOFTWARE\\Kova Corporation\\Zentaro\\general";

bool read_string(HKEY root, const CString& key, const char* name, CString& out);
bool read_dword(HKEY root, const CString& key, const char* name, DWORD& out);
bool exists(HKEY root, const CString& key, const char* name);
bool write_string(HKEY root, const CString& key, const char* name, const CString& value);
bool write_dword(HKEY root, const CString& key, const char* name, DWORD value);

// The value as a text, or `fallback` when it is missing.
CString string_or(HKEY root, const CString& key, const char* name, const char* fallback);
// The text, or `fallback` written there when it is missing.
CString string_or_write(HKEY root, const CString& key, const char* name, const char* fallback);
// An empty key path stands for the default one.
inline CString key_or_default(const CString& key) {
  return key.IsEmpty() ? CString(kDefaultKey) : key;
}

}  // namespace lookup::settings
