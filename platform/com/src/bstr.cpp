/*
 * Implements BSTRs as malloc blocks: a 32-bit byte count, the characters, then a zero character.
 * Callers hold a pointer to the characters, so the length and free functions step back over the
 * count. The UTF-8 helpers convert through UTF-16 and use the same allocator, so their BSTRs are
 * also freed with SysFreeString.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/text.h"

namespace {
// Layout: [uint32 byte length][characters][0 character].
BSTR alloc_bytes(const void* src, size_t bytes) {
  // Keeps the byte count within its 32-bit prefix.
  if (bytes > std::numeric_limits<uint32_t>::max() - 16) return nullptr;
  auto* block =
      static_cast<unsigned char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  uint32_t n = static_cast<uint32_t>(bytes);
  std::memcpy(block, &n, sizeof n);
  auto* text = block + sizeof(uint32_t);
  if (src)
    std::memcpy(text, src, bytes);
  else
    std::memset(text, 0, bytes);
  std::memset(text + bytes, 0, sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(text);
}

size_t olestr_len(const OLECHAR* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}
}  // namespace

BSTR SysAllocString(const OLECHAR* s) {
  if (!s) return nullptr;
  return alloc_bytes(s, olestr_len(s) * sizeof(OLECHAR));
}

// A null `s` gives zeroed characters, not a null BSTR.
BSTR SysAllocStringLen(const OLECHAR* s, UINT len) {
  return alloc_bytes(s, size_t(len) * sizeof(OLECHAR));
}

BOOL SysReAllocString(BSTR* b, const OLECHAR* s) {
  if (!b) return FALSE;
  // The copy is made before the old string is freed, so `s` may point into *b, and *b survives a
  // failed allocation.
  BSTR n = s ? SysAllocString(s) : nullptr;
  if (s && !n) return FALSE;
  SysFreeString(*b);
  *b = n;
  return TRUE;
}

void SysFreeString(BSTR b) {
  if (b) std::free(reinterpret_cast<unsigned char*>(b) - sizeof(uint32_t));
}

UINT SysStringByteLen(BSTR b) {
  if (!b) return 0;
  uint32_t n;
  std::memcpy(&n, reinterpret_cast<unsigned char*>(b) - sizeof(uint32_t), sizeof n);
  return n;
}

UINT SysStringLen(BSTR b) { return SysStringByteLen(b) / sizeof(OLECHAR); }

namespace platform::com {

BSTR bstr_from_utf8(std::string_view utf8) {
  std::u16string w = platform::text::utf8_to_utf16(utf8);
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

std::string utf8_from_bstr(BSTR b) {
  if (!b) return {};
  // The stored length is used, so embedded zeros are kept.
  return platform::text::utf16_to_utf8(std::u16string_view(b, SysStringLen(b)));
}

std::string utf8_from_olestr(const OLECHAR* s) {
  if (!s) return {};
  return platform::text::utf16_to_utf8(std::u16string_view(s, olestr_len(s)));
}

}  // namespace platform::com
