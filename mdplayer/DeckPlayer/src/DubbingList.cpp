/*
 * Queues tracks for dubbing from a catalogue package or a clipboard block. Both entry points turn
 * their source into a batch of items and hand it to Take, which checks the whole batch against the
 * track limit, the source and the remaining time before it appends anything. A refused batch
 * therefore leaves the queue as it was. Catalogue records come from a library bound at run time.
 */
#include "DubbingList.h"

#include <cmath>

#include "platform/com/taskmem.h"
#include "platform/kernel/library.h"
#include "platform/text.h"

namespace deckplayer {

CatalogShimCalls LoadCatalogShim() {
  CatalogShimCalls calls;
  // Loaded once for the process and kept: the records it hands out are task memory.
  static HMODULE library = LoadLibraryA(kCatalogShimLibrary);
  if (!library) return calls;
  calls.create = reinterpret_cast<DBUtilCreateFn>(GetProcAddress(library, "DBUtilCreate"));
  calls.getInfo = reinterpret_cast<DBUtilGetInfoFn>(GetProcAddress(library, "DBUtilGetInfo"));
  calls.destroy = reinterpret_cast<DBUtilDeleteFn>(GetProcAddress(library, "DBUtilDelete"));
  // One missing export discards the whole set, so a caller sees either three usable pointers or
  // none.
  if (!calls.create || !calls.getInfo || !calls.destroy) return {};
  return calls;
}

bool CDubbingList::AddFromCatalogue(long packageId, short order, int tracksOnDisc, bool allowPc,
                                    int freeSeconds, bool makeWide) {
  const CatalogShimCalls calls = m_callsGiven ? m_calls : LoadCatalogShim();
  if (!calls.create || !calls.getInfo || !calls.destroy) return false;
  DBUTILHANDLE handle = calls.create();
  if (!handle) return false;
  DBUtilContentInfo* records = nullptr;
  LONG count = 0;
  const BOOL got = calls.getInfo(handle, packageId, order, &records, &count);
  // The handle can go before the records are read, since they are separate task memory, released
  // by CoTaskMemFree below.
  calls.destroy(handle);
  std::vector<Item> batch;
  if (got && records)
    for (LONG j = 0; j < count; ++j) {
      const DBUtilContentInfo& r = records[j];
      Item item;
      item.player = r.player;
      item.disc = r.disc;
      item.track = r.track;
      item.seconds = r.seconds;
      item.packageId = packageId;
      // Without a positive order, the record's 1-based position stands in.
      item.order = order > 0 ? order : j + 1;
      // The title is read within its field, terminated or not.
      size_t n = 0;
      while (n < sizeof r.title && r.title[n]) ++n;
      item.title = platform::text::cp932_to_utf8(std::string(r.title, n));
      batch.push_back(std::move(item));
    }
  // Reached on failure too; freeing a null pointer does nothing.
  CoTaskMemFree(records);
  // A package the library cannot give is not queued as if it were empty.
  if (!got) return false;
  return Take(batch, tracksOnDisc, allowPc, freeSeconds, makeWide,
              batch.empty() ? -1 : batch.front().player);
}

bool CDubbingList::AddFromClipboardBlock(const CPackageListBlock* block, int tracksOnDisc,
                                         bool allowPc, int freeSeconds, bool makeWide) {
  if (!block) return false;
  std::vector<Item> batch;
  const int count = block->ValidCount();
  for (int j = 0; j < count; ++j) {
    const PackageListEntry& e = block->entries[static_cast<size_t>(j)];
    Item item;
    item.player = e.source;
    item.disc = 1;
    item.track = j + 1;
    item.seconds = e.seconds;
    item.packageId = e.packageId;
    item.order = e.order > 0 ? e.order : j + 1;
    item.title = e.name;
    batch.push_back(std::move(item));
  }
  // With no valid entries the batch is empty, and Take returns before this source is compared with
  // anything.
  return Take(batch, tracksOnDisc, allowPc, freeSeconds, makeWide, block->entries[0].source);
}

bool CDubbingList::Take(const std::vector<Item>& batch, int tracksOnDisc, bool allowPc,
                        int freeSeconds, bool makeWide, long referenceWhenEmpty) {
  int queued = 0;
  GetTrackCount(&queued);
  int used = 0;
  GetTotalDuration(0, &used);
  long remaining = static_cast<long>(freeSeconds) - used;
  // Counts the disc, the queue and the batch together: 200 on disc and 50 queued leave room for 5
  // more, while a sixth refuses them all.
  if (static_cast<long>(queued) + static_cast<long>(batch.size()) + tracksOnDisc > 255) {
    m_message.Over255Tracks();
    return false;
  }
  long reference = referenceWhenEmpty;
  // A queue that already holds tracks sets the source by its first one, so a new batch must match
  // what is waiting, not just itself.
  if (queued > 0) {
    long a = -1, b = 0, c = 0;
    reference = GetTrackForm3(0, &a, &b, &c) ? a : -1;
  }
  for (const Item& item : batch) {
    if (item.player == 0 && !allowPc) {
      m_message.FromPc();
      return false;
    }
    if (item.player != reference) {
      // Player 0 is the PC: a mismatch involving it is reported as mixed sources, one between two
      // other players as plural players.
      if (item.player == 0 || reference == 0)
        m_message.MixedSources();
      else
        m_message.PluralPlayers();
      return false;
    }
    if (static_cast<double>(remaining) < item.seconds) {
      m_message.NoSpace();
      return false;
    }
    // Rounds down after each track, so fractions count against the free time. From 100 seconds, a
    // 40.5 second track leaves 59 and a second one 18; a third is refused.
    remaining = static_cast<long>(std::trunc(static_cast<double>(remaining) - item.seconds));
  }
  if (batch.empty()) return true;
  if (!AppendTracks(static_cast<int>(batch.size()))) return false;
  for (size_t j = 0; j < batch.size(); ++j) {
    const Item& item = batch[j];
    // The appended tracks follow the queued ones, so batch item j lands at index queued + j.
    const int t = queued + static_cast<int>(j);
    SetTrackPackageId(t, item.packageId);
    SetTrackOrder(t, item.order);
    SetTrackTitle(t, item.title);
    MakeTrackDiscTitle(t);
    if (makeWide) MakeTrackWideTitle(t);
    SetTrackForm3(t, item.player, item.disc, item.track);
    SetTrackDuration(t, static_cast<long>(std::trunc(item.seconds)));
  }
  return true;
}

// Sums from index `first` to the end; a `first` at or past the count gives 0. If a duration cannot
// be read, it returns false and leaves `seconds` untouched.
bool CDubbingList::GetTotalDuration(int first, int* seconds) const {
  if (!seconds) return false;
  int count = 0;
  GetTrackCount(&count);
  long sum = 0;
  for (int i = first; i < count; ++i) {
    long d = 0;
    if (!GetTrackDuration(i, &d)) return false;
    sum += d;
  }
  *seconds = static_cast<int>(sum);
  return true;
}

}  // namespace deckplayer
