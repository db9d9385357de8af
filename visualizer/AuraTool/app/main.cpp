// AuraTool: the settings utility of the visualizer.
#include "AuraToolDlg.h"

int main() { return auratool::CAuraToolApp().Run(); }
