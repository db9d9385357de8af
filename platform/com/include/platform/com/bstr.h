// BSTR: a length-prefixed UTF-16 string. The pointer addresses the first character;
// the 32-bit byte length sits just before it and a 0 character follows the text, so a
// BSTR may hold embedded zeros. Null is a valid empty BSTR. Whoever receives an owned
// BSTR frees it with SysFreeString.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

// Copy of a zero-terminated wide string; nullptr for nullptr.
BSTR SysAllocString(const OLECHAR* s);
// `len` characters copied from `s`, or left zero when `s` is nullptr.
BSTR SysAllocStringLen(const OLECHAR* s, UINT len);
// Replaces *b by a copy of `s` (the old string is freed); FALSE when memory runs out.
BOOL SysReAllocString(BSTR* b, const OLECHAR* s);
void SysFreeString(BSTR b);
// Length in characters / bytes; 0 for nullptr.
UINT SysStringLen(BSTR b);
UINT SysStringByteLen(BSTR b);

namespace platform::com {
// A new BSTR holding the UTF-16 form of `utf8` (never nullptr unless memory runs out).
BSTR bstr_from_utf8(std::string_view utf8);
// UTF-8 form of a BSTR; "" for nullptr.
std::string utf8_from_bstr(BSTR b);
// UTF-8 form of a zero-terminated wide string; "" for nullptr.
std::string utf8_from_olestr(const OLECHAR* s);

// Owns one BSTR and frees it on destruction.
class CComBSTR {
 public:
  CComBSTR() = default;
  explicit CComBSTR(std::string_view utf8) : b_(bstr_from_utf8(utf8)) {}
  CComBSTR(const CComBSTR& o) : b_(o.b_ ? SysAllocStringLen(o.b_, SysStringLen(o.b_)) : nullptr) {}
  CComBSTR(CComBSTR&& o) noexcept : b_(o.b_) { o.b_ = nullptr; }
  CComBSTR& operator=(CComBSTR o) noexcept {
    std::swap(b_, o.b_);
    return *this;
  }
  ~CComBSTR() { SysFreeString(b_); }
  BSTR get() const { return b_; }
  operator BSTR() const { return b_; }
  // Frees the held string and gives its slot to a function that fills it.
  BSTR* out() {
    Attach(nullptr);
    return &b_;
  }
  // Hands the string over; the caller frees it.
  BSTR Detach() {
    BSTR b = b_;
    b_ = nullptr;
    return b;
  }
  void Attach(BSTR b) {
    SysFreeString(b_);
    b_ = b;
  }
  UINT Length() const { return SysStringLen(b_); }
  std::string utf8() const { return utf8_from_bstr(b_); }

 private:
  BSTR b_ = nullptr;
};
}  // namespace platform::com
