// Orvex: the launcher bar.
#include "OrvexApp.h"

int main(int argc, char** argv) { return AfxWinMain<COrvexApp>(argc, argv); }
