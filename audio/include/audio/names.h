// The names the volume panel shares with the programs that open it: they include this
// header rather than typing the names again. (The mixer object's class and dispatch ids
// are in faderhub/fader_hub.h.)
#pragma once

namespace audio {

// The volume panel's object, made by ProgID: dispatch id 1 shows the panel, 4 tells it
// which program uses the sound (3: the Video CD player).
inline constexpr const char* kLevelPanelProgId = "LevelPanel.MixerWindow2";

}  // namespace audio
