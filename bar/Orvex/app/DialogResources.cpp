// The bar's resources beside its window's, English and Japanese (the same ids in both): the
// Playlist Title dialog (template 305), the jacket window (template 166), its zoom menu (293) and
// the package number dialog (template 170).
#include <utility>

#include "OrvexResources.h"
#include "OrvexText.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/menu.h"
#include "platform/controls/static.h"
#include "platform/resource_file.h"
#include "platform/resources.h"

namespace {

namespace res = platform::res;
using namespace orvex;

// The words of one language.
struct Texts {
  // The font and size go to all three dialogs. Dialog units scale with the font, so the same cx
  // and cy give a different pixel size in the two languages.
  const char* font;
  int pointSize;
  // Room for exactly four string table entries, id and text. A longer list does not compile; a
  // shorter one does, and leaves pairs of id 0 and a null text that Register would still add.
  std::pair<UINT, const char*> strings[4];
  const char *titleCaption, *openList, *ok, *cancel;
  const char* jacketCaption;
  const char *numberCaption, *numberLabel;
  const char* zoomMenu;
};

// Filled by position: the words must stand in the order of the fields of Texts, as two captions
// swapped by mistake still compile. The %1 in string 546 marks where the replacement name goes, so
// a translation has to keep it.
const Texts kEnglish{"MS Shell Dlg",
                     8,
                     {{337, "This disc is not registered as a playlist."},
                      {338, "These files are not registered as a playlist."},
                      {339, "This file is not registered as a playlist."},
                      {546, "That name is already in use. %1 is used instead."}},
                     "Playlist Title",
                     "Open Playlist Window",
                     "OK",
                     "Cancel",
                     "package picture",
                     "Package Number",
                     "Package number:",
                     "Right Click Menu"};

const Texts kJapanese{"ＭＳ Ｐゴシック",
                      9,
                      {{337, "このディスクはプレイリストとして登録されていません。"},
                       {338, "これらのファイルはプレイリストとして登録されていません。"},
                       {339, "このファイルはプレイリストとして登録されていません。"},
                       {546, "その名前はすでに使われています。%1 を使います。"}},
                      "プレイリスト名",
                      "プレイリストウィンドウを開く",
                      "OK",
                      "キャンセル",
                      "package picture",
                      "パッケージ番号",
                      "パッケージ番号:",
                      "右クリックメニュー"};

// Positions are in dialog units with a margin of 7: the edit ends at 7 + 206 = 213 and Cancel at
// 163 + 50 = 213, both 7 short of the width 220. A change of cx therefore means moving the
// controls too.
DialogTemplate PlaylistTitleTemplate(const Texts& x) {
  DialogTemplate t;
  t.caption = x.titleCaption;
  t.font = x.font;
  t.point_size = x.pointSize;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 220;
  t.cy = 84;
  // The order of the items is also the tab order: edit, check box, OK, Cancel. The prompt has no
  // WS_TABSTOP and is passed over.
  t.items = {
      {kTitlePrompt, "Static", "", SS_LEFT, 0, 7, 7, 206, 18},
      {kTitleEdit, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 7, 27, 206, 13},
      {kOpenListCheck, "Button", x.openList, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 7, 46, 150, 10},
      {IDOK, "Button", x.ok, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 109, 63, 50, 14},
      {IDCANCEL, "Button", x.cancel, BS_PUSHBUTTON | WS_TABSTOP, 0, 163, 63, 50, 14},
  };
  return t;
}

// The jacket window: hidden when made; the window sizes itself and its picture to the
// picture it shows.
DialogTemplate JacketTemplate(const Texts& x) {
  DialogTemplate t;
  t.caption = x.jacketCaption;
  t.font = x.font;
  t.point_size = x.pointSize;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 175;
  t.cy = 209;
  t.items = {{kJacketPicture, "Static", "", SS_LEFT, 0, 3, 0, 169, 205}};
  return t;
}

// The same margin of 7 holds here: the edit ends at 70 + 83 = 153 of 160, the buttons at 37 + 14 =
// 51 of 58.
DialogTemplate PackageNumberTemplate(const Texts& x) {
  DialogTemplate t;
  t.caption = x.numberCaption;
  t.font = x.font;
  t.point_size = x.pointSize;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 160;
  t.cy = 58;
  // The label has the id -1 because its text is fixed here and it needs no id of its own.
  t.items = {
      {-1, "Static", x.numberLabel, SS_LEFT, 0, 7, 9, 60, 10},
      {kPackageNumberEdit, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 70, 7, 83,
       13},
      {IDOK, "Button", x.ok, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 49, 37, 50, 14},
      {IDCANCEL, "Button", x.cancel, BS_PUSHBUTTON | WS_TABSTOP, 0, 103, 37, 50, 14},
  };
  return t;
}

MenuTemplate JacketMenu(const Texts& x) {
  MenuTemplate m;
  // One top entry with id 0 holds the zoom commands as its submenu, since a popup is shown from a
  // submenu and not from the menu itself. The percentages need no translation; only the top
  // entry's words come from the language.
  m.items.push_back({0,
                     x.zoomMenu,
                     0,
                     {{kCmdZoom25, "25%", 0, {}},
                      {kCmdZoom33, "33%", 0, {}},
                      {kCmdZoom50, "50%", 0, {}},
                      {kCmdZoom100, "100%", 0, {}},
                      {kCmdZoom200, "200%", 0, {}},
                      {kCmdZoom300, "300%", 0, {}},
                      {kCmdZoom400, "400%", 0, {}}}});
  return m;
}

// Both languages pass through here under the same ids, so a control added to a template function
// appears in both, and any new words need a field in Texts and a value in each table.
void Register(LANGID lang, const Texts& x) {
  for (const auto& [id, text] : x.strings) res::add_strings(kModule, lang, {{id, text}});
  res::add_dialog(kModule, lang, kPlaylistTitleTemplate, PlaylistTitleTemplate(x));
  res::add_dialog(kModule, lang, kJacketTemplate, JacketTemplate(x));
  res::add_dialog(kModule, lang, kPackageNumberTemplate, PackageNumberTemplate(x));
  res::add_menu(kModule, lang, kJacketMenu, JacketMenu(x));
}

}  // namespace

namespace orvex {

void RegisterDialogResources() {
  Register(LANGID_ENGLISH_US, kEnglish);
  Register(LANGID_JAPANESE, kJapanese);
}

}  // namespace orvex
