/*
 * Builds the lookup's texts, icons and dialog templates in memory and registers them with the
 * platform under kModule. It all happens during static initialisation, in order of definition: the
 * two string tables, then kRegistered, whose initialiser turns the picture functions into icons
 * through icon_of and calls each template function once. Everything has internal linkage, so other
 * code reaches these resources by module name and id, not by symbol. The ids come from
 * resources.h, but the icon statics in the templates repeat icon ids as text, so the two must
 * change together.
 */
#include "resources.h"

#include <cmath>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/controls/static.h"
#include "platform/net/browser.h"
#include "platform/resource_file.h"
#include "platform/resources.h"

namespace lookup::res {

namespace {

// The placeholders are a contract with the code that formats the texts: kDiscsMessage and
// kDiscEntry take one integer, kConfirmMessage takes two strings, title first and artist second. A
// change of their kind, number or order needs the same change there.
const platform::res::StringTable kEnglish(
    kModule, LANGID_ENGLISH_US,
    {
        {kStoreName, "CDNOW JAPAN"},
        {kBrowserCaption, "CD Search\n"},
        {kCddbName, "CDDB"},
        {kLocalDbName, "HDD CD DB"},
        {kSearching, "Searching CD..."},
        {kFound,
         "CD is found.  Please verify the contents, and click the [Register to Playlist] button to "
         "register."},
        {kKeepSearching,
         "More than one CD matched the keyword, or no matching CD is found.  Please keep searching "
         "until a matching CD is found."},
        {kDiscsMessage,
         "This album is consisted of %d CDs.  Please select a CD to register to Playlist."},
        {kDiscEntry, "%d"},
        {kTipBack, "Back to the previous page."},
        {kTipForward, "Go to the next page."},
        {kTipStop, "Stop loading this page."},
        {kTipRefresh, "Refresh the page."},
        {kTipRegister, "Register the displayed CD information to Playlist."},
        {kTipNewSearch, "Set the new search keyword."},
        {kTipClose, "Close the window."},
        {kConfirmMessage,
         "Register the contents of album title: %s\r\n, artist: %s\r\n\r\n to Playlist.  "},
        {kNoKeyword, "Search keyword is not entered."},
        {kDownloadFailed, "Fail to download the data.  Please try again."},
        {kNotFound, "Cannot find CD information."},
        {kHelloUser, "Orvex"},
        {kHelloHost, "zentaro.local"},
        {kClientName, "Orvex"},
        {kClientVersion, "3.0"},
        {kFirstGuidance, "CDの検索をしてください。"},
    });

// Holds just the two disc texts; the other ids have an entry only in kEnglish. The placeholders
// must match those of kEnglish: disc 2 reads "2" there and "2枚目" here.
const platform::res::StringTable kJapanese(kModule, LANGID_JAPANESE,
                                           {
                                               {kDiscsMessage,
                                                "このアルバムは%d枚のCDで構成されています。"
                                                "プレイリストへ登録するCDを選択してください。"},
                                               {kDiscEntry, "%d枚目"},
                                           });

// ---- Icons: drawn here rather than shipped. Each is a picture over a 32 x 32 grid, given
// at 32 and at 16 pixels.

using Picture = uint32_t (*)(double x, double y);  // 0 (transparent) or 0xFFRRGGBB
constexpr uint32_t kClear = 0;

double dist(double x, double y, double cx, double cy) { return std::hypot(x - cx, y - cy); }

// Distance from (x, y) to the segment from (ax, ay) to (bx, by).
double to_segment(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  // t tells where the point projects onto the line: 0 at the first end, 1 at the second. The
  // divisor is the squared length, so the two ends must differ, as they do in the calls here.
  double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
  // Clamping gives a stroke round ends and stops it from running on along the line. For (30, 30)
  // and the magnifier's handle, (20.5, 20.5) to (28, 28), t is 142.5 / 112.5 = 1.27, cut to 1, so
  // the result is the 2.83 to (28, 28).
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return dist(x, y, ax + t * dx, ay + t * dy);
}

uint32_t disc(double x, double y) {  // a compact disc
  const double r = dist(x, y, 16, 16);
  // The tests go by distance from the centre and each relies on the ones before it, so their order
  // matters: outside and hole first, then the two thin rims, then the hub.
  if (r > 15 || r < 3) return kClear;
  if (r > 14 || r < 4) return 0xFF505058;
  if (r < 6.5) return 0xFF9098A0;
  // The highlight lies towards the upper left: (8, 8) and (24, 24) both have r = 11.3, but their
  // sums are 16 and 48, so only the first is light.
  return (x + y < 26 && r > 9) ? 0xFFF0F4FF : 0xFFC8CCD8;
}

uint32_t note(double x, double y) {  // a music note
  // An ellipse around (11, 24) with half axes 6 and 4.5. It reaches x = 17 and so overlaps the
  // stem, which starts at 15; that keeps the two joined. y grows downwards.
  const bool head = std::pow((x - 11) / 6.0, 2) + std::pow((y - 24) / 4.5, 2) <= 1;
  const bool stem = x >= 15 && x < 17.5 && y >= 4 && y <= 24;
  // The two strokes meet at (25, 12). 1.6 and 1.4 are half widths, since to_segment measures from
  // the middle of a stroke.
  const bool flag = to_segment(x, y, 17, 5, 25, 12) < 1.6 || to_segment(x, y, 25, 12, 24, 17) < 1.4;
  return head || stem || flag ? 0xFF1A3AA8 : kClear;
}

uint32_t magnifier(double x, double y) {  // a search glass
  const double r = dist(x, y, 13, 13);
  // Glass and frame are decided before the handle. The handle starts 10.6 from the lens centre,
  // just past the frame, and the part of its round end that reaches back is hidden by these
  // earlier tests.
  if (r < 7.5) return 0xFFB8DCF4;
  if (r < 10.5) return 0xFF303038;
  return to_segment(x, y, 20.5, 20.5, 28, 28) < 2.6 ? 0xFF8A4A1C : kClear;
}

uint32_t globe(double x, double y) {  // the world wide web
  const double r = dist(x, y, 16, 16);
  if (r > 15) return kClear;
  // The rim is decided before the lines, so these stop 13.8 from the centre.
  if (r > 13.8) return 0xFF103878;
  // Two axes, two parallels at y 9 and 23, and an ellipse with half axes 7 and 14 for the curved
  // meridians. The last term tests the ellipse equation, not a distance, so 0.12 is no width in
  // grid units: at y = 16 it covers 6.57 to 7.41 from the centre, about 0.84.
  const bool line =
      std::fabs(x - 16) < 0.9 || std::fabs(y - 16) < 0.9 || std::fabs(y - 9) < 0.7 ||
      std::fabs(y - 23) < 0.7 ||
      std::fabs(std::pow((x - 16) / 7.0, 2) + std::pow((y - 16) / 14.0, 2) - 1) < 0.12;
  return line ? 0xFFE8F0FF : 0xFF2A70C8;
}

uint32_t information(double x, double y) {  // asks the user: an "i" in a blue ball
  const double r = dist(x, y, 16, 16);
  if (r > 15) return kClear;
  // Dot and stem both stay within 10 of the centre, so testing the letter ahead of the rim, which
  // starts at 14, does not cut into the rim.
  const bool letter = dist(x, y, 16, 8.5) < 2.4 || (x >= 14 && x < 18.5 && y >= 13 && y < 25.5);
  return letter ? 0xFFFFFFFF : (r > 14 ? 0xFF102C80 : 0xFF2A58D0);
}

uint32_t done(double x, double y) {  // completed: a tick in a green ball
  const double r = dist(x, y, 16, 16);
  if (r > 15) return kClear;
  // The strokes share the point (14, 22), where their round ends close the corner. The farthest
  // end, (24, 10), is 10 from the centre, so with the half width of 2.2 the tick stays inside the
  // rim.
  const bool tick =
      to_segment(x, y, 8.5, 16.5, 14, 22) < 2.2 || to_segment(x, y, 14, 22, 24, 10) < 2.2;
  return tick ? 0xFFFFFFFF : (r > 14 ? 0xFF106028 : 0xFF22A048);
}

// Asks the picture for one colour per pixel and does no averaging, so with the pictures here a
// pixel is either clear or fully opaque.
std::string icon_of(Picture picture) {
  std::vector<platform::res::IconImage> images;
  for (int size : {32, 16}) {
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    // Sampling at pixel centres keeps both sizes on the same 32-unit grid. At size 32 the samples
    // run 0.5, 1.5 up to 31.5; at 16 the step is 2 and they run 1, 3 up to 31.
    const double step = 32.0 / size;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        pixels[static_cast<size_t>(y) * size + x] = picture((x + 0.5) * step, (y + 0.5) * step);
    images.push_back({0, 0, platform::res::icon_bmp(size, size, pixels.data())});
  }
  return platform::res::encode_icon(images);
}

// Shared by the templates except store_browser, which has a minimise box in place of the modal
// frame.
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// The combo box starts empty, so its entries must be added at run time. By Windows convention its
// height of 60 is that with the list open, which is why it may reach down to 82 in a dialog 80
// units high.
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

// The item order carries meaning: WS_GROUP on kRadioAlbum opens the radio group and on IDOK ends
// it, so choosing one of the four radio buttons clears the others; one added after IDOK would fall
// outside the group. The icon statics name their pictures by number: "#3037" is kIconDisc, "#3040"
// kIconNote, "#3039" kIconSearch and "#3038" kIconWeb.
DialogTemplate keyword() {
  DialogTemplate t{"検索キーワード", kDialog, 0, 0, 0, 260, 130};
  t.items = {
      {kKeywordGroup, "Button", "キーワードの種類", BS_GROUPBOX, 0, 7, 20, 246, 84},
      {kRadioAlbum, "Button", "アルバム名", BS_AUTORADIOBUTTON | WS_GROUP, 0, 14, 32, 60, 10},
      {kEditAlbum, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 80, 31, 166, 12},
      {kRadioArtist, "Button", "アーティスト名", BS_AUTORADIOBUTTON, 0, 14, 50, 60, 10},
      {kEditArtist, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 80, 49, 166, 12},
      {kRadioSong, "Button", "曲名", BS_AUTORADIOBUTTON, 0, 14, 68, 60, 10},
      {kEditSong, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 80, 67, 166, 12},
      {kRadioProduct, "Button", "商品番号", BS_AUTORADIOBUTTON, 0, 14, 86, 60, 10},
      {kEditProduct, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 80, 85, 166, 12},
      {IDOK, "Button", "検索", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 90, 110, 50, 14},
      {IDCANCEL, "Button", "キャンセル", BS_PUSHBUTTON | WS_TABSTOP, 0, 145, 110, 50, 14},
      {kHelpButton, "Button", "ﾍﾙﾌﾟ", BS_PUSHBUTTON | WS_TABSTOP, 0, 200, 110, 50, 14},
      {kSetupButton, "Button", "設定", BS_PUSHBUTTON, 0, 7, 110, 50, 14, true},
      {kPoweredBy, "Static", "Powered by", SS_LEFT, 0, 100, 7, 40, 8},
      {kIcon1, "Static", "#3037", SS_ICON, 0, 160, 0, 21, 20},
      {kIcon2, "Static", "#3040", SS_ICON, 0, 181, 0, 21, 20},
      {kIcon3, "Static", "#3039", SS_ICON, 0, 202, 0, 21, 20},
      {kIcon4, "Static", "#3038", SS_ICON, 0, 223, 0, 21, 20},
  };
  return t;
}

// LBS_NOTIFY makes the list box, which starts empty, report selection changes and double clicks to
// the dialog. OK is the only button.
DialogTemplate match_choice() {
  DialogTemplate t{"Choice", kDialog, 0, 0, 0, 220, 120};
  t.items = {
      {-1, "Static", "More than one items matched.", SS_LEFT, 0, 7, 7, 206, 10},
      {kMatchList, "ListBox", "", LBS_NOTIFY | WS_TABSTOP, 0, 7, 20, 206, 74},
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 163, 99, 50, 14},
  };
  return t;
}

// The buttons read Yes and No but carry IDOK and IDCANCEL, so code must not wait for IDYES or
// IDNO. kMessage starts empty and needs its text at run time.
DialogTemplate register_confirm() {
  DialogTemplate t{"Register Confirmation", kDialog, 0, 0, 0, 240, 90};
  t.items = {
      {kConfirmIcon, "Static", "#3035", SS_ICON, 0, 7, 7, 21, 20},
      {kMessage, "Static", "", SS_LEFT, 0, 35, 7, 198, 44},
      {kCheck, "Button", "In the future, do not show this message.", BS_AUTOCHECKBOX | WS_TABSTOP,
       0, 35, 54, 198, 10},
      {IDOK, "Button", "Yes", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 128, 70, 50, 14},
      {IDCANCEL, "Button", "No", BS_PUSHBUTTON | WS_TABSTOP, 0, 183, 70, 50, 14},
  };
  return t;
}

// Uses kMessage and kCheck like register_confirm, but with another sense: a tick here asks for the
// artist's page, while there it turns the message off.
DialogTemplate register_done() {
  DialogTemplate t{"Register is completed.", kDialog, 0, 0, 0, 200, 70};
  t.items = {
      {kDoneIcon, "Static", "#3033", SS_ICON, 0, 7, 7, 21, 20},
      {kMessage, "Static", "Registered to Playlist", SS_LEFT, 0, 35, 10, 158, 10},
      {kCheck, "Button", "Display the artist's page.", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 35, 30, 158,
       10},
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 143, 49, 50, 14},
  };
  return t;
}

// Both kSelectMessage and kDiscList start empty and are to be filled once the number of discs is
// known.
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

// Has just the two buttons; the template gives no place for a text or a result.
DialogTemplate cddb_lookup() {
  DialogTemplate t{"ﾀﾞｲｱﾛｸﾞ", kDialog, 0, 0, 0, 186, 95};
  t.items = {
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 129, 7, 50, 14},
      {IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 129, 24, 50, 14},
  };
  return t;
}

// By Windows convention the items stand in tab order, the page first. kStoreAddress is read-only
// and has no WS_TABSTOP, so it shows an address without taking typed input, and the Tab key passes
// it by.
DialogTemplate store_browser() {
  DialogTemplate t{"CD Search", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 466,
                   325};
  // Places are set by the window's own layout.
  t.items = {
      {kStoreBrowser, kWebBrowserClass, "", WS_TABSTOP, 0, 4, 40, 458, 245},
      {kStoreBack, "Button", "＜戻る", BS_PUSHBUTTON | WS_TABSTOP, 0, 4, 4, 50, 15},
      {kStoreForward, "Button", "進む＞", BS_PUSHBUTTON | WS_TABSTOP, 0, 57, 4, 50, 15},
      {kStoreStop, "Button", "中止", BS_PUSHBUTTON | WS_TABSTOP, 0, 117, 4, 50, 15},
      {kStoreRefresh, "Button", "更新", BS_PUSHBUTTON | WS_TABSTOP, 0, 177, 4, 50, 15},
      {kStoreAddress, "Edit", "", ES_AUTOHSCROLL | ES_READONLY, 0, 4, 23, 458, 13},
      {kStoreGuidance, "Static", "ガイダンスがここに表示されます", SS_LEFT, 0, 4, 301, 248, 20},
      {kStoreRegister, "Button", "プレイリストへ登録", BS_PUSHBUTTON | WS_TABSTOP, 0, 256, 301, 100,
       20},
      {kStoreNewSearch, "Button", "再検索", BS_PUSHBUTTON | WS_TABSTOP, 0, 359, 301, 50, 20},
      {kStoreClose, "Button", "閉じる", BS_PUSHBUTTON | WS_TABSTOP, 0, 412, 301, 50, 20},
  };
  return t;
}

// The variable is there for its initialiser: the lambda runs on the spot and registers the icons
// and dialogs. No outside code can refer to it by name, so this object file has to be linked in
// for its own sake.
const bool kRegistered = [] {
  const struct {
    UINT id;
    Picture picture;
  } icons[] = {{kIconDisc, disc}, {kIconNote, note},           {kIconSearch, magnifier},
               {kIconWeb, globe}, {kIconConfirm, information}, {kIconDone, done}};
  for (const auto& i : icons)
    platform::res::add_resource(kModule, platform::res::kIcon, LANGID_ENGLISH_US, i.id,
                                icon_of(i.picture));
  // With one language in the list, the Japanese texts of keyword and store_browser are registered
  // as US English too. A language added here would get the same templates, not translated ones.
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

}  // namespace lookup::res
