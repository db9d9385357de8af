// CClipTheaterApp: the Video CD player program. Its start-up checks the settings, keeps
// the program to one copy (a second start hands its drive request to the running copy
// and ends), starts the drive check tool when that tool owns audio-CD AutoPlay, and runs
// the player window; when the window closes, the program ends.
#pragma once

#include "platform/classlib/app.h"
#include "platform/cstring.h"
#include "video/names.h"

namespace cliptheater {

inline constexpr const char* kMutexName = video::kClipTheaterMutex;

// "/Drive:<n> /DevChg" (split at the first blank, else the first tab; case-sensitive; the
// second word alone). Sets *drive to n (a missing number gives 0).
bool ParseDriveCommand(const char* command_line, int* drive);

// The program file an AutoPlay command line starts, without its folder: the quoted text
// when it begins with a quote, else the text before the first blank.
CString AutoPlayProgram(const char* command);

// The configured Video CD drive ("Q:"); when none is configured, the first CD-ROM drive,
// which is then written as the setting. Empty when there is none.
CString GetCdromDrive();

// The program's help topic ("HelpPath", "HelpTopicVCD") through the help control, loaded
// on first use; when the control cannot be had, help does nothing for the rest of the run.
void ShowHelp(HWND owner);

}  // namespace cliptheater

class CClipTheaterApp : public CWinApp {
 public:
  CClipTheaterApp() : CWinApp("ClipTheater") {}
  BOOL InitInstance() override;

 private:
  DWORD m_dwReserved = 0;
};
