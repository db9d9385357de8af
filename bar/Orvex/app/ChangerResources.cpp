// The bar's resources for its CD changers, in English and Japanese: the texts of playing a
// changer disc and of its failures, and the Select External Player dialog (template 209).
#include <utility>

#include "OrvexText.h"
#include "SelectPlayerDlg.h"
#include "platform/controls/button.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/edit.h"
#include "platform/controls/static.h"
#include "platform/resources.h"

using namespace orvex;

namespace {

namespace res = platform::res;

// The words of one language.
struct ChangerTexts {
  // Null keeps the font that DialogTemplate starts with; the English table relies on this.
  const char* font;
  const char *caption, *group, *discLabel, *ok, *cancel;
  // The size is fixed, and RegisterChangerResources walks all ten entries. A table with fewer
  // would register id 0 with a null text, so both languages must fill the array, and a new text
  // needs a larger bound.
  std::pair<UINT, const char*> strings[10];
};

// The placeholders of 334 and 335 are replaced as literal text by RetrieveChangerDiscData, so
// "%1d", "%u" and "%d" must keep exactly this spelling in each language; their order is free.
const ChangerTexts kChangerEnglish = {
    nullptr,
    "Select External Player",
    "Remote mode",
    "Disc number",
    "OK",
    "Cancel",
    {{317, "%1 is not available. Check connection to %1."},
     {329, "Reading disc information..."},
     {330, "Changing disc..."},
     {334, "CD%1d DISC%u:%d track(s)"},
     {335, "CD audio Track %d"},
     {519, "No external player is connected.\n Check connection to external player."},
     {520, "No disc in CD%1 tray %2 "},
     {549, "External player is not turned on."},
     {550, "Lid of external player is not closed."},
     {555, "Please enter a number between %1 and %2."}},
};

const ChangerTexts kChangerJapanese = {
    "ＭＳ Ｐゴシック",
    "外部プレーヤーの選択",
    "リモートモード",
    "ディスク番号",
    "OK",
    "キャンセル",
    {{317, "%1 は使用できません。%1 との接続を確認してください。"},
     {329, "ディスク情報を読み込んでいます..."},
     {330, "ディスクを交換しています..."},
     {334, "CD%1d DISC%u:%d トラック"},
     {335, "CD オーディオ トラック %d"},
     {519, "外部プレーヤーが接続されていません。\n 外部プレーヤーとの接続を確認してください。"},
     {520, "CD%1 のトレイ %2 にディスクがありません "},
     {549, "外部プレーヤーの電源が入っていません。"},
     {550, "外部プレーヤーのふたが閉じていません。"},
     {555, "%1 から %2 までの数値を入力してください。"}},
};

// Both languages share the positions and sizes, so a longer word has to fit the same box.
DialogTemplate SelectPlayerTemplate(const ChangerTexts& words) {
  DialogTemplate t;
  t.caption = words.caption;
  if (words.font) t.font = words.font;
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 196;
  t.cy = 62;
  auto add = [&t](int id, const char* cls, const char* text, DWORD style, int x, int y, int cx,
                  int cy) {
    DialogItem item;
    item.id = id;
    item.class_name = cls;
    item.text = text;
    item.style = style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    t.items.push_back(item);
  };
  add(-1, "Button", words.group, BS_GROUPBOX, 7, 4, 124, 28);
  // WS_GROUP on CD1 opens the radio group and the next WS_GROUP, on the disc label, closes it.
  // Checking one of the three buttons thus clears the other two, and the arrow keys stay among
  // them.
  add(kSelectCd1, "Button", "CD1", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 16, 16, 32, 10);
  add(kSelectCd2, "Button", "CD2", BS_AUTORADIOBUTTON, 55, 16, 32, 10);
  add(kSelectCd3, "Button", "CD3", BS_AUTORADIOBUTTON, 94, 16, 32, 10);
  add(-1, "Static", words.discLabel, SS_LEFT | WS_GROUP, 7, 42, 52, 9);
  add(kSelectDisc, "Edit", "", ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 62, 40, 48, 13);
  // UDS_AUTOBUDDY takes the control created just before as the partner, so this item must directly
  // follow the disc number's edit field. UDS_SETBUDDYINT then writes the number there, without a
  // thousands separator, which suits an ES_NUMBER field.
  add(kSelectSpin, UPDOWN_CLASS, "",
      UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 110, 40,
      10, 13);
  add(IDOK, "Button", words.ok, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 139, 7, 50, 14);
  add(IDCANCEL, "Button", words.cancel, BS_PUSHBUTTON | WS_TABSTOP, 139, 25, 50, 14);
  return t;
}

}  // namespace

namespace orvex {

void RegisterChangerResources() {
  for (const auto& [lang, texts] : {std::pair{LANGID_ENGLISH_US, &kChangerEnglish},
                                    std::pair{LANGID_JAPANESE, &kChangerJapanese}}) {
    // The string is registered by its id, so the order within a table does not matter.
    for (const auto& [id, text] : texts->strings) res::add_strings(kModule, lang, {{id, text}});
    res::add_dialog(kModule, lang, kSelectPlayerTemplate, SelectPlayerTemplate(*texts));
  }
}

}  // namespace orvex
