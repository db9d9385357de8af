// Arbitrary bytes as the track list's drag data ("MD Player move data", which another
// program may offer under that name too) and as a package list dropped on the list: a row
// is taken only from exactly four bytes naming one of the list's rows, and a drop queues
// at most one package per entry, each with an id.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "TrackListRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int rows = data[0];
  const std::optional<int> row = deckplayer::ReadMoveData(data + 1, size - 1, rows);
  if (row && (size - 1 != 4 || *row < 0 || *row >= rows)) std::abort();
  if (row && deckplayer::ReadMoveData(deckplayer::MoveData(*row).data(), 4, rows) != row)
    std::abort();

  std::vector<uint8_t> bytes(kPackageListBlockSize);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = data[i % size];
  const auto block = CPackageListBlock::FromBytes(bytes.data(), bytes.size());
  if (!block) std::abort();
  const auto packages = deckplayer::PackagesOfDrop(*block);
  if (!deckplayer::AcceptablePackageList(*block) && !packages.empty()) std::abort();
  if (packages.size() > static_cast<size_t>(kPackageListMaxEntries)) std::abort();
  for (const auto& [id, order] : packages)
    if (id <= 0 || order < 0) std::abort();
  return 0;
}
