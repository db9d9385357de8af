// SafeCopy: backup and restore of the catalogue.
#include "SafeCopy.h"

int main() { return safecopy::run(); }
