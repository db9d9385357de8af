// clipengine-walk <disc folder> [--sequential] [--tick ms] [--max items]
// Loads the Video CD in a folder (a mounted disc or a copy of one) and walks it on a
// virtual clock, printing the status text of the play-back control before every item.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/clock.h"
#include "platform/ui/types.h"
#include "video/VcdCtrl.h"
#include "walker.h"

int main(int argc, char** argv) {
  std::string folder;
  bool sequential = false;
  clipengine::WalkOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--sequential") {
      sequential = true;
    } else if (a == "--tick" && i + 1 < argc) {
      options.tick_ms = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (a == "--max" && i + 1 < argc) {
      options.max_items = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (folder.empty() && !a.empty() && a[0] != '-') {
      folder = a;
    } else {
      folder.clear();
      break;
    }
  }
  if (folder.empty() || options.tick_ms == 0) {
    std::fprintf(stderr,
                 "usage: clipengine-walk <disc folder> [--sequential] [--tick ms] [--max items]\n");
    return 2;
  }
  if (folder.back() != '/') folder += '/';
  platform::VirtualClock clock;
  platform::set_clock(&clock);
  int rc = 0;
  {
    CVcdCtrl vcd(folder.c_str(), DwordToHandle(1), 1);
    try {
      vcd.Load(0xFFFFFFFF);
      if (sequential) vcd.SetPlayBackMode(1);
      clipengine::walk(vcd, clock, std::cout, options);
    } catch (const CVcdCtrlException& e) {
      std::fprintf(stderr, "clipengine-walk: cause %u\n", e.GetCause());
      rc = 1;
    }
  }
  platform::set_clock(nullptr);
  return rc;
}
