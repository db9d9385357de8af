// The tuner program started on a desktop as a user starts it, over the simulated tuner unit,
// the mixer object and the UI library of an installed home.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "broadcast.h"
#include "fmtuner/Preset.h"
#include "install/install.h"
#include "platform/media/sound_settings.h"
#include "platform/paths.h"
#include "testkit/desktop.h"
#include "testkit/fm_sim.h"

namespace radiodesk_test {

namespace fm = testkit::fm;

// An installed home with the unit at 80.0 MHz, eight presets and the broadcast playing.
inline void PrepareHome(float mhz = 80.0f) {
  ASSERT_TRUE(install::install());
  platform::media::sound::Settings s;
  s.backend = platform::media::sound::Backend::Simulated;
  platform::media::sound::write_settings(s);
  fm::install_drivers();
  fm::TunerState state;
  state.frequency = mhz;
  state.status = 0;  // no signal bars: the icon shows the same before and after the first poll
  const char* names[] = {"TOKYO FM", "J-WAVE",      "NHK FM",  "bayfm",
                         "NACK5",    "FM yokohama", "InterFM", "Radio"};
  const float freqs[] = {80.0f, 81.3f, 82.5f, 78.0f, 79.5f, 84.7f, 89.7f, 76.1f};
  for (int i = 0; i < 8; ++i) state.presets[static_cast<size_t>(i)] = {freqs[i], names[i]};
  fm::write_tuner(state);
  // The preset file the installation names, holding the unit's presets.
  CAreaPreset area;
  area.SetName("関東");
  area.SetNumber(4);
  for (int i = 0; i < 8; ++i) {
    area.AddPreset(names[i]);
    area.AddCurrentFrequency(freqs[i]);
  }
  area.SetCurrent(0);
  const auto path =
      platform::path::to_native("C:\\Program Files\\Kova\\Zentaro\\FM\\MyPresetFile.txt");
  ASSERT_TRUE(path.has_value());
  ASSERT_TRUE(area.Save(path->c_str()));
  broadcast::Write(mhz);
}

}  // namespace radiodesk_test
