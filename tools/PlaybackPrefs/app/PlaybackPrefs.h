// PlaybackPrefs ("AV Player Setup"): makes the bar the player of the suite's media file
// types and the drive check tool the handler of inserted audio CDs and DVDs, keeping
// every registry value it replaces so that unticking a type gives the old one back; on
// this desktop each ticked type also gets a desktop entry that offers the bar for its MIME
// types. A second page adds or removes the launcher's autostart entry. A modal two-page
// sheet; the first completed run is remembered by the key "FileTypes".
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "common/ProgramIcon.h"
#include "platform/classlib/app.h"
#include "platform/classlib/sheet.h"

namespace playbackprefs {

inline constexpr const char* kModule = "PlaybackPrefs";

enum : UINT {
  IDS_DESKTOP_LINK = 106,
  IDS_NOT_DONE = 107,
  IDS_STARTUP_LINK = 108,
  IDS_VERBS = 110,
  IDS_NO_UI_LIBRARY = 111,
  IDS_NOT_ADMIN = 112,
  IDS_TITLE = 57344,
};
enum : UINT { IDD_ASSOCIATE = 104, IDD_STARTUP = 105, IDI_SHEET = 128 };
enum : int {
  IDC_AVI = 1000,
  IDC_QUICKTIME = 1001,
  IDC_MPEG = 1002,
  IDC_MIDI = 1003,
  IDC_AUDIO = 1004,
  IDC_CD = 1005,
  IDC_DVD = 1006,
  IDC_STARTUP = 1007,
};

// The check boxes of the first page, in this order.
enum Box { kAvi, kQuickTime, kMpeg, kMidi, kCd, kAudio, kDvd, kBoxCount };
using Boxes = std::array<bool, kBoxCount>;

// The texts and command lines written into the file classes.
struct Commands {
  std::string open_text, play_text;  // "&Open", "&Play"
  std::string open, play;            // the bar's
  std::string disc_play;             // the drive check tool's, for audio CDs and DVDs
};
Commands read_commands();

// Whether each association is in place now.
Boxes current_state(const Commands& commands);
// The first run's ticks.
Boxes first_run_defaults();
bool first_run_startup_default();
// Associates the ticked types and restores the others (registry and desktop entries).
void apply_associations(const Boxes& ticked, const Commands& commands);
// The folder of the desktop entries ($XDG_DATA_HOME/applications).
std::filesystem::path entry_folder();

// The launcher's start-up shortcut.
bool startup_link_exists();
void set_startup_link(bool on);

class CSetupSheet;

class CAssociatePage : public CPropertyPage {
 public:
  explicit CAssociatePage(CSetupSheet* sheet);
  Boxes m_boxes{};

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnApply() override;
  void OnReset() override;
  void OnBox(UINT id);
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  CSetupSheet* sheet_;
};

class CStartupPage : public CPropertyPage {
 public:
  explicit CStartupPage(CSetupSheet* sheet);
  BOOL m_bStartup = FALSE;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnApply() override;
  void OnBox();
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  CSetupSheet* sheet_;
};

class CSetupSheet : public CPropertySheet {
 public:
  explicit CSetupSheet(bool first_run);
  CAssociatePage m_associate;
  CStartupPage m_startup;
  const bool m_bFirstRun;
  bool m_bDone = false;

 protected:
  // Both pages made; the program's icon in the caption and the task bar.
  BOOL OnInitDialog() override;
  LRESULT OnHelpMessage(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CProgramIcon m_icon;
};

// Opens the installed help file at this program's topic (nothing when either is not set).
void open_help();

// After the sheet: a completed first run is remembered, the installer's desktop shortcut
// goes and the launcher starts.
void finish_first_run();

// The program: one copy at a time (a second start brings the first to the front), the UI
// library greeted, the administrator's sheet and the first run's end. It ends with 1 when
// the UI library is missing or the user is no administrator.
class CPlaybackPrefsApp : public CWinApp {
 public:
  CPlaybackPrefsApp() : CWinApp("PlaybackPrefs") {}
  BOOL InitInstance() override;
  int ExitInstance() override { return m_nExitCode; }

 private:
  int m_nExitCode = 0;
};

}  // namespace playbackprefs
