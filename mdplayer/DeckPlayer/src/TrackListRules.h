// What the track list allows while rows are dragged and dropped, apart from its window:
// which rows may be dragged, which gaps a drag may mark, the private drag data that names
// the dragged row, and the package lists a drop from another program may bring.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "common/PackageListBlock.h"

namespace deckplayer {

// The registered clipboard format of a row dragged within the list.
inline constexpr const char* kMoveDataFormat = "MD Player move data";

// The list's minimum drop gap: rows cannot be dragged at all (-2), any row can (-1), or
// only rows from n on (n >= 0, the rows still queued for dubbing).
inline constexpr int kNoDrag = -2, kAnyRow = -1;

// Whether a drag of the first selected row (-1: none selected) may start.
bool MayDragRow(int minimumDropGap, int firstSelected);
// The gap a drag may mark: `gap` itself, or -1 (none) for no gap or one above the minimum.
int MarkableGap(int gap, int minimumDropGap);

// The drag data of a row: 4 bytes holding its 0-based index.
std::vector<unsigned char> MoveData(int row);
// The row named by drag data of unknown origin: exactly 4 bytes naming one of `rowCount`
// rows, else nothing.
std::optional<int> ReadMoveData(const void* data, size_t size, int rowCount);

// A package list worth dropping: a package (kind 1) with its id, or contents (kind 2) with
// at least one entry whose first package id is set.
bool AcceptablePackageList(const CPackageListBlock& block);
// The (package id, order) pairs a dropped list queues: the package whole (order 0) for
// kind 1, each entry's package and order for kind 2 (at most 128, ids above 0 only).
std::vector<std::pair<long, short>> PackagesOfDrop(const CPackageListBlock& block);

}  // namespace deckplayer
