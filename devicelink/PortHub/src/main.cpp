// PortHub: the port server program. It takes no arguments.
#include "devicelink/porthub/PortHub.h"

int main() { return porthub::run(); }
