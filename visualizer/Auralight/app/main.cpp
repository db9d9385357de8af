// Auralight: the visualizer.
#include "AuralightDlg.h"

int main(int argc, char** argv) { return auralight::CAuralightApp().Run(argc, argv); }
