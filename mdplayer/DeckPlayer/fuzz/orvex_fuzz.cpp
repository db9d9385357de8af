// Arbitrary bytes as a CF_Orvex block handed to the dubbing list (the clipboard's and a
// drop's way in), the bytes repeated to the block's size when they are shorter: the list
// never holds more than 255 tracks, and a batch is taken whole or not at all.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DeckPlayerStrings.h"
#include "DubbingList.h"
#include "platform/controls/message_box.h"
#include "platform/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    deckplayer::RegisterResources();
    platform::res::set_program_module(deckplayer::kResourceModule);
    platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
    return true;
  }();
  (void)once;
  if (size == 0) return 0;
  std::vector<uint8_t> bytes(kPackageListBlockSize);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = data[i % size];
  // Only a block of exactly the size is read.
  if (CPackageListBlock::FromBytes(data, size) && size != kPackageListBlockSize) std::abort();
  auto block = CPackageListBlock::FromBytes(bytes.data(), bytes.size());
  if (!block) std::abort();
  deckplayer::CDubbingList list{deckplayer::CDiscTextConverter("", "")};
  const int onDisc = data[0];
  for (int round = 0; round < 3; ++round) {
    int before = 0, after = 0;
    list.GetTrackCount(&before);
    const bool taken = list.AddFromClipboardBlock(&*block, onDisc, data[0] & 1, 1 << 20, true);
    list.GetTrackCount(&after);
    if (after > 255 || after - before != (taken ? block->ValidCount() : 0)) std::abort();
  }
  platform::ui::clear_message_box_calls();
  return 0;
}
