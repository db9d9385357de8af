// The texts of the tuner's models, in the program's string table (module "RadioDesk").
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

namespace radiodesk {

enum TunerString : UINT {
  kPresetSetFailed = 2062,    // "%d番のプリセットの設定に失敗しました。"
  kPresetsChanged = 2071,     // the unit's presets differ: they are rewritten
  kMDNoDisc = 2162,           // recording to MD: no disc
  kMDProtected = 2163,        // write-protected
  kMDFull = 2164,             // no space left
  kMDStartFailed = 2165,      // failed at the start
  kDriverNoError = 2167,      // driver error texts: 2167..2179 by error code
  kAirDataFailed = 2256,      // the data broadcast's driver stopped working
  kTunerNotConnected = 2261,  // the tuner unit cannot be reached
};

// Registers the texts (in Japanese, the program's language, also as the texts of an
// English session).
void RegisterTunerStrings();
// String `id` of the program's table; empty when it has none.
CString LoadTunerString(UINT id);

}  // namespace radiodesk
