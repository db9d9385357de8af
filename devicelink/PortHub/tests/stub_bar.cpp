// Stands in for the bar in the tests: appends its argument vector (one line, arguments
// separated by blanks) to $ZENTARO_HOME/stub_bar.log and ends.
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* home = std::getenv("ZENTARO_HOME");
  std::ofstream out(std::string(home ? home : ".") + "/stub_bar.log", std::ios::app);
  for (int i = 0; i < argc; ++i) out << (i ? " " : "") << argv[i];
  out << "\n";
  return 0;
}
