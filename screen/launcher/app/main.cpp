// Springboard: the launcher bar of the suite's players.
#include "SpringboardApp.h"

int main(int argc, char** argv) { return AfxWinMain<CSpringboardApp>(argc, argv); }
