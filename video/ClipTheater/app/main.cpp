// ClipTheater: the Video CD player.
#include "ClipTheaterApp.h"

int main(int argc, char** argv) { return AfxWinMain<CClipTheaterApp>(argc, argv); }
