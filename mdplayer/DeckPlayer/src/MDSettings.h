// The MD player's settings: its own section "MD" of the suite's key, the suite-wide
// "general" section (help and optical recording) and the photo application's root path.
//
// Every value of the MD section is a number unless said. A flag reads true only when the
// stored number is exactly 1; a missing flag takes its default. A value without a default
// reports failure when it is missing or malformed. Reads look under the current user first
// and the local machine second; writes go to the current user.
#pragma once

#include "common/RegistryKey.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/ui.h"

namespace deckplayer {

// The deck's device addresses on the bus: 'G', or 'H' when "command_mode" is "MD2".
inline constexpr int kDeckAddressG = 71;
inline constexpr int kDeckAddressH = 72;

class CMDSettings : public CRegistryKey {
 public:
  CMDSettings();

  // ---- The main window ----
  bool ReadMainWindowHandle(DWORD* handle) const;
  bool WriteMainWindowHandle(DWORD handle);
  bool ClearMainWindowHandle() { return WriteMainWindowHandle(0); }
  // "flags:show:minx:miny:maxx:maxy:left:top:right:bottom"; false unless all ten parse.
  bool ReadMainWindowPlacement(WINDOWPLACEMENT* placement) const;
  bool WriteMainWindowPlacement(const WINDOWPLACEMENT& placement);

  // ---- The start request (written at start-up, read once the disc is known) ----
  bool ReadRecordingPackageId(long* id) const;
  bool WriteRecordingPackageId(long id);
  bool ReadRecordingOrder(short* order) const;  // the low 16 bits
  bool WriteRecordingOrder(short order);
  bool ReadPlayback(bool* on) const;
  bool WritePlayback(bool on);
  bool ReadPlaybackTrack(long* track) const;
  bool WritePlaybackTrack(long track);
  bool ReadRecording(bool* on) const;
  bool WriteRecording(bool on);
  // Writes 0 to the five values; true only when every write succeeded.
  bool ClearStartRequest();

  // ---- Read-only settings ----
  // kDeckAddressH for exactly "MD2", else kDeckAddressG.
  bool ReadCommandMode(int* address) const;
  bool ReadEnableCuil(bool* on) const;
  bool ReadEnableSector4(bool* on) const;
  bool ReadEnableCopyTextSector1(bool* on) const;
  bool ReadEnableSatelliteDll(bool* on) const;
  bool ReadSatelliteDllPath(CString* path) const;
  bool ReadTitlePacketInterval(int* ms) const;
  bool ReadTitleLengthNoInterval(int* characters) const;
  bool ReadEnableAnalogSyncRec(bool* on) const;
  bool ReadEnableCoaxialSyncRec(bool* on) const;
  bool ReadInternalMd(bool* on) const;

  // ---- The window's displays and the track list's columns ----
  bool ReadDisplayModeTime(int* mode) const;
  bool WriteDisplayModeTime(int mode);
  bool ReadDisplayModeText(int* mode) const;
  bool WriteDisplayModeText(int mode);
  bool ReadColumnWidthNo(int* width) const;
  bool WriteColumnWidthNo(int width);
  bool ReadColumnWidthContent(int* width) const;
  bool WriteColumnWidthContent(int width);
  bool ReadColumnWidthDuration(int* width) const;
  bool WriteColumnWidthDuration(int width);

 private:
  bool ReadFlag(const char* name, bool fallback, bool* on) const;
  bool ReadNumber(const char* name, int fallback, int* value) const;
  bool ReadRequired(const char* name, DWORD* value) const;
  bool WriteNumber(const char* name, DWORD value);
};

// The suite-wide "general" section.
class CGeneralSettings : public CRegistryKey {
 public:
  CGeneralSettings();
  bool GetHelpPath(CString* path) const;
  bool GetHelpTopic(DWORD* topic) const;
  // True only for a stored 1; succeeds for any non-null pointer.
  bool GetEnableOpticalRec(bool* on) const;
};

// The photo application's key (no section): its root path, whose presence means that the
// label tool is installed.
class CPhotoSettings : public CRegistryKey {
 public:
  CPhotoSettings();
  bool GetPhotoRootPath(CString* path) const;
};

// The ten integers of "main_window_placement" and back.
bool ParsePlacement(const char* text, WINDOWPLACEMENT* placement);
CString FormatPlacement(const WINDOWPLACEMENT& placement);

}  // namespace deckplayer
