// RadioDesk: the FM tuner.
#include "RadioDeskApp.h"

int main(int argc, char** argv) { return AfxWinMain<CRadioDeskApp>(argc, argv); }
