// Orvex: the launcher bar.
#include "OrvexApp.h"

int main(int argc, char** argv) {
  COrvexApp app;
  return AfxWinMain(argc, argv);
}
