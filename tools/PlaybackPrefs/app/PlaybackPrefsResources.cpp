// The playback settings program's resources: its string table and page templates in
// English and Japanese, and the sheet's icon (drawn here). The shortcut file names and the
// verb texts written into the file classes stay the same in every language: they are
// stored, and a later run compares with them.
#include <cmath>
#include <cstdint>

#include "PlaybackPrefs.h"
#include "platform/controls/button.h"
#include "platform/controls/static.h"
#include "platform/resource_file.h"

namespace playbackprefs {

namespace {

// One language's texts. Both tables fill it by position and nearly all fields are plain strings,
// so two swapped entries would compile and show the wrong label; a new field needs its entry at
// the same place in each table.
struct Texts {
  const char* font;
  int point_size;
  const char *associate, *disc_heading, *disc_prompt, *cd, *dvd, *files_heading, *files_prompt;
  const char *avi, *quicktime, *mpeg, *midi, *audio, *double_click;
  const char *startup, *startup_line1, *startup_line2, *startup_box;
};

constexpr Texts kEnglish{
    "MS Shell Dlg",
    8,
    "Associate File Types",
    "<Play the disc in the drive>",
    "Please select the disc you want to play with Orvex application.",
    "Music &CD, Video CD",
    "&DVD VIDEO",
    "<Play AV files>",
    "Select the file extension you want to associate with Orvex.",
    "A&VI file [avi]",
    "&QuickTime file [mov qt]",
    "MP&EG file [enc m1v mp2 mp3 mpa mpe mpeg mpg]",
    "&MIDI file [mid rmi smf]",
    "&Audio file [aif aifc aiff au snd wav]",
    "You will be able to play the files with Orvex application by double clicking.",
    "Add to StartUp",
    "Add Orvex Launcher to Start Up, and Orvex Launcher",
    "launches automatically when Windows starts.",
    "Add Orvex Launcher to &StartUp folder"};

constexpr Texts kJapanese{
    "ＭＳ Ｐゴシック",
    9,
    "ファイルの関連付け",
    "<ドライブのディスクを再生>",
    "Orvex アプリケーションで再生するディスクを選択してください。",
    "音楽CD、ビデオCD(&C)",
    "DVDビデオ(&D)",
    "<AVファイルを再生>",
    "Orvex に関連付けるファイルの拡張子を選択してください。",
    "AVIファイル(&V) [avi]",
    "QuickTimeファイル(&Q) [mov qt]",
    "MPEGファイル(&E) [enc m1v mp2 mp3 mpa mpe mpeg mpg]",
    "MIDIファイル(&M) [mid rmi smf]",
    "オーディオファイル(&A) [aif aifc aiff au snd wav]",
    "ダブルクリックすると、Orvex アプリケーションでファイルを再生できるようになります。",
    "スタートアップに追加",
    "Orvex Launcher をスタートアップに追加すると、",
    "Windows の起動時に Orvex Launcher が自動的に起動します。",
    "Orvex Launcher をスタートアップ フォルダに追加する(&S)"};

// Labels get the id -1 because no page code looks them up. The default height of 8 holds one line;
// the double-click hint passes 18 so that it can wrap onto a second.
DialogItem label(const char* s, int x, int y, int cx, int cy = 8) {
  return {-1, "Static", s, SS_LEFT, 0, x, y, cx, cy};
}
// An auto check box flips itself when clicked, so the pages' OnBox handlers only have to mark the
// page as changed.
DialogItem box(int id, const char* s, int x, int y, bool hidden = false) {
  return {id, "Button", s, BS_AUTOCHECKBOX | WS_TABSTOP, 0, x, y, 220, 10, hidden};
}

// Positions and sizes are in dialog units, which scale with the font, so one layout serves both
// the 8-point English and the 9-point Japanese texts.
DialogTemplate page(const Texts& t, const char* caption, std::vector<DialogItem> items) {
  DialogTemplate d;
  d.caption = caption;
  d.style = WS_CHILD | WS_CAPTION | DS_MODALFRAME;
  d.cx = 250;
  d.cy = 174;
  d.font = t.font;
  d.point_size = t.point_size;
  d.items = std::move(items);
  return d;
}

// Registers both pages for one language under the same ids, so only the language tells the
// templates apart. The items' order is also the tab order; the disc boxes come first although kCd
// and kDvd stand late in Box, since ids and not positions link a box to its tick.
void register_pages(LANGID lang, const Texts& t) {
  platform::res::add_dialog(
      kModule, lang, IDD_ASSOCIATE,
      page(t, t.associate,
           {label(t.disc_heading, 7, 7, 236), label(t.disc_prompt, 14, 19, 229),
            box(IDC_CD, t.cd, 21, 31), box(IDC_DVD, t.dvd, 21, 43, true),
            label(t.files_heading, 7, 62, 236), label(t.files_prompt, 14, 74, 229),
            box(IDC_AVI, t.avi, 21, 86), box(IDC_QUICKTIME, t.quicktime, 21, 98),
            box(IDC_MPEG, t.mpeg, 21, 110), box(IDC_MIDI, t.midi, 21, 122),
            box(IDC_AUDIO, t.audio, 21, 134), label(t.double_click, 7, 152, 236, 18)}));
  platform::res::add_dialog(
      kModule, lang, IDD_STARTUP,
      page(t, t.startup,
           {label(t.startup_line1, 7, 7, 236), label(t.startup_line2, 7, 19, 236),
            box(IDC_STARTUP, t.startup_box, 14, 38)}));
}

// A strip of film with a play mark on its frame, over a 32 x 32 grid.
uint32_t player_picture(double x, double y) {
  // Ranges include their lower and exclude their upper bound. Colours are ARGB, so the 0 returned
  // outside the strip is fully transparent.
  if (x < 2 || x >= 30 || y < 5 || y >= 27) return 0;
  if (x < 3 || x >= 29 || y < 6 || y >= 26) return 0xFF101010;  // the outline
  if (y < 9 || y >= 23) {                                       // the sprocket rows
    // The place within a pattern that repeats every 4 units from the inner edge at x = 3, with a
    // hole from 1 to 3. So x = 4.5 gives 1.5, a hole, and x = 6.5 gives 3.5, the film between two
    // holes.
    const double u = std::fmod(x - 3, 4);
    const bool hole = u >= 1 && u < 3 && ((y >= 6.8 && y < 8.2) || (y >= 23.8 && y < 25.2));
    return hole ? 0xFFF0F0F0 : 0xFF303030;
  }
  // The frame, with a yellow play triangle pointing right.
  const double half = (x - 11) * 5.0 / 11;  // the triangle's half height, 0 at its tip side
  // The allowed distance from the middle line y = 16 shrinks from left to right: 5 at x = 11, 2.5
  // at x = 16.5 and nearly 0 just before x = 22, which makes the point on the right.
  if (x >= 11 && x < 22 && std::abs(y - 16) < 5 - half) return 0xFFF8D030;
  return 0xFF3060B0;
}

// The lambda runs while the program's static objects are initialised, and its work is the
// registering; the bool only gives it something to initialise. The text tables are constexpr, so
// they are ready whatever the order of initialisation.
const bool kRegistered = [] {
  // The backslash in IDS_VERBS separates the two menu texts; read_commands splits the string
  // there.
  platform::res::add_strings(kModule, LANGID_ENGLISH_US,
                             {
                                 {IDS_DESKTOP_LINK, "AV Player Setup.lnk"},
                                 {IDS_NOT_DONE, "AV Player settings were not done."},
                                 {IDS_STARTUP_LINK, "Springboard.lnk"},
                                 {IDS_VERBS, "&Open\\&Play"},
                                 {IDS_NO_UI_LIBRARY,
                                  "Can not launch AV Player Setup because UI Library is not "
                                  "installed. Install UI Library using the "
                                  "product recovery CD-ROM."},
                                 {IDS_NOT_ADMIN,
                                  "You do not have sufficient security privileges to change AV "
                                  "Player settings.\nPlease log on again as "
                                  "an administrator to change the settings."},
                                 {IDS_TITLE, "AV Player Setup"},
                             });
  // The two link names and the verbs have no entry here. For IDS_VERBS and IDS_STARTUP_LINK,
  // read_commands and startup_link_path carry fallbacks equal to the English strings; keep them
  // equal, or values already stored will no longer match.
  platform::res::add_strings(
      kModule, LANGID_JAPANESE,
      {
          {IDS_NOT_DONE, "AVプレーヤーの設定は行われませんでした。"},
          {IDS_NO_UI_LIBRARY,
           "UI Library がインストールされていないため、AVプレーヤーの設定を起動できません。"
           "製品のリカバリ CD-ROM を使って UI Library をインストールしてください。"},
          {IDS_NOT_ADMIN,
           "AVプレーヤーの設定を変更するためのセキュリティ権限がありません。\n"
           "設定を変更するには、管理者としてログオンし直してください。"},
          {IDS_TITLE, "AVプレーヤーの設定"},
      });
  register_pages(LANGID_ENGLISH_US, kEnglish);
  register_pages(LANGID_JAPANESE, kJapanese);
  // The icon holds no text, so it is registered once, under English.
  platform::res::add_resource(kModule, platform::res::kIcon, LANGID_ENGLISH_US, IDI_SHEET,
                              platform::res::draw_icon(player_picture));
  return true;
}();

}  // namespace
}  // namespace playbackprefs
