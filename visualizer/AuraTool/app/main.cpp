// AuraTool: the settings utility of the visualizer.
#include "AuraToolDlg.h"

int main(int argc, char** argv) { return AfxWinMain<auratool::CAuraToolApp>(argc, argv); }
