// md-deck-sim: a simulated MD deck on a pseudo-terminal, for trying the MD player and the
// port server by hand. Prints the slave's path (give it to the port server as a COM port)
// and answers on the bus until it is killed.
//
//   md-deck-sim [--address G|H] [--extended] [--tracks N]
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testkit/bus_sim.h"
#include "testkit/md_deck_sim.h"
#include "testkit/pty.h"

int main(int argc, char** argv) {
  uint8_t address = 'G';
  bool extended = false;
  int tracks = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--address" && i + 1 < argc && (argv[i + 1][0] == 'G' || argv[i + 1][0] == 'H'))
      address = static_cast<uint8_t>(argv[++i][0]);
    else if (a == "--extended")
      extended = true;
    else if (a == "--tracks" && i + 1 < argc)
      tracks = std::max(0, std::min(255, std::atoi(argv[++i])));
    else {
      std::fprintf(stderr, "usage: md-deck-sim [--address G|H] [--extended] [--tracks N]\n");
      return 2;
    }
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);  // before the bus thread starts

  testkit::PtyPair pty;
  testkit::BusSimulator bus(pty.master());
  testkit::MdDeckSim deck(address);
  deck.attach(bus);
  deck.set_extended(extended);
  testkit::MdSimDisc disc;
  disc.title0 = "SIM DISC";
  for (int n = 1; n <= tracks; ++n) {
    testkit::MdSimTrack t;
    t.title0 = "Track " + std::to_string(n);
    t.minutes = 3;
    t.seconds = n % 60;
    disc.tracks.push_back(t);
  }
  deck.insert(disc);
  std::printf("%s\n", pty.slave_path().c_str());
  std::fflush(stdout);
  int sig = 0;
  sigwait(&set, &sig);
  return 0;
}
