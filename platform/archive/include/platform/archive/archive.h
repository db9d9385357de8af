// The class library's binary archive: values written to and read from a CFile through a
// buffer (4,096 bytes unless given), in the archive format the suite's data files use:
//  - integers little-endian in their own width (BYTE, WORD, short, LONG, DWORD, int as
//    32 bits), float as 32 bits, double as 64 bits, bool as one byte (0 or 1);
//  - a string: its length in bytes of its CP932 form, as one byte when below 255, else
//    0xFF and 16 bits when below 0xFFFE, else 0xFF, 0xFFFF and 32 bits; then the bytes,
//    no terminator (CString is UTF-8 inside the suite; it is converted at this edge);
//  - a collection count (WriteCount/ReadCount): 16 bits when below 0xFFFF, else 0xFFFF
//    and 32 bits;
//  - a time (CTime): 32-bit seconds since 1970.
// A read that finds the file shorter than the value throws CArchiveException(endOfFile)
// at once and never reads past the end of the file; reading a storing archive or
// writing a loading one throws as well. Errors of the file itself throw CFileException.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "platform/cstring.h"
#include "platform/types.h"

class CFile;
class CTime;

class CArchiveException : public std::exception {
 public:
  enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };

  explicit CArchiveException(int cause = none, CString file_name = {});
  const char* what() const noexcept override { return message_.c_str(); }

  int m_cause;
  CString m_strFileName;

 private:
  std::string message_;
};

class CArchive {
 public:
  enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  // `file` must outlive the archive. `buffer` (may be null) is not used: the archive
  // keeps its own buffer of `buffer_size` bytes.
  CArchive(CFile* file, UINT mode, int buffer_size = 4096, void* buffer = nullptr);
  // A storing archive writes what its buffer holds (unless bNoFlushOnDelete); errors of
  // that write are not reported here (call Close to see them).
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (mode_ & load) != 0; }
  BOOL IsStoring() const { return (mode_ & load) == 0; }
  BOOL IsBufferEmpty() const { return cur_ == end_; }
  CFile* GetFile() const { return file_; }

  // Bytes read; fewer than asked only at the end of the file (no exception).
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  // Writes the buffer to the file (storing) or forgets what was read ahead and puts
  // the file back at the position of the next value (loading).
  void Flush();
  // Flushes and detaches from the file (the file stays open).
  void Close();
  // Detaches without writing anything.
  void Abort();

  DWORD ReadCount();
  void WriteCount(DWORD count);

  CArchive& operator<<(BYTE v) { return put(&v, 1); }
  CArchive& operator<<(char v) { return put(&v, 1); }
  CArchive& operator<<(bool v);
  CArchive& operator<<(WORD v);
  CArchive& operator<<(short v) { return *this << static_cast<WORD>(v); }
  CArchive& operator<<(LONG v);
  CArchive& operator<<(DWORD v) { return *this << static_cast<LONG>(v); }
  CArchive& operator<<(float v);
  CArchive& operator<<(double v);
  CArchive& operator<<(const CString& v);
  CArchive& operator<<(const char* v) { return *this << CString(v); }
  CArchive& operator<<(const CTime& v);

  CArchive& operator>>(BYTE& v) { return get(&v, 1); }
  CArchive& operator>>(char& v) { return get(&v, 1); }
  CArchive& operator>>(bool& v);
  CArchive& operator>>(WORD& v);
  CArchive& operator>>(short& v);
  CArchive& operator>>(LONG& v);
  CArchive& operator>>(DWORD& v);
  CArchive& operator>>(float& v);
  CArchive& operator>>(double& v);
  CArchive& operator>>(CString& v);
  CArchive& operator>>(CTime& v);

  // The string as the bytes the file holds, without conversion.
  void WriteBytesString(std::string_view bytes);
  std::string ReadBytesString();

 private:
  CArchive& put(const void* data, size_t n);
  CArchive& get(void* data, size_t n);
  void fill(size_t needed);
  [[noreturn]] void raise(int cause) const;

  CFile* file_;
  UINT mode_;
  std::unique_ptr<uint8_t[]> buf_;
  size_t size_;
  uint8_t* cur_;
  uint8_t* end_;  // loading: end of the bytes read ahead; storing: end of the buffer
};
