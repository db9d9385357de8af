// The playlist window's library in the bar's tests: RunLibrary writes what it was asked,
// a line "<package> <order>" each, to $ZENTARO_HOME/library.log, and opens nothing.
#include <cstdlib>
#include <fstream>
#include <string>

struct IAVDBRoot;
using HWND = void*;

extern "C" __attribute__((visibility("default"))) int RunLibrary(IAVDBRoot*, HWND, HWND,
                                                                 long package, long order, long) {
  const char* home = std::getenv("ZENTARO_HOME");
  if (!home) return 1;
  std::ofstream(std::string(home) + "/library.log", std::ios::app)
      << package << ' ' << order << '\n';
  return 0;
}
