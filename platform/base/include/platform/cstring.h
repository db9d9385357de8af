// CString and CStringList: the class library's text types, over UTF-8 std::string.
//
// Lengths and positions are in bytes of the UTF-8 form. Where a limit is defined in
// bytes of the original multibyte (CP932) form, use platform::text::cut_cp932 and
// platform::text::cp932_length instead of GetLength/Left.
#pragma once

#include <cstdarg>
#include <list>
#include <string>
#include <string_view>

#include "platform/types.h"

// Derives publicly from std::string, so it can be passed wherever one is taken. The base has no
// virtual destructor: never delete a CString through a std::string pointer. The members added here
// take int positions and lengths.
class CString : public std::string {
 public:
  CString() = default;
  // A null pointer gives an empty text, where std::string itself does not allow one.
  CString(const char* s) : std::string(s ? s : "") {}
  // The count is dropped along with a null pointer, so (nullptr, 5) is empty too. Otherwise s must
  // have n readable bytes, which may include NULs.
  CString(const char* s, size_t n) : std::string(s ? s : "", s ? n : 0) {}
  CString(std::string s) : std::string(std::move(s)) {}
  CString(std::string_view s) : std::string(s) {}
  // A zero or negative count gives an empty text; cast to size_t unchecked, -1 would ask for a
  // huge one.
  CString(char c, int count = 1) : std::string(count > 0 ? count : 0, c) {}

  int GetLength() const { return static_cast<int>(size()); }
  BOOL IsEmpty() const { return empty(); }
  void Empty() { clear(); }
  // The pointer belongs to this text and is good only until the text is changed or destroyed. A
  // reader that stops at NUL sees less than GetLength counts if the text holds one.
  operator const char*() const { return c_str(); }
  // The index is not checked: it must lie between 0 and GetLength(), where the last gives the
  // terminating NUL.
  char GetAt(int i) const { return (*this)[static_cast<size_t>(i)]; }
  void SetAt(int i, char c) { (*this)[static_cast<size_t>(i)] = c; }

  // printf-style formatting; replaces the contents.
  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* fmt, va_list args);
  static CString Formatted(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

  CString Left(int n) const;
  CString Right(int n) const;
  CString Mid(int first) const;
  CString Mid(int first, int n) const;

  // -1 when absent.
  int Find(char c, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char c) const;

  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim() { return TrimRight().TrimLeft(); }
  CString& TrimLeft(const char* chars);
  CString& TrimRight(const char* chars);

  // ASCII letters only, as the multibyte runtime does.
  CString& MakeUpper();
  CString& MakeLower();
  int Compare(const char* other) const;
  int CompareNoCase(const char* other) const;

  int Replace(const char* from, const char* to);
  int Replace(char from, char to);

  // Appending a null pointer leaves the text unchanged, and operator+ below inherits that.
  CString& operator+=(const char* s) {
    append(s ? s : "");
    return *this;
  }
  CString& operator+=(const std::string& s) {
    append(s);
    return *this;
  }
  CString& operator+=(char c) {
    push_back(c);
    return *this;
  }
};

// These overloads return a CString, where the ones of std::string would give a plain std::string.
// Each copies its left side and appends to the copy, so neither operand changes.
inline CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
inline CString operator+(const CString& a, const char* b) {
  CString r(a);
  r += b;
  return r;
}
inline CString operator+(const char* a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
inline CString operator+(const CString& a, char b) {
  CString r(a);
  r += b;
  return r;
}

// The class library's list of texts, in insertion order.
class CStringList {
 public:
  using iterator = std::list<CString>::iterator;
  using const_iterator = std::list<CString>::const_iterator;

  void AddTail(const CString& s) { items_.push_back(s); }
  void AddHead(const CString& s) { items_.push_front(s); }
  int GetCount() const { return static_cast<int>(items_.size()); }
  BOOL IsEmpty() const { return items_.empty(); }
  void RemoveAll() { items_.clear(); }
  // The list must not be empty, here and in GetTail and RemoveHead. The reference lasts until that
  // item is removed.
  const CString& GetHead() const { return items_.front(); }
  const CString& GetTail() const { return items_.back(); }
  CString RemoveHead() {
    // Copied before the pop, which destroys the item.
    CString s = items_.front();
    items_.pop_front();
    return s;
  }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  // Equal means the same texts in the same order, compared byte for byte.
  bool operator==(const CStringList& o) const { return items_ == o.items_; }

 private:
  std::list<CString> items_;
};
