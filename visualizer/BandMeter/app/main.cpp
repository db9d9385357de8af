// BandMeter: the bar's spectrum analyzer.
#include "BandMeterApp.h"

int main(int argc, char** argv) { return AfxWinMain<bandmeter::CBandMeterApp>(argc, argv); }
