/*
 * Plays a disc through the engine without a user. Each turn of the loop deals with a refused item,
 * an item to play or a wait, then asks for the next item with the matching transition. Time passes
 * only as the loop advances the virtual clock, and EndNotices holds the notify sink for the whole
 * walk to hear when an item ends.
 */
#include "walker.h"

#include <atomic>
#include <string>

#include "platform/media/notify.h"
#include "video/DgvCtrl.h"
#include "video/PlayItem.h"
#include "video/VcdCtrl.h"

namespace clipengine {

namespace {

// Hears the player's end-of-item notices while it lives.
class EndNotices {
 public:
  EndNotices() {
    platform::media::set_notify_sink(
        [this](platform::media::WindowHandle, UINT message, WPARAM, LPARAM) {
          if (message == MM_MCINOTIFY) ended_ = true;
        });
  }
  ~EndNotices() { platform::media::set_notify_sink({}); }
  EndNotices(const EndNotices&) = delete;
  EndNotices& operator=(const EndNotices&) = delete;
  // Reads and clears in one step, so a notice counts for one item only.
  bool take() { return ended_.exchange(false); }

 private:
  std::atomic<bool> ended_{false};
};

std::string describe(CPlayItem* item) {
  if (!item) return "nothing";
  if (item->IsCantJumpPlayItem()) return "refused";
  return item->GetFilePath();
}

}  // namespace

WalkResult walk(CVcdCtrl& vcd, platform::VirtualClock& clock, std::ostream& out,
                const WalkOptions& o) {
  WalkResult result;
  EndNotices notices;
  CDgvCtrl* player = vcd.GetDgvCtrl();
  const bool pbc = vcd.GetPlayBackMode() == 0;
  out << "Album \"" << vcd.GetAlbumId().c_str() << "\", "
      << (pbc ? "play-back control" : "sequential") << "\n";
  CPlayItem* item = vcd.GetNextPlayItem(kTransDefault);
  while (result.items < o.max_items) {
    if (item && item->IsCantJumpPlayItem()) {
      out << "-- refused: nothing follows\n";
      result.ended = !pbc;
      break;
    }
    if (item) {
      ++result.items;
      if (pbc) out << vcd.GetStatusString().c_str();
      out << "-- play " << describe(item) << "\n";
      item->MpegAudioChecker();
      item->Play("MPEGVideo", 0x400);
      const uint64_t start = clock.now_ms();
      // Drops any notice that came before this point, so that it is not taken for this item's end.
      notices.take();
      bool ended = false;
      while (!ended && clock.now_ms() - start < o.max_item_ms) {
        clock.advance(o.tick_ms);
        vcd.ClockDown(o.tick_ms);
        if (player) player->HandleGraphEvent();
        ended = notices.take();
      }
      out << "-- " << (ended ? "ended" : "left") << " after " << (clock.now_ms() - start)
          << " ms\n";
      // An item left at the time limit may still be playing.
      if (!ended && player) player->Stop();
      item = vcd.GetNextPlayItem(kTransEndOfItem);
      continue;
    }
    // Without an item, the wait time tells why: 0 means the end, all ones a wait without limit,
    // and other values are counted down until ClockDown reports them over.
    const unsigned long wait = vcd.GetWaitTimeClock();
    if (wait == 0) {
      out << "-- end\n";
      result.ended = true;
      break;
    }
    if (wait == 0xFFFFFFFFul) {
      out << "-- waits for the user\n";
      break;
    }
    const uint64_t start = clock.now_ms();
    do clock.advance(o.tick_ms);
    while (!vcd.ClockDown(o.tick_ms));
    out << "-- waited " << (clock.now_ms() - start) << " ms\n";
    item = vcd.GetNextPlayItem(kTransTimeout);
  }
  return result;
}

}  // namespace clipengine
