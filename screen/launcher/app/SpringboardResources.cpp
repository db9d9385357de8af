// The launcher's resources in English and Japanese, its bar picture and its icon.
#include "SpringboardResources.h"

#include <algorithm>
#include <cmath>

#include "Artwork.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/static.h"
#include "platform/resource_file.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace springboard {

namespace {

namespace res = platform::res;

// The rows of kTexts fill these fields by position, so a new field needs its text at the same
// place in each language.
struct Texts {
  LANGID lang;
  const char* noUILibrary;
  const char* close;
  const char* setup;
  const char* help;
  const char* about;
  const char* exit;
  const char* aboutCaption;
};

// In the menu texts, & marks the access key and the tab sets the shortcut apart at the right.
const Texts kTexts[] = {
    {LANGID_ENGLISH_US,
     "Can not launch Springboard.exe because UI Library is not installed. Install UI Library "
     "using Application Recovery CD.",
     "Close", "A&V Player Setup...", "Orvex &Help\tF1", "&About", "E&xit", "About Orvex Launcher"},
    {LANGID_JAPANESE,
     "UI Library がインストールされていないので、Springboard.exeを起動することができません。"
     "プロダクト リカバリ CD-ROM から、UI Library をインストールしてください。",
     "閉じる", "AV再生の設定(&V)...", "Orvexヘルプ(&H)\tF1", "バージョン情報(&A)", "終了(&X)",
     "バージョン情報"},
};

// The sizes are in dialog units and only a start: OnInitDialog moves the bar and its button to
// pixel positions worked out from the icon count.
DialogTemplate BarTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.cx = 173;
  t.cy = 46;
  // The button has the cancel command as its id, so pressing it reaches OnCancel with no message
  // map entry.
  t.items.push_back(
      {static_cast<int>(kCommandExit), "Button", "X", BS_PUSHBUTTON, 0, 154, 7, 12, 14});
  return t;
}

// Just the caption differs between the languages.
DialogTemplate AboutTemplate(const Texts& x) {
  DialogTemplate t;
  t.caption = x.aboutCaption;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.cx = 180;
  t.cy = 62;
  t.items.push_back(
      {static_cast<int>(kAboutText), "Static", "Orvex Launcher", SS_LEFT, 0, 10, 12, 130, 10});
  t.items.push_back({0, "Static", "Zentaro for Linux", SS_LEFT, 0, 10, 24, 130, 10});
  t.items.push_back({IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 124, 42, 50, 14});
  return t;
}

// OnContextMenu shows submenu 0, so all items hang under one popup whose own text is not seen
// there.
MenuTemplate BarMenu(const Texts& x) {
  MenuTemplate m;
  MenuTemplateItem popup;
  popup.text = "Menu";
  popup.items = {{kCommandPlaybackSetup, x.setup, 0, {}},
                 {kCommandHelp, x.help, 0, {}},
                 {kCommandAbout, x.about, 0, {}},
                 {kCommandExit, x.exit, 0, {}}};
  m.items.push_back(popup);
  return m;
}

// The bar's background: brushed dark steel with a light rim at the top and a dark one at
// the bottom, 320 x 44.
std::string BarBitmap() {
  return Bmp24(320, 44, [](int x, int y) -> uint32_t {
    if (y == 0) return 0xB4BCC8;
    if (y == 43) return 0x181C22;
    // The grain runs from 0 to 4. At x = 3, y = 2 it is (21 + 26) % 5 = 2, so v is 78 - 2 + 2 = 78
    // and the colour is 78, 84, 94. Over rows 1 to 42, v stays within 36 to 81, so no channel
    // spills into the next.
    const int grain = (x * 7 + y * 13) % 5;
    const int v = 78 - y + grain;
    return static_cast<uint32_t>(v) << 16 | static_cast<uint32_t>(v + 6) << 8 |
           static_cast<uint32_t>(v + 16);
  });
}

// The program's icon: a row of three small screens on a dark bar.
uint32_t IconPixel(double x, double y) {
  // Outside the bar the pixel is 0, fully transparent. The next test leaves a rim one unit wide.
  if (y < 9 || y >= 23 || x < 2 || x >= 30) return 0;
  if (y < 10 || y >= 22 || x < 3 || x >= 29) return 0xFF303844;
  for (int i = 0; i < 3; ++i) {
    // The screens start at 5, 13 and 21, each 6 wide with gaps of 2; the middle one is light blue.
    const double left = 5 + i * 8;
    if (x >= left && x < left + 6 && y >= 12 && y < 20) return i == 1 ? 0xFF6EC8FF : 0xFFE8EEF6;
  }
  return 0xFF48505C;
}

}  // namespace

void RegisterResources() {
  for (const Texts& x : kTexts) {
    res::add_strings(kModule, x.lang,
                     {{kStringNoUILibrary, x.noUILibrary},
                      {kStringTitle, "Orvex Launcher"},
                      {kStringClose, x.close}});
    res::add_dialog(kModule, x.lang, kBarTemplate, BarTemplate());
    res::add_dialog(kModule, x.lang, kAboutTemplate, AboutTemplate(x));
    // The menu has the same number as the close text; the two are kept apart by their kind of
    // resource.
    res::add_menu(kModule, x.lang, kMenuBar, BarMenu(x));
  }
  // Pictures hold no text, so they are registered once, outside the language loop.
  res::add_resource(kModule, res::kBitmap, LANGID_ENGLISH_US, kBitmapBar, BarBitmap());
  res::add_resource(kModule, res::kIcon, LANGID_ENGLISH_US, kIconMain, res::draw_icon(IconPixel));
}

}  // namespace springboard
