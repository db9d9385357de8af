// DeckPlayer: the MD player.
#include "DeckPlayerApp.h"

int main(int argc, char** argv) { return AfxWinMain<deckplayer::CRIDezareApp>(argc, argv); }
