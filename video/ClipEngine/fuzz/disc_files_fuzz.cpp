// The disc file readers over any bytes: the first 2048 are INFO.VCD, the next 2048
// ENTRIES.VCD, the rest the PSD. Whatever they accept is then navigated with every
// transition; nothing may read outside the data or fail to come back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/fake_player.h"
#include "video/PlayItem.h"
#include "video/PsdVcd.h"
#include "video/VcdCtrl.h"
#include "video/VcdFiles.h"

namespace {

// A disc folder with a few item files, so that lists can reach something playable.
struct Folder {
  std::filesystem::path dir;
  std::string root;
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const std::string& Root() {
  static Folder folder;
  if (folder.root.empty()) {
    folder.dir = std::filesystem::temp_directory_path() / ("vcdfuzz-" + std::to_string(::getpid()));
    for (const char* f : {"MPEGAV/AVSEQ01.DAT", "MPEGAV/AVSEQ02.DAT", "MPEGAV/AVSEQ03.DAT",
                          "SEGMENT/ITEM0001.DAT", "SEGMENT/ITEM0002.DAT", "CDDA/AUDIO05.DAT"}) {
      std::filesystem::create_directories((folder.dir / f).parent_path());
      std::ofstream(folder.dir / f).put('\0');
    }
    folder.root = folder.dir.string() + "/";
  }
  return folder.root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t info_size = size < kVcdDescriptorSize ? size : kVcdDescriptorSize;
  CInfoVcd info(Root().c_str());
  try {
    info.Parse(data, info_size);
  } catch (const CVcdCtrlException&) {
  }
  for (unsigned s = 0; s <= kMaxSegmentItems + 1; ++s) info.IsSegmentItemStart(s);
  if (size <= kVcdDescriptorSize) return 0;
  data += info_size;
  size -= info_size;

  const size_t entries_size = size < kVcdDescriptorSize ? size : kVcdDescriptorSize;
  CEntriesVcd entries(Root().c_str());
  try {
    entries.Parse(data, entries_size);
  } catch (const CVcdCtrlException&) {
  }
  for (unsigned t = 0; t <= 100; ++t) entries.GetEntrySector(t, 1);
  if (size <= kVcdDescriptorSize) return 0;
  data += entries_size;
  size -= entries_size;

  vcdtest::FakePlayer player;
  CPsdVcd psd(Root().c_str(), 0, &info, &entries, player);
  try {
    psd.Parse(data, size);
  } catch (const CVcdCtrlException&) {
  }
  // Every code in turn, from a few starting lists; the position walks through the
  // entry points.
  static const unsigned kCodes[] = {4, 22, 5, 22, 2, 1, 3, 51, 101, 102, 22, 150, 199, 5, 4, 22};
  for (unsigned start = 0; start < 4; ++start) {
    try {
      psd.InitCurrentList();
      if (start) psd.SelectByListId(start);
      for (unsigned code : kCodes) {
        const POINT at{static_cast<LONG>(code * 7 % 256), static_cast<LONG>(code * 13 % 256)};
        player.position = static_cast<long>(code) * 997;
        player.mode = code % 2 ? kMciModePlay : kMciModeStop;
        psd.GetNextPlayItem(code, &at);
        psd.CanTransit(code);
        psd.IsOnHotSpot(&at);
        psd.ClockDown(code * 100);
      }
      psd.SelectByTrack(static_cast<WORD>(2 + start));
    } catch (const CVcdCtrlException& e) {
      if (e.GetCause() != kCauseItemMissing) std::abort();
    }
  }
  return 0;
}
