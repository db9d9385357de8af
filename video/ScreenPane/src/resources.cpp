// The Video CD window's resources: menu 638 and the strings, in English and Japanese (the
// same ids and structure in both), and its pictures (drawn here): the hand cursor shown
// over hot spots and the window's two icons.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/resource_file.h"
#include "platform/resources.h"
#include "video/ScreenLayout.h"

namespace screenpane {

namespace {

// Registers a menu, a string table, a cursor and two icons in memory, under ids that other code
// loads them by. RegisterResources does the work once, passing one Texts record per language
// through the same Menu function, so the commands and their nesting cannot differ between
// languages. The pictures are computed, not loaded: the cursor from rows of characters, the icons
// from a function that gives the colour at a point. Both Texts records are filled by position, so
// a field added, removed or moved here needs the same change in each of them.
struct Texts {
  const char *window, *original, *restore, *normal, *wide, *config, *effects, *quorvel, *top,
      *config_popup;
  const char *cannot_open, *left, *stereo, *right, *close, *maximize, *effects_tip, *back,
      *open_extra, *close_extra, *setting, *menu, *scene, *audio;
};
// All the fields are plain strings, so two swapped values still compile and just show the wrong
// label. An "&" marks the letter that picks the item from the keyboard.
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
// The access letters follow in brackets, as is usual in Japanese menus, and are the same Latin
// letters as in English.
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

// Popups carry id 0 and are reached by position: the window's menu is 0 and the CFG menu is 1, so
// their order must stay as it is.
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
  // The same four entries as the nested Config popup, but with command ids of their own. An entry
  // added to one list does not appear in the other.
  m.items.push_back({0,
                     t.config_popup,
                     0,
                     {{kCmdConfig2, t.config, 0, {}},
                      {kCmdEffects2, t.effects, 0, {}},
                      {kCmdQuorvel2, t.quorvel, 0, {}},
                      {kCmdTop2, t.top, 0, {}}}});
  return m;
}

// A pointing hand, its fingertip the hot spot (5, 0): 'X' outline, 'o' fill.
constexpr const char* kHand[] = {
    "     XX          ",  //
    "    XooX         ",  //
    "    XooX         ",  //
    "    XooX         ",  //
    "    XooX         ",  //
    "    XooXXX       ",  //
    "    XooXooXXX    ",  //
    "    XooXooXooXX  ",  //
    " XX XooXooXooXoX ",  //
    "XooXXooooooooXoX ",  //
    "XoooXoooooooooooX",  //
    " XooXoooooooooooX",  //
    "  XoXoooooooooooX",  //
    "  XoooooooooooooX",  //
    "   XooooooooooooX",  //
    "   XoooooooooooX ",  //
    "    XooooooooooX ",  //
    "    XoooooooooX  ",  //
    "     XooooooooX  ",  //
    "     XooooooooX  ",  //
    "     XXXXXXXXXX  ",  //
};

std::string HandCursor() {
  // Zero is fully transparent, so blanks and the area beyond the 17 by 21 drawing stay clear. The
  // drawing may grow to 32 either way before the index below goes wrong.
  std::vector<uint32_t> pixels(32 * 32, 0);
  int y = 0;
  for (const char* row : kHand) {
    // Column and row carry over unchanged: the 'o' at row 1, column 5 becomes white at index 1 *
    // 32 + 5 = 37.
    for (int x = 0; row[x]; ++x)
      if (row[x] != ' ')
        pixels[static_cast<size_t>(y) * 32 + x] = row[x] == 'X' ? 0xFF000000 : 0xFFFFFFFF;
    ++y;
  }
  // 5, 0 is the first outline character of the top row; if the drawing shifts, the hot spot has to
  // shift with it.
  return platform::res::encode_icon({{5, 0, platform::res::icon_bmp(32, 32, pixels.data())}});
}

// The icons, on a 32-unit square: a monitor whose screen shows a disc (large icon) or a
// play mark (small icon).
uint32_t Monitor(double x, double y, bool disc) {
  // Left and top edges count as inside, right and bottom do not, so touching shapes share no
  // point: y = 24 belongs to the neck, not to the case above it.
  auto inside = [&](double l, double t, double r, double b) {
    return x >= l && x < r && y >= t && y < b;
  };
  // Shapes are tested from front to back and the first hit wins. The screen lies within the case,
  // so testing the case first would cover it.
  if (inside(4, 7, 28, 22)) {
    // Distance from the middle of the screen, (4 + 28) / 2 = 16 and (7 + 22) / 2 = 14.5.
    const double dx = x - 16, dy = y - 14.5, d = std::sqrt(dx * dx + dy * dy);
    if (disc) {
      // The rings rely on rising limits, each test taking what the smaller ones left. The largest,
      // 7.2, stays within the screen's half height of 7.5.
      if (d < 1.6) return 0xFF1C2E6E;
      if (d < 2.6) return 0xFF9098A8;
      // Lit from the top left: at 13, 12.5 the offsets are -3 and -2, their sum is negative and
      // the lighter shade is used.
      if (d < 6.5) return dx + dy < 0 ? 0xFFE8ECF4 : 0xFFB8C0D0;
      if (d < 7.2) return 0xFF707888;
    } else if (x >= 12 && x < 22 && std::abs(dy) < (22 - x) * 0.55) {
      // A triangle pointing right: its half height shrinks from 5.5 at x = 12 to 1.1 at x = 20 and
      // to nothing at 22.
      return 0xFFF0F4FF;
    }
    // Blue grows from 80 at the top to just under 170 at the bottom, so it fits in its byte and
    // cannot spill into green.
    const auto shade = static_cast<uint32_t>(0x50 + (y - 7) * 6);
    return 0xFF000000 | (0x18u << 16) | (0x30u << 8) | shade;
  }
  if (inside(2, 5, 30, 24)) return 0xFF3C4450;
  if (inside(13, 24, 19, 27)) return 0xFF5A6270;
  if (inside(8, 27, 24, 29)) return 0xFF3C4450;
  return 0;
}

// The drawing routine is handed a function of x and y alone, so these two fix the choice of
// picture.
uint32_t MonitorWithDisc(double x, double y) { return Monitor(x, y, true); }
uint32_t MonitorWithPlayMark(double x, double y) { return Monitor(x, y, false); }

}  // namespace

void RegisterResources() {
  // The static's initialiser runs on the first call only, even with several threads, so later
  // calls add nothing twice.
  static const bool registered = [] {
    for (const auto& [lang, t] :
         {std::pair{LANGID_ENGLISH_US, kEnglish}, std::pair{LANGID_JAPANESE, kJapanese}}) {
      platform::res::add_menu(kModule, lang, 638, Menu(t));
      // Tool tips and messages ask for these by number, so an id must keep its meaning in both
      // languages. "MONITOR" is the same in both and has no field in Texts.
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
    platform::res::add_resource(kModule, platform::res::kCursor, LANGID_ENGLISH_US, kHotSpotCursor,
                                HandCursor());
    platform::res::add_resource(kModule, platform::res::kIcon, LANGID_ENGLISH_US, kLargeIcon,
                                platform::res::draw_icon(MonitorWithDisc));
    platform::res::add_resource(kModule, platform::res::kIcon, LANGID_ENGLISH_US, kSmallIcon,
                                platform::res::draw_icon(MonitorWithPlayMark));
    return true;
  }();
  (void)registered;
}

}  // namespace screenpane
