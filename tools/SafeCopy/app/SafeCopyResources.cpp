// The backup program's resources: its string table and page templates in English and
// Japanese, and the sheet's icon (drawn here).
#include <cmath>
#include <cstdint>

#include "SafeCopy.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/resource_file.h"

namespace safecopy {

namespace {

// Registers the program's texts, its two page templates and a computed icon with the platform's
// resource store, under the module name the enum ids belong to. The work is done by the
// initializer of one constant, so it needs no call from elsewhere. Two language records hold the
// words that differ between the pages, and one builder turns a record into a template, which keeps
// the layout the same in both languages. The records are compile-time constants, so they are ready
// before that initializer runs.
struct Texts {
  const char* font;
  int point_size;
  const char *backup, *backup_prompt, *restore, *restore_prompt, *browse;
};

constexpr Texts kEnglish{
    "MS Shell Dlg", 8,
    "Backup",       "Backup Orvex data.  Please specify the folder for backup.",
    "Restore",      "Restore Orvex data.  Please specify the folder for restore.",
    "&Browse"};
constexpr Texts kJapanese{
    "ＭＳ Ｐゴシック",
    9,
    "バックアップ",
    "Orvex のデータをバックアップします。バックアップ先のフォルダを指定してください。",
    "リストア",
    "Orvex のデータをリストアします。リストアするバックアップのフォルダを指定してください。",
    "参照(&B)..."};

// Both pages share this layout and differ in caption, prompt and control ids. The prompt has id -1
// because no code looks it up. The folder box ends at 10 + 155 = 165 and the button spans 170 to
// 220, the prompt's right edge. Box and button are both centred on 47 (40 + 14 / 2 and 39 + 16 /
// 2). The item order is also the Tab order.
DialogTemplate page(const Texts& t, const char* caption, const char* prompt, int edit_id,
                    int browse_id) {
  DialogTemplate d;
  d.caption = caption;
  d.style = WS_CHILD | WS_CAPTION | DS_MODALFRAME;
  d.cx = 230;
  d.cy = 80;
  d.font = t.font;
  d.point_size = t.point_size;
  d.items = {
      {-1, "Static", prompt, 0, 0, 10, 12, 210, 20},
      {edit_id, "Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 10, 40, 155, 14},
      {browse_id, "Button", t.browse, BS_PUSHBUTTON | WS_TABSTOP, 0, 170, 39, 50, 16},
  };
  return d;
}

// A database drum with a green arrow going into it, over a 32 x 32 grid.
uint32_t backup_picture(double x, double y) {
  // The arrow, top right: a shaft and a head pointing down.
  if (x >= 22.5 && x < 27.5 && y >= 1 && y < 9)
    return (x < 23.5 || x >= 26.5) ? 0xFF1C6A28 : 0xFF3CB04C;
  // The head narrows from a half width of 6 at y = 9 to 0 at y = 16, so at y = 12.5 it spans 22 to
  // 28. The arrow is tested before the drum because the head's left corner, from x = 19, overlaps
  // the drum, which reaches to x = 23.
  if (y >= 9 && y < 16) {
    const double half = (16 - y) * 6.0 / 7;
    if (std::abs(x - 25) < half) return std::abs(x - 25) >= half - 1.2 ? 0xFF1C6A28 : 0xFF3CB04C;
  }
  // The drum: an elliptic top face, a body with two bands, a rounded bottom.
  constexpr double cx = 13, rx = 10, ry = 3.5, top = 10, bottom = 27;
  const double dx = (x - cx) / rx;
  // Outside the drum's width the pixel is left fully transparent; this also keeps the square root
  // below from a negative argument.
  if (std::abs(dx) >= 1) return 0;
  // Height of the ellipse above its centre line in this column: 3.5 at x = 13, 2.8 at x = 19.
  // Adding it to the top, bands and bottom gives them all the same curve.
  const double arc = ry * std::sqrt(1 - dx * dx);
  const bool edge = std::abs(dx) > 0.88;
  if (y >= top - arc && y < top + arc) {
    const bool rim = std::abs(y - top) > arc - 1.1 || edge;
    return rim ? 0xFF203050 : 0xFF9CC0E8;
  }
  if (y >= top + arc && y < bottom + arc) {
    if (edge || y >= bottom + arc - 1.1) return 0xFF203050;
    // In the middle column the bands cover y from 19.5 to 20.5 and from 25 to 26.
    for (double band : {16.0, 21.5})
      if (y >= band + arc && y < band + arc + 1) return 0xFF30508C;
    return 0xFF4878B8;
  }
  return 0;
}

// The value itself carries nothing; the constant exists so that its initializer runs during
// start-up.
const bool kRegistered = [] {
  platform::res::add_strings(
      kModule, LANGID_ENGLISH_US,
      {
          {IDS_CAPTION, "Orvex Data Backup/Restore"},
          {IDS_BROWSE_TITLE, "Select of folder"},
          {IDS_BACKUP_DONE, "Backup is completed."},
          {IDS_BACKUP_FAILED, "Fail to back up."},
          {IDS_OLE_FAILED, "Fail to initialize OLE. Please verify the version of OLE library."},
          {IDS_RESTORE_DONE, "Restore of backup data is completed."},
          {IDS_RESTORE_CONFIRM, "The current database will not be available since it is replaced."},
          {IDS_RESTORE_FAILED, "Fail to restore the backup data."},
          {IDS_NO_UI_LIBRARY,
           "Can not launch SafeCopy.exe because UI Library is not installed. Install UI Library "
           "using the "
           "product recovery CD-ROM."},
          {IDS_BACKUP_BAR_RUNNING, "Cannot backup since Orvex is running.\nPlease exit Orvex."},
          {IDS_BACKUP_CAPTION, "Orvex Backup"},
          {IDS_RESTORE_CAPTION, "Orvex Restore"},
          {IDS_RESTORE_BAR_RUNNING,
           "Restore the backup since Orvex is running.\nPlease exit Orvex."},
          {IDS_NO_BACKUP, "Can not restore since there is no backup data."},
          {IDS_START_BAR_RUNNING,
           "Can not backup/restore since Orvex is running.\nPlease exit Orvex."},
          {IDS_CREATE_FOLDER,
           "The specified folder does not exit.\nCreate a new folder %s and backup."},
          {IDS_START_CAPTION, "Orvex Backup/Restore"},
      });
  // Holds the same ids as the English table, and a new message needs an entry in both. The %s of
  // IDS_CREATE_FOLDER takes the folder's path and must stay in each translation.
  platform::res::add_strings(
      kModule, LANGID_JAPANESE,
      {
          {IDS_CAPTION, "Orvex データのバックアップ/リストア"},
          {IDS_BROWSE_TITLE, "フォルダの選択"},
          {IDS_BACKUP_DONE, "バックアップが完了しました。"},
          {IDS_BACKUP_FAILED, "バックアップに失敗しました。"},
          {IDS_OLE_FAILED,
           "OLE の初期化に失敗しました。OLE ライブラリのバージョンを確認してください。"},
          {IDS_RESTORE_DONE, "バックアップデータのリストアが完了しました。"},
          {IDS_RESTORE_CONFIRM, "現在のデータベースは置き換えられるため、使用できなくなります。"},
          {IDS_RESTORE_FAILED, "バックアップデータのリストアに失敗しました。"},
          {IDS_NO_UI_LIBRARY,
           "UI Library がインストールされていないため、SafeCopy.exe を起動できません。"
           "製品のリカバリ CD-ROM を使って UI Library をインストールしてください。"},
          {IDS_BACKUP_BAR_RUNNING,
           "Orvex が起動しているため、バックアップできません。\nOrvex を終了してください。"},
          {IDS_BACKUP_CAPTION, "Orvex バックアップ"},
          {IDS_RESTORE_CAPTION, "Orvex リストア"},
          {IDS_RESTORE_BAR_RUNNING,
           "Orvex が起動しているため、リストアできません。\nOrvex を終了してください。"},
          {IDS_NO_BACKUP, "バックアップデータがないため、リストアできません。"},
          {IDS_START_BAR_RUNNING,
           "Orvex が起動しているため、バックアップ/リストアできません。\nOrvex "
           "を終了してください。"},
          {IDS_CREATE_FOLDER,
           "指定したフォルダは存在しません。\n新しいフォルダ %s を作成してバックアップします。"},
          {IDS_START_CAPTION, "Orvex バックアップ/リストア"},
      });
  for (const auto& [lang, t] :
       {std::pair{LANGID_ENGLISH_US, kEnglish}, std::pair{LANGID_JAPANESE, kJapanese}}) {
    platform::res::add_dialog(
        kModule, lang, IDD_BACKUP,
        page(t, t.backup, t.backup_prompt, IDC_BACKUP_FOLDER, IDC_BACKUP_BROWSE));
    platform::res::add_dialog(
        kModule, lang, IDD_RESTORE,
        page(t, t.restore, t.restore_prompt, IDC_RESTORE_FOLDER, IDC_RESTORE_BROWSE));
  }
  // The icon carries no words, so it is added once, outside the language loop.
  platform::res::add_resource(kModule, platform::res::kIcon, LANGID_ENGLISH_US, IDI_SHEET,
                              platform::res::draw_icon(backup_picture));
  return true;
}();

}  // namespace
}  // namespace safecopy
