// CSharedBlock: one named 40-byte shared block, used by the port server and its clients
// for request and delivery records.
#pragma once

#include "platform/cstring.h"
#include "platform/kernel.h"

class CSharedBlock {
 public:
  static constexpr int kSize = 40;

  CSharedBlock() = default;
  ~CSharedBlock() { Close(); }
  CSharedBlock(const CSharedBlock&) = delete;
  CSharedBlock& operator=(const CSharedBlock&) = delete;

  // Creates the block, or opens it when it exists, and maps all of it; 0, or -1 with
  // nothing left open.
  int Create(const CString& name);
  // Copies min(count, 40) bytes from / to offset 0; the number copied, or -1 when the
  // buffer is null or the block is not mapped.
  int Read(void* buffer, int count) const;
  int Write(const void* buffer, int count);
  // The u32 at offset 0 (little-endian), or 0 when not mapped.
  DWORD ReadHead() const;
  void WriteHead(DWORD value);
  void Close();

  bool IsOpen() const { return m_view != nullptr; }
  const CString& Name() const { return m_name; }

 private:
  HANDLE m_mapping = nullptr;
  unsigned char* m_view = nullptr;
  CString m_name;
};
