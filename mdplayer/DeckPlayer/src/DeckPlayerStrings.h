// The MD player engine's strings: the module they ship in and the call that registers them.
#pragma once

namespace deckplayer {

inline constexpr const char* kResourceModule = "DeckPlayer";

// Registers the strings (and, as they come, the templates and pictures) in English and
// Japanese under kResourceModule.
void RegisterResources();

}  // namespace deckplayer
