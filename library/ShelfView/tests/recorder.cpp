// A program in the place of the bar and of the MD player for the hand-over tests: it
// writes how it was started as one line of $ZENTARO_HOME/shelfview_recorder.log, its
// arguments separated by "|" (the program's own name as it was started first), and ends.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/home.h"

int main(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) line += (i ? "|" : "") + std::string(argv[i]);
  line += "\n";
  const std::string log = (platform::home_dir() / "shelfview_recorder.log").string();
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return 1;
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  return written ? 0 : 1;
}
