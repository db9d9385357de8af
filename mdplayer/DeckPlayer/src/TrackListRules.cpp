/*
 * Decides on drags and drops from plain values, without touching a window. For a move within the
 * list, MayDragRow admits the start, MoveData packs the row, MarkableGap filters the gaps passed
 * over and ReadMoveData unpacks the row at the drop. A drop of packages goes through
 * PackagesOfDrop, which applies AcceptablePackageList itself.
 */
#include "TrackListRules.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace deckplayer {

// With a minimum of 3, row 2 stays put and row 3 may be dragged; -1 admits every selected row.
bool MayDragRow(int minimumDropGap, int firstSelected) {
  if (minimumDropGap == kNoDrag || minimumDropGap < kNoDrag || firstSelected < 0) return false;
  return minimumDropGap < 0 || firstSelected >= minimumDropGap;
}

int MarkableGap(int gap, int minimumDropGap) {
  if (gap < 0 || minimumDropGap == kNoDrag) return -1;
  // The gap equal to the minimum is allowed: it lies just before the first movable row.
  if (minimumDropGap >= 0 && gap < minimumDropGap) return -1;
  return gap;
}

// The low byte goes first whatever the machine's byte order, matching ReadMoveData: row 258
// becomes 2, 1, 0, 0.
std::vector<unsigned char> MoveData(int row) {
  const auto v = static_cast<uint32_t>(row);
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

std::optional<int> ReadMoveData(const void* data, size_t size, int rowCount) {
  if (!data || size != 4) return std::nullopt;
  const auto* b = static_cast<const unsigned char*>(data);
  // Put together byte by byte, so the data needs no alignment. A set top bit gives a negative row,
  // which the range check refuses.
  const int32_t row =
      static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
  if (row < 0 || row >= rowCount) return std::nullopt;
  return row;
}

bool AcceptablePackageList(const CPackageListBlock& block) {
  if (block.kind == kPackageListPackage) return block.id > 0;
  // Looks at the first entry alone; PackagesOfDrop checks the others one by one.
  if (block.kind == kPackageListContents)
    return block.ValidCount() > 0 && block.entries[0].packageId > 0;
  return false;
}

std::vector<std::pair<long, short>> PackagesOfDrop(const CPackageListBlock& block) {
  std::vector<std::pair<long, short>> out;
  if (!AcceptablePackageList(block)) return out;
  if (block.kind == kPackageListPackage) {
    out.emplace_back(block.id, 0);
    return out;
  }
  for (int i = 0; i < block.ValidCount(); ++i) {
    const PackageListEntry& e = block.entries[static_cast<size_t>(i)];
    // Unusable entries are skipped and the rest still queued, so the result can be shorter than
    // the list or even empty. The upper limit protects the cast to short: 32768 would not survive
    // it.
    if (e.packageId <= 0 || e.order < 0 || e.order > std::numeric_limits<short>::max()) continue;
    out.emplace_back(e.packageId, static_cast<short>(e.order));
  }
  return out;
}

}  // namespace deckplayer
