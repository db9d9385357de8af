// What the installation step sets up for the visualizer: its settings as installed, under
// the local machine's key, so that its settings utility shows them on a first run and
// "Set Default Value" gives them back.
#include "install/table.h"

namespace {

using namespace install;

#define AURALIGHT_KEY "Software\\Kova Corporation\\Zentaro\\Auralight"
#define SETTING(section, name, value) \
  { HKEY_LOCAL_MACHINE, AURALIGHT_KEY section, name, REG_DWORD, value }

const RegistryRow kRegistry[] = {
    // the layer frame and the beat band
    SETTING("", "nImageWidth", "320"),
    SETTING("", "nImageHeight", "240"),
    SETTING("", "nTriggerFreqThresholdValue", "0"),
    SETTING("", "nTriggerFreqIndexMin", "0"),
    SETTING("", "nTriggerFreqIndexMax", "11"),
    // the picture layer
    SETTING("\\Layer1A", "nCrossFadeInterval", "8"),
    SETTING("\\Layer1A", "bCrossFade", "1"),
    SETTING("\\Layer1A", "bMixTwoImage", "1"),
    SETTING("\\Layer1A", "nChangeColorKind", "0"),
    SETTING("\\Layer1A", "bChangeColorKind", "0"),
    // the image layer
    SETTING("\\Layer1B", "nZoomPercentage", "50"),
    SETTING("\\Layer1B", "bZoom", "1"),
    SETTING("\\Layer1B", "nRotateAnglePerFrame", "5"),
    SETTING("\\Layer1B", "bRotateAnglePerFrame", "1"),
    SETTING("\\Layer1B", "nMoveImage", "3"),
    SETTING("\\Layer1B", "bMoveImage", "1"),
    // the graphic layer: its feedback and the analyzer's colours (red in the low byte)
    SETTING("\\Layer2", "nZoomIndex", "9"),
    SETTING("\\Layer2", "nDecreaseIntensityPerFrame", "245"),
    SETTING("\\Layer2", "nAveragePixel", "3"),
    SETTING("\\Layer2", "nRotateAnglePerFrame", "0"),
    SETTING("\\Layer2", "DrawSpectrumColor", "0x0090FF"),
    SETTING("\\Layer2", "DrawSpectrumTopColor", "0x0048FF"),
    SETTING("\\Layer2", "DrawLevelColor", "0x0090FF"),
    SETTING("\\Layer2", "DrawLevelTopColor", "0x0048FF"),
    SETTING("\\Layer2", "DrawLevelBackColor", "0x005A7F"),
    SETTING("\\Layer2", "DrawWaveLeftColor", "0x0090FF"),
    SETTING("\\Layer2", "DrawWaveRightColor", "0xD8D8D8"),
    SETTING("\\Layer2", "DrawWaveBackColor", "0x777777"),
    SETTING("\\Layer2", "DrawTextColor", "0xFFFFFF"),
};

#undef SETTING
#undef AURALIGHT_KEY

}  // namespace

namespace install::tables {

const Table& visualizer() {
  static const Table table{"visualizer", {}, kRegistry};
  return table;
}

}  // namespace install::tables
