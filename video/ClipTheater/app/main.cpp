// ClipTheater: the Video CD player.
#include "ClipTheaterApp.h"

int main(int argc, char** argv) {
  CClipTheaterApp app;
  return AfxWinMain(argc, argv);
}
