// The option pages' dialog templates and the library's strings, in English and Japanese.
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "OptionSheet.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/static.h"
#include "platform/resources.h"

namespace prefs {

namespace {

// The pages of the common set are wide enough for its five tabs in one row; the pages
// shown alone are narrower.
constexpr int kPageWidth = 230, kCommonPageWidth = 340, kPageHeight = 136, kCommonPageHeight = 96;

// Every text of the templates and the string table, in one language.
struct Texts {
  // Both language tables fill these fields by position, so a new field needs its text at the same
  // place in each. A text put in the wrong place still compiles and shows up on the wrong control.
  const char *font;
  int point_size;
  const char *monitor, *on_top, *auto_hide;
  const char *show_dialog, *show_music_cd, *show_video_cd;
  const char *com_port, *select_port;
  const char *muting, *mute;
  const char *image, *picture, *brightness, *color, *hue, *sharpness, *preset_default, *for_crt,
      *for_lcd;
  const char *quorvel, *quorvel_on, *quorvel_off;
  const char *display, *analyzer_group, *analyzer;
  const char *cd_drive, *select_drive, *drive_apply;
  const char *cd_info, *cd_info_intro, *cd_info_hdd, *cd_info_cddb, *cd_info_priority;
  const char *sheet_caption;
  // The order has to match kTipIds in register_language, which pairs the two arrays by index.
  const char *tips[13];  // 3202..3211, then 3113..3115
};

constexpr Texts kEnglish{
    "MS Shell Dlg",
    8,
    "Monitor option",
    "Always on &top",
    "A&uto hide",
    "Show dialog",
    "Show dialog when music CD is inserted",
    "Show dialog when Video CD is inserted",
    "COM port setting",
    "Select COM port",
    "Muting",
    "Mute other sound input when recording",
    "Image Quality Control",
    "Picture",
    "Brightness",
    "Color",
    "Hue",
    "Sharpness",
    "De&fault",
    "for C&RT",
    "for &LCD",
    "Quorvel",
    "Quorvel ON",
    "Quorvel OFF",
    "Display setting",
    "Display Spectrum Analyzer Window",
    "Displays whenever playing a Music CD or Music Files.",
    "CD drive setting",
    "Please select a CD-ROM drive to play a CD.",
    "Apply",
    "Get CD information automatically settings",
    "Set to search CD information automatically and get information if existing when "
    "registering a CD.",
    "Get CD information on HDD automatically.",
    "Get CD information from CDDB (Internet).",
    "Give CD information on HDD priority when getting CD information.",
    "Orvex Options",
    {"Low Contrast", "High Contrast", "Dark", "Bright", "Light", "Deep", "Red", "Green", "Soft",
     "Sharp", "Default", "Setting for CRT", "Setting for LCD"},
};

// Same order as the English table. The access keys after "&" are the same Latin letters, added in
// brackets because the Japanese words do not contain them.
constexpr Texts kJapanese{
    "ＭＳ Ｐゴシック",
    9,
    "モニタ オプション",
    "常に手前に表示(&T)",
    "自動的に隠す(&U)",
    "ダイアログ表示",
    "音楽CDを入れたときにダイアログを表示する",
    "ビデオCDを入れたときにダイアログを表示する",
    "COMポート設定",
    "COMポートを選択してください",
    "ミュート",
    "録音中は他の音声入力をミュートする",
    "画質調整",
    "コントラスト",
    "明るさ",
    "色の濃さ",
    "色合い",
    "シャープネス",
    "標準(&F)",
    "CRT用(&R)",
    "液晶用(&L)",
    "Quorvel",
    "Quorvel オン",
    "Quorvel オフ",
    "表示設定",
    "スペクトラムアナライザの表示",
    "音楽CDや音楽ファイルの再生中は常に表示する",
    "CDドライブ設定",
    "CDの再生に使うCD-ROMドライブを選択してください。",
    "適用",
    "CD情報自動取得設定",
    "CDを登録するときに、CD情報を自動的に検索し、見つかった場合は取得するように設定します。",
    "HDD上のCD情報を自動的に取得する",
    "CDDB（インターネット）からCD情報を取得する",
    "CD情報を取得するときは、HDD上のCD情報を優先します。",
    "Orvex オプション",
    {"コントラスト低", "コントラスト高", "暗く", "明るく", "淡く", "濃く", "赤", "緑", "ソフト",
     "シャープ", "標準", "CRT用の設定", "液晶用の設定"},
};

// Builds the frame common to all pages; the texts are passed as plain pointers into the constant
// tables.
DialogTemplate page(const Texts &t, const char *caption, std::vector<DialogItem> items,
                    int width = kPageWidth) {
  DialogTemplate d;
  d.caption = caption;
  d.style = WS_CHILD | WS_CAPTION | DS_MODALFRAME;
  d.cx = width;
  // The height follows from the width: 340 gives 96, and the default 230 gives 136.
  d.cy = width == kCommonPageWidth ? kCommonPageHeight : kPageHeight;
  d.font = t.font;
  d.point_size = t.point_size;
  d.items = std::move(items);
  return d;
}

// The hidden items keep their ids in the template.
DialogItem check(int id, const char *text, int x, int y, int cx, bool hidden = false) {
  return {id, "Button", text, BS_AUTOCHECKBOX | WS_TABSTOP, 0, x, y, cx, 10, hidden};
}
// Only the first button of a set carries WS_GROUP and WS_TABSTOP. The group starts there, so
// choosing one button clears the others in it and the arrow keys move among them.
DialogItem radio(int id, const char *text, int x, int y, bool first) {
  return {id, "Button", text, BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0U), 0, x,
          y,  100,      10};
}
// Plain captions pass -1 as id, since no code needs to find them.
DialogItem label(int id, const char *text, int x, int y, int cx, int cy = 8,
                 DWORD style = SS_LEFT) {
  return {id, "Static", text, style, 0, x, y, cx, cy};
}

// One row of the picture page: its name, "-", the slider, "+".
void slider_row(std::vector<DialogItem> &items, const char *name, int slider, int low, int y) {
  // Text is 8 high and the slider 16, so an offset of 4 centres it on the slider.
  items.push_back(label(-1, name, 10, y + 4, 50));
  // SS_NOTIFY lets the static receive mouse input, which its tooltip depends on; without it the
  // mouse would pass through to the page.
  items.push_back(label(low, "-", 62, y + 4, 8, 8, SS_CENTER | SS_NOTIFY));
  items.push_back(
      {slider, TRACKBAR_CLASS, "", TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP, 0, 72, y, 130, 16});
  // The "+" takes the id after the "-", so each row uses two ids and callers step `low` by 2.
  items.push_back(label(low + 1, "+", 204, y + 4, 8, 8, SS_CENTER | SS_NOTIFY));
}

DialogTemplate image_page(const Texts &t) {
  std::vector<DialogItem> items;
  // Marks the middle of the sliders: 133 + 8 / 2 and 72 + 130 / 2 are both 137.
  items.push_back(label(-1, "0", 133, 6, 8, 8, SS_CENTER));
  // Rows are 18 apart, which leaves 2 between sliders 16 high. The five rows use up ids 3202 to
  // 3211, the ones that have tips in the string table.
  slider_row(items, t.picture, IDC_PICTURE, 3202, 16);
  slider_row(items, t.brightness, IDC_BRIGHTNESS, 3204, 34);
  slider_row(items, t.color, IDC_COLOR, 3206, 52);
  slider_row(items, t.hue, IDC_HUE, 3208, 70);
  slider_row(items, t.sharpness, IDC_SHARPNESS, 3210, 88);
  // The three preset buttons are 60 wide and start 75 apart, leaving gaps of 15; the last ends at
  // 220, within the page width of 230.
  items.push_back(
      {IDC_DEFAULT, "Button", t.preset_default, BS_PUSHBUTTON | WS_TABSTOP, 0, 10, 112, 60, 14});
  items.push_back(
      {IDC_FOR_CRT, "Button", t.for_crt, BS_PUSHBUTTON | WS_TABSTOP, 0, 85, 112, 60, 14});
  items.push_back(
      {IDC_FOR_LCD, "Button", t.for_lcd, BS_PUSHBUTTON | WS_TABSTOP, 0, 160, 112, 60, 14});
  return page(t, t.image, std::move(items));
}

// Registers one language's full set under the same ids as the other's, so the pages' code need not
// know which language is shown. A new page has to be added here once and its texts to both tables.
void register_language(LANGID lang, const Texts &t) {
  using platform::res::add_dialog;
  add_dialog(kModule, lang, IDD_MONITOR,
             page(t, t.monitor,
                  {check(IDC_ALWAYS_ON_TOP, t.on_top, 14, 14, 150),
                   check(IDC_AUTO_HIDE, t.auto_hide, 14, 30, 150, true)}));
  add_dialog(kModule, lang, IDD_SHOW_DIALOG,
             page(t, t.show_dialog,
                  {check(IDC_SHOW_MUSIC_CD, t.show_music_cd, 14, 14, 200),
                   check(IDC_SHOW_VIDEO_CD, t.show_video_cd, 14, 30, 200, true)},
                  kCommonPageWidth));
  // COM1 opens the radio group and COM2 follows it directly, so the two exclude each other. The
  // note below them starts out empty.
  add_dialog(
      kModule, lang, IDD_COM_PORT,
      page(t, t.com_port,
           {label(IDC_COM_TEXT, t.select_port, 14, 14, 200), radio(IDC_COM1, "COM1", 24, 30, true),
            radio(IDC_COM2, "COM2", 24, 44, false), label(IDC_COM_NOTE, "", 14, 62, 200, 24)},
           kCommonPageWidth));
  add_dialog(kModule, lang, IDD_MUTING,
             page(t, t.muting, {check(IDC_MUTE, t.mute, 14, 14, 200)}, kCommonPageWidth));
  add_dialog(kModule, lang, IDD_IMAGE, image_page(t));
  add_dialog(kModule, lang, IDD_QUORVEL,
             page(t, t.quorvel,
                  {radio(IDC_QUORVEL_ON, t.quorvel_on, 14, 14, true),
                   radio(IDC_QUORVEL_OFF, t.quorvel_off, 14, 30, false)}));
  // The group box is 216 wide at 7, leaving an equal margin of 7 on the right of a 230 page. It
  // spans 7 to 47 vertically and so encloses the check box at 24.
  add_dialog(kModule, lang, IDD_ANALYZER,
             page(t, t.display,
                  {{IDC_ANALYZER_GROUP, "Button", t.analyzer_group, BS_GROUPBOX, 0, 7, 7, 216, 40},
                   check(IDC_ANALYZER, t.analyzer, 14, 24, 204)}));
  // The combo box's height of 80 includes its dropped list, not just the closed field, so reducing
  // it shortens the list. The Apply button here is the page's own, separate from the sheet's.
  add_dialog(
      kModule, lang, IDD_CD_DRIVE,
      page(t, t.cd_drive,
           {label(-1, t.select_drive, 14, 14, 200),
            {IDC_DRIVES, "ComboBox", "", CBS_DROPDOWN | CBS_SORT | WS_TABSTOP, 0, 14, 30, 60, 80},
            {IDC_DRIVE_APPLY, "Button", t.drive_apply, BS_PUSHBUTTON | WS_TABSTOP, 0, 84, 29, 50,
             14}},
           kCommonPageWidth));
  add_dialog(kModule, lang, IDD_CD_INFO,
             page(t, t.cd_info,
                  {label(-1, t.cd_info_intro, 7, 7, 216, 20),
                   check(IDC_CD_INFO_HDD, t.cd_info_hdd, 14, 32, 204),
                   check(IDC_CD_INFO_CDDB, t.cd_info_cddb, 14, 46, 204),
                   label(-1, t.cd_info_priority, 7, 64, 216, 20)},
                  kCommonPageWidth));
  // Parallel to Texts::tips: entry 0 is the "-" of the picture row, entry 12 the LCD button.
  constexpr UINT kTipIds[13] = {3202, 3203, 3204, 3205, 3206, 3207, 3208,
                                3209, 3210, 3211, 3113, 3114, 3115};
  platform::res::add_strings(kModule, lang, {{IDS_SHEET_CAPTION, t.sheet_caption}});
  // The picture row's "-", 3202, gets string 3502 and the LCD button, 3115, gets 3415. A tip for
  // control 3200 would land on 3500, the id of the sheet's caption, so that control cannot have
  // one.
  for (size_t i = 0; i < std::size(kTipIds); ++i)
    platform::res::add_strings(kModule, lang, {{kTipIds[i] + kTipOffset, t.tips[i]}});
}

// Initialising this constant does the registration, before main or while the library loads. The
// text tables are compile-time constants and therefore ready by then, whatever order other
// initialisers run in.
const bool kRegistered = [] {
  register_language(LANGID_ENGLISH_US, kEnglish);
  register_language(LANGID_JAPANESE, kJapanese);
  return true;
}();

}  // namespace

}  // namespace prefs
