// The Video CD window's resources: menu 638 and the strings, in English and Japanese (the
// same ids and structure in both).
#include "platform/resources.h"
#include "ScreenLayout.h"

namespace screenpane {

namespace {

struct Texts {
  const char *window, *original, *restore, *normal, *wide, *config, *effects, *quorvel, *top,
      *config_popup;
  const char *cannot_open, *left, *stereo, *right, *close, *maximize, *effects_tip, *back,
      *open_extra, *close_extra, *setting, *menu, *scene, *audio;
};
constexpr Texts kEnglish{"Window ",
                         "Ori&ginal Size",
                         "Restore",
                         "&Normal Size",
                         "&Wide Size",
                         "CONFIG...",
                         "EFFECTS...",
                         "Quorvel...",
                         "Always top...",
                         "CONFIG",
                         "Cannot open Video CD.\n",
                         "L",
                         "Stereo",
                         "R",
                         "Close",
                         "Maximize",
                         "Open effects dialog box",
                         "Return to menu",
                         "Open extra menu",
                         "Close extra menu",
                         "Setting",
                         "Menu",
                         "Scene",
                         "Audio"};
constexpr Texts kJapanese{"ウィンドウ ",
                          "オリジナル サイズ(&G)",
                          "元に戻す",
                          "ノーマル サイズ(&N)",
                          "ワイド サイズ(&W)",
                          "設定...",
                          "エフェクト...",
                          "Quorvel...",
                          "常に手前に表示...",
                          "CONFIG",
                          "ビデオ CD を開けません。\n",
                          "L",
                          "ステレオ",
                          "R",
                          "閉じる",
                          "最大化",
                          "エフェクト ダイアログを開く",
                          "メニューに戻る",
                          "拡張メニューを開く",
                          "拡張メニューを閉じる",
                          "設定",
                          "メニュー",
                          "シーン",
                          "音声"};

MenuTemplate Menu(const Texts& t) {
  MenuTemplate m;
  m.items.push_back({0,
                     t.window,
                     0,
                     {{kCmdOriginalSize, t.original, 0, {}},
                      {kCmdRestore, t.restore, 0, {}},
                      {kCmdNormalSize, t.normal, 0, {}},
                      {kCmdWideSize, t.wide, 0, {}},
                      {0,
                       "Config",
                       0,
                       {{kCmdConfig, t.config, 0, {}},
                        {kCmdEffects, t.effects, 0, {}},
                        {kCmdQuorvel, t.quorvel, 0, {}},
                        {kCmdTop, t.top, 0, {}}}}}});
  m.items.push_back({0,
                     t.config_popup,
                     0,
                     {{kCmdConfig2, t.config, 0, {}},
                      {kCmdEffects2, t.effects, 0, {}},
                      {kCmdQuorvel2, t.quorvel, 0, {}},
                      {kCmdTop2, t.top, 0, {}}}});
  return m;
}

}  // namespace

void RegisterResources() {
  static const bool registered = [] {
    for (const auto& [lang, t] :
         {std::pair{LANGID_ENGLISH_US, kEnglish}, std::pair{LANGID_JAPANESE, kJapanese}}) {
      platform::res::add_menu(kModule, lang, 638, Menu(t));
      platform::res::add_strings(kModule, lang,
                                 {{9, t.cannot_open},
                                  {10, t.left},
                                  {11, t.stereo},
                                  {12, t.right},
                                  {13, t.close},
                                  {14, t.maximize},
                                  {15, t.effects_tip},
                                  {16, t.back},
                                  {17, t.open_extra},
                                  {18, t.close_extra},
                                  {30, t.setting},
                                  {31, "MONITOR"},
                                  {33, t.menu},
                                  {34, t.scene},
                                  {35, t.audio}});
    }
    return true;
  }();
  (void)registered;
}

}  // namespace screenpane
