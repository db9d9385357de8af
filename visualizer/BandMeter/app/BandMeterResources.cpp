/*
 * Draws the program's icon from a formula and registers it with the About text under the module
 * name, once per process however often it is asked.
 */
#include "BandMeterResources.h"

#include <cmath>
#include <cstdint>
#include <mutex>

#include "platform/resource_file.h"
#include "platform/resources.h"

namespace bandmeter {

namespace {

// Five level bars on black, lit green, then yellow, then red towards the top.
uint32_t LevelBars(double x, double y) {
  if (x < 2 || x >= 30 || y < 2 || y >= 30) return 0;
  constexpr double kTop[] = {18, 10, 5, 13, 21};
  // Bars are 4 wide and start every 5.2: x = 15 gives bar 2, covering 13.9 to 17.9. From x = 29.5
  // the result is 5, which the test below rejects before kTop is read.
  const int bar = int((x - 3.5) / 5.2);
  const double left = 3.5 + bar * 5.2;
  const bool lit = bar >= 0 && bar < 5 && x >= left && x < left + 4 && y >= kTop[bar] && y < 28 &&
                   std::fmod(y - 4, 3) < 2;
  if (!lit) return 0xFF101010;
  return y < 10 ? 0xFFE84040 : y < 17 ? 0xFFF0D040 : 0xFF48D060;
}

}  // namespace

void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::res::add_strings(kModule, LANGID_ENGLISH_US, {{kAboutItemString, "&About"}});
    platform::res::add_resource(kModule, platform::res::kIcon, LANGID_ENGLISH_US, kIconId,
                                platform::res::draw_icon(LevelBars));
  });
}

}  // namespace bandmeter
