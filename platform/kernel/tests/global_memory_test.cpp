// Global memory blocks: locking, sizes, zeroing, and handles that are not blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/global_memory.h"

namespace {

TEST(GlobalMemory, MoveableBlockIsZeroedLockedAndFreed) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 56848);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 56848u);
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);  // a moveable block is reached only through its lock
  bool zero = true;
  for (size_t i = 0; i < 56848; ++i) zero = zero && p[i] == 0;
  EXPECT_TRUE(zero);
  // Locking again returns the same address and raises the count to 2, so the first unlock reports
  // TRUE with one lock still left.
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_TRUE(GlobalUnlock(h));
  // The planted 77 shows that the last unlock writes ERROR_SUCCESS itself; its FALSE alone looks
  // like a failure.
  SetLastError(77);
  EXPECT_FALSE(GlobalUnlock(h));  // the last unlock
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, FixedBlockIsItsAddressAndEmptyBlocksExist) {
  HGLOBAL f = GlobalAlloc(GPTR, 16);
  ASSERT_NE(f, nullptr);
  // A fixed block's handle is the address itself, unlike the moveable one above.
  EXPECT_EQ(GlobalLock(f), f);
  EXPECT_EQ(GlobalSize(f), 16u);
  EXPECT_EQ(GlobalFree(f), nullptr);
  HGLOBAL e = GlobalAlloc(GHND, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(GlobalSize(e), 0u);
  // A size of 0 is also what a bad handle gives, so the flags have to prove that the empty block
  // exists.
  EXPECT_NE(GlobalFlags(e), GMEM_INVALID_HANDLE);
  EXPECT_EQ(GlobalFree(e), nullptr);
  EXPECT_EQ(GlobalAlloc(0x8000, 4), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(GlobalMemory, FreedAndMadeUpHandlesAreRefused) {
  HGLOBAL h = GlobalAlloc(GHND, 8);
  ASSERT_EQ(GlobalFree(h), nullptr);
  // The address of a local is readable memory that GlobalAlloc never handed out, so it must be
  // refused as a handle.
  int local = 0;
  for (HGLOBAL bad : {h, static_cast<HGLOBAL>(&local)}) {
    // Cleared on each pass so that an error left by the previous handle cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(bad), 0u);
    EXPECT_EQ(GlobalFlags(bad), GMEM_INVALID_HANDLE);
    EXPECT_FALSE(GlobalUnlock(bad));
    EXPECT_EQ(GlobalFree(bad), bad);  // a second free is refused, not a double free
  }
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);  // nothing to free
}

}  // namespace
