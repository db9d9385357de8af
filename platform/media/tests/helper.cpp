// A second process for the tests: opens the CD audio device of a drive and holds it
// until its standard input closes.
//   media_test_helper hold <drive> shared|alone
// Prints "open <error>\n" once the open was tried.
//   media_test_helper drives
// Prints the letters of the optical drives, one a line.
//   media_test_helper loaded <file>
// Prints "before:" and the media libraries loaded (FFmpeg's, libcdio's, the synthesizer's),
// then reads <file>'s streams and prints "after:" and those loaded then.
#include <link.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/media/drives.h"
#include "platform/media/mci.h"
#include "platform/media/source.h"

namespace {

// The media libraries loaded in this process, each name followed by a blank.
std::string media_libraries() {
  std::string names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const char* slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
        const std::string name = slash ? slash + 1 : "";
        for (const char* lib : {"libavformat", "libavcodec", "libavutil", "libswscale",
                                "libswresample", "libcdio", "libfluidsynth"})
          if (name.rfind(lib, 0) == 0) *static_cast<std::string*>(out) += name + " ";
        return 0;
      },
      &names);
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "drives") == 0) {
    for (char c : platform::media::optical_drives()) std::printf("%c\n", c);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "loaded") == 0) {
    std::printf("before: %s\n", media_libraries().c_str());
    platform::media::MediaInfo info;
    const bool read =
        platform::media::probe_file(argv[2], &info) == platform::media::ProbeError::None;
    std::printf("read: %d\nafter: %s\n", read ? 1 : 0, media_libraries().c_str());
    return 0;
  }
  if (argc != 4 || std::strcmp(argv[1], "hold") != 0) return 2;
  MCI_OPEN_PARMSA op{};
  op.lpstrDeviceType = "cdaudio";
  op.lpstrElementName = argv[2];
  DWORD flags = MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT;
  if (std::strcmp(argv[3], "shared") == 0) flags |= MCI_OPEN_SHAREABLE;
  const MCIERROR err = mciSendCommandA(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&op));
  std::printf("open %lu\n", static_cast<unsigned long>(err));
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  if (err == 0) mciSendCommandA(op.wDeviceID, MCI_CLOSE, 0, 0);
  return 0;
}
