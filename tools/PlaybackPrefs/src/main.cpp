// PlaybackPrefs: the suite's file-type associations and start-up shortcut.
#include "PlaybackPrefs.h"

int main() { return playbackprefs::run(); }
