/*
 * Gives typed access to named registry values through four private helpers. ReadFlag and
 * ReadNumber fill in a default and fail only on a null pointer, while ReadRequired fails when the
 * value cannot be read. Numbers are stored as unsigned 32-bit values, so signed ones are cast on
 * the way in and out. The start request is five separate values that are written singly and
 * cleared together. The two classes at the end read other keys in the same way, but write nothing.
 */
#include "MDSettings.h"

#include <cstdio>

#include "mdplayer/DeckPlayerNames.h"

namespace deckplayer {

namespace {

// Names used in more than one method are kept here, so that reading, writing and clearing cannot
// drift apart. The names spelled out further down must match between each Read and its Write.
constexpr const char* kRecordingPackageId = "recording_package_id";
constexpr const char* kRecordingOrder = "recording_order";
constexpr const char* kPlayback = "playback";
constexpr const char* kPlaybackTrack = "playback_track";
constexpr const char* kRecording = "recording";
constexpr const char* kPlacement = "main_window_placement";

}  // namespace

bool ParsePlacement(const char* text, WINDOWPLACEMENT* p) {
  if (!text || !p) return false;
  // The numbers are parsed into a local array first, so a text that fails leaves the caller's
  // placement untouched.
  int v[10];
  // %i also accepts hexadecimal and octal, so "010" reads as 8; FormatPlacement writes plain
  // decimals, which read back unchanged. Text after the tenth number is not looked at.
  if (std::sscanf(text, "%i:%i:%i:%i:%i:%i:%i:%i:%i:%i", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                  &v[6], &v[7], &v[8], &v[9]) != 10)
    return false;
  // The length is not part of the stored text, and the window functions expect it to be set.
  p->length = sizeof(WINDOWPLACEMENT);
  p->flags = static_cast<UINT>(v[0]);
  p->showCmd = static_cast<UINT>(v[1]);
  p->ptMinPosition = {v[2], v[3]};
  p->ptMaxPosition = {v[4], v[5]};
  p->rcNormalPosition = {v[6], v[7], v[8], v[9]};
  return true;
}

// The field order must stay that of ParsePlacement. A normal window at 10,20 to 410,320 with no
// flags and unset minimum and maximum positions gives "0:1:-1:-1:-1:-1:10:20:410:320".
CString FormatPlacement(const WINDOWPLACEMENT& p) {
  return CString::Formatted("%i:%i:%i:%i:%i:%i:%i:%i:%i:%i", static_cast<int>(p.flags),
                            static_cast<int>(p.showCmd), p.ptMinPosition.x, p.ptMinPosition.y,
                            p.ptMaxPosition.x, p.ptMaxPosition.y, p.rcNormalPosition.left,
                            p.rcNormalPosition.top, p.rcNormalPosition.right,
                            p.rcNormalPosition.bottom);
}

CMDSettings::CMDSettings()
    : CRegistryKey(kZentaroMaker, kZentaroFamily, mdplayer::kSettingsSection) {}

// The fallback covers a missing value only: a stored 0 or 2 gives false even where the fallback is
// true.
bool CMDSettings::ReadFlag(const char* name, bool fallback, bool* on) const {
  if (!on) return false;
  DWORD v = 0;
  *on = ReadDword(name, v) ? v == 1 : fallback;
  return true;
}

// The cast brings negative numbers back: a stored 0xFFFFFFFF reads as -1. No range is checked, so
// callers must be ready for any int.
bool CMDSettings::ReadNumber(const char* name, int fallback, int* value) const {
  if (!value) return false;
  DWORD v = 0;
  *value = ReadDword(name, v) ? static_cast<int>(v) : fallback;
  return true;
}

// There is no default here, so false can mean a null pointer or a value that could not be read.
bool CMDSettings::ReadRequired(const char* name, DWORD* value) const {
  return value && ReadDword(name, *value);
}

bool CMDSettings::WriteNumber(const char* name, DWORD value) { return WriteDword(name, value); }

bool CMDSettings::ReadMainWindowHandle(DWORD* handle) const {
  return ReadRequired(mdplayer::kValueMainWindow, handle);
}
bool CMDSettings::WriteMainWindowHandle(DWORD handle) {
  return WriteNumber(mdplayer::kValueMainWindow, handle);
}

bool CMDSettings::ReadMainWindowPlacement(WINDOWPLACEMENT* placement) const {
  CString text;
  // The pointer is tested before the registry is read, and the text is parsed only if it was
  // found.
  return placement && ReadString(kPlacement, text) && ParsePlacement(text, placement);
}
bool CMDSettings::WriteMainWindowPlacement(const WINDOWPLACEMENT& placement) {
  return WriteString(kPlacement, FormatPlacement(placement));
}

bool CMDSettings::ReadRecordingPackageId(long* id) const {
  // Read into a local and then cast through a signed 32-bit type, so a stored 0xFFFFFFFF becomes
  // -1 even where long has 64 bits. On failure *id keeps its old value.
  DWORD v = 0;
  if (!id || !ReadRequired(kRecordingPackageId, &v)) return false;
  *id = static_cast<int32_t>(v);
  return true;
}
bool CMDSettings::WriteRecordingPackageId(long id) {
  return WriteNumber(kRecordingPackageId, static_cast<DWORD>(id));
}
bool CMDSettings::ReadRecordingOrder(short* order) const {
  // Only the low 16 bits count: 65535 reads back as -1.
  DWORD v = 0;
  if (!order || !ReadRequired(kRecordingOrder, &v)) return false;
  *order = static_cast<short>(v & 0xFFFF);
  return true;
}
bool CMDSettings::WriteRecordingOrder(short order) {
  // Going through uint16_t first stops the sign from spreading: -1 is stored as 65535, not as
  // 0xFFFFFFFF.
  return WriteNumber(kRecordingOrder, static_cast<DWORD>(static_cast<uint16_t>(order)));
}
bool CMDSettings::ReadPlayback(bool* on) const { return ReadFlag(kPlayback, false, on); }
bool CMDSettings::WritePlayback(bool on) { return WriteNumber(kPlayback, on ? 1 : 0); }
bool CMDSettings::ReadPlaybackTrack(long* track) const {
  DWORD v = 0;
  if (!track || !ReadRequired(kPlaybackTrack, &v)) return false;
  *track = static_cast<int32_t>(v);
  return true;
}
bool CMDSettings::WritePlaybackTrack(long track) {
  return WriteNumber(kPlaybackTrack, static_cast<DWORD>(track));
}
bool CMDSettings::ReadRecording(bool* on) const { return ReadFlag(kRecording, false, on); }
bool CMDSettings::WriteRecording(bool on) { return WriteNumber(kRecording, on ? 1 : 0); }

bool CMDSettings::ClearStartRequest() {
  // The write stands before "&& ok" so that one failure does not skip the remaining values. After
  // clearing, the values exist as 0: ReadRecordingPackageId succeeds with 0 instead of failing, so
  // a reader must take 0 as no request.
  bool ok = true;
  for (const char* name :
       {kRecordingPackageId, kRecordingOrder, kPlayback, kPlaybackTrack, kRecording})
    ok = WriteNumber(name, 0) && ok;
  return ok;
}

bool CMDSettings::ReadCommandMode(int* address) const {
  if (!address) return false;
  // A missing value is no error: it selects kDeckAddressG and the call still succeeds.
  CString text;
  *address = ReadString("command_mode", text) && text == "MD2" ? kDeckAddressH : kDeckAddressG;
  return true;
}
// This flag and the next three are on unless a number other than 1 is stored.
bool CMDSettings::ReadEnableCuil(bool* on) const { return ReadFlag("enable_cuil", true, on); }
bool CMDSettings::ReadEnableSector4(bool* on) const { return ReadFlag("enable_sector4", true, on); }
bool CMDSettings::ReadEnableCopyTextSector1(bool* on) const {
  return ReadFlag("enable_copy_text_sector1", true, on);
}
bool CMDSettings::ReadEnableSatelliteDll(bool* on) const {
  return ReadFlag("enable_satellite_dll", true, on);
}
bool CMDSettings::ReadSatelliteDllPath(CString* path) const {
  if (!path) return false;
  // Without a stored path a bare file name is given, with no folder, and the call still succeeds.
  if (!ReadString("satellite_dll_path", *path)) *path = "DeckPlayerRes.dll";
  return true;
}
bool CMDSettings::ReadTitlePacketInterval(int* ms) const {
  return ReadNumber("title_packet_interval", 150, ms);
}
bool CMDSettings::ReadTitleLengthNoInterval(int* characters) const {
  return ReadNumber("title_length_no_interval", 256, characters);
}
// The two synchronous recording flags and internal_md are off until a 1 is stored.
bool CMDSettings::ReadEnableAnalogSyncRec(bool* on) const {
  return ReadFlag("enable_analog_syncrec", false, on);
}
bool CMDSettings::ReadEnableCoaxialSyncRec(bool* on) const {
  return ReadFlag("enable_coaxial_syncrec", false, on);
}
bool CMDSettings::ReadInternalMd(bool* on) const { return ReadFlag("internal_md", false, on); }

// The mode is passed on as stored; limiting it to the modes that exist is left to the caller.
bool CMDSettings::ReadDisplayModeTime(int* mode) const {
  return ReadNumber("display_mode_time", 0, mode);
}
bool CMDSettings::WriteDisplayModeTime(int mode) {
  return WriteNumber("display_mode_time", static_cast<DWORD>(mode));
}
bool CMDSettings::ReadDisplayModeText(int* mode) const {
  return ReadNumber("display_mode_text", 0, mode);
}
bool CMDSettings::WriteDisplayModeText(int mode) {
  return WriteNumber("display_mode_text", static_cast<DWORD>(mode));
}
// Column widths start from 45, 180 and 50 until a width has been written.
bool CMDSettings::ReadColumnWidthNo(int* width) const {
  return ReadNumber("column_width_no", 45, width);
}
bool CMDSettings::WriteColumnWidthNo(int width) {
  return WriteNumber("column_width_no", static_cast<DWORD>(width));
}
bool CMDSettings::ReadColumnWidthContent(int* width) const {
  return ReadNumber("column_width_content", 180, width);
}
bool CMDSettings::WriteColumnWidthContent(int width) {
  return WriteNumber("column_width_content", static_cast<DWORD>(width));
}
bool CMDSettings::ReadColumnWidthDuration(int* width) const {
  return ReadNumber("column_width_duration", 50, width);
}
bool CMDSettings::WriteColumnWidthDuration(int width) {
  return WriteNumber("column_width_duration", static_cast<DWORD>(width));
}

CGeneralSettings::CGeneralSettings() : CRegistryKey(kZentaroMaker, kZentaroFamily, "general") {}

bool CGeneralSettings::GetHelpPath(CString* path) const {
  // Without a stored path this returns false; there is no default to fall back on.
  return path && ReadString("HelpPath", *path);
}
bool CGeneralSettings::GetHelpTopic(DWORD* topic) const {
  return topic && ReadDword("HelpTopicMD", *topic);
}
bool CGeneralSettings::GetEnableOpticalRec(bool* on) const {
  if (!on) return false;
  // ReadFlag is private to CMDSettings, so its rule is repeated here with off as the default.
  DWORD v = 0;
  *on = ReadDword("EnableOpticalRec", v) && v == 1;
  return true;
}

CPhotoSettings::CPhotoSettings() : CRegistryKey(kZentaroMaker, "Imagloom", "") {}

bool CPhotoSettings::GetPhotoRootPath(CString* path) const {
  // True says only that the value is stored, not that the folder exists.
  return path && ReadString("RootPath", *path);
}

}  // namespace deckplayer
