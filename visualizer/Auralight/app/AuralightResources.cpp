/*
 * Registers the program's strings in two languages and its icon under the module name that
 * String() searches. The icon is computed point by point from a drawing function instead of being
 * loaded as a picture. Registration runs once however often it is asked for.
 */
#include "AuralightResources.h"

#include <cmath>
#include <cstdint>
#include <mutex>

#include "platform/resource_file.h"
#include "platform/resources.h"

namespace auralight {

namespace {

// A disc of curtains of light: cyan, green, yellow and pink bands waving across it,
// inside a dark rim.
uint32_t Aurora(double x, double y) {
  // The centre is (16, 16), so the drawing fills a square of 32 units; points beyond radius 15
  // stay 0, and the rim lies between 13.5 and 15.
  const double r = std::hypot(x - 16, y - 16);
  if (r > 15) return 0;
  if (r > 13.5) return 0xFF1C2448;
  // The sine shifts the band edges by up to 2.5 units along x. At y = 16, x = 6 gives about 18.5
  // and the second band, while x = 16 gives about 14.1 and the first.
  const double band = y + 2.5 * std::sin(x / 4.0);
  if (band < 10) return 0xFF101A40;
  if (band < 14.5) return 0xFF40C8F0;
  if (band < 19) return 0xFF58E078;
  if (band < 23.5) return 0xFFF0D848;
  return 0xFFE05898;
}

}  // namespace

void RegisterResources() {
  static std::once_flag once;
  // Concurrent callers wait here until the first has finished, so none returns before the
  // resources are in place.
  std::call_once(once, [] {
    platform::res::add_strings(
        kModule, LANGID_ENGLISH_US,
        {{kAboutItemString, "&About"},
         {kReturnToDefaultString, "Return the contents of the specified folder to the default. "},
         {kNoFolderString, "Can not find the specified folder."},
         {kRandomString, "Random"},
         {kMenuLabelString, "MENU"},
         {kTitleString, "Auralight"},
         {kImageTypeString, "&Image type"},
         {kNoPictureString,
          "Can not find an image that can be displayed.  Would you like to set the image?"},
         {kMenuTipString, "MENU"},
         {kAboutCaptionString, "About Auralight"},
         {kSelectFolderString, "Select the folder."},
         {kVoiceCommandString, "Auralight does not function while you are using %s."},
         {kVoiceCommandNameString, "Murmex"}});
    // Holds the same ids as the English table; a new string belongs in both, with its %s kept.
    platform::res::add_strings(
        kModule, LANGID_JAPANESE,
        {{kAboutItemString, "バージョン情報(&A)"},
         {kReturnToDefaultString, "指定したフォルダの内容をデフォルトに戻します。"},
         {kNoFolderString, "指定したフォルダが見つかりません。"},
         {kRandomString, "ランダム"},
         {kMenuLabelString, "MENU"},
         {kTitleString, "Auralight"},
         {kImageTypeString, "イメージの種類(&I)"},
         {kNoPictureString, "表示できる画像が見つかりません。画像を設定しますか?"},
         {kMenuTipString, "MENU"},
         {kAboutCaptionString, "Auralight のバージョン情報"},
         {kSelectFolderString, "フォルダを選択してください。"},
         {kVoiceCommandString, "%s の使用中は Auralight は動作しません。"},
         {kVoiceCommandNameString, "Murmex"}});
    platform::res::add_resource(kModule, platform::res::kIcon, LANGID_ENGLISH_US, kIconId,
                                platform::res::draw_icon(Aurora));
  });
}

}  // namespace auralight
