/*
 * Implements the block as a named file mapping that processes open by the same name. Create must
 * succeed before the other calls do anything; they all work from offset 0, and ReadHead and
 * WriteHead go through Read and Write. Nothing here takes a lock, so callers that need a whole
 * record must serialise their access.
 */
#include "devicelink/SharedBlock.h"

#include <algorithm>
#include <atomic>
#include <cstring>

int CSharedBlock::Create(const CString& name) {
  Close();
  // INVALID_HANDLE_VALUE asks for memory backed by the page file. An existing name opens that
  // mapping with its contents kept; a new one starts as zeros.
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSize, name);
  if (!h) return -1;
  void* view = MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, kSize);
  if (!view) {
    CloseHandle(h);
    return -1;
  }
  m_mapping = h;
  m_view = static_cast<unsigned char*>(view);
  m_name = name;
  return 0;
}

int CSharedBlock::Read(void* buffer, int count) const {
  if (!buffer || !m_view || count < 0) return -1;
  int n = std::min(count, kSize);
  std::atomic_thread_fence(std::memory_order_acquire);
  std::memcpy(buffer, m_view, static_cast<size_t>(n));
  return n;
}

int CSharedBlock::Write(const void* buffer, int count) {
  if (!buffer || !m_view || count < 0) return -1;
  int n = std::min(count, kSize);
  std::memcpy(m_view, buffer, static_cast<size_t>(n));
  std::atomic_thread_fence(std::memory_order_release);
  return n;
}

DWORD CSharedBlock::ReadHead() const {
  unsigned char b[4] = {};
  // An unmapped block and a stored zero look alike here; IsOpen tells them apart.
  if (Read(b, 4) != 4) return 0;
  return static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) |
         (static_cast<DWORD>(b[2]) << 16) | (static_cast<DWORD>(b[3]) << 24);
}

void CSharedBlock::WriteHead(DWORD value) {
  unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                        static_cast<unsigned char>(value >> 16),
                        static_cast<unsigned char>(value >> 24)};
  Write(b, 4);
}

void CSharedBlock::Close() {
  if (m_view) UnmapViewOfFile(m_view);
  if (m_mapping) CloseHandle(m_mapping);
  // Cleared so that a second Close, such as the destructor's, does nothing.
  m_view = nullptr;
  m_mapping = nullptr;
  m_name.Empty();
}
