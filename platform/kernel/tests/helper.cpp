// Helper program for the kernel tests, run in its own process:
//   kernel_test_helper args <file>       writes its arguments (NUL-separated) to <file>
//   kernel_test_helper exit <n>          ends with exit code n
//   kernel_test_helper idle              signals input idle, then lingers (30 s at most)
//   kernel_test_helper hang              lingers (30 s at most) until killed
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/kernel.h"

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  std::string cmd = argv[1];
  if (cmd == "args" && argc >= 3) {
    std::ofstream out(argv[2], std::ios::binary);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\0';
    return 0;
  }
  if (cmd == "exit" && argc >= 3) return std::atoi(argv[2]);
  if (cmd == "idle") {
    platform::kernel::signal_input_idle();
    platform::kernel::signal_input_idle();  // later calls do nothing
    for (int i = 0; i < 300; ++i) usleep(100000);
    return 0;
  }
  if (cmd == "hang") {
    for (int i = 0; i < 300; ++i) usleep(100000);
    return 0;
  }
  return 101;
}
