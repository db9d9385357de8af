// PortHub: the port server program.
#include "PortHubApp.h"

int main(int argc, char** argv) { return AfxWinMain<CPortHubApp>(argc, argv); }
