// The tuner program's resources in Japanese and English: its strings, the templates of its
// windows and dialogs, its menus and accelerator tables. Its pictures are in Pictures.cpp.
#include <map>
#include <string>
#include <vector>

#include "RadioDeskResources.h"
#include "fmtuner/TunerStrings.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/controls/listview.h"
#include "platform/controls/menu.h"
#include "platform/controls/richedit.h"
#include "platform/controls/static.h"
#include "platform/resource_file.h"
#include "platform/resources.h"

namespace radiodesk {
// Declared by hand because its definition is in another source file. It has to stay inside
// namespace radiodesk, or the call in RegisterResources would not link to it.
void RegisterPictures();
}

using namespace radiodesk;

namespace {

// One string in both languages. RegisterResources walks the table once per language and takes ja
// or en from the row, so a new string needs one row with both texts and cannot end up in one
// language alone.
struct Text {
  UINT id;
  const char *ja, *en;
};

// The string table.
const Text kStrings[] = {
    {2000, "FM文字放送の番組メニューを表示", "Show the program menu of the FM data broadcast"},
    {2001, "音量", "Volume"},
    {2002, "音量：＋", "Volume: +"},
    {2003, "音量：－", "Volume: -"},
    {2004, "MD録音", "Record to MD"},
    {2005, "停止", "Stop"},
    {2006, "消音（FM音声）", "Mute (FM sound)"},
    {2007, "放送局をリストから選択してください", "Choose a station from the list"},
    {2008, "周波数を入力してください", "Enter a frequency"},
    {2009, "選局：＋", "Tune: +"},
    {2010, "放送局名を設定します", "Sets the station name"},
    {2011, "登録するプリセットを選択します", "Chooses the preset to register"},
    {2013, "設定を保存せずにダイアログを閉じます", "Closes the dialog without saving"},
    {2014, "ヘルプを表示します", "Shows help"},
    {2015, "選択したプリセットへ受信中の放送局を登録します",
     "Registers the station being received in the chosen preset"},
    {2016, "選局：－", "Tune: -"},
    {2017, "ページ送り/戻し", "Next / previous page"},
    {2018, "クイックタイマー保存", "Quick timer save"},
    {2019, "番組データ保存", "Save the program data"},
    {2024, "MHz", "MHz"},
    {2025, "FM Tuner のﾊﾞｰｼﾞｮﾝ情報(&A)...", "&About FM Tuner..."},
    {2033, "キャンセル", "Cancel"},
    {2037, "放送局名を設定してください。", "Please enter a station name."},
    {2038, "キャンセル", "Cancel"},
    {2039, "ヘルプ", "Help"},
    {2042, "MHz", "MHz"},
    {2043, "-未登録-", "-Not registered-"},
    {2047, "↑", "Up"},
    {2048, "↓", "Down"},
    {2050, "番号", "No."},
    {2051, "周波数", "Frequency"},
    {2052, "放送局名", "Station"},
    {2053, "登録プリセット", "Preset to register"},
    {2054, "周波数：", "Frequency:"},
    {2055, "MHz", "MHz"},
    {2056, "放送局名：", "Station:"},
    {2057, "登録先プリセット：", "Register in preset:"},
    {2058, "登録", "Register"},
    {2060, "プリセットの登録", "Register Preset"},
    {2061, "プリセットの設定に失敗しました。", "The presets could not be set."},
    {2069, "2行表示", "Two lines"},
    {2070, "4行表示", "Four lines"},
    {2072, "FM DATA の終了", "Close FM DATA"},
    {2073, "番組選択(&P)", "&Programs"},
    {2074, "テキスト保存", "Save text"},
    {2075, "削除", "Delete"},
    {2076, "検索", "Find"},
    {2077, "読み込み", "Import"},
    {2078, "ヘルプ", "Help"},
    {2079, "ブックマークの追加 - %s - %s", "Add Bookmark - %s - %s"},
    {2080, "現在表示している番組をブックマークに追加します。",
     "Adds the program shown now to the bookmarks."},
    {2081, "ブックマーク名：", "Bookmark name:"},
    {2082, "ブックマークの編集", "Edit Bookmarks"},
    {2083, "ブックマークリスト：", "Bookmarks:"},
    {2084, "ブックマーク情報", "Bookmark"},
    {2087, "ヘルプ", "Help"},
    {2088, "名前の変更", "Rename"},
    {2089, "削除", "Delete"},
    {2090, "StationPicker.dll　ファイルが読み込めません", "StationPicker.dll cannot be loaded"},
    {2091, "ブックマークの設定に失敗しました。", "The bookmarks could not be saved."},
    {2092, "ブックマーク名の編集を行います。", "Edits the bookmark's name."},
    {2107, "テキスト保存", "Save text"},
    {2108, "削除", "Delete"},
    {2109, "検索", "Find"},
    {2111, "ヘルプ", "Help"},
    {2112, "テキスト保存", "Save text"},
    {2113, "再検索", "Search again"},
    {2114, "ヘルプ", "Help"},
    {2115, "m_eResult", "m_eResult"},
    {2118, "m_bOk", "m_bOk"},
    {2120, "m_btnOk", "m_btnOk"},
    {2121, "m_btnCancel", "m_btnCancel"},
    {2122, "m_editName", "m_editName"},
    {2123, "m_listBookmark", "m_listBookmark"},
    {2124, "m_btnOk", "m_btnOk"},
    {2125, "m_btnCancel", "m_btnCancel"},
    {2126, "m_btnUp", "m_btnUp"},
    {2127, "m_btnDown", "m_btnDown"},
    {2128, "m_btnRename", "m_btnRename"},
    {2129, "m_btnDelete", "m_btnDelete"},
    {2130, "m_btnHelp", "m_btnHelp"},
    {2131, "ＯＫボタン", "OK button"},
    {2132, "キャンセルボタン", "Cancel button"},
    {2133, "ヘルプボタン", "Help button"},
    {2134, "フォントコンボボックス", "Font box"},
    {2135, "サイズコンボボックス", "Size box"},
    {2139, "ヘルプボタン", "Help button"},
    {2140, "検索ボタン", "Find button"},
    {2141, "キャンセルボタン", "Cancel button"},
    {2142, "エディットボックス", "Edit box"},
    {2143, "ＯＫボタン", "OK button"},
    {2144, "キャンセルボタン", "Cancel button"},
    {2145, "チェックボックス", "Check box"},
    {2146, "クイックタイマー", "Quick timer"},
    {2147, "データ保存", "Save data"},
    {2148, "スクロールバー", "Scroll bar"},
    {2149, "文字列ラジオボタン", "Text option"},
    {2150, "簡単な条件ラジオボタン", "Simple condition option"},
    {2151, "キーワードコンボボックス１", "Keyword box"},
    {2152, "コンディションコンボボックス", "Combination box"},
    {2153, "キーワードコンボボックス２", "Condition box"},
    {2154, "チェックボックス", "Check box"},
    {2155, "検索開始", "Search"},
    {2156, "キャンセル", "Cancel"},
    {2157, "ヘルプ", "Help"},
    {2181, "キャプチャビューア終了ID", "Capture viewer closed"},
    {2182, "MDへのダイレクト録音の実行中です。\n終了は録音を停止してから行ってください。",
     "Recording directly to MD.\nStop the recording before you quit."},
    {2183, "ヘルプボタン", "Help button"},
    {2184, "青", "Blue"},
    {2185, "灰", "Grey"},
    {2186, "緑", "Green"},
    {2187, "橙", "Orange"},
    {2188, "桃", "Pink"},
    {2189, "紫", "Purple"},
    {2190, "白", "White"},
    {2191, "黄", "Yellow"},
    {2192, "自動ページ送り速度スライダー", "Auto page speed slider"},
    {2193, "元のサイズに戻す", "Back to the full window"},
    {2205, "クイックタイマー", "Quick Timer"},
    {2206, "周波数：", "Frequency:"},
    {2207, "MHz", "MHz"},
    {2208, "名前：", "Name:"},
    {2209, "保存時間：", "Save for:"},
    {2210, "分", "min"},
    {2211, "保存開始", "Start"},
    {2212, "中断", "Interrupt"},
    {2213, "キャンセル", "Cancel"},
    {2214, "ヘルプ", "Help"},
    {2215, "保存終了後、保存データを表示する", "Show the saved data when the save ends"},
    {2216, "スピンボタン用ツールヒント", "Minutes up or down"},
    {2217, "保存時間用ツールヒント", "How long to save"},
    {2218, "放送局　－　番組名", "Station - program"},
    {2219, "周波数用ツールヒント", "Frequency"},
    {2220, "チェックボックス用ツールヒント", "Show the saved data afterwards"},
    {2221, "中断ボタン", "Interrupt button"},
    {2222, "ヘルプボタン", "Help button"},
    {2223, "保存開始ボタン", "Start button"},
    {2224, "キャンセル", "Cancel"},
    {2227,
     "クイックタイマー保存実行中です。\n終了はクイックタイマー保存を停止してから行ってください。",
     "A quick timer save is running.\nStop it before you quit."},
    {2230, "ヘッダ情報　１ページ目", "Header, page 1"},
    {2231, "ヘッダ情報　２ページ目", "Header, page 2"},
    {2232, "FM Tunerは", "FM Tuner"},
    {2233, "FM Tunerの", "FM Tuner's"},
    {2234, "ただいま文字放送中！", "is on the data broadcast!"},
    {2235, "表示速度プレビュー中！", "speed preview!"},
    {2237, "該当するページが見つかりませんでした。", "No page was found."},
    {2238, "FM音量", "FM Volume"},
    {2240, "ミュート", "Mute"},
    {2250, "時間が指定されていません！！", "No time is given!!"},
    {2257, "データがありません。", "There is no data."},
    {2258, "下記の項目を削除します。 よろしいですか？\n%s",
     "The item below is deleted. Are you sure?\n%s"},
    {2259, "上書きします。よろしいですか？", "It is overwritten. Are you sure?"},
    {2260, "削除します。よろしいですか？", "It is deleted. Are you sure?"},
};

// The language a template is being built for. The builders below take it and call T for each text
// that differs, so both languages share one layout and cannot drift apart in ids or positions. A
// text passed without T is the same in both.
struct Lang {
  bool ja;
  // The parameter ja hides the member of the same name, so the member must be reached through
  // this.
  const char* T(const char* ja, const char* en) const { return this->ja ? ja : en; }
};

// Adds the tab stop itself. A style passed in replaces BS_PUSHBUTTON and is not added to it, which
// is why the picture buttons below pass BS_PUSHBUTTON | BS_BITMAP in full.
DialogItem Button(int id, const char* text, int x, int y, int w, int h,
                  DWORD style = BS_PUSHBUTTON) {
  return {id, "Button", text, style | WS_TABSTOP, 0, x, y, w, h};
}
// Gets no tab stop, so the Tab key passes labels by. As with Button, the given style replaces the
// default.
DialogItem Label(int id, const char* text, int x, int y, int w, int h, DWORD style = SS_LEFT) {
  return {id, "Static", text, style, 0, x, y, w, h};
}
// Starts empty, with a border and a tab stop. Passing ES_READONLY or ES_NUMBER drops
// ES_AUTOHSCROLL, and a single-line field without it takes no more typed text than fits its width.
DialogItem Edit(int id, int x, int y, int w, int h, DWORD style = ES_AUTOHSCROLL) {
  return {id, "Edit", "", style | WS_BORDER | WS_TABSTOP, 0, x, y, w, h};
}

// Makes a template with a frame and a font but no items; each builder then pushes its own. The
// order of pushing matters, because it sets the tab order and which item lies on top where two
// overlap. The font is chosen by language at 9 points, and since dialog units follow the font,
// changing it resizes the whole window with its controls.
DialogTemplate Base(const Lang& l, const char* caption, int cx, int cy, DWORD style) {
  DialogTemplate t;
  t.caption = caption;
  t.style = style;
  t.cx = cx;
  t.cy = cy;
  t.font = l.ja ? "ＭＳ Ｐゴシック" : "MS Shell Dlg";
  t.point_size = 9;
  return t;
}
// For the dialogs that are opened, answered and closed: a caption and a close box, but no minimise
// box.
constexpr DWORD kModal = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// For the windows that stay open, namely the main window, the program windows and the controller.
// It has a minimise box and no modal frame.
constexpr DWORD kTool = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The page view's items, shared by the main window and the program windows.
void PageViewItems(DialogTemplate& t) {
  // These thirteen statics need SS_NOTIFY, since a static without it tells its parent nothing
  // about clicks. They are stacked at 0, 0 with a token size, so the template gives no layout and
  // the window's own code has to place them.
  for (int id : {1084, 1086, 1087, 1102, 1099, 1101, 1085, 1088, 1091, 1081, 1093, 1103, 1104})
    t.items.push_back(Label(id, "", 0, 0, 10, 8, SS_NOTIFY));
  // The next three are for show and do not report clicks; 1128 after them does again.
  t.items.push_back(Label(1089, "", 0, 0, 10, 8));
  t.items.push_back(Label(1094, "", 0, 0, 10, 8));
  t.items.push_back(Label(1129, "", 0, 0, 10, 8));
  t.items.push_back(Label(1128, "", 0, 0, 10, 8, SS_NOTIFY));
  t.items.push_back(Label(1127, "", 0, 0, 10, 8, SS_ETCHEDFRAME));
  // A scroll bar control of its own and not a window style, so the dialog gets WM_VSCROLL together
  // with the bar, as the bar parameter of CProgramDlg::OnVScroll shows.
  t.items.push_back({1079, "ScrollBar", "", SBS_VERT, 0, 0, 0, 10, 40});
  t.items.push_back(Label(1105, "", 0, 0, 10, 2, SS_ETCHEDHORZ));
  t.items.push_back(Label(1083, "", 0, 0, 10, 8));
  // Last: beneath everything else.
  t.items.push_back(Label(1082, "", 0, 0, 10, 8));
}

// The main window: the tuning row at the top, the recording and volume row at 88, the two save
// buttons at 110, and the page view. Button ids such as 1011, 1013, 1019 and 1023 are also sent by
// the accelerator table IDR_MAIN_ACCEL, so changing one here means changing it there too.
DialogTemplate MainTemplate(const Lang& l) {
  DialogTemplate t = Base(l, "FM Tuner", 217, 130, kTool);
  // The field and its MHz label run from 7 to 96 (75 + 21), exactly the span of combo box 1043
  // below (7 + 89). The two ways to choose a station share one place, so one of them has to be
  // hidden while the other is in use.
  t.items.push_back(Edit(1047, 7, 5, 66, 13));
  t.items.push_back(Label(4162, "MHz", 75, 7, 21, 10));
  t.items.push_back(
      {1043, "ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 7, 5, 89, 100});
  // The buttons touch without a gap: 96 + 15 = 111. The row at 88 is built the same way, from 136
  // over 152, 167 and 196 to 211, so a change of one width moves its neighbours.
  t.items.push_back(Button(1019, "-", 96, 5, 15, 13));
  t.items.push_back(Button(1023, "+", 111, 5, 15, 13));
  t.items.push_back(Button(1006, "FM DATA　　　▼", 139, 5, 69, 13));
  t.items.push_back(Button(1013, "■", 7, 88, 16, 13));
  t.items.push_back(Button(1011, "●", 23, 88, 28, 13));
  t.items.push_back(Button(1029, "M", 136, 88, 16, 13));
  t.items.push_back(Button(1026, "－", 152, 88, 15, 13));
  t.items.push_back(Button(1032, "VOL", 167, 88, 29, 13));
  t.items.push_back(Button(1031, "＋", 196, 88, 15, 13));
  t.items.push_back(Button(1009, "クイックタイマー", 74, 110, 69, 16));
  t.items.push_back(Button(1004, l.T("データ保存", "Save Data"), 146, 110, 65, 16));
  t.items.push_back(Button(1024, "S", 0, 0, 10, 10));
  // back() is the button pushed just before. An item inserted between the two lines would be
  // hidden in its place.
  t.items.back().hidden = true;
  t.items.push_back(Label(1090, "", 0, 0, 10, 8));
  t.items.push_back(Label(1109, "", 0, 0, 10, 8));
  t.items.push_back(Label(1125, "", 0, 0, 10, 8));
  t.items.push_back(Label(1126, "", 0, 0, 10, 8));
  t.items.push_back(Label(1095, "", 0, 0, 10, 8, SS_NOTIFY));
  t.items.push_back(Label(1097, "", 0, 0, 10, 8));
  t.items.push_back(Label(1106, "", 0, 0, 10, 2, SS_ETCHEDHORZ));
  // Must stay the last call: the page view ends with item 1082, which has to lie beneath
  // everything else, including the items pushed above. An item added after this call would end up
  // under it.
  PageViewItems(t);
  return t;
}

// The main window without the tuning and volume rows: the same width of 217, but 90 high and not
// 130. The two buttons keep their ids, sizes and x positions and just move up from 110 to 72, so
// code shared by both windows can address them by the same ids.
DialogTemplate ProgramTemplate(const Lang& l) {
  DialogTemplate t = Base(l, "FM Tuner", 217, 90, kTool);
  t.items.push_back(Button(1009, "クイックタイマー", 74, 72, 69, 16));
  t.items.push_back(Button(1004, l.T("データ保存", "Save Data"), 146, 72, 65, 16));
  PageViewItems(t);
  return t;
}

// Holds no items, since this window is not meant to be seen. Its caption equals kControllerCaption
// in RadioDeskApp.cpp and is the same in both languages, because RunningController compares it
// exactly. If it were changed or translated here alone, a second start could fail to recognise the
// running copy.
DialogTemplate ControllerTemplate(const Lang& l) { return Base(l, "FM Tuner", 40, 20, kTool); }

DialogTemplate AboutTemplate(const Lang& l) {
  DialogTemplate t = Base(l, l.T("FM Tuner のバージョン情報", "About FM Tuner"), 190, 62, kModal);
  // "#300" names the icon by number, as static controls with SS_ICON allow. It has to follow
  // IDI_TUNER if that id is changed. Items with the id -1 are fixed and are not looked up by code.
  t.items.push_back({-1, "Static", "#300", SS_ICON, 0, 10, 10, 20, 20});
  t.items.push_back(Label(-1, "FM Tuner Version 1.0", 40, 10, 140, 10));
  t.items.push_back(Label(-1, "Zentaro for Linux", 40, 24, 140, 10));
  t.items.push_back(Button(IDOK, "OK", 133, 41, 50, 14, BS_DEFPUSHBUTTON));
  return t;
}

// The caption is translated here, but the labels, the group box and the buttons are blank, so
// their words have to be set by the dialog's code. The ids are the link between the two.
DialogTemplate RegisterTemplate(const Lang& l) {
  DialogTemplate t = Base(l, l.T("プリセットの登録", "Register Preset"), 266, 180, kModal);
  t.items.push_back(Label(1073, "", 7, 7, 75, 14));
  // One row can be chosen at a time. LVS_SHOWSELALWAYS keeps that row marked while the focus is in
  // the name field below, so the user still sees which preset is meant.
  t.items.push_back({1074, WC_LISTVIEW, "",
                     LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, 7,
                     25, 180, 88});
  t.items.push_back({1065, "Button", "", BS_GROUPBOX, 0, 7, 117, 180, 56});
  t.items.push_back(Label(1068, "", 15, 132, 43, 14));
  // Read-only, so its text can be selected and copied but not typed over. Of the two fields in the
  // group box, just the lower one takes input.
  t.items.push_back(Edit(1067, 61, 132, 32, 14, ES_READONLY));
  t.items.push_back(Label(1069, "", 97, 132, 32, 14));
  t.items.push_back(Label(1072, "", 15, 150, 43, 14));
  t.items.push_back(Edit(1071, 61, 150, 117, 14));
  t.items.push_back(Button(IDOK, "", 200, 7, 53, 14, BS_DEFPUSHBUTTON));
  t.items.push_back(Button(IDCANCEL, "", 200, 25, 53, 14));
  t.items.push_back(Button(9, "", 200, 44, 53, 14));
  return t;
}

// Caption, labels and the Cancel button are blank and wait for their texts at run time; the
// literal "OK" serves both languages.
DialogTemplate BookmarkEditTemplate(const Lang& l) {
  DialogTemplate t = Base(l, "", 230, 70, kModal);
  t.items.push_back(Label(1114, "", 7, 7, 216, 10));
  t.items.push_back(Label(1115, "", 7, 24, 60, 10));
  t.items.push_back(Edit(1110, 70, 22, 153, 14));
  t.items.push_back(Button(IDOK, "OK", 116, 48, 50, 14, BS_DEFPUSHBUTTON));
  t.items.push_back(Button(IDCANCEL, "", 173, 48, 50, 14));
  return t;
}

DialogTemplate BookmarkListTemplate(const Lang& l) {
  DialogTemplate t = Base(l, "", 260, 170, kModal);
  t.items.push_back(Label(1115, "", 7, 7, 120, 10));
  // LBS_NOTIFY makes the list report a change of selection, without which the two detail labels
  // 1117 and 1118 could not follow it. LBS_SORT is left out, so the rows keep the order in which
  // they are added.
  t.items.push_back(
      {1057, "ListBox", "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0, 7, 19, 180, 90});
  t.items.push_back(Button(1120, "", 194, 19, 59, 14));
  t.items.push_back(Button(1113, "", 194, 37, 59, 14));
  t.items.push_back(Button(1042, "", 194, 55, 59, 14));
  t.items.push_back(Button(1119, "", 194, 73, 59, 14));
  t.items.push_back({1116, "Button", "", BS_GROUPBOX, 0, 7, 112, 180, 50});
  t.items.push_back(Label(1117, "", 15, 126, 165, 10));
  t.items.push_back(Label(1118, "", 15, 142, 165, 10));
  // IDOK and IDCANCEL are the standard ids: Enter and Esc reach the dialog as these commands
  // without further code.
  t.items.push_back(Button(IDOK, "OK", 194, 112, 59, 14, BS_DEFPUSHBUTTON));
  t.items.push_back(Button(IDCANCEL, "", 194, 130, 59, 14));
  t.items.push_back(Button(1039, "", 194, 148, 59, 14));
  return t;
}

DialogTemplate MDSettingsTemplate(const Lang& l) {
  DialogTemplate t = Base(l, l.T("MD録音設定", "MD Recording Settings"), 230, 110, kModal);
  // BS_AUTOCHECKBOX lets the box toggle itself when clicked, so the code just has to set it at the
  // start and read it at the end.
  t.items.push_back(
      Button(4122, l.T("同時に番組情報を保存する", "Save the program information at the same time"),
             10, 10, 210, 12, BS_AUTOCHECKBOX));
  // Indented to 22 to show that it belongs to the option above. Its width shrinks by the same 12
  // units, so its right edge stays at 22 + 198 = 220, in line with its neighbours.
  t.items.push_back(Button(
      4123, l.T("保存終了後、保存データを表示する", "Show the saved data when the save ends"), 22,
      26, 198, 12, BS_AUTOCHECKBOX));
  t.items.push_back(
      Button(4124, l.T("録音終了後、MD　Playerを起動する", "Start the MD Player after recording"),
             10, 42, 210, 12, BS_AUTOCHECKBOX));
  // 18 units high, enough for the note to wrap onto a second line.
  t.items.push_back(Label(-1,
                          l.T("※MDの設定はコントロールパネルの「MD設定」で設定できます。",
                              "* The MD settings are in \"MD Settings\" of the control panel."),
                          10, 60, 210, 18));
  t.items.push_back(Button(IDOK, "OK", 59, 88, 50, 14, BS_DEFPUSHBUTTON));
  t.items.push_back(Button(IDCANCEL, l.T("キャンセル", "Cancel"), 114, 88, 50, 14));
  t.items.push_back(Button(1036, l.T("ヘルプ", "Help"), 169, 88, 50, 14));
  return t;
}

DialogTemplate DisplaySettingsTemplate(const Lang& l) {
  DialogTemplate t = Base(l, l.T("表示設定", "Display Settings"), 240, 170, kModal);
  t.items.push_back({-1, "Button", l.T("表示色", "Colour"), BS_GROUPBOX, 0, 7, 5, 226, 34});
  // Eight buttons with the ids 4146 to 4153, one per pair in BaseColors. They are 24 wide and 27
  // apart: the first starts at 13, the last at 13 + 7 * 27 = 202 and ends at 226, inside the group
  // box that ends at 233. A ninth would not fit, and its id would be 4154, right before the labels
  // from 4155.
  for (int i = 0; i < 8; ++i)
    t.items.push_back(Button(4146 + i, "", 13 + i * 27, 16, 24, 18, BS_PUSHBUTTON | BS_BITMAP));
  t.items.push_back(
      {-1, "Button", l.T("自動ページ送り速度", "Auto page speed"), BS_GROUPBOX, 0, 7, 42, 226, 44});
  t.items.push_back(Label(-1, l.T("遅い", "Slow"), 13, 56, 22, 10));
  // TBS_AUTOTICKS draws a tick for each step of the range that the code sets.
  t.items.push_back(
      {4145, TRACKBAR_CLASS, "", TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP, 0, 37, 52, 150, 16});
  t.items.push_back(Label(-1, l.T("速い", "Fast"), 190, 56, 30, 10));
  // The scale under the slider, 45 units apart. The seconds fall from 9 on the left to 3 on the
  // right, so a higher slider position means a shorter time per page, and code that converts
  // between the two has to count down.
  t.items.push_back(Label(-1, "9", 40, 70, 10, 10));
  t.items.push_back(Label(-1, "7", 85, 70, 10, 10));
  t.items.push_back(Label(-1, "5", 130, 70, 10, 10));
  t.items.push_back(Label(-1, l.T("3　(秒)", "3 (s)"), 175, 70, 40, 10));
  t.items.push_back(Button(1112, l.T("ヘッダ情報を表示する", "Show the header lines"), 7, 90, 150,
                           12, BS_AUTOCHECKBOX));
  t.items.push_back(Label(4155, "", 7, 106, 160, 14));
  t.items.push_back(Label(4156, "", 7, 121, 160, 14));
  t.items.push_back(Label(4157, "", 7, 136, 160, 14));
  t.items.push_back(Button(IDOK, "OK", 178, 106, 55, 14, BS_DEFPUSHBUTTON));
  t.items.push_back(Button(IDCANCEL, l.T("キャンセル", "Cancel"), 178, 124, 55, 14));
  t.items.push_back(Button(1020, l.T("ヘルプ", "Help"), 178, 142, 55, 14));
  return t;
}

// Apart from the caption, the texts are blank here and have to be filled in by the dialog's code.
DialogTemplate QuickTimerTemplate(const Lang& l) {
  DialogTemplate t = Base(l, "QuickTimer", 230, 110, kModal);
  t.items.push_back(Label(4129, "", 7, 9, 45, 10));
  t.items.push_back(Edit(4130, 55, 7, 40, 13, ES_READONLY));
  t.items.push_back(Label(4131, "", 99, 9, 25, 10));
  t.items.push_back(Label(4132, "", 7, 27, 45, 10));
  t.items.push_back(Edit(4133, 55, 25, 110, 13));
  t.items.push_back(Label(4134, "", 7, 45, 45, 10));
  // ES_NUMBER accepts digits alone when typing, but it does not limit the value and lets the field
  // be left empty, so the code that reads it still has to check.
  t.items.push_back(Edit(4135, 55, 43, 30, 13, ES_NUMBER));
  // UDS_AUTOBUDDY ties the arrows to the item directly before them, so this must stay right after
  // field 4135; an item inserted between them would become the buddy. UDS_SETBUDDYINT then writes
  // the number into the field, UDS_ARROWKEYS lets the Up and Down keys change it, and
  // UDS_ALIGNRIGHT places the arrows at the field's right edge.
  t.items.push_back({4136, UPDOWN_CLASS, "",
                     UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS, 0, 85, 43,
                     10, 13});
  t.items.push_back(Label(4138, "", 99, 45, 20, 10));
  t.items.push_back(Button(4137, "", 7, 64, 160, 12, BS_AUTOCHECKBOX));
  t.items.push_back(Button(IDOK, "", 173, 7, 50, 14, BS_DEFPUSHBUTTON));
  t.items.push_back(Button(1036, "", 173, 25, 50, 14));
  t.items.push_back(Button(IDCANCEL, "", 173, 43, 50, 14));
  t.items.push_back(Button(1040, "", 173, 61, 50, 14));
  return t;
}

// The style is spelled out because neither constant fits: this small window has no modal frame and
// no minimise box.
DialogTemplate VolumeTemplate(const Lang& l) {
  DialogTemplate t = Base(l, "", 60, 96, WS_POPUP | WS_CAPTION | WS_SYSMENU);
  // A vertical trackbar has its minimum at the top. For a volume that grows upwards, the code has
  // to mirror the value both when it sets the slider and when it reads it.
  t.items.push_back(
      {4159, TRACKBAR_CLASS, "", TBS_VERT | TBS_BOTH | WS_TABSTOP, 0, 13, 13, 28, 55});
  t.items.push_back(Button(4161, "", 5, 77, 48, 11, BS_AUTOCHECKBOX));
  return t;
}

// Just WS_POPUP, so the strip has no caption, border or system menu that could move or close it.
// Button 1130 in the right corner, ending at 186 of 187, stands in for the close box.
DialogTemplate TickerTemplate(const Lang& l) {
  DialogTemplate t = Base(l, "", 187, 34, WS_POPUP);
  // Replaces the font that Base chose by language, so the ticker has the same face in both; the
  // size stays at 9 points.
  t.font = "ＭＳ Ｐゴシック";
  t.items.push_back(Label(4139, "", 13, 5, 160, 12));
  // Encloses label 4139 with a margin of 2 units at the sides and 1 above and below: 11 to 175
  // around 13 to 173, and 4 to 18 around 5 to 17. It is pushed second, so it lies beneath the
  // other one.
  t.items.push_back(Label(4155, "", 11, 4, 164, 14));
  t.items.push_back(Button(1130, "x", 176, 1, 10, 10));
  return t;
}

// WS_THICKFRAME and the maximise box let the user resize this window, so the positions below hold
// for the opening size and the code has to lay the items out again after a change.
DialogTemplate SavedDataTemplate(const Lang& l) {
  DialogTemplate t =
      Base(l, l.T("保存データ", "Saved Data"), 240, 150,
           WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME);
  t.items.push_back(Button(1121, "", 6, 3, 17, 18, BS_PUSHBUTTON | BS_BITMAP));
  t.items.push_back(Button(1122, "", 25, 3, 17, 18, BS_PUSHBUTTON | BS_BITMAP));
  t.items.push_back(Button(1124, "", 44, 3, 17, 18, BS_PUSHBUTTON | BS_BITMAP));
  t.items.push_back(Button(1048, "", 63, 3, 17, 18, BS_PUSHBUTTON | BS_BITMAP));
  t.items.push_back(Button(1123, "", 63, 3, 17, 18, BS_PUSHBUTTON | BS_BITMAP));
  t.items.push_back(Label(1001, l.T("履歴 :", "History:"), 5, 25, 21, 10));
  // CBS_SORT makes the box order its own entries. An entry's index therefore need not match the
  // order of adding, and data that belongs to an entry has to be tied to the index the box
  // returns. The height of 100 is that of the opened list, not of the closed box.
  t.items.push_back({1003, "ComboBox", "", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 0,
                     26, 24, 160, 100});
  // The text has no scroll bar of its own. The bar 4128 stands next to it, from 176 where the text
  // ends at 175, and the code has to keep the two in step.
  t.items.push_back(
      {1005, RICHEDIT_CLASS, "", ES_MULTILINE | ES_READONLY | WS_BORDER, 0, 5, 42, 170, 60});
  t.items.push_back({4128, "ScrollBar", "", SBS_VERT, 0, 176, 42, 10, 60});
  t.items.push_back(Edit(1050, 6, 0, 170, 2, ES_READONLY));
  return t;
}

// Button 1025 is the default, so Enter searches, and pressing it again goes to the next hit while
// the window stays open.
DialogTemplate FindTemplate(const Lang& l) {
  DialogTemplate t = Base(l, l.T("検索", "Find"), 220, 48, kModal);
  // Replaces the kModal passed to Base above: the same style without DS_MODALFRAME.
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.items.push_back(Label(-1, l.T("検索する文字列：", "Find what:"), 7, 9, 60, 10));
  t.items.push_back(Edit(1022, 70, 7, 80, 13));
  t.items.push_back(
      Button(1025, l.T("検索／次を検索", "Find / Next"), 155, 6, 60, 14, BS_DEFPUSHBUTTON));
  // Its id is 1028 and not IDCANCEL, so Esc and the close box reach the dialog as a different
  // command from this button. Both ways have to be handled.
  t.items.push_back(Button(1028, l.T("閉じる", "Close"), 155, 25, 60, 14));
  return t;
}

DialogTemplate SavedSettingsTemplate(const Lang& l) {
  DialogTemplate t = Base(l, l.T("表示設定", "View Settings"), 200, 70, kModal);
  t.items.push_back(Label(-1, l.T("フォント：", "Font:"), 7, 9, 40, 10));
  t.items.push_back(
      {1027, "ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 50, 7, 80, 80});
  t.items.push_back(Label(-1, l.T("サイズ：", "Size:"), 7, 29, 40, 10));
  // A closed list, so a size can be picked but not typed. The height of 120 again counts the
  // opened list.
  t.items.push_back(
      {1030, "ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 50, 27, 40, 120});
  // OK and Cancel have ids of their own here. Enter sends 1033, because that is the default
  // button, while Esc still sends IDCANCEL and not 1016.
  t.items.push_back(Button(1033, "OK", 140, 7, 53, 14, BS_DEFPUSHBUTTON));
  t.items.push_back(Button(1016, l.T("キャンセル", "Cancel"), 140, 25, 53, 14));
  t.items.push_back(Button(1020, l.T("ヘルプ", "Help"), 140, 43, 53, 14));
  return t;
}

DialogTemplate PageCaptureTemplate(const Lang& l) {
  DialogTemplate t = Base(l, l.T("ページ取り込み", "Page Capture"), 220, 80, kModal);
  t.items.push_back(Label(1008,
                          l.T("番組のページを取り込みます。", "Captures the pages of a program."),
                          7, 7, 206, 20));
  t.items.push_back(Edit(1012, 7, 30, 206, 13));
  // The three buttons are 50 wide and 55 apart, and the last ends at 213, which leaves the same
  // margin of 7 as on the left of the text.
  t.items.push_back(Button(1014, l.T("実行", "Run"), 53, 56, 50, 14, BS_DEFPUSHBUTTON));
  t.items.push_back(Button(1017, l.T("キャンセル", "Cancel"), 108, 56, 50, 14));
  t.items.push_back(Button(1021, l.T("ヘルプ", "Help"), 163, 56, 50, 14));
  return t;
}

DialogTemplate PageSearchTemplate(const Lang& l) {
  DialogTemplate t = Base(l, l.T("ページ検索", "Page Search"), 260, 130, kModal);
  // WS_GROUP starts the group that radio button 1066 belongs to as well, as it has no WS_GROUP
  // itself. That is what makes each of them clear the other when clicked. Giving the style to an
  // item between them would split the group, and both could then be on.
  t.items.push_back(Button(1056,
                           l.T("キーワード（複数の場合はスペースで区切ってください）",
                               "Keywords (separate several with blanks)"),
                           7, 7, 240, 12, BS_AUTORADIOBUTTON | WS_GROUP));
  // CBS_DROPDOWN lets the user type keywords or choose one from the list; the two other boxes of
  // this dialog offer a fixed choice. It is indented under its radio button, as box 1034 is under
  // the second one.
  t.items.push_back(
      {1070, "ComboBox", "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 0, 19, 22, 130, 100});
  t.items.push_back({1037, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, 153, 22, 100, 60});
  t.items.push_back(
      Button(1066, l.T("簡単な条件", "Simple condition"), 7, 42, 240, 12, BS_AUTORADIOBUTTON));
  t.items.push_back({1034, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, 19, 57, 130, 100});
  t.items.push_back(
      Button(1063, l.T("番組情報（LIVE）に限定する", "Only programs of live information (LIVE)"), 7,
             78, 240, 12, BS_AUTOCHECKBOX));
  t.items.push_back(Button(IDOK, l.T("検索開始", "Search"), 88, 106, 50, 14, BS_DEFPUSHBUTTON));
  t.items.push_back(Button(IDCANCEL, l.T("キャンセル", "Cancel"), 143, 106, 50, 14));
  t.items.push_back(Button(9, l.T("ヘルプ", "Help"), 198, 106, 50, 14));
  return t;
}

DialogTemplate SearchResultTemplate(const Lang& l) {
  DialogTemplate t = Base(l, l.T("ページ検索結果", "Page Search Results"), 240, 170,
                          WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
  // With BS_BITMAP the face is meant for a picture that the code sets, while the text remains the
  // button's window text and can still be read from it.
  t.items.push_back(Button(1044, l.T("テキスト保存...", "Save Text..."), 6, 6, 17, 18,
                           BS_PUSHBUTTON | BS_BITMAP));
  t.items.push_back(
      Button(1046, l.T("再検索...", "Search Again..."), 26, 6, 17, 18, BS_PUSHBUTTON | BS_BITMAP));
  t.items.push_back(Button(1048, l.T("ヘルプ", "Help"), 46, 6, 17, 18, BS_PUSHBUTTON | BS_BITMAP));
  t.items.push_back(Edit(1050, 6, 28, 200, 2, ES_READONLY));
  t.items.push_back(Label(1038, l.T("検索条件：", "Condition:"), 6, 33, 53, 14));
  t.items.push_back(Label(1041, "", 60, 33, 150, 14));
  t.items.push_back(
      {1035, RICHEDIT_CLASS, "", ES_MULTILINE | ES_READONLY | WS_BORDER, 0, 6, 54, 200, 80});
  // Id 4157 is a label in the display settings and a scroll bar here. Ids have to be unique within
  // one dialog, not across the program, so a lookup must go through the right window.
  t.items.push_back({4157, "ScrollBar", "", SBS_VERT, 0, 207, 54, 11, 80});
  t.items.push_back(Button(IDOK, l.T("閉じる", "Close"), 160, 140, 64, 14, BS_DEFPUSHBUTTON));
  return t;
}

// An entry that sends a command and has no submenu. An entry with children is written out in
// braces instead, with the id 0, since opening a submenu sends no command.
MenuTemplateItem Item(UINT id, const char* text) { return {id, text, 0, {}}; }
const MenuTemplateItem kSeparator{0, "", MF_SEPARATOR, {}};

MenuTemplate MainMenu(const Lang& l) {
  MenuTemplate m;
  // The "&" marks the access key. In the English texts of this submenu the letters are kept
  // distinct (P, M, S, O, R, T, G, X), and a new entry should use a free one, or the key would
  // just move between the entries that share it.
  m.items.push_back(
      {0,
       l.T("チューナー(&T)", "&Tuner"),
       0,
       {Item(3006, l.T("プリセット(&P)", "&Preset")), Item(3005, l.T("マニュアル(&M)", "&Manual")),
        kSeparator, Item(3030, l.T("ステレオ(&S)", "&Stereo")),
        Item(3031, l.T("モノラル(&M)", "M&ono")), kSeparator,
        Item(3032, l.T("プリセットの登録(&R)...", "&Register Preset...")),
        Item(3033, l.T("プリセットの設定(&P)...", "Preset Se&ttings...")),
        Item(3034, l.T("MD　録音設定(&M)...", "MD Recording Settin&gs...")), kSeparator,
        Item(3035, l.T("FM　Tuner　の終了(&X)", "E&xit FM Tuner"))}});
  m.items.push_back({0,
                     l.T("表示(&V)", "&View"),
                     0,
                     {Item(3036, l.T("２行（/４行表示）(&L)", "Two &Lines (/Four Lines)")),
                      Item(3045, l.T("ティッカー表示(&K)", "Tic&ker")), kSeparator,
                      Item(3040, l.T("複数ウィンドウ表示(&W)", "Multiple &Windows")),
                      Item(3055, l.T("ウィンドウの整列(&A)", "&Arrange Windows")),
                      Item(3037, l.T("自動ページ送り(&S)", "Auto Page &Scroll")), kSeparator,
                      Item(3022, l.T("保存データの表示(&C)", "Saved Data (&C)")),
                      Item(3038, l.T("表示設定(&V)...", "Display Settings (&V)...")),
                      Item(3039, l.T("常に手前に表示(&T)", "Always on &Top"))}});
  // Ends with a separator and nothing below it. The user's bookmarks belong there; they are not
  // known when the resources are built and have to be appended at run time.
  // CProgramDlg::OnBookmark shows how their commands work: the id less kFirstBookmarkCommand is
  // the bookmark's index.
  m.items.push_back(
      {0,
       l.T("ブックマーク(&B)", "&Bookmarks"),
       0,
       {Item(4001, l.T("ブックマークの追加(&A)...", "&Add Bookmark...")),
        Item(4002, l.T("ブックマークの編集(&E)...", "&Edit Bookmarks...")), kSeparator}});
  m.items.push_back({0,
                     l.T("ヘルプ(&H)", "&Help"),
                     0,
                     {Item(4003, l.T("FM Tuner の使い方(&H)", "FM Tuner &Help")),
                      Item(3041, l.T("バージョン情報(&A)...", "&About..."))}});
  return m;
}

// The menu of a program window. Its bookmark and help entries carry the same ids, 4001 to 4003, as
// those in the main menu, so the same command means the same thing in both windows.
MenuTemplate ProgramMenu(const Lang& l) {
  MenuTemplate m;
  m.items.push_back(
      {0, l.T("ファイル(&F)", "&File"), 0, {Item(3042, l.T("閉じる(&C)", "&Close"))}});
  // A plain command in the menu bar without a submenu, so a click sends 3056 at once and the
  // window can then open its own pop-up.
  m.items.push_back(Item(3056, l.T("番組選択(&P)", "&Programs")));
  m.items.push_back(
      {0,
       l.T("ブックマーク(&B)", "&Bookmarks"),
       0,
       {Item(4001, l.T("ブックマークの追加(&A)...", "&Add Bookmark...")),
        Item(4002, l.T("ブックマークの編集(&E)...", "&Edit Bookmarks...")), kSeparator}});
  m.items.push_back({0,
                     l.T("ヘルプ(&H)", "&Help"),
                     0,
                     {Item(4003, l.T("FM Tuner の使い方(&H)", "FM Tuner &Help"))}});
  return m;
}

// A pop-up menu shown at a point has to be a submenu, so the entries sit inside one outer entry.
// The code loads the menu and shows its first submenu; the text "FM DATA" is not seen that way.
// The separator at the end leaves room for programs to be added below.
MenuTemplate ProgramPopup(const Lang& l) {
  MenuTemplate m;
  m.items.push_back(
      {0, "FM DATA", 0, {Item(3040, l.T("複数ウィンドウ表示", "Multiple Windows")), kSeparator}});
  return m;
}

// The part after "\t" is just text drawn at the right edge. The keys themselves work through
// IDR_SAVED_ACCEL, where Ctrl+C is 32777, Ctrl+F is 32778 and F1 is 32781, so the texts and that
// table have to be changed together.
MenuTemplate SavedMenu(const Lang& l) {
  MenuTemplate m;
  m.items.push_back({0,
                     l.T("ファイル(&F)", "&File"),
                     0,
                     {Item(32771, l.T("テキスト保存(&A)...", "Save Text (&A)...")),
                      Item(32773, l.T("削除(&D)...", "&Delete...")), kSeparator,
                      Item(32776, l.T("閉じる(&C)", "&Close"))}});
  m.items.push_back({0,
                     l.T("編集(&E)", "&Edit"),
                     0,
                     {Item(32777, l.T("コピー(&C)\tCtrl+C", "&Copy\tCtrl+C")),
                      Item(32778, l.T("検索(&F)...\tCtrl+F", "&Find...\tCtrl+F")),
                      Item(32779, l.T("ページ検索(&P)...", "&Page Search..."))}});
  m.items.push_back({0,
                     l.T("表示(&V)", "&View"),
                     0,
                     {Item(32780, l.T("表示設定(&V)...", "View Settings (&V)..."))}});
  m.items.push_back({0,
                     l.T("ヘルプ(&H)", "&Help"),
                     0,
                     {Item(32781, l.T("保存データの使い方(&H)\tF1", "Saved Data &Help\tF1"))}});
  return m;
}

// Wrapped in one outer entry like ProgramPopup, with one more level inside it: the font sizes 3046
// to 3048 form a submenu of their own.
MenuTemplate TickerMenu(const Lang& l) {
  MenuTemplate m;
  m.items.push_back(
      {0,
       l.T("ティッカー", "Ticker"),
       0,
       {{0,
         l.T("フォントサイズ(&S)", "Font &Size"),
         0,
         {Item(3046, l.T("大（&L）", "&Large")), Item(3047, l.T("中（&M）", "&Medium")),
          Item(3048, l.T("小（&S）", "&Small"))}},
        Item(3049, l.T("ヘッダ情報を表示(&P)", "Show the &Header")),
        Item(3054, l.T("元のサイズに戻す(&R)", "&Restore"))}});
  return m;
}

}  // namespace

namespace radiodesk {

// The index counts in the order of the colour names in strings 2184 to 2191, from blue to yellow,
// so a saved index changes its meaning if the pairs are reordered.
ColorPair BaseColors(int index) {
  static constexpr ColorPair kPairs[] = {
      {RGB(192, 220, 232), RGB(100, 149, 170)}, {RGB(210, 210, 210), RGB(148, 148, 148)},
      {RGB(192, 220, 192), RGB(123, 136, 117)}, {RGB(228, 173, 106), RGB(170, 124, 68)},
      {RGB(253, 218, 235), RGB(200, 140, 168)}, {RGB(214, 208, 239), RGB(146, 137, 176)},
      {RGB(255, 255, 255), RGB(155, 155, 155)}, {RGB(241, 228, 154), RGB(170, 158, 88)}};
  // An index outside 0 to 7, such as -1 or 8, gives the green pair at 2. The limit is written as a
  // number, so a pair added to the table would not be reached until it is raised here too.
  return index >= 0 && index < 8 ? kPairs[index] : kPairs[2];
}

void RegisterResources() {
  // The lambda runs when the first call initialises the static. Later calls find it done and
  // return at once, so each resource is added a single time however often this is called, even
  // from several threads.
  static const bool registered = [] {
    namespace res = platform::res;
    RegisterTunerStrings();
    RegisterPictures();
    // Builds the full set once per language under the same ids, so a lookup by id works the same
    // way in either. A new template needs one line in this loop, not one per language.
    for (const Lang l : {Lang{false}, Lang{true}}) {
      const LANGID lang = l.ja ? LANGID_JAPANESE : LANGID_ENGLISH_US;
      for (const Text& t : kStrings) res::add_strings(kModule, lang, {{t.id, l.ja ? t.ja : t.en}});
      res::add_dialog(kModule, lang, IDD_ABOUT, AboutTemplate(l));
      res::add_dialog(kModule, lang, IDD_MAIN, MainTemplate(l));
      res::add_dialog(kModule, lang, IDD_REGISTER_PRESET, RegisterTemplate(l));
      res::add_dialog(kModule, lang, IDD_CONTROLLER, ControllerTemplate(l));
      res::add_dialog(kModule, lang, IDD_PROGRAM, ProgramTemplate(l));
      res::add_dialog(kModule, lang, IDD_PAGE_SEARCH, PageSearchTemplate(l));
      res::add_dialog(kModule, lang, IDD_SEARCH_RESULT, SearchResultTemplate(l));
      res::add_dialog(kModule, lang, IDD_SAVED_DATA, SavedDataTemplate(l));
      res::add_dialog(kModule, lang, IDD_PAGE_CAPTURE, PageCaptureTemplate(l));
      res::add_dialog(kModule, lang, IDD_FIND, FindTemplate(l));
      res::add_dialog(kModule, lang, IDD_SAVED_SETTINGS, SavedSettingsTemplate(l));
      res::add_dialog(kModule, lang, IDD_DISPLAY_SETTINGS, DisplaySettingsTemplate(l));
      res::add_dialog(kModule, lang, IDD_BOOKMARK_EDIT, BookmarkEditTemplate(l));
      res::add_dialog(kModule, lang, IDD_BOOKMARK_LIST, BookmarkListTemplate(l));
      res::add_dialog(kModule, lang, IDD_MD_SETTINGS, MDSettingsTemplate(l));
      res::add_dialog(kModule, lang, IDD_TICKER, TickerTemplate(l));
      res::add_dialog(kModule, lang, IDD_QUICK_TIMER, QuickTimerTemplate(l));
      res::add_dialog(kModule, lang, IDD_VOLUME, VolumeTemplate(l));
      res::add_menu(kModule, lang, IDR_MAIN_MENU, MainMenu(l));
      res::add_menu(kModule, lang, IDR_PROGRAM_MENU, ProgramMenu(l));
      res::add_menu(kModule, lang, IDR_PROGRAM_POPUP, ProgramPopup(l));
      res::add_menu(kModule, lang, IDR_SAVED_MENU, SavedMenu(l));
      res::add_menu(kModule, lang, IDR_TICKER_MENU, TickerMenu(l));
      // The same keys in both languages. They send the ids of buttons in MainTemplate, so a key
      // does what a click on that button does: R is 1011, Ctrl+T is 1013, and the Up and Down keys
      // are 1031 and 1026. With FVIRTKEY a letter is a virtual key code, which equals the capital
      // letter, so a lower-case letter here would mean another key.
      res::add_accelerators(kModule, lang, IDR_MAIN_ACCEL,
                            {{FVIRTKEY, 'R', 1011},
                             {static_cast<BYTE>(FVIRTKEY | FCONTROL), 'T', 1013},
                             {FVIRTKEY, 0x6B /* numeric-keypad + */, 1023},
                             {FVIRTKEY, 0x6D /* numeric-keypad - */, 1019},
                             {FVIRTKEY, VK_UP, 1031},
                             {FVIRTKEY, VK_DOWN, 1026}});
      res::add_accelerators(kModule, lang, IDR_SAVED_ACCEL,
                            {{static_cast<BYTE>(FVIRTKEY | FCONTROL), 'F', 32778},
                             {static_cast<BYTE>(FVIRTKEY | FCONTROL), 'C', 32777},
                             {FVIRTKEY, VK_F1, 32781}});
    }
    // The value carries no result; it just gives the static something to hold.
    return true;
  }();
  (void)registered;
}

}  // namespace radiodesk
