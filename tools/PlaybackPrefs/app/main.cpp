// PlaybackPrefs: the suite's file-type associations and start-up shortcut.
#include "PlaybackPrefs.h"

int main(int argc, char** argv) { return AfxWinMain<playbackprefs::CPlaybackPrefsApp>(argc, argv); }
