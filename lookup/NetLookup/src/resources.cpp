#include "resources.h"

#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/controls/static.h"
#include "platform/net/browser.h"
#include "platform/resources.h"

namespace lookup::res {

namespace {

const platform::res::StringTable kEnglish(
    kModule, LANGID_ENGLISH_US,
    {
        {kStoreName, "CDNOW JAPAN"},
        {kBrowserCaption, "CD Search\n"},
        {kCddbName, "CDDB"},
        {kLocalDbName, "HDD CD DB"},
        {kSearching, "Searching CD..."},
        {kFound, "CD is found.  Please verify the contents, and click the [Register to Playlist] button to register."},
        {kKeepSearching, "More than one CD matched the keyword, or no matching CD is found.  Please keep searching "
                         "until a matching CD is found."},
        {kDiscsMessage, "This album is consisted of %d CDs.  Please select a CD to register to Playlist."},
        {kDiscEntry, "%d"},
        {kTipBack, "Back to the previous page."},
        {kTipForward, "Go to the next page."},
        {kTipStop, "Stop loading this page."},
        {kTipRefresh, "Refresh the page."},
        {kTipRegister, "Register the displayed CD information to Playlist."},
        {kTipNewSearch, "Set the new search keyword."},
        {kTipClose, "Close the window."},
        {kConfirmMessage, "Register the contents of album title: %s\r\n, artist: %s\r\n\r\n to Playlist.  "},
        {kNoKeyword, "Search keyword is not entered."},
        {kDownloadFailed, "Fail to download the data.  Please try again."},
        {kNotFound, "Cannot find CD information."},
        {kHelloUser, "Orvex"},
        {kHelloHost, "zentaro.local"},
        {kClientName, "Orvex"},
        {kClientVersion, "3.0"},
        {kFirstGuidance, "CDの検索をしてください。"},
    });

const platform::res::StringTable kJapanese(kModule, LANGID_JAPANESE,
                                           {
                                               {kDiscsMessage, "このアルバムは%d枚のCDで構成されています。"
                                                               "プレイリストへ登録するCDを選択してください。"},
                                               {kDiscEntry, "%d枚目"},
                                           });

constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

DialogTemplate source_select() {
  DialogTemplate t{"Search CD information", kDialog, 0, 0, 0, 220, 80};
  t.items = {
      {-1, "Static", "Please select the site to search CD information.", SS_LEFT, 0, 7, 7, 206, 10},
      {kSourceList, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, 7, 22, 140, 60},
      {kByKeyCheck, "Button", "Search by CD key", BS_AUTOCHECKBOX, 0, 7, 40, 100, 10, true},
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 110, 59, 50, 14},
      {IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 163, 59, 50, 14},
  };
  return t;
}

DialogTemplate keyword() {
  DialogTemplate t{"検索キーワード", kDialog, 0, 0, 0, 260, 130};
  t.items = {
      {kKeywordGroup, "Button", "キーワードの種類", BS_GROUPBOX, 0, 7, 20, 246, 84},
      {kRadioAlbum, "Button", "アルバム名", BS_AUTORADIOBUTTON | WS_GROUP, 0, 14, 32, 60, 10},
      {kEditAlbum, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, 0, 80, 31, 166, 12},
      {kRadioArtist, "Button", "アーティスト名", BS_AUTORADIOBUTTON, 0, 14, 50, 60, 10},
      {kEditArtist, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, 0, 80, 49, 166, 12},
      {kRadioSong, "Button", "曲名", BS_AUTORADIOBUTTON, 0, 14, 68, 60, 10},
      {kEditSong, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, 0, 80, 67, 166, 12},
      {kRadioProduct, "Button", "商品番号", BS_AUTORADIOBUTTON, 0, 14, 86, 60, 10},
      {kEditProduct, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, 0, 80, 85, 166, 12},
      {IDOK, "Button", "検索", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 90, 110, 50, 14},
      {IDCANCEL, "Button", "キャンセル", BS_PUSHBUTTON | WS_TABSTOP, 0, 145, 110, 50, 14},
      {kHelpButton, "Button", "ﾍﾙﾌﾟ", BS_PUSHBUTTON | WS_TABSTOP, 0, 200, 110, 50, 14},
      {kSetupButton, "Button", "設定", BS_PUSHBUTTON, 0, 7, 110, 50, 14, true},
      {kPoweredBy, "Static", "Powered by", SS_LEFT, 0, 100, 7, 40, 8},
      {kIcon1, "Static", "", SS_ICON, 0, 160, 0, 21, 20},
      {kIcon2, "Static", "", SS_ICON, 0, 181, 0, 21, 20},
      {kIcon3, "Static", "", SS_ICON, 0, 202, 0, 21, 20},
      {kIcon4, "Static", "", SS_ICON, 0, 223, 0, 21, 20},
  };
  return t;
}

DialogTemplate match_choice() {
  DialogTemplate t{"Choice", kDialog, 0, 0, 0, 220, 120};
  t.items = {
      {-1, "Static", "More than one items matched.", SS_LEFT, 0, 7, 7, 206, 10},
      {kMatchList, "ListBox", "", LBS_NOTIFY | WS_TABSTOP, 0, 7, 20, 206, 74},
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 163, 99, 50, 14},
  };
  return t;
}

DialogTemplate register_confirm() {
  DialogTemplate t{"Register Confirmation", kDialog, 0, 0, 0, 240, 90};
  t.items = {
      {kConfirmIcon, "Static", "", SS_ICON, 0, 7, 7, 21, 20},
      {kMessage, "Static", "", SS_LEFT, 0, 35, 7, 198, 44},
      {kCheck, "Button", "In the future, do not show this message.", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 35, 54, 198, 10},
      {IDOK, "Button", "Yes", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 128, 70, 50, 14},
      {IDCANCEL, "Button", "No", BS_PUSHBUTTON | WS_TABSTOP, 0, 183, 70, 50, 14},
  };
  return t;
}

DialogTemplate register_done() {
  DialogTemplate t{"Register is completed.", kDialog, 0, 0, 0, 200, 70};
  t.items = {
      {kDoneIcon, "Static", "", SS_ICON, 0, 7, 7, 21, 20},
      {kMessage, "Static", "Registered to Playlist", SS_LEFT, 0, 35, 10, 158, 10},
      {kCheck, "Button", "Display the artist's page.", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 35, 30, 158, 10},
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 143, 49, 50, 14},
  };
  return t;
}

DialogTemplate select_cd() {
  DialogTemplate t{"Select CD", kDialog, 0, 0, 0, 220, 90};
  t.items = {
      {kSelectMessage, "Static", "", SS_LEFT, 0, 7, 7, 206, 30},
      {-1, "Static", "CD to register:", SS_LEFT, 0, 7, 44, 60, 10},
      {kDiscList, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, 70, 42, 100, 60},
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 163, 69, 50, 14},
  };
  return t;
}

DialogTemplate cddb_lookup() {
  DialogTemplate t{"ﾀﾞｲｱﾛｸﾞ", kDialog, 0, 0, 0, 186, 95};
  t.items = {
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 129, 7, 50, 14},
      {IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 129, 24, 50, 14},
  };
  return t;
}

DialogTemplate store_browser() {
  DialogTemplate t{"CD Search", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 466, 325};
  // Places are set by the window's own layout.
  t.items = {
      {kStoreBrowser, kWebBrowserClass, "", WS_TABSTOP, 0, 4, 40, 458, 245},
      {kStoreBack, "Button", "＜戻る", BS_PUSHBUTTON | WS_TABSTOP, 0, 4, 4, 50, 15},
      {kStoreForward, "Button", "進む＞", BS_PUSHBUTTON | WS_TABSTOP, 0, 57, 4, 50, 15},
      {kStoreStop, "Button", "中止", BS_PUSHBUTTON | WS_TABSTOP, 0, 117, 4, 50, 15},
      {kStoreRefresh, "Button", "更新", BS_PUSHBUTTON | WS_TABSTOP, 0, 177, 4, 50, 15},
      {kStoreAddress, "Edit", "", ES_AUTOHSCROLL | ES_READONLY, 0, 4, 23, 458, 13},
      {kStoreGuidance, "Static", "ガイダンスがここに表示されます", SS_LEFT, 0, 4, 301, 248, 20},
      {kStoreRegister, "Button", "プレイリストへ登録", BS_PUSHBUTTON | WS_TABSTOP, 0, 256, 301, 100, 20},
      {kStoreNewSearch, "Button", "再検索", BS_PUSHBUTTON | WS_TABSTOP, 0, 359, 301, 50, 20},
      {kStoreClose, "Button", "閉じる", BS_PUSHBUTTON | WS_TABSTOP, 0, 412, 301, 50, 20},
  };
  return t;
}

const bool kRegistered = [] {
  for (LANGID lang : {LANGID_ENGLISH_US}) {
    platform::res::add_dialog(kModule, lang, kSourceSelectDlg, source_select());
    platform::res::add_dialog(kModule, lang, kKeywordDlg, keyword());
    platform::res::add_dialog(kModule, lang, kMatchChoiceDlg, match_choice());
    platform::res::add_dialog(kModule, lang, kRegisterConfirmDlg, register_confirm());
    platform::res::add_dialog(kModule, lang, kRegisterDoneDlg, register_done());
    platform::res::add_dialog(kModule, lang, kSelectCdDlg, select_cd());
    platform::res::add_dialog(kModule, lang, kCddbLookupDlg, cddb_lookup());
    platform::res::add_dialog(kModule, lang, kStoreBrowserDlg, store_browser());
  }
  return true;
}();

}  // namespace

CString string(UINT id) { return CString(platform::res::find_string(kModule, id).value_or("")); }

}  // namespace lookup::res
