// A second process for the tests: opens the CD audio device of a drive and holds it
// until its standard input closes.
//   media_test_helper hold <drive> shared|alone
// Prints "open <error>\n" once the open was tried.
//   media_test_helper drives
// Prints the letters of the optical drives, one a line.
#include <cstdio>
#include <cstring>

#include "platform/media/drives.h"
#include "platform/media/mci.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "drives") == 0) {
    for (char c : platform::media::optical_drives()) std::printf("%c\n", c);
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
