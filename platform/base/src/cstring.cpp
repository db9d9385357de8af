/*
 * Implements the CString operations on top of the standard string's own search, cut and replace
 * functions. Positions and lengths are signed and count bytes, not characters: negative starts are
 * taken as 0, and a failed search gives -1. The trim and case methods change the string in place
 * and return it, so calls can be chained, while Left, Right and Mid return new strings.
 */
#include "platform/cstring.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

void CString::FormatV(const char* fmt, va_list args) {
  va_list copy;
  // Formatting uses up a va_list, and a long text needs a second pass, so the first pass works on
  // a copy.
  va_copy(copy, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) {
    clear();
    return;
  }
  // `n` leaves out the terminating zero: 255 bytes still fit in `small`, 256 take the second pass.
  // Both paths format into a separate buffer before assigning, so an argument may point into this
  // string.
  if (static_cast<size_t>(n) < sizeof small) {
    assign(small, static_cast<size_t>(n));
    return;
  }
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), fmt, args);
  assign(big.data(), static_cast<size_t>(n));
}

void CString::Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  FormatV(fmt, args);
  va_end(args);
}

CString CString::Formatted(const char* fmt, ...) {
  CString s;
  va_list args;
  va_start(args, fmt);
  s.FormatV(fmt, args);
  va_end(args);
  return s;
}

CString CString::Left(int n) const {
  if (n <= 0) return CString();
  return CString(substr(0, static_cast<size_t>(n)));
}

CString CString::Right(int n) const {
  if (n <= 0) return CString();
  // Without this check the unsigned subtraction below would wrap around.
  if (static_cast<size_t>(n) >= size()) return *this;
  return CString(substr(size() - static_cast<size_t>(n)));
}

CString CString::Mid(int first) const {
  if (first < 0) first = 0;
  if (static_cast<size_t>(first) >= size()) return CString();
  return CString(substr(static_cast<size_t>(first)));
}

CString CString::Mid(int first, int n) const {
  if (first < 0) first = 0;
  if (n <= 0 || static_cast<size_t>(first) >= size()) return CString();
  // substr stops at the end: Mid(4, 10) of "abcdef" gives "ef".
  return CString(substr(static_cast<size_t>(first), static_cast<size_t>(n)));
}

int CString::Find(char c, int start) const {
  if (start < 0) start = 0;
  size_t p = find(c, static_cast<size_t>(start));
  return p == npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const {
  if (start < 0) start = 0;
  size_t p = find(sub ? sub : "", static_cast<size_t>(start));
  return p == npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char c) const {
  size_t p = rfind(c);
  return p == npos ? -1 : static_cast<int>(p);
}

// isspace is undefined for negative values, hence the cast to unsigned char for bytes above 0x7F.
CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < size() && std::isspace(static_cast<unsigned char>((*this)[i]))) ++i;
  erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  size_t n = size();
  while (n > 0 && std::isspace(static_cast<unsigned char>((*this)[n - 1]))) --n;
  resize(n);
  return *this;
}

CString& CString::TrimLeft(const char* chars) {
  // With a null or empty set nothing is trimmed; npos means that every byte is in the set, and the
  // string becomes empty.
  size_t i = find_first_not_of(chars ? chars : "");
  erase(0, i == npos ? size() : i);
  return *this;
}

CString& CString::TrimRight(const char* chars) {
  size_t i = find_last_not_of(chars ? chars : "");
  resize(i == npos ? 0 : i + 1);
  return *this;
}

// Changes ASCII letters alone, whatever the locale, so the bytes of a multibyte UTF-8 character
// stay intact.
CString& CString::MakeUpper() {
  for (char& c : *this)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : *this)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return *this;
}

int CString::Compare(const char* other) const { return std::strcmp(c_str(), other ? other : ""); }

int CString::CompareNoCase(const char* other) const {
  CString a(*this), b(other);
  a.MakeLower();
  b.MakeLower();
  return std::strcmp(a.c_str(), b.c_str());
}

int CString::Replace(const char* from, const char* to) {
  std::string f(from ? from : ""), t(to ? to : "");
  // An empty pattern matches at every position, and the loop would not end.
  if (f.empty()) return 0;
  int count = 0;
  size_t pos = 0;
  while ((pos = find(f, pos)) != npos) {
    replace(pos, f.size(), t);
    // Goes past the inserted text so that it is not searched again: "a" to "aa" turns "aa" into
    // "aaaa" and returns 2.
    pos += t.size();
    ++count;
  }
  return count;
}

int CString::Replace(char from, char to) {
  int count = 0;
  for (char& c : *this)
    if (c == from) {
      c = to;
      ++count;
    }
  return count;
}
