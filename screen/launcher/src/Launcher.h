// What the launcher decides without a window: which players are installed, which screen
// definition file and bar size fit them, where the bar snaps, and how an installed
// program is started.
#pragma once

#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/types.h"
#include "platform/ui.h"

namespace springboard {

struct InstallFlags {
  DWORD videoCd = 1;
  DWORD dvd = 0;
  DWORD md = 0;
  DWORD jukebox = 0;
};

// The flags as the settings give them (a DVD only with its "Installed", the jukebox only
// when registered under App Paths).
InstallFlags ReadInstallFlags();
// The number of icons: one per installed player, plus the bar's.
DWORD IconCount(const InstallFlags& f);
// The definition file of the flags (the jukebox never changes it, only the width).
const char* DefinitionFileFor(const InstallFlags& f);
int BarWidth(DWORD icons);
inline constexpr int kBarHeight = 44;
// The screen's place in the bar.
RECT ScreenRect(DWORD icons);
// The folder of the definition files: "inifolder" as it stands, else the current folder's
// "SpringboardINI\".
CString DefinitionFolder();

// Where a window moved to within `margin` of the work area's edges goes: against the
// edge it came near. False when it stays.
bool SnapRect(const RECT& window, const RECT& work, int margin, RECT* out);

// Starts an installed program's command: a command that names an existing program as a
// whole runs as that program (installed paths have blanks in them); any other is split as
// a command line. `tail` (" /App") is given as further arguments. Never through a shell.
bool RunInstalledCommand(const CString& command, const char* tail = nullptr);
// The command a device's icon starts; false when it has none.
bool CommandForDevice(const CString& device, CString* command);
// The default value of App Paths\<exe>; false when missing.
bool FindAppPath(const CString& exe, CString* out);
// The AutoPlay command of audio CDs (1) or DVDs (2).
bool ReadAutoPlayCommand(int kind, CString* out);
// Runs DriveAudit with " /App" when an AutoPlay command names it; true when its path was read.
bool StartDriveAudit();
// The launcher's help topic, when the help file and topic are set.
void ShowLauncherHelp(HWND window);

}  // namespace springboard
