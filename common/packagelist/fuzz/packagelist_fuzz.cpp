// The block reader over any bytes: taken as they are (refused unless the size is exact),
// and padded or cut to the block's size so the parser itself runs. What it reads must
// write back to a block that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/PackageListBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto as_is = CPackageListBlock::FromBytes(data, size);
  if (as_is && size != kPackageListBlockSize) std::abort();
  std::vector<uint8_t> exact(kPackageListBlockSize, 0);
  std::memcpy(exact.data(), data, size < exact.size() ? size : exact.size());
  const auto block = CPackageListBlock::FromBytes(exact.data(), exact.size());
  if (!block || block->count < 0 || block->count > kPackageListMaxEntries) std::abort();
  const auto bytes = block->ToBytes();
  const auto again = CPackageListBlock::FromBytes(bytes.data(), bytes.size());
  if (!again || again->ToBytes() != bytes) std::abort();
  return 0;
}
