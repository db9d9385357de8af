// The tuner's own files read from any bytes: the first byte chooses the preset file, the
// bookmark file or the area file, the rest is the file. A file that reads is written
// again, and what was written reads back to the same bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fmtuner/Bookmark.h"
#include "fmtuner/Preset.h"
#include "platform/controls/message_box.h"

namespace {

// An anonymous memory file named by a path the file classes open.
struct MemoryFile {
  int fd = -1;
  std::string path;
  explicit MemoryFile(const char* name) {
    fd = memfd_create(name, 0);
    if (fd < 0) std::abort();
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  ~MemoryFile() { close(fd); }
  void fill(const uint8_t* data, size_t size) {
    if (ftruncate(fd, 0) != 0) std::abort();
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
      if (n <= 0) std::abort();
      done += size_t(n);
    }
  }
  std::string bytes() const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

void check(bool ok) {
  if (!ok) std::abort();
}

template <typename T>
void round_trip(MemoryFile& in) {
  T value;
  if (!value.Load(in.path.c_str())) return;
  MemoryFile first("first"), second("second");
  check(value.Save(first.path.c_str()));
  T again;
  check(again.Load(first.path.c_str()));
  check(again.Save(second.path.c_str()));
  check(first.bytes() == second.bytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
    return true;
  }();
  (void)quiet;
  if (size < 1) return 0;
  MemoryFile in("input");
  in.fill(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: round_trip<CAreaPreset>(in); break;
    case 1: round_trip<CBookmarkList>(in); break;
    default: {
      CAreaPresetList list;
      ReadAreaFile(in.path.c_str(), list);
      for (const CAreaPreset& area : list) {
        check(!area.GetName().IsEmpty() && area.GetPresetCount() >= 8);
        for (const CPreset& p : area.Presets())
          check(p.GetFrequencyCount() >= 0 && p.GetFrequencyCount() <= CPreset::kMaxFrequencies);
      }
      break;
    }
  }
  return 0;
}
