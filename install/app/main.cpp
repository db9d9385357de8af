// zentaro-install: lays out ZENTARO_HOME (default ~/.local/share/zentaro) and prints what
// it set up. Safe to run again: what exists is kept.
#include <cstring>
#include <iostream>

#include "install/install.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    (help ? std::cout : std::cerr)
        << "usage: zentaro-install\n"
           "Lays out ZENTARO_HOME: drive table, folders, registry values and the installed\n"
           "programs. What exists already is kept.\n";
    return help ? 0 : 2;
  }
  std::cout << "zentaro-install: setting up the suite\n";
  const bool ok = install::install(&std::cout);
  std::cout << (ok ? "zentaro-install: done\n" : "zentaro-install: some steps failed\n");
  return ok ? 0 : 1;
}
