// RadioDesk: the FM tuner.
#include "RadioDeskApp.h"

int main(int argc, char** argv) {
  CRadioDeskApp app;
  return AfxWinMain(argc, argv);
}
