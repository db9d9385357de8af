// The bar's small popup menus, English and Japanese (the same ids in both).
#include "OrvexResources.h"
#include "OrvexText.h"
#include "platform/controls/menu.h"
#include "platform/resources.h"

namespace orvex {

namespace {

struct MenuTexts {
  const char* timeMenu[4];
  const char* playModeMenu[4];
};

const MenuTexts kEnglish{{"Content elapsed", "Content remain", "Package elapsed", "Package remain"},
                         {"Normal", "All Repeat", "Single Repeat", "Shuffle"}};
const MenuTexts kJapanese{
    {"コンテンツ経過時間", "コンテンツ残り時間", "パッケージ経過時間", "パッケージ残り時間"},
    {"ノーマル", "全曲リピート", "1曲リピート", "シャッフル"}};

MenuTemplate Popup(const char* name, UINT first, const char* const (&texts)[4]) {
  MenuTemplateItem popup{0, name, 0, {}};
  for (UINT i = 0; i < 4; ++i) popup.items.push_back({first + i, texts[i], 0, {}});
  return {{popup}};
}

void Register(LANGID lang, const MenuTexts& x) {
  platform::res::add_menu(kModule, lang, 362,
                          Popup("TimeDisplayModeBtn", kCmdContentElapsed, x.timeMenu));
  platform::res::add_menu(kModule, lang, 363, Popup("PLAYMODE", kCmdNormal, x.playModeMenu));
}

}  // namespace

void RegisterFaceResources() {
  Register(LANGID_ENGLISH_US, kEnglish);
  Register(LANGID_JAPANESE, kJapanese);
}

}  // namespace orvex
