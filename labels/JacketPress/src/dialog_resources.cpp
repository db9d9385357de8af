// The label maker's dialog templates, in English and Japanese.
#include <initializer_list>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/controls/static.h"
#include "platform/resources.h"
#include "platform/ui/metrics.h"
#include "resources.h"

namespace labels::res {

namespace {

// LBS_NOTIFY makes a list report selection changes and double clicks to the dialog; without it
// picking an entry would go unnoticed.
constexpr DWORD kList = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

// What differs between the languages, down to the dialog style and extra styles for the media
// list. It is filled by position, so two neighbouring strings swapped in the initialiser still
// compile.
struct select_label_texts {
  const char* caption;
  const char* font;
  DWORD style;
  const char* prompt;
  const char* media;
  DWORD media_list;
  const char* group;
  const char* settings;
  const char* cancel;
};

// Lays the dialog out in dialog units, so it scales with the font set here. The control ids are
// the same for both languages, because the dialog's code finds its controls by them.
DialogTemplate select_label(const select_label_texts& t) {
  DialogTemplate d{t.caption, t.style, 0, 0, 0, 189, 237};
  d.font = t.font;
  d.point_size = 9;
  // Fields run id, class, text, style, extended style, x, y, width, height. The order is also the
  // tab order, and a label's Alt key moves to the control after it, so the media text and the
  // group box must stay directly before their lists. The template list is sorted, so an index in
  // it need not be the order of adding.
  d.items = {
      {-1, "Static", t.prompt, SS_LEFT, 0, 7, 5, 126, 8},
      {-1, "Static", t.media, SS_LEFT, 0, 11, 18, 34, 8},
      {1002, "ListBox", "", kList | t.media_list, 0, 10, 28, 96, 65},
      {-1, "Button", t.group, BS_GROUPBOX, 0, 7, 100, 174, 108},
      {1041, "ListBox", "", kList | LBS_SORT | WS_HSCROLL, 0, 10, 113, 96, 65},
      {1004, "Static", "", SS_ENHMETAFILE, WS_EX_CLIENTEDGE, 111, 111, 65, 74},
      {1003, "Button", t.settings, BS_PUSHBUTTON | WS_TABSTOP, 0, 112, 190, 62, 14},
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 75, 216, 50, 14},
      {IDCANCEL, "Button", t.cancel, BS_PUSHBUTTON | WS_TABSTOP, 0, 132, 216, 50, 14},
  };
  return d;
}

// The sizes depend on each other: the OK button is centred at (186 - 50) / 2 = 68, and the text
// keeps a margin of 12 on both sides (12 + 162 + 12 = 186).
DialogTemplate tool_missing(const char* caption, const char* text, const char* font) {
  DialogTemplate d{caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 186, 62};
  d.font = font;
  d.point_size = 9;
  d.items = {
      {-1, "Static", text, SS_LEFT, 0, 12, 12, 162, 16},
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 68, 38, 50, 14},
  };
  return d;
}

// Strings the three settings pages share in one language, filled by position. Caption and heading
// differ by page and reach layout_page as arguments.
struct page_texts {
  const char *caption, *heading, *name, *style, *size, *font, *text_color, *text_button,
      *back_color, *back_button, *transparent, *standard, *pitch;
};

// The letter after an ampersand is the control's Alt key. F, C, B, T, S and L must stay distinct,
// since a letter used twice on a page only moves the focus between its controls.
constexpr page_texts kEnglishPage{"",
                                  "",
                                  "Name",
                                  "Style",
                                  "Size",
                                  "Change &Font",
                                  "Text Color",
                                  "Text &Color",
                                  "Background Color",
                                  "&Background",
                                  "&Transparent",
                                  "&Standard",
                                  "&Line pitch"};
// The same Alt keys as in English, mostly given in brackets after the text, as the Japanese words
// have no such letter to underline.
constexpr page_texts kJapanesePage{"",
                                   "",
                                   "フォント名：",
                                   "スタイル：",
                                   "サイズ：",
                                   "変更(&F)...",
                                   "文字色：",
                                   "変更(&C)",
                                   "背景色：",
                                   "変更(&B)",
                                   "背景透過(&T)",
                                   "初期値に戻す(&S)",
                                   "行間隔(&L)："};

// A text settings page; `ids` as the page's block numbers them, pitch and capacity on the
// contents page only.
DialogTemplate layout_page(const page_texts& t, const char* caption, const char* heading,
                           const char* font, std::initializer_list<int> ids, bool contents) {
  // Copied because an initializer_list can't be indexed. Ten ids are required, in the order of the
  // members of layout_controls: face, style, size, font button, text swatch and button, background
  // swatch and button, transparent, standard.
  const std::vector<int> id(ids);
  // A property page is a child window of its sheet, which shows the page's caption on the tab.
  DialogTemplate d{caption, WS_CHILD | WS_CAPTION, 0, 0, 0, 207, 221};
  d.font = font;
  d.point_size = 9;
  // The font fields only display what the font dialog returned; without WS_TABSTOP the Tab key
  // passes over them.
  constexpr DWORD kReadOnly = ES_READONLY | ES_AUTOHSCROLL | WS_BORDER;
  constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
  d.items = {
      {-1, "Static", heading, SS_LEFT, 0, 7, 7, 193, 8},
      {-1, "Static", t.name, SS_LEFT, 0, 14, 26, 44, 8},
      {id[0], "Edit", "", kReadOnly, 0, 62, 24, 110, 12},
      {-1, "Static", t.style, SS_LEFT, 0, 14, 42, 44, 8},
      {id[1], "Edit", "", kReadOnly, 0, 62, 40, 110, 12},
      {-1, "Static", t.size, SS_LEFT, 0, 14, 58, 44, 8},
      {id[2], "Edit", "", kReadOnly, 0, 62, 56, 40, 12},
      {id[3], "Button", t.font, kPush, 0, 62, 74, 70, 14},
      {-1, "Static", t.text_color, SS_LEFT, 0, 14, 100, 60, 8},
      {id[4], "Static", "", SS_LEFT, WS_EX_CLIENTEDGE, 78, 97, 14, 14},
      {id[5], "Button", t.text_button, kPush, 0, 100, 97, 60, 14},
      {-1, "Static", t.back_color, SS_LEFT, 0, 14, 120, 60, 8},
      {id[6], "Static", "", SS_LEFT, WS_EX_CLIENTEDGE, 78, 117, 14, 14},
      {id[7], "Button", t.back_button, kPush, 0, 100, 117, 60, 14},
      {id[8], "Button", t.transparent, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 14, 138, 120, 10},
      {id[9], "Button", t.standard, kPush, 0, 138, 198, 62, 14},
  };
  // These rows use the gap between the check box, which ends at 138 + 10 = 148, and the Standard
  // button at 198. The pitch label goes in just before its edit field so that its Alt key lands
  // there.
  if (contents) {
    d.items.push_back({-1, "Static", t.pitch, SS_LEFT, 0, 14, 160, 50, 8});
    d.items.push_back(
        {1020, "Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 66, 158, 40, 12});
    d.items.push_back({-1, "Static", "mm", SS_LEFT, 0, 110, 160, 20, 8});
    d.items.push_back({1024, "Static", "", SS_LEFT, 0, 14, 178, 186, 8});
  }
  return d;
}

// The initialiser registers the templates as a side effect while static objects are set up,
// normally before main, so add_dialog has to work that early. The bool exists only to run it.
const bool kRegistered = [] {
  for (LANGID lang : {LANGID_ENGLISH_US, LANGID_JAPANESE}) {
    const bool en = lang == LANGID_ENGLISH_US;
    const page_texts& t = en ? kEnglishPage : kJapanesePage;
    const char* font = en ? "MS Sans Serif" : "ＭＳ Ｐゴシック";
    // The ids aren't ascending: swatch 1049 comes before its button 1048, and 1051 before 1050.
    // Sorting them would swap swatches and buttons.
    platform::res::add_dialog(
        kModule, lang, kPackagePage,
        layout_page(t, en ? "Package" : "パッケージ",
                    en ? "Text information of a package" : "パッケージ名のテキスト情報指定", font,
                    {1005, 1006, 1007, 1008, 1049, 1048, 1051, 1050, 1039, 1009}, false));
    platform::res::add_dialog(
        kModule, lang, kArtistPage,
        layout_page(t, en ? "Creator" : "アーティスト",
                    en ? "Text information of a creator" : "アーティスト名のテキスト情報指定", font,
                    {1015, 1016, 1017, 1018, 1036, 1034, 1037, 1035, 1042, 1019}, false));
    platform::res::add_dialog(
        kModule, lang, kContentsPage,
        layout_page(t, en ? "Contents" : "コンテンツ",
                    en ? "Text information of contents" : "コンテンツ名のテキスト情報指定", font,
                    {1010, 1011, 1012, 1013, 1044, 1043, 1046, 1045, 1047, 1014}, true));
  }
  // With no extra styles the English media list keeps the order in which entries are added.
  platform::res::add_dialog(kModule, LANGID_ENGLISH_US, kSelectLabelDlg,
                            select_label({"Select label", "MS Sans Serif",
                                          WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                          "Please select the category of a label", "&Media", 0,
                                          "&Template", "&Settings", "Cancel"}));
  // Here the media list is sorted and can scroll sideways. Without WS_SYSMENU there is no close
  // box, which leaves the Cancel button and Esc.
  platform::res::add_dialog(
      kModule, LANGID_JAPANESE, kSelectLabelDlg,
      select_label({"印刷するラベルの種類の選択", "ＭＳ Ｐゴシック",
                    WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                    "印刷するラベルの種類を選択してください。", "メディア(&M)",
                    LBS_SORT | WS_HSCROLL, "テンプレート(&T)", "フォント設定(&L)...", "ｷｬﾝｾﾙ"}));
  platform::res::add_dialog(
      kModule, LANGID_ENGLISH_US, kToolMissingDlg,
      tool_missing("Error", "Can not find Imagloom3.0.01 or later.", "MS Sans Serif"));
  platform::res::add_dialog(
      kModule, LANGID_JAPANESE, kToolMissingDlg,
      tool_missing("エラー", "Imagloom Version3.0.01以降が見つかりません", "ＭＳ Ｐゴシック"));
  return true;
}();

}  // namespace

}  // namespace labels::res
