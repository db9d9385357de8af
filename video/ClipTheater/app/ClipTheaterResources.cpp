// The player's resources in English and Japanese: its strings, the window's template 102
// and the menus 132 (the context menu, CONFIG and TIME), with the pictures it draws.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ClipTheaterResources.h"
#include "PlayerLook.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/dialog.h"
#include "platform/controls/menu.h"
#include "platform/controls/static.h"
#include "platform/resource_file.h"
#include "platform/resources.h"

using namespace cliptheater;

namespace {

// The texts of one language: its string table and the template's and menus' own words.
struct Texts {
  // Both language tables fill this struct by position, so the order of the fields here is the
  // order of the words in kEnglish and kJapanese. A new field needs a value at the same place in
  // both.
  const char *caption, *font;
  int point_size;
  const char *ret, *vol, *time_display, *help;
  // Keyed by string id. PlayerTemplate reads 114 to 117 from here with at(), so those four ids
  // must be present in both languages.
  std::map<unsigned, const char*> strings;
  // menus
  // the About box, the drive choice and the disc property dialog
  const char *about_caption, *drive_caption, *drive_prompt, *cancel, *property_caption;
  // Neighbouring fields have the same type, so two words swapped in a table still compile and
  // simply appear on the wrong menu items.
  const char *play, *pause, *stop, *prev, *next, *standard, *restore, *full, *simple, *quality,
      *effects, *marker, *top, *drive, *property, *help_item, *about, *exit, *elapsed, *remaining;
};

// The ampersand marks the letter that picks a menu item, and the text after a tab is the shortcut
// shown beside it. That text is display only: changing it here does not change which keys work.
// The map makes this object initialise at run time, so RegisterResources must not be called from
// another file's static initialiser, which could run first.
const Texts kEnglish{"VIDEO CD Player",
                     "MS Shell Dlg",
                     8,
                     "Ret",
                     "Vol",
                     "Time Display",
                     "Help",
                     {{102, "Fail to initialize OLE.  Please check the version of OLE library."},
                      {106, "Cannot open Video CD.\n"},
                      {107, "L"},
                      {108, "Stereo"},
                      {109, "R"},
                      {114, "Setting"},
                      {115, "Menu"},
                      {116, "Scene"},
                      {117, "Audio"},
                      {120, "VIDEO CD Player"},
                      {121, "Courier New"},
                      {123, "Type"},
                      {125, "All tracks"},
                      {126, "Size"},
                      {128, "Stop"},
                      {129, "Play"},
                      {130, "Pause"},
                      {131, "Previous"},
                      {132, "Next"},
                      {133, "Rewind"},
                      {134, "Fast forward"},
                      {135, "Mute on / off"},
                      {136, "Volume down"},
                      {137, "Volume Control"},
                      {138, "Volume up"},
                      {139, "Switch Normal Mode / Simple Mode"},
                      {140, "Change time display mode"},
                      {141, "Settings"},
                      {142, "Display Help"},
                      {143, "PLAY/PAUSE"},
                      {144, "NEXT"},
                      {145, "PREV"},
                      {146, "TRACK"},
                      {147, "TIME"},
                      {148, "SliderBar"},
                      {150, "Return to Menu"},
                      {151, "Normal Mode / Simple Mode"}},
                     "About VIDEO CD Player",
                     "VIDEO CD drive settings",
                     "Please select the CD-ROM/DVD-ROM drive to play Video CD.",
                     "Cancel",
                     "Disk Property",
                     "&Play\tCtrl+R",
                     "P&ause\tCtrl+P",
                     "&Stop\tCtrl+T",
                     "Pre&v",
                     "Nex&t",
                     "&Standard Size",
                     "&Restore",
                     "Switch to &Full Mode",
                     "S&witch to Simple Mode",
                     "Image Quality Adjustme&nt...",
                     "&Effects...",
                     "&Quorvel",
                     "Always on &Top",
                     "VIDEO CD &Drive...",
                     "Disk &Property...",
                     "&Help",
                     "&About VIDEO CD Player...",
                     "E&xit",
                     "Track Time Elapsed",
                     "Track Time Remaining"};

// Holds the same string ids as kEnglish. The menu words keep the English access letters, put in
// brackets after the text because the Japanese words do not contain them: "E&xit" becomes
// "終了(&X)". Keep both tables in step when a letter or an id changes.
const Texts kJapanese{
    "ビデオCDプレーヤー",
    "ＭＳ Ｐゴシック",
    9,
    "戻る",
    "音量",
    "時間表示",
    "ヘルプ",
    {{102, "OLE の初期化に失敗しました。OLE ライブラリのバージョンを確認してください。"},
     {106, "ビデオCDを開けません。\n"},
     {107, "L"},
     {108, "ステレオ"},
     {109, "R"},
     {114, "設定"},
     {115, "メニュー"},
     {116, "シーン"},
     {117, "音声"},
     {120, "ビデオCDプレーヤー"},
     {121, "Courier New"},
     {123, "種類"},
     {125, "全トラック数"},
     {126, "サイズ"},
     {128, "停止"},
     {129, "再生"},
     {130, "一時停止"},
     {131, "前へ"},
     {132, "次へ"},
     {133, "巻き戻し"},
     {134, "早送り"},
     {135, "ミュート オン / オフ"},
     {136, "音量を下げる"},
     {137, "音量コントロール"},
     {138, "音量を上げる"},
     {139, "ノーマルモード / シンプルモードの切り替え"},
     {140, "時間表示の切り替え"},
     {141, "設定"},
     {142, "ヘルプの表示"},
     {143, "PLAY/PAUSE"},
     {144, "NEXT"},
     {145, "PREV"},
     {146, "TRACK"},
     {147, "TIME"},
     {148, "スライダー"},
     {150, "メニューに戻る"},
     {151, "ノーマルモード / シンプルモード"}},
    "ビデオCDプレーヤーのバージョン情報",
    "ビデオCDドライブの設定",
    "ビデオCDを再生する CD-ROM/DVD-ROM ドライブを選んでください。",
    "キャンセル",
    "ディスクのプロパティ",
    "再生(&P)\tCtrl+R",
    "一時停止(&A)\tCtrl+P",
    "停止(&S)\tCtrl+T",
    "前へ(&V)",
    "次へ(&T)",
    "標準サイズ(&S)",
    "元に戻す(&R)",
    "フルモードに切り替え(&F)",
    "シンプルモードに切り替え(&W)",
    "画質の調整(&N)...",
    "エフェクト(&E)...",
    "&Quorvel",
    "常に手前に表示(&T)",
    "ビデオCDドライブ(&D)...",
    "ディスクのプロパティ(&P)...",
    "ヘルプ(&H)",
    "バージョン情報(&A)...",
    "終了(&X)",
    "トラックの経過時間",
    "トラックの残り時間"};

// The window's template: every control is placed by LayoutControls in pixels.
DialogTemplate PlayerTemplate(const Texts& x) {
  // Builds the template for one language. The texts and the font differ between languages, while
  // the ids, styles and item order are the same, so code that works by control id needs no
  // language check.
  DialogTemplate t;
  t.caption = x.caption;
  t.font = x.font;
  t.point_size = x.point_size;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME;
  t.cx = 267;
  t.cy = 264;
  // Position 0, 0 and size 20 by 12 are placeholders until the layout runs. WS_TABSTOP lets the
  // Tab key reach the button.
  auto button = [&](int id, const char* text) {
    t.items.push_back({id, "Button", text, BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 20, 12});
  };
  // The style defaults to left-aligned text; the track number passes SS_RIGHT so that its digits
  // end at the same edge whatever their count.
  auto label = [&](int id, const char* text, DWORD style = SS_LEFT) {
    t.items.push_back({id, "Static", text, style, 0, 0, 0, 20, 8});
  };
  // The order of the items matters: a dialog creates its controls in template order, which sets
  // both the Tab order and which control lies on top. Moving a line here changes how the keyboard
  // walks through the window.
  button(kStop, "[]");
  button(kPlay, ">");
  button(kPause, "||");
  button(kPrevious, "|<");
  button(kNext, ">|");
  button(kRewind, "<<");
  button(kForward, ">>");
  button(kReturn, x.ret);
  button(kMute, "M");
  button(kVolumeDown, "-");
  button(kVolumePanel, x.vol);
  button(kVolumeUp, "+");
  button(kToSimple, "S");
  button(kToFull, "F");
  t.items.push_back(
      {kSlider, TRACKBAR_CLASS, "", TBS_HORZ | TBS_BOTH | WS_TABSTOP, 0, 0, 0, 100, 16});
  // CBS_DROPDOWN gives the menu and scene boxes a field that can be typed in. The height of 60
  // covers the opened list as well as the closed box, so a small value would leave no room for the
  // entries.
  t.items.push_back(
      {kMenuCombo, "ComboBox", "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 0, 0, 0, 32, 60});
  t.items.push_back(
      {kSceneCombo, "ComboBox", "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 0, 0, 0, 32, 60});
  // CBS_DROPDOWNLIST, unlike the two boxes above, accepts a choice from the list and no typed
  // text.
  t.items.push_back({kAudioCombo, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, 0, 0, 42, 60});
  // The table is const, so operator[] is not available; at() throws std::out_of_range if a
  // language lacks the id, which would stop the registration.
  label(kMenuLabel, x.strings.at(115));
  label(kSceneLabel, x.strings.at(116));
  label(kAudioLabel, x.strings.at(117));
  label(kTrackLabel, "TRACK");
  label(kTrackNumber, "--", SS_RIGHT);
  label(kTimeLabel, "TIME");
  label(kTime, " --:--");
  t.items.push_back({kLevelMonitor, "Static", "", SS_LEFT, 0, 0, 0, 45, 21, true});
  button(kTimeMenu, "T");
  label(kTimeDisplayLabel, x.time_display);
  button(kSettings, "C");
  label(kSettingLabel, x.strings.at(114));
  button(kHelp, x.help);
  // Last: below the LCD texts that lie on it.
  t.items.push_back({kDisplayPanel, "Static", "", SS_ETCHEDFRAME, 0, 0, 0, 100, 26});
  return t;
}

// A modal dialog 200 dialog units wide in the language's font.
DialogTemplate SmallDialog(const Texts& x, const char* caption, int height) {
  // Callers give the height and then append their own controls. All numbers are dialog units,
  // which follow the font, so the same numbers give different pixel sizes in the two languages.
  DialogTemplate t{caption, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 200,
                   height};
  t.font = x.font;
  t.point_size = x.point_size;
  return t;
}

// Template 100: the About box.
DialogTemplate AboutTemplate(const Texts& x) {
  // The OK button ends at 143 + 50 = 193 across and 41 + 14 = 55 down, which leaves 7 units to the
  // edges of the 200 by 62 box.
  DialogTemplate t = SmallDialog(x, x.about_caption, 62);
  // The empty text names no picture, so the icon has to be set on this control by its id once the
  // dialog exists.
  t.items.push_back({kAboutIcon, "Static", "", SS_ICON, 0, 10, 10, 20, 20});
  // Id -1 is the usual mark for a text that no code looks up; several items may share it.
  t.items.push_back({-1, "Static", "VIDEO CD Player Version 3.0", SS_LEFT, 0, 40, 10, 150, 8});
  t.items.push_back({-1, "Static", "Zentaro for Linux", SS_LEFT, 0, 40, 24, 150, 8});
  t.items.push_back({IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 143, 41, 50, 14});
  return t;
}

// Template 146: the drive choice.
DialogTemplate DriveTemplate(const Texts& x) {
  DialogTemplate t = SmallDialog(x, x.drive_caption, 70);
  t.items.push_back({-1, "Static", x.drive_prompt, SS_LEFT, 0, 7, 7, 186, 18});
  // CBS_SORT orders the entries by text, so an index into this list counts in sorted order, not in
  // the order of adding. The height includes the opened list, which may reach past the dialog: 28
  // + 80 = 108 in a box 70 high.
  t.items.push_back({kDriveCombo, "ComboBox", "", CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP,
                     0, 7, 28, 60, 80});
  t.items.push_back({IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 88, 50, 50, 14});
  // Starts 5 units after OK ends (88 + 50 = 138) and ends at 193, the same right margin as in the
  // About box.
  t.items.push_back({IDCANCEL, "Button", x.cancel, BS_PUSHBUTTON | WS_TABSTOP, 0, 143, 50, 50, 14});
  return t;
}

// Template 149: the disc property dialog; its labels and values are filled when it opens.
DialogTemplate PropertyTemplate(const Texts& x) {
  DialogTemplate t = SmallDialog(x, x.property_caption, 100);
  // This id equals kAboutIcon, and kPropertyTracks below equals the player window's kToFull. That
  // works because an id has to be unique only within its own dialog, so look controls up through
  // the right parent.
  t.items.push_back({kPropertyIcon, "Static", "", SS_ICON, 0, 10, 4, 20, 20});
  t.items.push_back(
      {kPropertyAlbum, "Static", "VIDEO CD Player Ver 3.0", SS_LEFT, 0, 40, 8, 150, 8});
  // Each row names a label, its field and the field's top; the rows are 16 units apart. The ids
  // come from one enum, so the three tuples have the same type, which the braced list requires.
  for (const auto& [label, edit, y] : {std::tuple{kPropertyTypeLabel, kPropertyType, 26},
                                       std::tuple{kPropertyTracksLabel, kPropertyTracks, 42},
                                       std::tuple{kPropertySizeLabel, kPropertySize, 58}}) {
    // Two units lower than the field, so the label's text lines up with the text inside the edit
    // box: the first row has its label at 28 and its field at 26.
    t.items.push_back({label, "Static", "", SS_LEFT, 0, 10, y + 2, 58, 8});
    // Disabled, so the value can be read but not edited. The field starts at 70, just past the
    // label's end at 10 + 58 = 68.
    t.items.push_back({edit, "Edit", "", WS_DISABLED, 0, 70, y, 120, 12});
  }
  t.items.push_back({IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 140, 80, 50, 14});
  return t;
}

// Menu 132: the window's context menu, the CONFIG menu and the TIME menu.
MenuTemplate PlayerMenus(const Texts& x) {
  using Item = MenuTemplateItem;
  // One item reused wherever a line is drawn; its id of 0 is never a command.
  const Item separator{0, "", MF_SEPARATOR, {}};
  MenuTemplate m;
  // The three popups all have id 0, so their position tells them apart: 0 is Window, 1 is Config
  // and 2 is Time. Inserting a popup before another shifts those positions. The two aspect ratios
  // are written here because they read the same in both languages.
  m.items.push_back({0,
                     "Window",
                     0,
                     {{kCmdPlay, x.play, 0, {}},
                      {kCmdPause, x.pause, 0, {}},
                      {kCmdStop, x.stop, 0, {}},
                      {kCmdPrevious, x.prev, 0, {}},
                      {kCmdNext, x.next, 0, {}},
                      separator,
                      {kCmdStandardSize, x.standard, 0, {}},
                      {kCmdRestore, x.restore, 0, {}},
                      {kCmdAspect43, "&4:3", 0, {}},
                      {kCmdAspect169, "&16:9", 0, {}},
                      {kCmdFullMode, x.full, 0, {}},
                      {kCmdSimpleMode, x.simple, 0, {}},
                      separator,
                      {kCmdOptions, x.quality, 0, {}},
                      {kCmdEffects, x.effects, 0, {}},
                      {kCmdMarker, x.marker, 0, {}},
                      {kCmdTopmost, x.top, 0, {}},
                      separator,
                      {kCmdDrive, x.drive, 0, {}},
                      {kCmdProperty, x.property, 0, {}},
                      {kCmdHelp, x.help_item, 0, {}},
                      {kCmdAbout, x.about, 0, {}},
                      separator,
                      {kCmdExit, x.exit, 0, {}}}});
  // These entries repeat words of the Window menu under ids of their own, such as kCmdDrive2
  // (32795) beside kCmdDrive (32793). A handler, check mark or greyed state meant for both menus
  // must name both ids.
  m.items.push_back({0,
                     "Config",
                     0,
                     {{kCmdOptions2, x.quality, 0, {}},
                      {kCmdEffects2, x.effects, 0, {}},
                      {kCmdMarker2, x.marker, 0, {}},
                      {kCmdTopmost2, x.top, 0, {}},
                      separator,
                      {kCmdDrive2, x.drive, 0, {}}}});
  m.items.push_back(
      {0, "Time", 0, {{kCmdElapsed, x.elapsed, 0, {}}, {kCmdRemaining, x.remaining, 0, {}}}});
  return m;
}

}  // namespace

namespace cliptheater {

// The work sits in the initialiser of a local static, so it runs on the first call and later calls
// return at once, also when several threads call together. If it throws, the static stays unset
// and the next call starts again from the beginning.
void RegisterResources() {
  static const bool registered = [] {
    namespace res = platform::res;
    // The icon and the bitmaps are registered under US English alone, while the texts, dialogs and
    // menus below are registered once per language.
    res::add_resource(kModule, res::kIcon, LANGID_ENGLISH_US, kIconMain, ProgramIconData());
    for (unsigned id : {kBitmapMute, kBitmapToSimple, kBitmapToFull})
      res::add_resource(kModule, res::kBitmap, LANGID_ENGLISH_US, id, PictureBitmap(id));
    // The pairs hold pointers, so the tables and their maps are not copied. A further language
    // needs its own Texts object and one more pair here.
    for (const auto& [lang, x] :
         {std::pair{LANGID_ENGLISH_US, &kEnglish}, std::pair{LANGID_JAPANESE, &kJapanese}}) {
      // Adds the strings one at a time, each as a list with a single entry under its own id.
      for (const auto& [id, text] : x->strings) res::add_strings(kModule, lang, {{id, text}});
      res::add_dialog(kModule, lang, kWindowTemplate, PlayerTemplate(*x));
      res::add_menu(kModule, lang, kMenus, PlayerMenus(*x));
      res::add_dialog(kModule, lang, kAboutTemplate, AboutTemplate(*x));
      res::add_dialog(kModule, lang, kDriveTemplate, DriveTemplate(*x));
      res::add_dialog(kModule, lang, kPropertyTemplate, PropertyTemplate(*x));
    }
    // The value is never used; it just gives the static something to hold.
    return true;
  }();
  (void)registered;
}

}  // namespace cliptheater
