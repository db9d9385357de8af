// SafeCopy: backup and restore of the catalogue.
#include "SafeCopy.h"

int main(int argc, char** argv) { return AfxWinMain<safecopy::CSafeCopyApp>(argc, argv); }
