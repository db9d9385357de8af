// DeckPlayer: the MD player.
#include "DeckPlayerApp.h"

int main(int argc, char** argv) {
  deckplayer::CRIDezareApp app;
  return AfxWinMain(argc, argv);
}
