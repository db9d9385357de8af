// The search window's resources in English and Japanese: the window and dialog templates,
// the menu, the string table, and the pictures it draws rather than ships (the device
// pictures, the two picture buttons' marks and the icon).
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/controls/listview.h"
#include "platform/controls/menu.h"
#include "platform/controls/static.h"
#include "platform/resource_file.h"
#include "platform/resources.h"
#include "resource.h"

namespace seekpane {

namespace {

// Builds the search window's resources in memory and registers them under kModule.
// RegisterResources does this once, and has to run before a string, menu or dialog is looked up.
// For each language RegisterLanguage combines one Texts with layout functions that both languages
// share, so only wording and font differ, and a layout change affects both. Controls are placed in
// dialog units by small helpers that fix class and default style. Pictures come from functions
// that return a colour for a point; Bmp samples them into bitmaps, and draw_icon takes the icon's
// function directly.
struct Texts {
  const char* font;
  int point_size;
  // strings by id, 1..37 and the private ones
  std::vector<std::pair<UINT, const char*>> strings;
  // window
  const char *caption, *peripherals, *package_list_label, *contents_list_label, *package_list,
      *various_list, *objective_search;
  // menu
  const char *m_file, *m_label_print, *m_close, *m_edit, *m_select_all, *m_delete, *m_operation,
      *m_play, *m_dubbing, *m_add, *m_view, *m_package_detail, *m_content_detail,
      *m_contents_display, *m_settings, *m_help, *m_help_topics;
  // dialogs
  const char *ok, *cancel;
  const char *package_list_caption, *package_type;
  const char *various_caption, *category_of_list;
  // The word for format serves both the HDD search dialog and the content information dialog.
  const char *hdd_caption, *format, *browse_dots;
  // The type, memo, artist and browse texts are used on both search pages; type and memo also
  // label fields of the information dialogs, so a new access key here has to suit each of them.
  const char *package_search, *ps_by_text, *ps_package, *type, *memo, *ps_by_creator, *artist,
      *browse;
  const char *contents_search, *cs_by_text, *cs_contents, *cs_by_artist;
  // Titles the creator list as well as the artist list.
  const char* artist_list;
  const char *cd_select, *cd_select_text, *disc_no;
  // Name, duration, the two dates and the add, edit and delete captions are reused by the content
  // information dialog.
  const char *package_info, *name, *duration, *code, *creator, *date_created, *last_update,
      *cover_art, *url, *browse_r, *add, *edit, *del, *test;
  // browse_b belongs to content information, browse_r to package information, browse_dots to the
  // HDD search and plain browse to the search pages.
  const char *content_info, *location, *artist_label, *browse_b;
};

// After the string list the values are matched to the fields of Texts by position alone. All are
// plain pointers, so swapping two still compiles and shows the wrong text, and leaving one out
// shifts the rest and ends in a null. In the type blocks the offset is the combo index, and the
// blocks differ: offset 1 is [My Select] under IDS_PACKAGE_TYPE_0 but [CD Audio] under
// IDS_SEARCH_PACKAGE_TYPE_0.
const Texts kEnglish{
    "MS Shell Dlg",
    8,
    {{IDS_OBJECTIVE_SEARCH, "Objective Search"},
     {IDS_COL_NO, "No."},
     {IDS_COL_PACKAGE, "Package"},
     {IDS_COL_FORMAT, "Format"},
     {IDS_COL_TIME, "Time"},
     {IDS_COL_CONTENTS, "Contents"},
     {7, "History 10"},
     {8, "History 50"},
     {9, "History 100"},
     {10, "Best 10"},
     {11, "Best 40"},
     {12, "Worst 10"},
     {13, "Worst 40"},
     {IDS_PLAY, "Play"},
     {IDS_PLAY_DOTS, "Play..."},
     {IDS_PACKAGE_DISPLAY, "Package Display"},
     {IDS_ENTER_NUMBER, "Please, enter a number between 1 and %d"},
     {IDS_ERR_CREATE, "Fail to initialize the database object"},
     {IDS_ERR_INIT, "Fail to initialize the database object"},
     {IDS_ERR_OPEN, "Fail to open database"},
     {IDS_ERR_SHORTCUT, "Internal error (CreateShortcut) occur"},
     {IDS_ERR_UNPLAYABLE, "Unable disc to play"},
     {IDS_ERROR, "Error"},
     {IDS_ADD_TO_PLAYLIST, "Add to Play List"},
     {IDS_SPECIFY_DUBBING, "Specify dubbing"},
     {IDS_CONTENTS_DISPLAY, "Contents Display"},
     {IDS_CATEGORY, "Category"},
     {IDS_NAME, "Name"},
     {IDS_COL_MEMO, "Memo"},
     {IDS_DELETE_PACKAGE, "Delete Package \"%s\""},
     {IDS_ERR_DELETE, "Fail to delete the specified Package.\n"},
     {IDS_SELECT_PACKAGE, "Select Package"},
     {IDS_CONTENTS_SEARCH, "Contents Search"},
     {IDS_DRIVE_IN_USE, "Drive is in use.  (playing in Orvex)"},
     {IDS_NO_CONTENT, "Cannot find the content."},
     {IDS_NO_PACKAGE, "Cannot find the package."},
     {IDS_WARNING, "Warning"},
     {IDS_HDD_FORMAT_0, "[All AV file]"},
     {IDS_HDD_FORMAT_0 + 1, "[Music file]"},
     {IDS_HDD_FORMAT_0 + 2, "[Movie file]"},
     {IDS_HDD_FORMAT_0 + 3, "[MIDI file]"},
     {IDS_PACKAGE_TYPE_0, "[All Package]"},
     {IDS_PACKAGE_TYPE_0 + 1, "[My Select]"},
     {IDS_PACKAGE_TYPE_0 + 2, "[CD Audio]"},
     {IDS_SEARCH_PACKAGE_TYPE_0, "[All Package]"},
     {IDS_SEARCH_PACKAGE_TYPE_0 + 1, "[CD Audio]"},
     {IDS_SEARCH_PACKAGE_TYPE_0 + 2, "[My Select]"},
     {IDS_SEARCH_CONTENTS_TYPE_0, "[All Contents]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 1, "[CD Audio]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 2, "[WAVE]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 3, "[MIDI]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 4, "[AUI]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 5, "[AIFF]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 6, "[AVI]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 7, "[MPEG]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 8, "[Quick Time]"},
     {IDS_URL, "URL"}},
    "Package Search",
    "Peripherals",
    "Package List",
    "Contents List",
    "Package List",
    "Various List",
    "Objective Search",
    "&File",
    "&Label Print...",
    "&Close",
    "&Edit",
    "Select all &Contents",
    "&Delete Package",
    "&Operation",
    "&Play",
    "Du&bbing...",
    "&Add to Play List",
    "&View",
    "&Package Detail Information",
    "&Contents Detail Information",
    "Contents Disp&lay",
    "Orvex &Settings...",
    "&Help",
    "Orvex &Help\tF1",
    "OK",
    "Cancel",
    "Package List",
    "Package Type",
    "Various List",
    "Category of List",
    "HDD Search",
    "Format",
    "Browse...",
    "Package Search",
    "Package Search/[Package/Type/Memo]",
    "&Package",
    "&Type",
    "&Memo",
    "Package Search/[Artist]",
    "&Artist",
    "&Browse",
    "Contents Search",
    "Contents Search/[Contents/Type/Memo]",
    "&Contents ",
    "Contents Search/[Artist]",
    "Artist List",
    "CD Select",
    "Please select CD to play.",
    "Disc No.",
    "Package Information",
    "&Name",
    "Duration",
    "C&ode",
    "C&reator",
    "Date Created",
    "Last Update",
    "&Cover Art",
    "URL",
    "Browse(&R)...",
    "&Add...",
    "&Edit...",
    "&Delete",
    "Test",
    "Content Information",
    "Location",
    "Artist",
    "&Browse...",
};

// Must keep the field order and string ids of kEnglish. The %d and %s in the messages are filled
// in at run time and have to stay the same in number and kind as in the English text. Access keys
// stand in parentheses after the words, as in (&F), because the Japanese words contain no Latin
// letter to underline.
const Texts kJapanese{
    "ＭＳ Ｐゴシック",
    9,
    {{IDS_OBJECTIVE_SEARCH, "目的別検索"},
     {IDS_COL_NO, "No."},
     {IDS_COL_PACKAGE, "パッケージ"},
     {IDS_COL_FORMAT, "形式"},
     {IDS_COL_TIME, "時間"},
     {IDS_COL_CONTENTS, "コンテンツ"},
     {7, "再生履歴 10"},
     {8, "再生履歴 50"},
     {9, "再生履歴 100"},
     {10, "ベスト 10"},
     {11, "ベスト 40"},
     {12, "ワースト 10"},
     {13, "ワースト 40"},
     {IDS_PLAY, "再生"},
     {IDS_PLAY_DOTS, "再生..."},
     {IDS_PACKAGE_DISPLAY, "パッケージ表示"},
     {IDS_ENTER_NUMBER, "1 から %d までの数字を入力してください。"},
     {IDS_ERR_CREATE, "データベース オブジェクトを初期化できません。"},
     {IDS_ERR_INIT, "データベース オブジェクトを初期化できません。"},
     {IDS_ERR_OPEN, "データベースを開けません。"},
     {IDS_ERR_SHORTCUT, "内部エラー (CreateShortcut) が発生しました。"},
     {IDS_ERR_UNPLAYABLE, "再生できないディスクです。"},
     {IDS_ERROR, "エラー"},
     {IDS_ADD_TO_PLAYLIST, "プレイリストに追加"},
     {IDS_SPECIFY_DUBBING, "ダビング指定"},
     {IDS_CONTENTS_DISPLAY, "コンテンツ表示"},
     {IDS_CATEGORY, "種類"},
     {IDS_NAME, "名前"},
     {IDS_COL_MEMO, "メモ"},
     {IDS_DELETE_PACKAGE, "パッケージ \"%s\" を削除します。"},
     {IDS_ERR_DELETE, "指定されたパッケージを削除できません。\n"},
     {IDS_SELECT_PACKAGE, "パッケージ選択"},
     {IDS_CONTENTS_SEARCH, "コンテンツ検索"},
     {IDS_DRIVE_IN_USE, "ドライブは使用中です。  (Orvex で再生中)"},
     {IDS_NO_CONTENT, "コンテンツが見つかりません。"},
     {IDS_NO_PACKAGE, "パッケージが見つかりません。"},
     {IDS_WARNING, "警告"},
     {IDS_HDD_FORMAT_0, "[すべてのAVファイル]"},
     {IDS_HDD_FORMAT_0 + 1, "[音楽ファイル]"},
     {IDS_HDD_FORMAT_0 + 2, "[動画ファイル]"},
     {IDS_HDD_FORMAT_0 + 3, "[MIDIファイル]"},
     {IDS_PACKAGE_TYPE_0, "[すべてのパッケージ]"},
     {IDS_PACKAGE_TYPE_0 + 1, "[マイセレクト]"},
     {IDS_PACKAGE_TYPE_0 + 2, "[CDオーディオ]"},
     {IDS_SEARCH_PACKAGE_TYPE_0, "[すべてのパッケージ]"},
     {IDS_SEARCH_PACKAGE_TYPE_0 + 1, "[CDオーディオ]"},
     {IDS_SEARCH_PACKAGE_TYPE_0 + 2, "[マイセレクト]"},
     {IDS_SEARCH_CONTENTS_TYPE_0, "[すべてのコンテンツ]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 1, "[CDオーディオ]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 2, "[WAVE]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 3, "[MIDI]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 4, "[AU]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 5, "[AIFF]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 6, "[AVI]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 7, "[MPEG]"},
     {IDS_SEARCH_CONTENTS_TYPE_0 + 8, "[QuickTime]"},
     {IDS_URL, "URL"}},
    "パッケージ検索",
    "周辺機器",
    "パッケージ一覧",
    "コンテンツ一覧",
    "パッケージ一覧",
    "各種リスト",
    "目的別検索",
    "ファイル(&F)",
    "ラベル印刷(&L)...",
    "閉じる(&C)",
    "編集(&E)",
    "すべてのコンテンツを選択(&C)",
    "パッケージの削除(&D)",
    "操作(&O)",
    "再生(&P)",
    "ダビング(&B)...",
    "プレイリストに追加(&A)",
    "表示(&V)",
    "パッケージの詳細情報(&P)",
    "コンテンツの詳細情報(&C)",
    "コンテンツ表示(&L)",
    "Orvex の設定(&S)...",
    "ヘルプ(&H)",
    "Orvex ヘルプ(&H)\tF1",
    "OK",
    "キャンセル",
    "パッケージ一覧",
    "パッケージの種類",
    "各種リスト",
    "リストの種類",
    "HDD 検索",
    "形式",
    "参照...",
    "パッケージ検索",
    "パッケージ検索/[パッケージ/種類/メモ]",
    "パッケージ(&P)",
    "種類(&T)",
    "メモ(&M)",
    "パッケージ検索/[アーティスト]",
    "アーティスト(&A)",
    "参照(&B)",
    "コンテンツ検索",
    "コンテンツ検索/[コンテンツ/種類/メモ]",
    "コンテンツ(&C)",
    "コンテンツ検索/[アーティスト]",
    "アーティスト一覧",
    "CD 選択",
    "再生する CD を選択してください。",
    "ディスク番号",
    "パッケージ情報",
    "名前(&N)",
    "演奏時間",
    "コード(&O)",
    "作成者(&R)",
    "作成日時",
    "更新日時",
    "カバー アート(&C)",
    "URL",
    "参照(&R)...",
    "追加(&A)...",
    "編集(&E)...",
    "削除(&D)",
    "テスト",
    "コンテンツ情報",
    "場所",
    "アーティスト",
    "参照(&B)...",
};

// The default id of -1 is for labels that are not addressed individually; the window's three list
// headings pass real ids instead.
DialogItem Label(const char* text, int x, int y, int cx, int cy = 8, int id = -1) {
  return {id, "Static", text, SS_LEFT, 0, x, y, cx, cy};
}
// WS_TABSTOP is added to whatever style is passed, so callers give just the button kind. A hidden
// button is still created and can be shown later by its id.
DialogItem Button(int id, const char* text, int x, int y, int cx = 50, int cy = 14,
                  DWORD style = BS_PUSHBUTTON, bool hidden = false) {
  return {id, "Button", text, style | WS_TABSTOP, 0, x, y, cx, cy, hidden};
}
// The style argument replaces ES_AUTOHSCROLL instead of adding to it, so a caller that passes
// ES_NUMBER has to repeat the scrolling style.
DialogItem Edit(int id, int x, int y, int cx, int cy = 12, DWORD style = ES_AUTOHSCROLL) {
  return {id, "Edit", "", style | WS_BORDER | WS_TABSTOP, 0, x, y, cx, cy};
}
DialogItem ReadOnly(int id, int x, int y, int cx, int cy = 12) {
  return Edit(id, x, y, cx, cy, ES_AUTOHSCROLL | ES_READONLY);
}
// For a drop-down combo the height of 80 covers the opened list, not just the closed field; a
// small value would leave no room for entries. CBS_SORT is left out on purpose of the index:
// entries keep the order they are added in, and CSearchPage uses the selected index as the type.
DialogItem Combo(int id, int x, int y, int cx, DWORD style = CBS_DROPDOWNLIST) {
  return {id, "ComboBox", "", style | WS_TABSTOP, 0, x, y, cx, 80};
}
// There is no LBS_SORT, so rows stay in insertion order; CNameListDlg maps a row straight back to
// its vector of names.
DialogItem List(int id, int x, int y, int cx, int cy) {
  return {id, "ListBox", "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0, x, y, cx, cy};
}
DialogItem ListView(int id, DWORD style, int x, int y, int cx, int cy) {
  return {id, WC_LISTVIEW, "", style | WS_BORDER | WS_TABSTOP, 0, x, y, cx, cy};
}

// Gives the popup dialogs their common frame and the font of the language. Since the sizes are
// dialog units, the same numbers scale with that font: 8 points in English, 9 in Japanese.
DialogTemplate Dialog(const Texts& t, const char* caption, int cx, int cy,
                      std::vector<DialogItem> items) {
  DialogTemplate d;
  d.caption = caption;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = cx;
  d.cy = cy;
  d.font = t.font;
  d.point_size = t.point_size;
  d.items = std::move(items);
  return d;
}

// The contents list is the one list here without LVS_SINGLESEL, so several contents can be
// selected at once; devices and packages allow one. The two report lists are owner-drawn, so the
// window has to paint their rows itself, as it does for the two picture buttons, which have no
// caption.
DialogTemplate Window(const Texts& t) {
  DialogTemplate d = Dialog(
      t, t.caption, 427, 258,
      {ListView(IDC_DEVICES, LVS_LIST | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 5, 30, 70, 58),
       ListView(IDC_PACKAGES, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED,
                88, 30, 335, 74),
       ListView(IDC_CONTENTS,
                LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED | LVS_NOSORTHEADER, 88, 119,
                335, 130),
       {IDC_LINE_TOP, "Static", "", SS_ETCHEDHORZ, 0, 1, 0, 280, 1},
       {IDC_LINE_MID, "Static", "", SS_ETCHEDHORZ, 0, 1, 18, 280, 1},
       {IDC_LINE_VERT, "Static", "", SS_ETCHEDVERT, 0, 81, 18, 1, 230},
       Button(IDC_PLAY, "", 4, 2, 16, 15, BS_OWNERDRAW),
       Button(IDC_DUBBING, "", 21, 2, 16, 15, BS_OWNERDRAW),
       Label(t.peripherals, 7, 22, 64, 8, IDC_LABEL_DEVICES),
       Label(t.package_list_label, 88, 22, 64, 8, IDC_LABEL_PACKAGES),
       Label(t.contents_list_label, 88, 110, 64, 8, IDC_LABEL_CONTENTS),
       Button(IDC_PACKAGE_LIST, t.package_list, 7, 162, 69, 15),
       Button(IDC_VARIOUS_LIST, t.various_list, 7, 180, 69, 15),
       Button(IDC_OBJECTIVE_SEARCH, t.objective_search, 7, 197, 69, 15)});
  // Replaces the fixed dialog frame set by Dialog with one that can be resized, minimized and
  // maximized.
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  return d;
}

// Both pages share this layout and differ in their id block and texts. The controls take base + 0
// to base + 6: text radio, name, type, memo, person radio, person edit, browse. CSearchPage
// addresses them by their own names, so both id blocks must be consecutive and in this order.
DialogTemplate SearchPage(const Texts& t, bool packages) {
  const int base = packages ? IDC_PS_BY_TEXT : IDC_CS_BY_TEXT;
  DialogTemplate d;
  d.caption = packages ? t.package_search : t.contents_search;
  // A property page is a child of its sheet, so it cannot use the popup style of Dialog; its
  // caption becomes the tab text.
  d.style = WS_CHILD | WS_CAPTION | DS_MODALFRAME;
  d.cx = 260;
  d.cy = 132;
  d.font = t.font;
  d.point_size = t.point_size;
  // Only the first radio button starts a group. The second falls into the same group, which is
  // what makes the two exclude each other; giving it WS_GROUP as well would break that.
  d.items = {
      {base, "Button", packages ? t.ps_by_text : t.cs_by_text,
       BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 7, 7, 240, 10},
      Label(packages ? t.ps_package : t.cs_contents, 20, 24, 44),
      Edit(base + 1, 68, 22, 180),
      Label(t.type, 20, 40, 44),
      Combo(base + 2, 68, 38, 110),
      Label(t.memo, 20, 56, 44),
      Edit(base + 3, 68, 54, 180),
      {base + 4, "Button", packages ? t.ps_by_creator : t.cs_by_artist,
       BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 7, 74, 240, 10},
      Label(t.artist, 20, 91, 44),
      Edit(base + 5, 68, 89, 125),
      Button(base + 6, t.browse, 198, 88, 50, 14),
      Button(IDOK, t.ok, 143, 112, 50, 14, BS_DEFPUSHBUTTON),
      Button(IDCANCEL, t.cancel, 198, 112, 50, 14),
  };
  return d;
}

// Lays the dialog out from top to bottom with y as a running position, so a row inserted early
// moves everything after it, and the dialog height follows from the final y.
DialogTemplate PackageInfo(const Texts& t) {
  std::vector<DialogItem> items;
  int y = 7;
  // Adds a label and its read-only field, then moves y down 16. The label sits 2 units lower so
  // that its text lines up with the text inside the bordered field.
  auto row = [&](const char* label, int id, int cx = 190) {
    items.push_back(Label(label, 7, y + 2, 60));
    items.push_back(ReadOnly(id, 70, y, cx));
    y += 16;
  };
  row(t.name, IDC_PI_NAME);
  row(t.duration, IDC_PI_DURATION, 80);
  row(t.type, IDC_PI_TYPE, 120);
  row(t.code, IDC_PI_CODE, 120);
  row(t.creator, IDC_PI_CREATOR);
  row(t.date_created, IDC_PI_CREATED, 120);
  row(t.last_update, IDC_PI_UPDATED, 120);
  row(t.cover_art, IDC_PI_COVER, 190);
  // row has already moved y on, so y - 16 returns to the cover row: eight rows from 7 leave y at
  // 135 and the cover field at 119. The button spans 205 to 260 and overlaps the end of that
  // field, which also reaches 260; it starts hidden.
  items.push_back(Button(IDC_PI_BROWSE, t.browse_r, 205, y - 16, 55, 14, BS_PUSHBUTTON, true));
  items.push_back(Label(t.url, 7, y + 2, 60));
  items.push_back(ListView(IDC_PI_URLS, LVS_REPORT | LVS_SINGLESEL, 70, y, 190, 50));
  // The buttons are 45 wide and 50 apart, leaving gaps of 5. All are created hidden.
  for (auto [id, text, x] :
       {std::tuple{IDC_PI_ADD, t.add, 70}, std::tuple{IDC_PI_EDIT, t.edit, 120},
        std::tuple{IDC_PI_DELETE, t.del, 170}, std::tuple{IDC_PI_TEST, t.test, 220}})
    items.push_back(Button(id, text, x, y + 52, 45, 14, BS_PUSHBUTTON, true));
  // Room is kept for the list alone, not for the hidden buttons: the list covers 135 to 185, the
  // buttons 187 to 201, and the memo starts at 191. Code that shows the buttons has to allow for
  // this overlap.
  y += 56;
  items.push_back(Label(t.memo, 7, y + 2, 60));
  items.push_back(ReadOnly(IDC_PI_MEMO, 70, y, 190, 36));
  // ReadOnly built a single-line field, so its style is replaced as a whole; border and tab stop
  // have to be named again or they would be lost.
  items.back().style = ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
  y += 44;
  items.push_back(Button(IDOK, t.ok, 155, y, 50, 14, BS_DEFPUSHBUTTON));
  items.push_back(Button(IDCANCEL, t.cancel, 210, y, 50, 14, BS_PUSHBUTTON, true));
  // The 21 units are the 14 of the button plus a margin of 7. Here y ends at 235, which makes the
  // dialog 256 high.
  return Dialog(t, t.package_info, 268, y + 21, std::move(items));
}

// Works like PackageInfo, with the same hidden editing buttons, but the location takes two lines:
// unit and number side by side at 55, then the full text at 71.
DialogTemplate ContentInfo(const Texts& t) {
  std::vector<DialogItem> items;
  int y = 7;
  auto row = [&](const char* label, int id, int cx = 190) {
    items.push_back(Label(label, 7, y + 2, 60));
    items.push_back(ReadOnly(id, 70, y, cx));
    y += 16;
  };
  row(t.name, IDC_CI_NAME);
  row(t.duration, IDC_CI_DURATION, 80);
  row(t.format, IDC_CI_FORMAT, 120);
  items.push_back(Label(t.location, 7, y + 2, 60));
  items.push_back(ReadOnly(IDC_CI_UNIT, 70, y, 40));
  items.push_back(ReadOnly(IDC_CI_NUMBER, 114, y, 30));
  y += 16;
  items.push_back(ReadOnly(IDC_CI_LOCATION, 70, y, 190));
  // Lies over the right end of the location field, 205 to 260, and is therefore created hidden.
  items.push_back(Button(IDC_CI_BROWSE, t.browse_b, 205, y, 55, 14, BS_PUSHBUTTON, true));
  y += 16;
  items.push_back(Label(t.artist_label, 7, y + 2, 60));
  items.push_back(ListView(IDC_CI_ARTISTS, LVS_REPORT | LVS_SINGLESEL, 70, y, 190, 50));
  for (auto [id, text, x] :
       {std::tuple{IDC_CI_ADD, t.add, 70}, std::tuple{IDC_CI_EDIT, t.edit, 120},
        std::tuple{IDC_CI_DELETE, t.del, 170}})
    items.push_back(Button(id, text, x, y + 52, 45, 14, BS_PUSHBUTTON, true));
  // As in PackageInfo, the hidden buttons get no room: they start at 139 and the date rows at 143.
  // The dates, memo and OK button then bring y to 219 and the dialog to 240.
  y += 56;
  row(t.date_created, IDC_CI_CREATED, 120);
  row(t.last_update, IDC_CI_UPDATED, 120);
  items.push_back(Label(t.memo, 7, y + 2, 60));
  items.push_back(ReadOnly(IDC_CI_MEMO, 70, y, 190, 36));
  items.back().style = ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
  y += 44;
  items.push_back(Button(IDOK, t.ok, 155, y, 50, 14, BS_DEFPUSHBUTTON));
  items.push_back(Button(IDCANCEL, t.cancel, 210, y, 50, 14, BS_PUSHBUTTON, true));
  return Dialog(t, t.content_info, 268, y + 21, std::move(items));
}

// The top entries have id 0 because they only open their submenus; the nested entries carry the
// command ids. The F1 after the tab in the help text is merely displayed and does not make the key
// work.
MenuTemplate Menu(const Texts& t) {
  MenuTemplate m;
  m.items = {
      {0,
       t.m_file,
       0,
       {{ID_LABEL_PRINT, t.m_label_print}, {0, "", MF_SEPARATOR}, {ID_CLOSE, t.m_close}}},
      {0, t.m_edit, 0, {{ID_SELECT_ALL, t.m_select_all}, {ID_DELETE_PACKAGE, t.m_delete}}},
      {0,
       t.m_operation,
       0,
       {{ID_PLAY, t.m_play}, {ID_DUBBING, t.m_dubbing}, {ID_ADD_TO_PLAYLIST, t.m_add}}},
      {0,
       t.m_view,
       0,
       {{ID_PACKAGE_DETAIL, t.m_package_detail},
        {ID_CONTENT_DETAIL, t.m_content_detail},
        {ID_CONTENTS_DISPLAY, t.m_contents_display},
        {0, "", MF_SEPARATOR},
        {ID_SETTINGS, t.m_settings}}},
      {0, t.m_help, 0, {{ID_HELP_TOPICS, t.m_help_topics}}},
  };
  return m;
}

// Everything is registered under the given language, so the two calls create parallel sets with
// identical ids. A dialog or string added here needs its text in both Texts tables.
void RegisterLanguage(LANGID lang, const Texts& t) {
  namespace res = platform::res;
  for (const auto& [id, text] : t.strings) res::add_strings(kModule, lang, {{id, text}});
  res::add_dialog(kModule, lang, IDD_SEEKPANE, Window(t));
  res::add_menu(kModule, lang, IDR_MENU, Menu(t));
  res::add_dialog(kModule, lang, IDD_PACKAGE_LIST,
                  Dialog(t, t.package_list_caption, 190, 62,
                         {Label(t.package_type, 7, 12, 60), Combo(IDC_PACKAGE_TYPE, 70, 10, 112),
                          Button(IDOK, t.ok, 77, 40, 50, 14, BS_DEFPUSHBUTTON),
                          Button(IDCANCEL, t.cancel, 132, 40, 50, 14)}));
  res::add_dialog(
      kModule, lang, IDD_VARIOUS_LIST,
      Dialog(t, t.various_caption, 160, 122,
             {Label(t.category_of_list, 7, 7, 146), List(IDC_LIST_CATEGORY, 7, 18, 146, 76),
              Button(IDOK, t.ok, 48, 100, 50, 14, BS_DEFPUSHBUTTON),
              Button(IDCANCEL, t.cancel, 103, 100, 50, 14)}));
  // The format combo only offers its list, while the folder combo uses CBS_DROPDOWN so that a path
  // can also be typed, and scrolls when the path is longer than the field.
  res::add_dialog(kModule, lang, IDD_HDD_SEARCH,
                  Dialog(t, t.hdd_caption, 250, 80,
                         {Label(t.format, 7, 12, 40), Combo(IDC_HDD_FORMAT, 50, 10, 130),
                          Combo(IDC_HDD_FOLDER, 7, 32, 178, CBS_DROPDOWN | CBS_AUTOHSCROLL),
                          Button(IDC_HDD_BROWSE, t.browse_dots, 193, 31, 50, 14),
                          Button(IDOK, t.ok, 138, 58, 50, 14, BS_DEFPUSHBUTTON),
                          Button(IDCANCEL, t.cancel, 193, 58, 50, 14)}));
  // The caption bar and font differ from the other dialogs only through SearchPage; the same
  // function serves both ids, with the flag picking the control ids and texts.
  res::add_dialog(kModule, lang, IDD_PACKAGE_SEARCH, SearchPage(t, true));
  res::add_dialog(kModule, lang, IDD_CONTENTS_SEARCH, SearchPage(t, false));
  // Artist and creator lists are one layout under two dialog ids. The list box id differs too, and
  // each pair has to match the one CSearchPage hands to CNameListDlg.
  for (auto [id, list] :
       {std::pair{IDD_ARTIST_LIST, IDC_ARTISTS}, std::pair{IDD_CREATOR_LIST, IDC_CREATORS}})
    res::add_dialog(
        kModule, lang, id,
        Dialog(t, t.artist_list, 170, 130,
               {List(list, 7, 7, 156, 94), Button(IDOK, t.ok, 58, 108, 50, 14, BS_DEFPUSHBUTTON),
                Button(IDCANCEL, t.cancel, 113, 108, 50, 14)}));
  // The spin stands directly at the right of the edit, at 75 + 36 = 111. UDS_SETBUDDYINT makes it
  // write its value into its buddy, but without UDS_AUTOBUDDY the template does not choose one, so
  // the dialog code has to set the edit as buddy. ES_NUMBER keeps typed input to digits, not to a
  // range.
  res::add_dialog(kModule, lang, IDD_CD_SELECT,
                  Dialog(t, t.cd_select, 160, 72,
                         {Label(t.cd_select_text, 7, 7, 146),
                          Label(t.disc_no, 20, 26, 50),
                          Edit(IDC_DISC_NUMBER, 75, 24, 36, 12, ES_AUTOHSCROLL | ES_NUMBER),
                          {IDC_DISC_SPIN, UPDOWN_CLASS, "",
                           UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS, 0, 111, 24, 10, 12},
                          Button(IDOK, t.ok, 48, 50, 50, 14, BS_DEFPUSHBUTTON),
                          Button(IDCANCEL, t.cancel, 103, 50, 50, 14)}));
  res::add_dialog(kModule, lang, IDD_PACKAGE_INFO, PackageInfo(t));
  res::add_dialog(kModule, lang, IDD_CONTENT_INFO, ContentInfo(t));
}

// ---- Pictures --------------------------------------------------------------------------

using Pixel = std::function<uint32_t(double x, double y)>;

// Samples each pixel at its centre, so column 0 is asked for at x = 0.5, and stores the rows from
// y = 0 on. The picture functions thus see only half values, which decides what their fractional
// limits include.
std::string Bmp(int width, int height, const Pixel& at) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] = at(x + 0.5, y + 0.5);
  return platform::res::icon_bmp(width, height, pixels.data());
}

// Colours are alpha, red, green, blue from the top byte down. kClear has zero alpha and so is
// transparent, while the device pictures use opaque white as background.
constexpr uint32_t kWhite = 0xFFFFFFFF, kClear = 0;

// A disc: silver with a darker rim and a hole, on a 16 x 16 grid around (cx, cy).
uint32_t Disc(double x, double y, double cx, double cy, double r, uint32_t outside) {
  const double d = std::hypot(x - cx, y - cy);
  // The hole has to be tested before the rim, since its points also satisfy d < r * 0.34. With r =
  // 7.5 the hole ends at 1.65, the inner ring at 2.55, the light silver at 4.5 and the darker
  // silver at 6.5, where the outer rim begins.
  if (d >= r || d < r * 0.22) return outside;
  if (d >= r - 1 || d < r * 0.34) return 0xFF606870;
  return d < r * 0.6 ? 0xFFDDE2EA : 0xFFB4BCC8;
}

// The hard disk: a grey box with a green lamp, on white.
uint32_t HddPixel(double x, double y) {
  // With centre sampling the box fills columns 1 to 14 and rows 4 to 11. The next test turns its
  // outermost pixels into the dark outline, so the order of the lines matters.
  if (x < 1 || x >= 15 || y < 4 || y >= 12) return kWhite;
  if (x < 2 || x >= 14 || y < 5 || y >= 11) return 0xFF404448;
  if (x >= 11 && x < 13 && y >= 8 && y < 10) return 0xFF20C040;
  return y < 7 ? 0xFFC8CCD0 : 0xFFA0A4A8;
}

// An optical drive: a disc.
uint32_t OpticalPixel(double x, double y) { return Disc(x, y, 8, 8, 7.5, kWhite); }

// A changer: three stacked trays behind a disc.
uint32_t ChangerPixel(double x, double y) {
  // A height of 1.2 catches just one row of pixel centres: 2.5 passes and 3.5 does not. These two
  // lines, on rows 2 and 5, are tested before the disc and win where they meet it.
  if (x >= 1 && x < 15 && (y >= 2 && y < 3.2 ? true : y >= 5 && y < 6.2)) return 0xFF404448;
  // Passing 0 as the outside colour marks a miss, as no disc colour is 0; the third tray and the
  // white ground then show outside the disc and in its hole.
  const uint32_t disc = Disc(x, y, 9, 10, 5.5, 0);
  if (disc) return disc;
  if (x >= 1 && x < 15 && y >= 8 && y < 9.2) return 0xFF404448;
  return kWhite;
}

// The play mark: a dark triangle pointing right (transparent around it).
uint32_t PlayPixel(double x, double y) {
  // The half height shrinks towards the tip at x = 13. At 5.5 it is 4.65, which covers ten rows;
  // at 11.5 it is 0.93, which covers two; at 12.5 it is 0.31 and no pixel centre falls inside.
  if (x >= 5 && x < 13 && std::abs(y - 8) <= (13 - x) * 0.62) return 0xFF102040;
  return kClear;
}

// The dubbing mark: a small disc and the red recording dot.
uint32_t DubPixel(double x, double y) {
  // Tested first so that the dot lies over the disc where the two overlap.
  if (std::hypot(x - 11, y - 11) < 4) return 0xFFD02020;
  return Disc(x, y, 6.5, 6.5, 5.5, kClear);
}

// The window's icon on a 32 x 32 grid: a disc under a magnifying glass.
uint32_t IconPixel(double x, double y) {
  // The first match wins, so the tests run from front to back: lens ring, handle, glass, disc. The
  // glass is opaque and hides the part of the disc under it.
  const double lens = std::hypot(x - 19, y - 12);
  if (lens >= 7 && lens < 9.2) return 0xFF283848;
  // the handle, towards the lower left
  const double u = (x - 19) * -0.7071 + (y - 12) * 0.7071;
  // u and v are the point turned by 45 degrees around the lens centre: u runs along the handle, v
  // across it. The point (11, 20) gives u of about 11.3 and v of 0, in the middle of the handle.
  // It starts at u = 9, just inside the ring's outer radius of 9.2, so no gap shows.
  const double v = (x - 19) * 0.7071 + (y - 12) * 0.7071;
  if (u > 9 && u < 17 && std::abs(v) < 2) return 0xFF283848;
  if (lens < 7) return 0xFFB8D8F0;
  return Disc(x, y, 12, 19, 11.5, kClear);
}

}  // namespace

// The initializer of a static local runs once, on the first call, even if threads call together;
// later calls return without registering anything twice.
void RegisterResources() {
  static const bool registered = [] {
    namespace res = platform::res;
    RegisterLanguage(LANGID_ENGLISH_US, kEnglish);
    RegisterLanguage(LANGID_JAPANESE, kJapanese);
    // The pictures contain no words, so they are added once, under English, and not repeated for
    // Japanese.
    res::add_resource(kModule, res::kBitmap, LANGID_ENGLISH_US, IDB_DEVICES, Bmp(16, 16, HddPixel));
    res::add_resource(kModule, res::kBitmap, LANGID_ENGLISH_US, IDB_OPTICAL,
                      Bmp(16, 16, OpticalPixel));
    res::add_resource(kModule, res::kBitmap, LANGID_ENGLISH_US, IDB_CHANGER,
                      Bmp(16, 16, ChangerPixel));
    res::add_resource(kModule, res::kBitmap, LANGID_ENGLISH_US, IDB_PLAY, Bmp(16, 16, PlayPixel));
    res::add_resource(kModule, res::kBitmap, LANGID_ENGLISH_US, IDB_DUBBING, Bmp(16, 16, DubPixel));
    // The icon goes through draw_icon with the function itself instead of a finished bitmap;
    // IconPixel expects coordinates on a 32 x 32 grid, unlike the 16 x 16 of the others.
    res::add_resource(kModule, res::kIcon, LANGID_ENGLISH_US, IDI_SEEKPANE,
                      res::draw_icon(IconPixel));
    return true;
  }();
  (void)registered;
}

}  // namespace seekpane
