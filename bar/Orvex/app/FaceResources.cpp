// The bar's small popup menus, English and Japanese (the same ids in both).
#include <cstdint>
#include <string>
#include <vector>

#include "BarLayout.h"
#include "LinkMessages.h"
#include "OrvexResources.h"
#include "OrvexText.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/menu.h"
#include "platform/controls/static.h"
#include "platform/resource_file.h"
#include "platform/resources.h"

namespace orvex {

namespace {

// Both tables below fill this struct by position, and the single texts share one type, so a string
// added, dropped or moved in one table shifts those after it without a compile error. Change the
// fields and both tables together; a string missing at the end leaves a null pointer.
struct MenuTexts {
  // Popup numbers these texts upwards from kCmdContentElapsed, so their order has to follow the
  // ids: the third text, package elapsed, gets that id plus 2.
  const char* timeMenu[4];
  const char* playModeMenu[4];
  // The analyzer's display modes: Off, Level, Spectrum, Wave line.
  const char* displayModeMenu[4];
  // The context menu's entries, in the menu's order (the play control popup's five after
  // its own name).
  const char *openFile, *registerDisc, *avPlayerSetup, *auralight, *packageSearch, *playlist;
  const char *playControl, *play, *pause, *stop, *next, *prev;
  const char *addContent, *addPackage, *resume, *cdromSettings, *settings, *externalDevice, *help,
      *about, *simpleMode, *fullMode;
  // The About box.
  const char *aboutCaption, *aboutName, *aboutVersion;
  // String 405.
  const char* noCloseWhileRecording;
  // String 409.
  const char* dvdStarting;
};

const MenuTexts kEnglish{{"Content elapsed", "Content remain", "Package elapsed", "Package remain"},
                         {"Normal", "All Repeat", "Single Repeat", "Shuffle"},
                         {"Off", "Level", "Spectrum", "Wave line"},
                         "&Open File...",
                         "&Register...",
                         "A&V Player Setup...",
                         "&Auralight...",
                         "O&pen Package Search...",
                         "Open Play&list...",
                         "Play &Control",
                         "&PLAY",
                         "P&AUSE",
                         "&STOP",
                         "NEX&T",
                         "PRE&V",
                         "Add Content to Du&bbing List...",
                         "Add Package to Dubbing L&ist...",
                         "Resume last playbacked package",
                         "C&D-ROM Drive Settings...",
                         "Orvex &Settings...",
                         "Play CD in &External Device...",
                         "Orvex &Help",
                         "&About",
                         "S&witch to Simple Mode",
                         "Switch to &Full Mode",
                         "About Orvex",
                         "Orvex",
                         "Version 1.0",
                         "Cannot close window while recording.",
                         "Starting DVD Player. Playback will be stopped."};
// The mnemonic stands in brackets after the text and is the same letter as in the English entry,
// so a changed letter belongs in both tables.
const MenuTexts kJapanese{
    {"コンテンツ経過時間", "コンテンツ残り時間", "パッケージ経過時間", "パッケージ残り時間"},
    {"ノーマル", "全曲リピート", "1曲リピート", "シャッフル"},
    {"オフ", "レベル", "スペクトラム", "波形"},
    "ファイルを開く(&O)...",
    "登録(&R)...",
    "AV Player の設定(&V)...",
    "Auralight(&A)...",
    "パッケージ検索を開く(&P)...",
    "プレイリストを開く(&L)...",
    "再生操作(&C)",
    "再生(&P)",
    "一時停止(&A)",
    "停止(&S)",
    "次へ(&T)",
    "前へ(&V)",
    "コンテンツをダビングリストに追加(&B)...",
    "パッケージをダビングリストに追加(&I)...",
    "前回再生したパッケージを再開",
    "CD-ROM ドライブの設定(&D)...",
    "Orvex の設定(&S)...",
    "外部機器で CD を再生(&E)...",
    "Orvex ヘルプ(&H)",
    "バージョン情報(&A)",
    "シンプルモードに切り替え(&W)",
    "フルモードに切り替え(&F)",
    "Orvex のバージョン情報",
    "Orvex",
    "バージョン 1.0",
    "録音中はウィンドウを閉じられません。",
    "DVD プレーヤーを起動します。再生は停止されます。"};

// Lists the entries of both bar modes; COrvexDlg::LoadContextMenu then greys or deletes them by
// command id at each opening. The outer popup is needed because that method shows GetSubMenu(menu,
// 0), not the loaded menu itself.
MenuTemplate ContextMenu(const MenuTexts& x) {
  const MenuTemplateItem separator{0, "", MF_SEPARATOR, {}};
  MenuTemplateItem popup{0, "Right Click Menu", 0, {}};
  // Simple Mode and Full Mode are both listed, and LoadContextMenu deletes the one for the mode
  // the bar is already in. The play control entry has id 0 because it only opens its submenu; the
  // commands inside are still greyed by their own ids.
  popup.items = {{kCmdOpenFile, x.openFile, 0, {}},
                 {kCmdRegister, x.registerDisc, 0, {}},
                 {kCmdAvPlayerSetup, x.avPlayerSetup, 0, {}},
                 {kCmdAuralight, x.auralight, 0, {}},
                 {kCmdOpenPackageSearch, x.packageSearch, 0, {}},
                 {kCmdOpenPlaylist, x.playlist, 0, {}},
                 separator,
                 {0,
                  x.playControl,
                  0,
                  {{kCmdPlay, x.play, 0, {}},
                   {kCmdPause, x.pause, 0, {}},
                   {kCmdStopMenu, x.stop, 0, {}},
                   {kCmdNext, x.next, 0, {}},
                   {kCmdPrevious, x.prev, 0, {}}}},
                 {kCmdAddContentToDubbing, x.addContent, 0, {}},
                 {kCmdAddPackageToDubbing, x.addPackage, 0, {}},
                 {kCmdResumeLastPackage, x.resume, 0, {}},
                 separator,
                 {kCmdCdromSettings, x.cdromSettings, 0, {}},
                 {kCmdSettings, x.settings, 0, {}},
                 {kCmdExternalDevice, x.externalDevice, 0, {}},
                 {kCmdHelp, x.help, 0, {}},
                 {kCmdAbout, x.about, 0, {}},
                 separator,
                 {kCmdSimpleMode, x.simpleMode, 0, {}},
                 {kCmdFullMode, x.fullMode, 0, {}}};
  return {{popup}};
}

// The About box: the bar's icon, its name and version, OK.
DialogTemplate AboutTemplate(const MenuTexts& x) {
  // Sizes are in dialog units. The button ends at 42 + 14 = 56 of the 62 down, so another row
  // needs a larger cy.
  DialogTemplate t;
  t.caption = x.aboutCaption;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.cx = 180;
  t.cy = 62;
  t.items.push_back({-1, "Static", "#128", SS_ICON, 0, 11, 11, 20, 20});
  t.items.push_back({-1, "Static", x.aboutName, SS_LEFT, 0, 42, 10, 126, 10});
  t.items.push_back({-1, "Static", x.aboutVersion, SS_LEFT, 0, 42, 24, 126, 10});
  t.items.push_back({IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 124, 42, 48, 14});
  return t;
}

// Gives text i the id first + i, so the four command ids have to be consecutive and in the order
// of the texts. The array reference fixes the length: an array of another size does not compile.
MenuTemplate Popup(const char* name, UINT first, const char* const (&texts)[4]) {
  MenuTemplateItem popup{0, name, 0, {}};
  for (UINT i = 0; i < 4; ++i) popup.items.push_back({first + i, texts[i], 0, {}});
  return {{popup}};
}

// The simple bar's metal: a grey that darkens from top to bottom, a light first row.
uint32_t Metal(int y, int height) {
  // Returning here for row 0 also keeps a height of 1 away from the division by height - 1.
  if (y == 0) return 0xFFE8E8E8u;
  // Falls to 0x98 in the last row. With height 48, row 24 gives 208 - 56 * 24 / 47 = 208 - 28 =
  // 180, or 0xB4.
  const int v = 0xD0 - (0xD0 - 0x98) * y / (height - 1);
  return 0xFF000000u | static_cast<uint32_t>(v) << 16 | static_cast<uint32_t>(v) << 8 |
         static_cast<uint32_t>(v);
}

// A picture of `width` x 48 of the metal; `grip` adds the grip's rows of dots at the left end.
std::string SimpleBarPicture(int width, bool grip) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t p = Metal(y, 48);
      // Rows 8 to 39 repeat in fours: row 8 is white, row 9 dark, rows 10 and 11 stay metal. That
      // makes eight dots in each of columns 6 and 10, so a picture needs at least 11 columns to
      // show both.
      if (grip && y >= 8 && y < 40 && (y - 8) % 4 < 2 && (x == 6 || x == 10))
        p = (y - 8) % 4 == 0 ? 0xFFFFFFFFu : 0xFF606060u;
      pixels[static_cast<size_t>(y) * width + x] = p;
    }
  return platform::res::icon_bmp(width, 48, pixels.data());
}

// Runs once for each language with the same ids, so the code that loads a menu, string or dialog
// names only the id.
void Register(LANGID lang, const MenuTexts& x) {
  platform::res::add_menu(kModule, lang, 362,
                          Popup("TimeDisplayModeBtn", kCmdContentElapsed, x.timeMenu));
  platform::res::add_menu(kModule, lang, 363, Popup("PLAYMODE", kCmdNormal, x.playModeMenu));
  platform::res::add_menu(kModule, lang, kContextMenu, ContextMenu(x));
  {
    // The ids are listed one by one, so unlike in Popup they need not be consecutive. Ids and
    // texts pair by index and have to be reordered together.
    MenuTemplateItem popup{0, "DISPLAYMODE", 0, {}};
    const UINT ids[4] = {kCmdAnalyzerOff, kCmdAnalyzerLevel, kCmdAnalyzerSpectrum,
                         kCmdAnalyzerWave};
    for (int i = 0; i < 4; ++i) popup.items.push_back({ids[i], x.displayModeMenu[i], 0, {}});
    platform::res::add_menu(kModule, lang, kMenuDisplayMode, {{popup}});
  }
  // Frame.cpp loads 405 through its own constant, kStringNoCloseWhileRecording, so the two numbers
  // have to agree.
  platform::res::add_strings(kModule, lang, {{405, x.noCloseWhileRecording}, {409, x.dvdStarting}});
  platform::res::add_dialog(kModule, lang, kAboutTemplate, AboutTemplate(x));
  // Each key gives the command of the bar's control it stands for.
  platform::res::add_accelerators(kModule, lang, kAccelerators,
                                  {{FVIRTKEY | FCONTROL, 'P', kPause},
                                   {FVIRTKEY | FCONTROL, 'R', kPlay},
                                   {FVIRTKEY | FCONTROL, 'T', kStop},
                                   {FVIRTKEY, VK_DOWN, kVolDown},
                                   {FVIRTKEY, VK_LEFT, kPrev},
                                   {FVIRTKEY, VK_RIGHT, kNext},
                                   {FVIRTKEY, VK_UP, kVolUp}});
}

}  // namespace

// Has to run before the bar loads any of these; LoadContextMenu, for one, gives up when its menu
// is not found. The bitmaps hold no text and are registered once, under US English.
void RegisterFaceResources() {
  namespace res = platform::res;
  res::add_resource(kModule, res::kBitmap, LANGID_ENGLISH_US, kBitmapSimpleEnd,
                    SimpleBarPicture(17, true));
  // Without the grip every column is the same, so this narrow piece can be repeated sideways
  // without a seam.
  res::add_resource(kModule, res::kBitmap, LANGID_ENGLISH_US, kBitmapSimpleStrip,
                    SimpleBarPicture(2, false));
  res::add_resource(kModule, res::kBitmap, LANGID_ENGLISH_US, kBitmapSimpleBar,
                    SimpleBarPicture(kSimpleWidth, true));
  Register(LANGID_ENGLISH_US, kEnglish);
  Register(LANGID_JAPANESE, kJapanese);
}

}  // namespace orvex
