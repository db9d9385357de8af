// The library's dialogs beside the window, in English and Japanese: Content Information
// (template 103), Artist (135), Package Information (106) and URL Setting (203), with the
// strings they show.
#include <map>

#include "ShelfViewResources.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/listview.h"
#include "platform/controls/static.h"
#include "platform/resources.h"

using namespace shelfview;

namespace {

// Every text of the four dialogs in one language, together with the font they are set in. The
// language tables fill it by position, and nearly all members are plain string pointers, so a
// member added or moved here must be added or moved at the same place in both tables. A slip there
// would still compile and put captions on the wrong controls. Some texts serve two dialogs:
// browse, add, edit, remove, duration, created, modified and memo appear in both information
// dialogs.
struct DialogTexts {
  const char* font;
  int point_size;
  const char *ok, *cancel;
  // Content Information.
  const char *info_caption, *name, *duration, *format, *location, *browse, *artist, *add, *edit,
      *remove, *created, *modified, *memo;
  // Artist.
  const char *artist_caption, *category, *artist_name, *delete_category, *delete_name;
  // Package Information and URL Setting.
  const char *package_caption, *package_name, *cover, *kind, *code, *creator, *url, *url_caption,
      *url_address, *url_name;
  // Texts that belong to no control of a template, such as messages, file filters and a column
  // title, keyed by their string id.
  std::map<UINT, const char*> strings;
};

// An ampersand marks the access key of the letter after it, which should be unique within one
// dialog; that is why "&Delete Category" stands beside "D&elete Name". The file filters are pairs
// of a label and its patterns, divided by bars and closed by a double bar. A label without its
// patterns would shift all the pairs after it. The %s in the delete question takes the text that
// names the URL.
const DialogTexts kEnglish{
    "MS Shell Dlg",
    8,
    "OK",
    "Cancel",
    "Content Information",
    "&Name",
    "Duration",
    "Format",
    "Location",
    "&Browse...",
    "Artist",
    "&Add...",
    "&Edit...",
    "&Delete",
    "Date Created",
    "Last Update",
    "&Memo",
    "Artist",
    "&Category",
    "Name",
    "&Delete Category",
    "D&elete Name",
    "Package Information",
    "&Name",
    "&Cover Art",
    "Type",
    "C&ode",
    "C&reator",
    "URL",
    "URL Setting",
    "&URL",
    "&Name",
    {
        {kStrMediaFilter,
         "Movie files(*.avi *.mpg *.mpeg *.dat *.mov)|*.avi;*.mpg;*.mpeg;*.dat;*.mov|"
         "Sound files(*.wav *.mp3 *.aif *.aiff)|*.wav;*.mp3;*.aif;*.aiff|"
         "MIDI files(*.mid *.rmi)|*.mid;*.rmi|All files(*.*)|*.*||"},
        {kStrNameNotGiven, "The name is not inputed"},
        {kStrLocationNotGiven, "The location is not inputed"},
        {kStrSelectArtist, "Please select an artist"},
        {kStrSelectKind, "Please select the kind"},
        {kStrSelectName, "Please select the name"},
        {kStrKindNotGiven, "The kind is not inputed"},
        {kStrImageFilter,
         "Image files(*.bmp *.gif *.jpg?)|*.bmp;*.gif;*.jpg;*.jpe;*.jpeg|All files(*.*)|*.*||"},
        {kStrUrlColumn, "URL"},
        {kStrUrlPrefix, "http://"},
        {kStrDeleteUrlQuestion, "Are you sure you want to delete the URL \"%s\"?"},
        {kStrSelectUrl, "Please select a URL."},
    }};

// Holds the same members and string ids in the same order as the English table. Access keys stand
// as Latin letters in parentheses, since the Japanese words offer no letter to underline. They may
// differ from the English ones: the artist dialog has D and E on its delete buttons here too, but
// the information dialog's browse button moves with its own text. The patterns in the filters must
// stay equal to the English ones, as only the labels are translated.
const DialogTexts kJapanese{
    "ＭＳ Ｐゴシック",
    9,
    "OK",
    "キャンセル",
    "コンテンツ情報",
    "名前(&N)",
    "時間",
    "フォーマット",
    "場所",
    "参照(&B)...",
    "アーティスト",
    "追加(&A)...",
    "編集(&E)...",
    "削除(&D)",
    "作成日",
    "更新日",
    "メモ(&M)",
    "アーティスト",
    "カテゴリ(&C)",
    "名前",
    "カテゴリの削除(&D)",
    "名前の削除(&E)",
    "パッケージ情報",
    "名前(&N)",
    "ジャケット(&C)",
    "種類",
    "コード(&O)",
    "作成者(&R)",
    "URL",
    "URLの設定",
    "URL(&U)",
    "名前(&N)",
    {
        {kStrMediaFilter,
         "動画ファイル(*.avi *.mpg *.mpeg *.dat *.mov)|*.avi;*.mpg;*.mpeg;*.dat;*.mov|"
         "サウンドファイル(*.wav *.mp3 *.aif *.aiff)|*.wav;*.mp3;*.aif;*.aiff|"
         "MIDIファイル(*.mid *.rmi)|*.mid;*.rmi|すべてのファイル(*.*)|*.*||"},
        {kStrNameNotGiven, "名前が入力されていません。"},
        {kStrLocationNotGiven, "場所が入力されていません。"},
        {kStrSelectArtist, "アーティストを選択してください。"},
        {kStrSelectKind, "カテゴリを選択してください。"},
        {kStrSelectName, "名前を選択してください。"},
        {kStrKindNotGiven, "種類が入力されていません。"},
        {kStrImageFilter,
         "画像ファイル(*.bmp *.gif *.jpg?)|*.bmp;*.gif;*.jpg;*.jpe;*.jpeg|"
         "すべてのファイル(*.*)|*.*||"},
        {kStrUrlColumn, "URL"},
        {kStrUrlPrefix, "http://"},
        {kStrDeleteUrlQuestion, "URL「%s」を削除しますか?"},
        {kStrSelectUrl, "URLを選択してください。"},
    }};

// Read-only fields keep their tab stop, so the user can still reach them, scroll a long text and
// copy it.
constexpr DWORD kReadOnly = ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP;

// Template 103: Content Information.
DialogTemplate ContentInfoTemplate(const DialogTexts& x) {
  DialogTemplate t;
  t.caption = x.info_caption;
  t.font = x.font;
  t.point_size = x.point_size;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  // Sizes and positions are in dialog units, which follow the font, so one layout serves both
  // languages. The right edge of the fields and buttons is at 293, leaving a margin of 7 in the
  // width of 300.
  t.cx = 300;
  t.cy = 218;
  const DWORD edge = WS_EX_CLIENTEDGE;
  // Each item gives id, class, text, style, extended style, left, top, width and height. The order
  // is also the tab order, and the access key of a label goes to the next control that can take
  // the focus, so a label must stay right before its field. Labels have id -1 because they are not
  // looked up. The memo takes the Enter key itself; without ES_WANTRETURN it would press OK. The
  // artist list has no single-selection style, so several rows can be selected at once.
  t.items = {
      {-1, "Static", x.name, SS_LEFT, 0, 7, 8, 42, 9},
      {kInfoName, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, edge, 52, 6, 241, 13},
      {-1, "Static", x.duration, SS_LEFT, 0, 7, 26, 42, 9},
      {kInfoDuration, "Edit", "", kReadOnly, edge, 52, 24, 70, 13},
      {-1, "Static", x.format, SS_LEFT, 0, 130, 26, 40, 9},
      {kInfoFormat, "Edit", "", kReadOnly, edge, 172, 24, 121, 13},
      {-1, "Static", x.location, SS_LEFT, 0, 7, 44, 42, 9},
      {kInfoDrive, "Edit", "", kReadOnly, edge, 52, 42, 22, 13},
      {kInfoMedium, "Edit", "", kReadOnly, edge, 77, 42, 18, 13},
      {kInfoLocation, "Edit", "", kReadOnly, edge, 98, 42, 144, 13},
      {kInfoBrowse, "Button", x.browse, BS_PUSHBUTTON | WS_TABSTOP, 0, 246, 41, 47, 14},
      {-1, "Static", x.artist, SS_LEFT, 0, 7, 62, 42, 9},
      {kInfoArtists, WC_LISTVIEW, "", LVS_REPORT | LVS_NOSORTHEADER | WS_TABSTOP, edge, 52, 60, 190,
       62},
      {kInfoAddArtist, "Button", x.add, BS_PUSHBUTTON | WS_TABSTOP, 0, 246, 60, 47, 14},
      {kInfoEditArtist, "Button", x.edit, BS_PUSHBUTTON | WS_TABSTOP, 0, 246, 77, 47, 14},
      {kInfoDeleteArtist, "Button", x.remove, BS_PUSHBUTTON | WS_TABSTOP, 0, 246, 94, 47, 14},
      {-1, "Static", x.created, SS_LEFT, 0, 7, 130, 44, 9},
      {kInfoCreated, "Edit", "", kReadOnly, edge, 52, 128, 90, 13},
      {-1, "Static", x.modified, SS_LEFT, 0, 150, 130, 44, 9},
      {kInfoModified, "Edit", "", kReadOnly, edge, 196, 128, 97, 13},
      {-1, "Static", x.memo, SS_LEFT, 0, 7, 148, 42, 9},
      {kInfoMemo, "Edit", "",
       ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP, edge, 52, 146, 241,
       44},
      {IDOK, "Button", x.ok, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 189, 197, 50, 14},
      {IDCANCEL, "Button", x.cancel, BS_PUSHBUTTON | WS_TABSTOP, 0, 243, 197, 50, 14},
  };
  return t;
}

// Template 135: Artist. Both boxes keep their lists sorted and take typed texts.
DialogTemplate ArtistTemplate(const DialogTexts& x) {
  DialogTemplate t;
  t.caption = x.artist_caption;
  t.font = x.font;
  t.point_size = x.point_size;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 236;
  t.cy = 78;
  // CBS_DROPDOWN lets the user type a text that is not in the list, so the box's text counts and
  // not just its selection. CBS_SORT places each added entry by its text, so an index noted
  // earlier may point to another entry after an addition.
  const DWORD combo = CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
  // The height of 80 in the combo boxes includes the opened list, not just the closed field. This
  // is why the first box, at 7, seems to reach past the second one at 26.
  t.items = {
      {-1, "Static", x.category, SS_LEFT, 0, 7, 9, 44, 9},
      {kArtistCategory, "ComboBox", "", combo, 0, 52, 7, 108, 80},
      {kArtistDeleteCategory, "Button", x.delete_category, BS_PUSHBUTTON | WS_TABSTOP, 0, 164, 6,
       65, 14},
      {-1, "Static", x.artist_name, SS_LEFT, 0, 7, 28, 44, 9},
      {kArtistName, "ComboBox", "", combo, 0, 52, 26, 108, 80},
      {kArtistDeleteName, "Button", x.delete_name, BS_PUSHBUTTON | WS_TABSTOP, 0, 164, 25, 65, 14},
      {IDOK, "Button", x.ok, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 125, 56, 50, 14},
      {IDCANCEL, "Button", x.cancel, BS_PUSHBUTTON | WS_TABSTOP, 0, 179, 56, 50, 14},
  };
  return t;
}

// Template 106: Package Information (the hidden "Test" button does nothing).
DialogTemplate PackageInfoTemplate(const DialogTexts& x) {
  DialogTemplate t;
  t.caption = x.package_caption;
  t.font = x.font;
  t.point_size = x.point_size;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  // As wide as Content Information and laid out on the same columns, with fields starting at 52
  // and 196 and side buttons at 246.
  t.cx = 300;
  t.cy = 232;
  const DWORD edge = WS_EX_CLIENTEDGE;
  // The style of the fields the user may change; kind, duration and both dates use kReadOnly
  // instead.
  const DWORD field = ES_AUTOHSCROLL | WS_TABSTOP;
  // The URL list allows one selected row, so the edit and delete buttons have one clear target,
  // and it keeps showing that row while a button has the focus. The side buttons step by 17 units,
  // 14 for the height and 3 for the gap: 96, 113, 130. The last value of the "Test" item hides it,
  // and it has no tab stop, so the keyboard does not stop there either.
  t.items = {
      {-1, "Static", x.package_name, SS_LEFT, 0, 7, 8, 44, 9},
      {kPkgName, "Edit", "", field, edge, 52, 6, 241, 13},
      {-1, "Static", x.cover, SS_LEFT, 0, 7, 26, 44, 9},
      {kPkgCover, "Edit", "", field, edge, 52, 24, 190, 13},
      {kPkgCoverBrowse, "Button", x.browse, BS_PUSHBUTTON | WS_TABSTOP, 0, 246, 23, 47, 14},
      {-1, "Static", x.kind, SS_LEFT, 0, 7, 44, 44, 9},
      {kPkgKind, "Edit", "", kReadOnly, edge, 52, 42, 90, 13},
      {-1, "Static", x.duration, SS_LEFT, 0, 150, 44, 44, 9},
      {kPkgDuration, "Edit", "", kReadOnly, edge, 196, 42, 97, 13},
      {-1, "Static", x.code, SS_LEFT, 0, 7, 62, 44, 9},
      {kPkgCode, "Edit", "", field, edge, 52, 60, 90, 13},
      {-1, "Static", x.creator, SS_LEFT, 0, 150, 62, 44, 9},
      {kPkgCreator, "Edit", "", field, edge, 196, 60, 97, 13},
      {-1, "Static", x.created, SS_LEFT, 0, 7, 80, 44, 9},
      {kPkgCreated, "Edit", "", kReadOnly, edge, 52, 78, 90, 13},
      {-1, "Static", x.modified, SS_LEFT, 0, 150, 80, 44, 9},
      {kPkgModified, "Edit", "", kReadOnly, edge, 196, 78, 97, 13},
      {-1, "Static", x.url, SS_LEFT, 0, 7, 98, 44, 9},
      {kPkgUrls, WC_LISTVIEW, "",
       LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP, edge, 52, 96,
       190, 58},
      {kPkgAddUrl, "Button", x.add, BS_PUSHBUTTON | WS_TABSTOP, 0, 246, 96, 47, 14},
      {kPkgEditUrl, "Button", x.edit, BS_PUSHBUTTON | WS_TABSTOP, 0, 246, 113, 47, 14},
      {kPkgDeleteUrl, "Button", x.remove, BS_PUSHBUTTON | WS_TABSTOP, 0, 246, 130, 47, 14},
      {-1, "Static", x.memo, SS_LEFT, 0, 7, 162, 44, 9},
      {kPkgMemo, "Edit", "",
       ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP, edge, 52, 160, 241,
       44},
      {kPkgTest, "Button", "Test", BS_PUSHBUTTON, 0, 7, 211, 40, 14, true},
      {IDOK, "Button", x.ok, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 189, 211, 50, 14},
      {IDCANCEL, "Button", x.cancel, BS_PUSHBUTTON | WS_TABSTOP, 0, 243, 211, 50, 14},
  };
  return t;
}

// Template 203: URL Setting.
DialogTemplate UrlSettingTemplate(const DialogTexts& x) {
  DialogTemplate t;
  t.caption = x.url_caption;
  t.font = x.font;
  t.point_size = x.point_size;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 240;
  t.cy = 63;
  // The address comes before the name and so has the focus first. OK is the default button, and
  // neither field takes the Enter key, so Enter in either of them confirms the dialog.
  t.items = {
      {-1, "Static", x.url_address, SS_LEFT, 0, 7, 9, 36, 9},
      {kUrlAddress, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 44, 7, 189, 13},
      {-1, "Static", x.url_name, SS_LEFT, 0, 7, 27, 36, 9},
      {kUrlName, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 44, 25, 189, 13},
      {IDOK, "Button", x.ok, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 129, 43, 50, 14},
      {IDCANCEL, "Button", x.cancel, BS_PUSHBUTTON | WS_TABSTOP, 0, 183, 43, 50, 14},
  };
  return t;
}

// Builds the four templates from one table and files them under ids shared by all languages; only
// `lang` tells them apart. A dialog added to this file needs its line here as well, or it is never
// registered.
void RegisterLanguage(LANGID lang, const DialogTexts& x) {
  // The strings are handed over one by one, as add_strings takes a list of pairs and not a map.
  for (const auto& [id, text] : x.strings) platform::res::add_strings(kModule, lang, {{id, text}});
  platform::res::add_dialog(kModule, lang, kContentInfoTemplate, ContentInfoTemplate(x));
  platform::res::add_dialog(kModule, lang, kArtistTemplate, ArtistTemplate(x));
  platform::res::add_dialog(kModule, lang, kPackageInfoTemplate, PackageInfoTemplate(x));
  platform::res::add_dialog(kModule, lang, kUrlSettingTemplate, UrlSettingTemplate(x));
}

}  // namespace

namespace shelfview {

// Must not be called from another file's static initialisation: the two tables hold maps that are
// built at program start, and they might not exist yet. A further language needs its own table and
// one more call here.
void RegisterDialogResources() {
  RegisterLanguage(LANGID_ENGLISH_US, kEnglish);
  RegisterLanguage(LANGID_JAPANESE, kJapanese);
}

}  // namespace shelfview
