/*
 * Turns a maker, family and section into a registry path and moves single values between that key
 * and the caller. The readers get raw bytes from FindValue, mostly by way of FindUserThenMachine,
 * and interpret them without looking at the stored type. The writers encode their value to bytes
 * and meet in WriteValue, which opens the key, creating the chain if it is missing, sets the value
 * and closes again. The three names and the flush flag are the only state kept between calls, so
 * the key has to be named before the first read or write.
 */
#include "common/RegistryKey.h"

#include <cstring>
#include <vector>

namespace {

// Exact, case-sensitive, multibyte-aware name match. The multibyte comparison of the
// suite (platform::text::compare_mb) gives 0 exactly for texts with the same bytes, so
// byte equality is the same test without converting every enumerated name.
bool SameName(const CString& wanted, const char* name, DWORD length) {
  return std::string_view(wanted) == std::string_view(name, length);
}

DWORD LittleEndian32(const CString& data) {
  // Short data fills the low bytes and leaves the rest zero: the bytes 34 12 give 0x1234, while
  // abcdef gives 0x64636261 from its first four.
  BYTE b[4] = {0, 0, 0, 0};
  std::memcpy(b, data.data(), data.size() < 4 ? data.size() : 4);
  return static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) |
         (static_cast<DWORD>(b[2]) << 16) | (static_cast<DWORD>(b[3]) << 24);
}

// The data as a zero-terminated text: up to its first zero byte, or all of it.
CString AsText(const CString& data) { return CString(data.c_str(), std::strlen(data.c_str())); }

}  // namespace

CRegistryKey::CRegistryKey(BOOL flushWrites) : m_bFlushWrites(flushWrites) {}

CRegistryKey::CRegistryKey(const CString& maker, const CString& family, const CString& section,
                           BOOL flushWrites)
    : m_bFlushWrites(flushWrites) {
  SetKey(maker, family, section);
}

CRegistryKey::~CRegistryKey() = default;

// Stores the names and touches no registry, so there is nothing to fail; a later call redirects
// the reads and writes after it, because each of them builds its path anew.
BOOL CRegistryKey::SetKey(const CString& maker, const CString& family, const CString& section) {
  m_strMaker = maker;
  m_strFamily = family;
  m_strSection = section;
  return TRUE;
}

CString CRegistryKey::KeyPath() const {
  CString path;
  if (m_strSection.IsEmpty())
    path.Format("Software\\%s\\%s", m_strMaker.c_str(), m_strFamily.c_str());
  else
    path.Format("Software\\%s\\%s\\%s", m_strMaker.c_str(), m_strFamily.c_str(),
                m_strSection.c_str());
  return path;
}

BOOL CRegistryKey::OpenForRead(HKEY root, const CString& keyPath, HKEY& key, DWORD& valueCount,
                               DWORD& nameSize, DWORD& dataSize) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &opened) != ERROR_SUCCESS) return FALSE;
  DWORD count = 0, longestName = 0, largestData = 0;
  if (RegQueryInfoKeyA(opened, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                       &longestName, &largestData, nullptr, nullptr) != ERROR_SUCCESS) {
    RegCloseKey(opened);
    return FALSE;
  }
  // The outputs are set once both calls have succeeded, and from here the caller has to close the
  // handle. The added 1 leaves room for a terminating zero: a longest name of 5 gives 6.
  key = opened;
  valueCount = count;
  nameSize = longestName + 1;
  dataSize = largestData + 1;
  return TRUE;
}

BOOL CRegistryKey::FindValue(HKEY root, const CString& keyPath, const CString& name,
                             CString& data) {
  // The settings take a value whose name is spelled exactly as asked. A key holds at most
  // one value of each name without regard to case, so the value found by name (ignoring
  // case) is that one when its stored spelling is the same, and there is none otherwise.
  platform::registry::Value value;
  if (platform::registry::read_value(root, keyPath, name, value) != ERROR_SUCCESS) return FALSE;
  if (!SameName(name, value.name.data(), static_cast<DWORD>(value.name.size()))) return FALSE;
  data.assign(value.data.data(), value.data.size());
  return TRUE;
}

BOOL CRegistryKey::FindUserThenMachine(const CString& name, CString& data) const {
  const CString path = KeyPath();
  // The machine is asked when the user's hive has no key, no value or only another spelling of the
  // name. FindValue assigns data on success alone, so a failed first look-up leaves nothing
  // behind.
  return FindValue(HKEY_CURRENT_USER, path, name, data) ||
         FindValue(HKEY_LOCAL_MACHINE, path, name, data);
}

BOOL CRegistryKey::ReadString(const CString& name, CString& value) const {
  CString data;
  if (!FindUserThenMachine(name, data)) return FALSE;
  value = AsText(data);
  return TRUE;
}

BOOL CRegistryKey::ReadDword(const CString& name, DWORD& value) const {
  CString data;
  if (!FindUserThenMachine(name, data)) return FALSE;
  value = LittleEndian32(data);
  return TRUE;
}

BOOL CRegistryKey::ReadBinary(const CString& name, BYTE* buffer, const DWORD& size) const {
  CString data;
  if (!FindUserThenMachine(name, data)) return FALSE;
  // A zero size succeeds once the value is found, even with a null buffer, so it can serve as a
  // test for presence.
  if (size == 0) return TRUE;
  if (!buffer) return FALSE;
  const size_t n = data.size() < size ? data.size() : size;
  std::memcpy(buffer, data.data(), n);
  // Three stored bytes read into six give n = 3 and three zeros; eight stored bytes give n = 6 and
  // nothing to fill.
  std::memset(buffer + n, 0, size - n);
  return TRUE;
}

BOOL CRegistryKey::ReadSystemString(const CString& name, CString& value) const {
  CString path, data;
  path.Format("System\\%s\\%s\\%s", m_strMaker.c_str(), m_strFamily.c_str(), m_strSection.c_str());
  if (!FindValue(HKEY_LOCAL_MACHINE, path, name, data)) return FALSE;
  value = AsText(data);
  return TRUE;
}

BOOL CRegistryKey::ReadStringList(const CString& name, CStringList& list) const {
  CString data;
  if (!FindUserThenMachine(name, data)) return FALSE;
  size_t pos = 0;
  while (pos < data.size()) {
    // For one, zero, two, zero, zero the ends are 3 and 7, and at pos 8 the end equals pos, which
    // stops the loop. Data without a last zero still yields its final text, as end becomes the
    // size and pos then passes it.
    size_t end = data.find('\0', pos);
    if (end == std::string::npos) end = data.size();
    if (end == pos) break;  // an empty text ends the list
    list.AddTail(CString(data.data() + pos, end - pos));
    pos = end + 1;
  }
  return TRUE;
}

BOOL CRegistryKey::ReadMachineString(const CString& name, CString& value) const {
  CString data;
  if (!FindValue(HKEY_LOCAL_MACHINE, KeyPath(), name, data)) return FALSE;
  value = AsText(data);
  return TRUE;
}

BOOL CRegistryKey::ReadMachineDword(const CString& name, DWORD& value) const {
  CString data;
  if (!FindValue(HKEY_LOCAL_MACHINE, KeyPath(), name, data)) return FALSE;
  value = LittleEndian32(data);
  return TRUE;
}

BOOL CRegistryKey::OpenForWrite(const CString& keyPath, HKEY& key, DWORD* valueCount,
                                DWORD* nameSize, DWORD* dataSize) {
  HKEY opened = nullptr;
  LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_ALL_ACCESS, &opened);
  // Only a missing key leads to creation; other errors fail at once. CreateKeyPath builds the
  // chain from the stored names and not from keyPath, so keyPath has to lie on that chain for the
  // second open to find it.
  if (result == ERROR_FILE_NOT_FOUND) {
    if (!CreateKeyPath()) return FALSE;
    result = RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_ALL_ACCESS, &opened);
  }
  if (result != ERROR_SUCCESS) return FALSE;
  if (valueCount && nameSize && dataSize) {
    DWORD count = 0, longestName = 0, largestData = 0;
    if (RegQueryInfoKeyA(opened, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                         &longestName, &largestData, nullptr, nullptr) != ERROR_SUCCESS) {
      RegCloseKey(opened);
      return FALSE;
    }
    *valueCount = count;
    *nameSize = longestName + 1;
    *dataSize = largestData + 1;
  }
  key = opened;
  return TRUE;
}

BOOL CRegistryKey::FlushAndClose(HKEY key) {
  // The flush needs an open handle, so it comes before the close; the result tells of the close
  // alone.
  if (m_bFlushWrites) RegFlushKey(key);
  return RegCloseKey(key) == ERROR_SUCCESS;
}

BOOL CRegistryKey::Close(HKEY key) { return RegCloseKey(key) == ERROR_SUCCESS; }

BOOL CRegistryKey::CreateKeyPath() {
  HKEY software = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software) != ERROR_SUCCESS)
    return FALSE;
  // Software, maker, family and (when given) section, outermost first.
  HKEY chain[4] = {software, nullptr, nullptr, nullptr};
  // Counts the open handles in chain, so the clean-up loops close exactly those; with an empty
  // section two levels make three handles.
  int opened = 1;
  const CString* names[3] = {&m_strMaker, &m_strFamily, &m_strSection};
  const int levels = m_strSection.IsEmpty() ? 2 : 3;
  for (int i = 0; i < levels; ++i) {
    HKEY child = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(chain[i], *names[i], 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &child, &disposition) != ERROR_SUCCESS) {
      while (opened > 0) RegCloseKey(chain[--opened]);  // innermost first
      return FALSE;
    }
    chain[opened++] = child;
  }
  // Innermost first: section, family, maker, Software.
  if (m_bFlushWrites)
    for (int i = opened - 1; i >= 0; --i) RegFlushKey(chain[i]);
  for (int i = opened - 1; i >= 0; --i) RegCloseKey(chain[i]);
  return TRUE;
}

BOOL CRegistryKey::WriteValue(const CString& name, DWORD type, const BYTE* data, DWORD size) {
  HKEY key = nullptr;
  if (!OpenForWrite(KeyPath(), key, nullptr, nullptr, nullptr)) return FALSE;
  const LONG result = RegSetValueExA(key, name, 0, type, data, size);
  // The close runs whether or not the set succeeded, so the handle does not stay open, and the
  // caller learns the result of the set.
  FlushAndClose(key);
  return result == ERROR_SUCCESS;
}

BOOL CRegistryKey::WriteString(const CString& name, const CString& value) {
  return WriteValue(name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                    static_cast<DWORD>(value.size() + 1));
}

BOOL CRegistryKey::WriteDword(const CString& name, const DWORD& value) {
  // Shifts fix the byte order whatever the host's: 0x01020304 is stored as 04 03 02 01, which
  // LittleEndian32 puts together again.
  const BYTE b[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                     static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  return WriteValue(name, REG_DWORD, b, 4);
}

BOOL CRegistryKey::WriteBinary(const CString& name, const BYTE* data, const DWORD& size) {
  return WriteValue(name, REG_BINARY, data, size);
}

BOOL CRegistryKey::WriteStringList(const CString& name, const CStringList& list) {
  std::string data;
  for (const CString& s : list) {
    data += s;
    data.push_back('\0');
  }
  // The closing zero ends the list, so one and two take 4 + 4 + 1 = 9 bytes and an empty list a
  // single zero.
  data.push_back('\0');
  return WriteValue(name, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                    static_cast<DWORD>(data.size()));
}

CDatabaseSettings::CDatabaseSettings(BOOL flushWrites) : CRegistryKey(flushWrites) {
  SetKey(kZentaroMaker, kZentaroFamily, "database");
}

CSectionSettings::CSectionSettings(const CString& section, BOOL flushWrites)
    : CRegistryKey(flushWrites) {
  SetKey(kZentaroMaker, kZentaroFamily, section);
}
