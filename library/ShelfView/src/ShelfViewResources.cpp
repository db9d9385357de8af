// The library's resources in English and Japanese: its strings, the playlist window's
// template 102 with its menu 200, the package popup 108, the accelerators 220, the
// Register Package dialog 176 and the icon 128.
//
// The kinds of packages (61702 to 61705) and the contents table's header are the same in
// both languages: the catalogue, the search window and the window itself compare them.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ShelfViewResources.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/listview.h"
#include "platform/controls/menu.h"
#include "platform/controls/static.h"
#include "platform/resource_file.h"
#include "platform/resources.h"

using namespace shelfview;

namespace {

// The texts of one language: its string table and the templates' and menus' own words.
struct Texts {
  // The members are filled by position in kEnglish and kJapanese, so a new one must go to the same
  // place in both lists. Nearly all are pointers to text: two swapped words still compile and only
  // show as a wrong label on the screen.
  const char* font;
  int point_size;
  const char *caption, *package, *creator, *memo, *url, *time, *type, *lookup;
  const char *register_caption, *register_prompt;
  // In the menu words '&' marks the access key, and what follows a tab is only displayed as the
  // shortcut. Writing a shortcut here does not make the key work; Ctrl+R and Ctrl+D get their
  // effect from the accelerators in RegisterLanguage.
  const char *file, *new_package, *duplicate, *remove, *label_print, *close;
  const char *edit, *cut_text, *copy_text, *paste_text, *copy_content, *insert_content,
      *delete_content, *move_up, *move_down;
  const char *operation, *play, *dubbing;
  const char *view, *detail_package, *detail_content, *settings;
  const char *help, *help_item;
  // The popup has its own words even for commands the menu bar offers too, because these carry no
  // access keys and no shortcut texts.
  const char *package_play, *package_dubbing, *detail_package_popup, *new_package_popup,
      *duplicate_popup, *delete_popup, *label_print_popup;
  // Keyed by string identifier. Texts with %s or %d are formats, and one identifier serves both
  // languages, so the placeholders must agree in number, type and order between them.
  std::map<UINT, const char*> strings;
};

// The texts every language keeps as stored: the kinds of packages.
const std::map<UINT, const char*> kStored = {
    {kStrKindMySelect, "My Select"},
    {kStrKindCd, "CD"},
    {kStrKindCdAudio, "CD Audio"},
    {kStrKindVideoCd, "VIDEO CD"},
};

// The values follow the members of Texts, font and size first and the map of strings last. The
// kinds of packages are not in the map, because RegisterLanguage adds them from kStored.
const Texts kEnglish{
    "MS Shell Dlg",
    8,
    "PlayList",
    "Package",
    "Creator",
    "Memo",
    "URL",
    "Time",
    "Type",
    "Get CDInfo.",
    "Register Package",
    "Please input title of a Package.",
    "&File",
    "&New Package",
    "&Duplicate",
    "D&elete",
    "&Label Print...",
    "&Close\tAlt+F4",
    "&Edit",
    "Cut &Text\tCtrl+X",
    "&Copy Text\tCtrl+C",
    "&Paste Text\tCtrl+V",
    "Copy Co&ntent",
    "&Insert Content",
    "&Delete Content",
    "&Move Up",
    "M&ove Down",
    "&Operation",
    "&Play\tCtrl+R",
    "&Dubbing...\tCtrl+D",
    "&View",
    "Detail &Package...",
    "Detail &Content...",
    "Orvex &Settings...",
    "&Help",
    "Orvex &Help\tF1",
    "Package Play",
    "Package Dubbing...",
    "Detail Package...",
    "New Package",
    "Duplicate",
    "Delete",
    "Label Print...",
    {
        {kStrContentsColumns, "No.,Content Name,Format,Time,Memo"},
        {kStrContentTableCreateFailed, "Fail to create the content table object"},
        {kStrContentTableOpenFailed, "Fail to open the content table"},
        {kStrDateFormat, "%04d/%02d/%02d %02d:%02d:%02d"},
        {kStrPackageTableCreateFailed, "Fail to create the package table object"},
        {kStrPackageTableOpenFailed, "Fail to open the package table"},
        {kStrArtistColumns, "Category,Name"},
        {kStrRemoveContentQuestion, "Are you sure you want to remove the content \"%s\" ?"},
        {kStrDeletePackageQuestion,
         "Delete Package \"%s\". (Close Play List after deleting the Package.)"},
        {kStrRemoveContentFailed, "Fail to remove the content \"%s\""},
        {kStrRemoveArtistQuestion, "Are you sure you want to remove the artist \"%s %s\" ?"},
        {kStrRemoveArtistFailed, "Fail to remove the artist \"%s %s\""},
        {kStrSaveArtistFailed, "Fail to save the artist \"%s %s\""},
        {kStrArtistReadFailed, "Fail to get the artist information"},
        {kStrArtistCreateFailed, "Fail to create the artist object"},
        {kStrArtistOpenFailed, "Fail to open the artist \"%s %s\""},
        {kStrArtistEnumCreateFailed, "Fail to create the artist enumaration object"},
        {kStrSaveContentFailed, "Fail to save the content \"%s\""},
        {kStrContentReadFailed, "Fail to get the content information"},
        {kStrSavePackageFailed, "Fail to save the package \"%s\""},
        {kStrMoveContentFailed, "Fail to move the content \"%s\" to \"%d\"th playing order "},
        {kStrPackageEnumCreateFailed, "Fail to create the package enumeration object"},
        {kStrNotContentsTable, "\"%s\" is the data format that can not copy the clipboard"},
        {kStrClipboardOpenFailed, "Fail to open the clipborad"},
        {kStrClipboardClearFailed, "Fail to clear the clipboard"},
        {kStrClipboardSetFailed, "Fail to copy the data to the clipboard"},
        {kStrPackageReadFailed, "Fail to get the package information"},
        {kStrPackageEnumFailed, "Fail to get the interface to the package object"},
        {kStrThumbReadFailed, "Fail to get the package thumbnail information"},
        {kStrThumbEnumCreateFailed, "Fail to create the package thumbnail enumeration object"},
        {kStrThumbEnumFailed, "Fail to get the interface to the package thumbnail object"},
        {kStrArtnameReadFailed, "Fail to get the artist category information"},
        {kStrArtnameEnumCreateFailed, "Fail to create the artist name enumeration object"},
        {kStrArtnameEnumFailed, "Fail to get the interface to the artist name object"},
        {kStrArtkindEnumCreateFailed, "Fail to create the artist category enumeration object"},
        {kStrArtkindEnumFailed, "Fail to get the interface to the artist category object"},
        {kStrArtistEnumFailed, "Fail to get the interface to the artist object"},
        {kStrContentCloseFailed, "Fail to close the content object"},
        {kStrContentStateFailed, "Fail to check the open-state of the content object"},
        {kStrPackageStateFailed, "Fail to check the open-state of the package object"},
        {kStrPackageCloseFailed, "Fail to close the package object"},
        {kStrCopyContentFailed, "Fail to copy the content"},
        {kStrRemovePackageFailed, "Fail to remove the package"},
        {kStrDuplicatePackageFailed, "Fail to duplicate the package \"%s\""},
        {kStrArtistStateFailed, "Fail to check the open-state of the artist object"},
        {kStrArtistCloseFailed, "Fail to close the artist object"},
        {kStrJacketFailed, "Fail to set the jacket image"},
        {kStrImageLoadFailed, "Fail to load the image file"},
        {kStrToEnd, "To end"},
        {kStrIllegalInformation, "!!Illegal information!!"},
        {kStrArtkindReferenceFailed,
         "Fail to get the reference information of the artist category"},
        {kStrArtkindInUse,
         "Fail to delete the artist category \"%s\", because it is referred by the other artist"},
        {kStrArtkindDeleteFailed, "Fail to delete the artist category information"},
        {kStrArtnameReferenceFailed, "Fail to get the reference information of the artist name"},
        {kStrArtnameInUse,
         "Fail to delete the artist name \"%s\", because it is referred by the other artist"},
        {kStrArtnameDeleteFailed, "Fail to delete the artist name information"},
        {kStrStockCreateFailed, "Fail to create the database object for the external players"},
        {kStrStockOpenFailed, "Fail to initialize the database object for the external players"},
        {kStrStockOpenPathFailed, "Fail to initialize the database %s for the external players"},
        {kStrDuplicatePackageQuestion, "Duplicate Package \"%s\"."},
        {kStrFormatNotTreated, "Format of the file %s is not treated"},
        {kStrDeleteArtkindQuestion, "Are you sure you want to delete the artist category \"%s\" ?"},
        {kStrDeleteArtnameQuestion, "Are you sure you want to delete the artist name \"%s\" ?"},
        {kStrPackageNameTaken, "The package name \"%s\" has already been registered"},
        {kStrArtistTaken, "The artist \"%s %s\" has already been registered"},
        {kStrPackageGone,
         "Fail to display the package that is specified by Orvex,\nbecause it has already been "
         "deleted"},
        {kStrContentEmpty, "The content \"%s\" is empty."},
        {kStrNameTooLong, "Title"},
        {kStrCannotAddContents, "Can not add any contents in this package."},
        {kStrCloseWindowFirst, "Please close window."},
        {kStrCloseWindowCaption, "PlayList"},
        {kStrCaption, "PlayList"},
        {kStrTipPlay, "Play"},
        {kStrTipDubbing, "Dubbing"},
        {kStrTipLabel, "Label Print"},
        {kStrTipInternet, "Internet"},
        {kStrNewPackageQuestion, "Are you sure you want to create new package?"},
        {kStrTipDragPackage, "You can drag this package from here."},
        {kStrTipJacket, "Jacket"},
        {kStrUntitledUrl, "title"},
    }};

// A string added to kEnglish needs its entry here under the same identifier. The wording must keep
// the order of the placeholders: kStrMoveContentFailed takes the name and then the number in both
// languages, though the sentences are built differently.
const Texts kJapanese{
    "ＭＳ Ｐゴシック",
    9,
    "プレイリスト",
    "パッケージ",
    "作成者",
    "メモ",
    "URL",
    "時間",
    "種類",
    "CD情報取得",
    "パッケージの登録",
    "パッケージのタイトルを入力してください。",
    "ファイル(&F)",
    "新規パッケージ(&N)",
    "複製(&D)",
    "削除(&E)",
    "ラベル印刷(&L)...",
    "閉じる(&C)\tAlt+F4",
    "編集(&E)",
    "テキストの切り取り(&T)\tCtrl+X",
    "テキストのコピー(&C)\tCtrl+C",
    "テキストの貼り付け(&P)\tCtrl+V",
    "コンテンツのコピー(&N)",
    "コンテンツの挿入(&I)",
    "コンテンツの削除(&D)",
    "上へ移動(&M)",
    "下へ移動(&O)",
    "操作(&O)",
    "再生(&P)\tCtrl+R",
    "ダビング(&D)...\tCtrl+D",
    "表示(&V)",
    "パッケージの詳細(&P)...",
    "コンテンツの詳細(&C)...",
    "Orvex の設定(&S)...",
    "ヘルプ(&H)",
    "Orvex ヘルプ(&H)\tF1",
    "パッケージの再生",
    "パッケージのダビング...",
    "パッケージの詳細...",
    "新規パッケージ",
    "複製",
    "削除",
    "ラベル印刷...",
    {
        {kStrContentsColumns, "No.,コンテンツ名,フォーマット,時間,メモ"},
        {kStrContentTableCreateFailed, "コンテンツのテーブルオブジェクトを作成できません。"},
        {kStrContentTableOpenFailed, "コンテンツのテーブルを開けません。"},
        {kStrDateFormat, "%04d/%02d/%02d %02d:%02d:%02d"},
        {kStrPackageTableCreateFailed, "パッケージのテーブルオブジェクトを作成できません。"},
        {kStrPackageTableOpenFailed, "パッケージのテーブルを開けません。"},
        {kStrArtistColumns, "カテゴリ,名前"},
        {kStrRemoveContentQuestion, "コンテンツ「%s」を削除しますか?"},
        {kStrDeletePackageQuestion,
         "パッケージ「%s」を削除します。(削除した後、プレイリストを閉じます。)"},
        {kStrRemoveContentFailed, "コンテンツ「%s」を削除できません。"},
        {kStrRemoveArtistQuestion, "アーティスト「%s %s」を削除しますか?"},
        {kStrRemoveArtistFailed, "アーティスト「%s %s」を削除できません。"},
        {kStrSaveArtistFailed, "アーティスト「%s %s」を保存できません。"},
        {kStrArtistReadFailed, "アーティストの情報を取得できません。"},
        {kStrArtistCreateFailed, "アーティストのオブジェクトを作成できません。"},
        {kStrArtistOpenFailed, "アーティスト「%s %s」を開けません。"},
        {kStrArtistEnumCreateFailed, "アーティストの列挙オブジェクトを作成できません。"},
        {kStrSaveContentFailed, "コンテンツ「%s」を保存できません。"},
        {kStrContentReadFailed, "コンテンツの情報を取得できません。"},
        {kStrSavePackageFailed, "パッケージ「%s」を保存できません。"},
        {kStrMoveContentFailed, "コンテンツ「%s」を%d番目に移動できません。"},
        {kStrPackageEnumCreateFailed, "パッケージの列挙オブジェクトを作成できません。"},
        {kStrNotContentsTable, "「%s」はクリップボードにコピーできないデータ形式です。"},
        {kStrClipboardOpenFailed, "クリップボードを開けません。"},
        {kStrClipboardClearFailed, "クリップボードを消去できません。"},
        {kStrClipboardSetFailed, "クリップボードにデータをコピーできません。"},
        {kStrPackageReadFailed, "パッケージの情報を取得できません。"},
        {kStrPackageEnumFailed, "パッケージのオブジェクトを取得できません。"},
        {kStrThumbReadFailed, "パッケージのサムネイルの情報を取得できません。"},
        {kStrThumbEnumCreateFailed, "パッケージのサムネイルの列挙オブジェクトを作成できません。"},
        {kStrThumbEnumFailed, "パッケージのサムネイルのオブジェクトを取得できません。"},
        {kStrArtnameReadFailed, "アーティスト名の情報を取得できません。"},
        {kStrArtnameEnumCreateFailed, "アーティスト名の列挙オブジェクトを作成できません。"},
        {kStrArtnameEnumFailed, "アーティスト名のオブジェクトを取得できません。"},
        {kStrArtkindEnumCreateFailed, "アーティストのカテゴリの列挙オブジェクトを作成できません。"},
        {kStrArtkindEnumFailed, "アーティストのカテゴリのオブジェクトを取得できません。"},
        {kStrArtistEnumFailed, "アーティストのオブジェクトを取得できません。"},
        {kStrContentCloseFailed, "コンテンツのオブジェクトを閉じられません。"},
        {kStrContentStateFailed, "コンテンツのオブジェクトの状態を確認できません。"},
        {kStrPackageStateFailed, "パッケージのオブジェクトの状態を確認できません。"},
        {kStrPackageCloseFailed, "パッケージのオブジェクトを閉じられません。"},
        {kStrCopyContentFailed, "コンテンツをコピーできません。"},
        {kStrRemovePackageFailed, "パッケージを削除できません。"},
        {kStrDuplicatePackageFailed, "パッケージ「%s」を複製できません。"},
        {kStrArtistStateFailed, "アーティストのオブジェクトの状態を確認できません。"},
        {kStrArtistCloseFailed, "アーティストのオブジェクトを閉じられません。"},
        {kStrJacketFailed, "ジャケットの画像を設定できません。"},
        {kStrImageLoadFailed, "画像ファイルを読み込めません。"},
        {kStrToEnd, "最後まで"},
        {kStrIllegalInformation, "!!不正な情報です!!"},
        {kStrArtkindReferenceFailed, "アーティストのカテゴリの参照情報を取得できません。"},
        {kStrArtkindInUse,
         "アーティストのカテゴリ「%s」は他のアーティストが使っているため削除できません。"},
        {kStrArtkindDeleteFailed, "アーティストのカテゴリの情報を削除できません。"},
        {kStrArtnameReferenceFailed, "アーティスト名の参照情報を取得できません。"},
        {kStrArtnameInUse,
         "アーティスト名「%s」は他のアーティストが使っているため削除できません。"},
        {kStrArtnameDeleteFailed, "アーティスト名の情報を削除できません。"},
        {kStrStockCreateFailed, "外部プレーヤーのデータベースオブジェクトを作成できません。"},
        {kStrStockOpenFailed, "外部プレーヤーのデータベースオブジェクトを初期化できません。"},
        {kStrStockOpenPathFailed, "外部プレーヤーのデータベース %s を初期化できません。"},
        {kStrDuplicatePackageQuestion, "パッケージ「%s」を複製します。"},
        {kStrFormatNotTreated, "ファイル %s の形式は扱えません。"},
        {kStrDeleteArtkindQuestion, "アーティストのカテゴリ「%s」を削除しますか?"},
        {kStrDeleteArtnameQuestion, "アーティスト名「%s」を削除しますか?"},
        {kStrPackageNameTaken, "パッケージ名「%s」はすでに登録されています。"},
        {kStrArtistTaken, "アーティスト「%s %s」はすでに登録されています。"},
        {kStrPackageGone, "Orvex が指定したパッケージを表示できません。\nすでに削除されています。"},
        {kStrContentEmpty, "コンテンツ「%s」は空です。"},
        {kStrNameTooLong, "名前"},
        {kStrCannotAddContents, "このパッケージにはコンテンツを追加できません。"},
        {kStrCloseWindowFirst, "ウィンドウを閉じてください。"},
        {kStrCloseWindowCaption, "プレイリスト"},
        {kStrCaption, "プレイリスト"},
        {kStrTipPlay, "再生"},
        {kStrTipDubbing, "ダビング"},
        {kStrTipLabel, "ラベル印刷"},
        {kStrTipInternet, "インターネット"},
        {kStrNewPackageQuestion, "新しいパッケージを作成しますか?"},
        {kStrTipDragPackage, "ここからこのパッケージをドラッグできます。"},
        {kStrTipJacket, "ジャケット"},
        {kStrUntitledUrl, "タイトル"},
    }};

// Template 102: the playlist window. Its controls are placed in pixels when it opens; the
// template only names them (the hidden URL combo and "GO" button keep these places).
DialogTemplate PlayListTemplate(const Texts& x) {
  DialogTemplate t;
  t.caption = x.caption;
  t.font = x.font;
  t.point_size = x.point_size;
  // WS_THICKFRAME lets the user resize the window, and WS_CLIPCHILDREN keeps its own painting off
  // the controls, which would otherwise flicker while the size changes.
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;
  // The size is in dialog units, which follow the font. The same 381 by 338 can therefore give a
  // different size in pixels for the English and the Japanese font.
  t.cx = 381;
  t.cy = 338;
  // A control that gives no place gets a 10 by 10 box in the corner, which only matters until the
  // window lays its controls out. `hidden` comes after the extended style, so a hidden control has
  // to pass that style even when it is 0.
  auto add = [&](int id, const char* cls, const char* text, DWORD style, DWORD ex = 0,
                 bool hidden = false, int x0 = 0, int y0 = 0, int cx = 10, int cy = 10) {
    t.items.push_back({id, cls, text, style, ex, x0, y0, cx, cy, hidden});
  };
  // The order of these calls is the order of the Tab key among the controls with WS_TABSTOP: the
  // three picture buttons, the lookup button, the edits from name to memo, then the list. Hidden
  // controls are passed over. Moving a line here changes how the keyboard walks the window.
  add(kTopLine, "Static", "", SS_ETCHEDHORZ);
  // BS_BITMAP makes the button show a picture instead of text, so the caption stays empty and the
  // picture has to be set once the button exists. The marks for the three buttons are registered
  // in RegisterResources.
  add(kPlayButton, "Button", "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP);
  add(kDubButton, "Button", "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP);
  add(kLabelButton, "Button", "", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP);
  add(kMiddleLine, "Static", "", SS_ETCHEDHORZ);
  add(kCoverArt, "Static", "", SS_LEFT);
  add(kLookupButton, "Button", x.lookup, BS_PUSHBUTTON | WS_TABSTOP);
  add(kPackageLabel, "Static", x.package, SS_LEFT);
  add(kNameEdit, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
  add(kTimeLabel, "Static", x.time, SS_LEFT);
  // Read-only rather than disabled: the user cannot change the length, but can still reach the
  // text with Tab, select it and copy it.
  add(kLengthEdit, "Edit", "", ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP, WS_EX_CLIENTEDGE);
  add(kCreatorLabel, "Static", x.creator, SS_LEFT);
  add(kCreatorEdit, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
  add(kTypeLabel, "Static", x.type, SS_LEFT);
  add(kKindEdit, "Edit", "", ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP, WS_EX_CLIENTEDGE);
  add(kMemoLabel, "Static", x.memo, SS_LEFT);
  add(kMemoEdit, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
  add(kUrlLabel, "Static", x.url, SS_LEFT, 0, true);
  // CBS_DROPDOWN lets an address be typed as well as picked. The height of 60 includes the opened
  // list, not just the edit line, so a small value here would leave little room for the addresses
  // FillUrlCombo adds.
  add(kUrlCombo, "ComboBox", "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 0, true, 200, 60, 100, 60);
  add(kGoButton, "Button", "GO", BS_PUSHBUTTON | WS_TABSTOP, 0, true, 305, 60, 20, 12);
  // LVS_SHOWSELALWAYS keeps the selected rows marked while a button or an edit has the focus.
  // LVS_NOSORTHEADER makes the headings plain labels that do not react to a click, and
  // LVS_EDITLABELS allows a row's name to be edited in place.
  add(kContentsList, WC_LISTVIEW, "",
      LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | LVS_EDITLABELS | WS_TABSTOP,
      WS_EX_CLIENTEDGE);
  return t;
}

// Template 176: the Register Package dialog (no Cancel button and no close box: Escape
// ends it without OK).
DialogTemplate RegisterPackageTemplate(const Texts& x) {
  DialogTemplate t;
  t.caption = x.register_caption;
  t.font = x.font;
  t.point_size = x.point_size;
  // Without WS_SYSMENU the caption has no close box.
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION;
  t.cx = 200;
  t.cy = 62;
  // The places are worked out from the width of 200: the prompt and the edit take 186 with margins
  // of 7 on both sides, and the button is centred, since 75 + 50 + 75 = 200. Below the button 62 -
  // (41 + 14) = 7 units remain. BS_DEFPUSHBUTTON lets Enter press OK.
  t.items = {
      {kRegisterPrompt, "Static", x.register_prompt, SS_LEFT, 0, 7, 7, 186, 10},
      {kRegisterName, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 7, 21, 186, 13},
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 75, 41, 50, 14},
  };
  return t;
}

// Menu 200: the window's menu bar.
MenuTemplate WindowMenu(const Texts& x) {
  using Item = MenuTemplateItem;
  // One value copied wherever this menu needs a line; it stands for no command, so its identifier
  // is 0.
  const Item separator{0, "", MF_SEPARATOR, {}};
  MenuTemplate m;
  // The entries of the bar carry identifier 0, because they open a submenu and send no command
  // themselves.
  m.items.push_back({0,
                     x.file,
                     0,
                     {{kCmdNewPackage, x.new_package, 0, {}},
                      {kCmdDuplicate, x.duplicate, 0, {}},
                      {kCmdDelete, x.remove, 0, {}},
                      separator,
                      {kCmdLabelPrint, x.label_print, 0, {}},
                      separator,
                      {kCmdClose, x.close, 0, {}}}});
  // The text commands and the content commands have separate identifiers, so copying text and
  // copying a content are not confused. The content commands and the two moves appear in
  // ContentsPopup under the same identifiers, so a change to what one does shows in both menus.
  m.items.push_back({0,
                     x.edit,
                     0,
                     {{kCmdCutText, x.cut_text, 0, {}},
                      {kCmdCopyText, x.copy_text, 0, {}},
                      {kCmdPasteText, x.paste_text, 0, {}},
                      separator,
                      {kCmdCopyContent, x.copy_content, 0, {}},
                      {kCmdInsertContent, x.insert_content, 0, {}},
                      {kCmdDeleteContent, x.delete_content, 0, {}},
                      separator,
                      {kCmdMoveUp, x.move_up, 0, {}},
                      {kCmdMoveDown, x.move_down, 0, {}}}});
  // kCmdPlay and kCmdDubbing are also what the accelerators send. The Ctrl+R and Ctrl+D written in
  // these texts must be kept in step with the keys in RegisterLanguage.
  m.items.push_back(
      {0, x.operation, 0, {{kCmdPlay, x.play, 0, {}}, {kCmdDubbing, x.dubbing, 0, {}}}});
  // The two detail commands are shared with the popups: kCmdDetailPackage with PackagePopup and
  // kCmdDetailContent with ContentsPopup.
  m.items.push_back({0,
                     x.view,
                     0,
                     {{kCmdDetailPackage, x.detail_package, 0, {}},
                      {kCmdDetailContent, x.detail_content, 0, {}},
                      separator,
                      {kCmdOrvexSettings, x.settings, 0, {}}}});
  m.items.push_back({0, x.help, 0, {{kCmdHelp, x.help_item, 0, {}}}});
  return m;
}

// Menu 108: the package popup of the window (its first submenu).
MenuTemplate PackagePopup(const Texts& x) {
  MenuTemplate m;
  // A popup is shown from a submenu, so the items hang under one outer entry. The text of that
  // entry does not appear in the popup, which is why it is the same in both languages. Duplicate
  // has an identifier of its own here, different from the menu bar's, while New Package, Delete,
  // Label Print and Detail Package send the same commands as the bar.
  m.items.push_back({0,
                     "Package",
                     0,
                     {{kCmdPackagePlay, x.package_play, 0, {}},
                      {kCmdPackageDubbing, x.package_dubbing, 0, {}},
                      {kCmdDetailPackage, x.detail_package_popup, 0, {}},
                      {0, "", MF_SEPARATOR, {}},
                      {kCmdNewPackage, x.new_package_popup, 0, {}},
                      {kCmdDuplicateFromPopup, x.duplicate_popup, 0, {}},
                      {kCmdDelete, x.delete_popup, 0, {}},
                      {0, "", MF_SEPARATOR, {}},
                      {kCmdLabelPrint, x.label_print_popup, 0, {}}}});
  return m;
}

// Menu 105: the contents popup of the list (its first submenu), in each language.
struct ContentsPopupTexts {
  // Filled by position, in the order the popup shows them, so both sets of words below must keep
  // this order.
  const char *play, *dubbing, *detail, *copy, *insert, *remove, *up, *down;
};
// This can be constexpr because it holds nothing but pointers to literals; Texts cannot, as it
// contains a std::map.
constexpr ContentsPopupTexts kContentsPopupEnglish{
    "Play", "Dubbing...", "Detail Content...", "Copy", "Insert", "Delete", "Move Up", "Move Down"};
constexpr ContentsPopupTexts kContentsPopupJapanese{
    "再生", "ダビング...", "コンテンツの詳細...", "コピー", "挿入", "削除", "上へ移動", "下へ移動"};

// Takes its own small set of words instead of Texts, which is why RegisterLanguage has a third
// parameter.
MenuTemplate ContentsPopup(const ContentsPopupTexts& x) {
  MenuTemplate m;
  // Play and Dubbing have their own commands here, kCmdPlayContent and kCmdDubContents, apart from
  // the menu bar's kCmdPlay and kCmdDubbing. The other items send the commands of the Edit and
  // View menus.
  m.items.push_back({0,
                     "Contents",
                     0,
                     {{kCmdPlayContent, x.play, 0, {}},
                      {kCmdDubContents, x.dubbing, 0, {}},
                      {kCmdDetailContent, x.detail, 0, {}},
                      {0, "", MF_SEPARATOR, {}},
                      {kCmdCopyContent, x.copy, 0, {}},
                      {kCmdInsertContent, x.insert, 0, {}},
                      {kCmdDeleteContent, x.remove, 0, {}},
                      {0, "", MF_SEPARATOR, {}},
                      {kCmdMoveUp, x.up, 0, {}},
                      {kCmdMoveDown, x.down, 0, {}}}});
  return m;
}

// Icon 128: a shelf of three package spines on a board.
uint32_t ShelfPicture(double x, double y) {
  // Colours are written as alpha, red, green, blue: a leading FF is opaque, and 0 as a whole is
  // transparent. Coordinates fit a 32 by 32 grid with y growing downwards.
  const uint32_t board = 0xFF8A5A2Bu, dark = 0xFF3B2410u;
  // The board lies from y 25 to 29, and its first unit is the dark upper edge.
  if (y >= 25 && y < 29 && x >= 2 && x < 30) return y < 26 ? dark : board;
  struct Spine {
    // `left` and `top` belong to the spine and `right` does not. The first spine covers x from 5
    // up to but not including 11 and the second starts at 12, so a gap one unit wide stays open
    // between them.
    double left, right, top;
    uint32_t colour;
  };
  const Spine spines[] = {
      {5, 11, 6, 0xFF2F6DB5u}, {12, 17, 9, 0xFFC8412Eu}, {18, 26, 4, 0xFF3C9A52u}};
  for (const Spine& s : spines) {
    if (x < s.left || x >= s.right || y < s.top || y >= 25) continue;
    // The outline is one unit wide on the left, right and top. There is none at the bottom, where
    // the dark edge of the board closes the spine. For the first spine the dark parts are x 5 to
    // 6, x 10 to 11 and y 6 to 7.
    const bool edge = x < s.left + 1 || x >= s.right - 1 || y < s.top + 1;
    if (edge) return dark;
    // Tested after the edge, so the band stops inside the outline. It is measured from the spine's
    // own top: for the first spine, with top 6, it lies from y 10 to 12.
    if (y >= s.top + 4 && y < s.top + 6) return 0xFFF0E6C8u;  // the label on the spine
    return s.colour;
  }
  // Around the shelf and in the gaps between the spines nothing is painted.
  return 0;
}

// The buttons' 16 x 16 marks (0: transparent).
std::string Mark(uint32_t (*at)(double, double)) {
  std::vector<uint32_t> pixels(16 * 16);
  // The function is asked at the centre of each pixel: pixel 5 is asked at 5.5. Bounds at whole
  // numbers thus fall between pixels, and a shape from 3 to 13 is exactly 10 pixels wide. Pixels
  // are stored row by row, so x 2 in row 3 goes to index 3 * 16 + 2 = 50.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) pixels[static_cast<size_t>(y) * 16 + x] = at(x + 0.5, y + 0.5);
  return platform::res::icon_bmp(16, 16, pixels.data());
}

// Play: a dark triangle pointing right.
uint32_t PlayMark(double x, double y) {
  // The half height shrinks towards the tip at x 13. At x 5.5 it is 7.5 * 0.62 = 4.65, which takes
  // in the centres up to 4.5 from the middle, ten rows. At 11.5 it is 0.93, two rows, and at 12.5
  // it is 0.31, less than the nearest centre at 0.5, so the last column stays empty.
  return x >= 5 && x < 13 && std::abs(y - 8) <= (13 - x) * 0.62 ? 0xFF102040u : 0;
}

// Dub: a small disc and the red recording dot.
uint32_t DubMark(double x, double y) {
  // The dot is tested first, so it lies over the disc where the two overlap.
  if (std::hypot(x - 11, y - 11) < 4) return 0xFFD02020u;
  const double d = std::hypot(x - 6.5, y - 6.5);
  // Outside the disc, or in its hole. The disc's centre is also a pixel's centre, so the hole of
  // 1.3 takes that pixel and its four direct neighbours at distance 1, while the diagonal ones at
  // about 1.41 stay painted.
  if (d >= 5.5 || d < 1.3) return 0;
  // The outermost unit of the radius, from 4.5 to 5.5, is the darker rim.
  return d >= 4.5 ? 0xFF606870u : 0xFFC0C8D4u;
}

// Label: a sheet with three lines of text.
uint32_t LabelMark(double x, double y) {
  // The sheet is 10 pixels wide and 12 high.
  if (x < 3 || x >= 13 || y < 2 || y >= 14) return 0;
  // A frame one pixel wide; what passes this test lies inside the sheet.
  if (x < 4 || x >= 12 || y < 3 || y >= 13) return 0xFF404448u;
  const int row = static_cast<int>(y);
  // The lines lie three rows apart and start one pixel inside the frame. The first two run from x
  // 5 to 11, six pixels, and the last stops at 9, four pixels, like the end of a paragraph.
  if ((row == 5 || row == 8 || row == 11) && x >= 5 && x < (row == 11 ? 9 : 11)) return 0xFF2050A0u;
  return 0xFFFFFFFFu;
}

// Registers one language's strings, dialogs, menus and accelerators under kModule. Both languages
// go through here, so they get the same identifiers and the same controls, and differ in words and
// font alone. A new dialog or menu added here reaches both at once.
void RegisterLanguage(LANGID lang, const Texts& x, const ContentsPopupTexts& popup) {
  // A copy, because the language's own table is constant and the kinds of packages still have to
  // be added.
  std::map<UINT, const char*> strings = x.strings;
  // Written after the language's own strings, so a kind of package keeps its stored text even if a
  // language table were to define the same identifier.
  for (const auto& [id, text] : kStored) strings[id] = text;
  for (const auto& [id, text] : strings) platform::res::add_strings(kModule, lang, {{id, text}});
  platform::res::add_dialog(kModule, lang, kPlayListTemplate, PlayListTemplate(x));
  platform::res::add_dialog(kModule, lang, kRegisterPackageTemplate, RegisterPackageTemplate(x));
  platform::res::add_menu(kModule, lang, kWindowMenu, WindowMenu(x));
  platform::res::add_menu(kModule, lang, kPackagePopup, PackagePopup(x));
  platform::res::add_menu(kModule, lang, kContentsPopup, ContentsPopup(popup));
  // FVIRTKEY means 'R' and 'D' are taken as key codes, not characters, so the state of Caps Lock
  // does not matter. The keys are the same in both languages, as the menu texts of both say.
  platform::res::add_accelerators(kModule, lang, kAccelerators,
                                  {{FVIRTKEY | FCONTROL, 'R', static_cast<WORD>(kCmdPlay)},
                                   {FVIRTKEY | FCONTROL, 'D', static_cast<WORD>(kCmdDubbing)}});
}

}  // namespace

namespace shelfview {

// Has to run before the playlist window or the Register Package dialog is made, since their
// templates, menus and texts are found by identifier under kModule.
void RegisterResources() {
  RegisterLanguage(LANGID_ENGLISH_US, kEnglish, kContentsPopupEnglish);
  RegisterLanguage(LANGID_JAPANESE, kJapanese, kContentsPopupJapanese);
  // The pictures hold no words, so they are registered once, under US English, and not for each
  // language.
  platform::res::add_resource(kModule, platform::res::kIcon, LANGID_ENGLISH_US, kIconMain,
                              platform::res::draw_icon(ShelfPicture));
  // The three pairs must have one and the same type for this list to compile: a further mark needs
  // an identifier of the same type as these and a function that takes two doubles and returns a
  // colour.
  for (auto [id, mark] : {std::pair{kBitmapPlay, &PlayMark}, std::pair{kBitmapDub, &DubMark},
                          std::pair{kBitmapLabel, &LabelMark}})
    platform::res::add_resource(kModule, platform::res::kBitmap, LANGID_ENGLISH_US,
                                static_cast<UINT>(id), Mark(mark));
}

}  // namespace shelfview
