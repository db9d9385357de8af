// The sample module's registration: strings as a static table (registered as the program
// starts), the rest from a registration function the build's generator calls.
#include "zres_sample.h"

namespace zres_sample {
namespace {

const platform::res::StringTable kEnglish(kModule, LANGID_ENGLISH_US,
                                          {{1, "Settings"}, {2, "Only in English"}, {40000, ""}});
const platform::res::StringTable kJapanese(kModule, LANGID_JAPANESE, {{1, "設定"}});

}  // namespace

void register_resources() {
  namespace res = platform::res;
  for (bool japanese : {false, true}) {
    LANGID lang = japanese ? LANGID_JAPANESE : LANGID_ENGLISH_US;
    res::add_dialog(kModule, lang, 100, dialog(japanese));
    res::add_dialog(kModule, lang, "SETTINGS", dialog(japanese));
    res::add_menu(kModule, lang, 200, menu(japanese));
  }
  res::add_accelerators(kModule, LANGID_ENGLISH_US, 300, accelerators());
  res::add_resource(kModule, res::kBitmap, LANGID_ENGLISH_US, "MARK", picture());
  res::add_resource(kModule, res::kBitmap, LANGID_ENGLISH_US, 142, picture());
  // Another module's resource registered by the same code stays out of this module's file.
  res::add_strings("ZresSampleOther", LANGID_ENGLISH_US, {{1, "not mine"}});
}

}  // namespace zres_sample
