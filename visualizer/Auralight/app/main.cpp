// Auralight: the visualizer.
#include "AuralightDlg.h"

int main(int argc, char** argv) { return AfxWinMain<auralight::CAuralightApp>(argc, argv); }
