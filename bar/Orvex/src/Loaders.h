// What the bar's loaders make of a file, a catalogue content or a received list: the
// media kind of a format text, packed lengths, track numbers read from names, the drive
// whose medium key a path takes, and the drive command a received list asks for.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

namespace orvex {

// Media kinds of the play queue.
enum MediaKind : int {
  kKindWave = 0,
  kKindAu = 1,
  kKindAiff = 2,
  kKindMpegAudio = 3,
  kKindMidi = 0x80,
  kKindCdAudio = 0x100,
  kKindAvi = 0x2000,
  kKindMpeg = 0x2001,
  kKindQuickTime = 0x2002,
  kKindVideoCd = 0x2003,
  kKindMpeg2 = 0x2005,
  kKindVideoCdTrack = 0x2100,
  kKindUnknown = 0xFFFF,
};

// The resolution text of a CD audio track.
inline constexpr const char* kCdResolution = "0x0,16,44100";

// The kind of a format text a file probe or a package content gives: -1 for a text the
// bar does not know. "VIDEO CD" is known only when `packageContent` (a file probe never
// gives it).
int KindOfFormat(const CString& format, bool packageContent);
// The kind of a catalogue content's type name, as a received list reads it: a text it
// does not know is kKindUnknown (played as a sound).
int KindOfTypeName(const CString& typeName);

// The format name a content of media kind `kind` is stored with: "(Unknown)" for a kind
// the catalogue has no name for.
CString FormatOfKind(int kind);

// Where the medium of a queue item lies, for the peripheral catalogue, and the file the
// content names on it: "D:\music\a.wav" is file "music\a.wav" on drive "D:"; a network
// path is a file with no drive; a changer's "CD2" is track file "Track07.cda" in changer
// device "CD2"; a CD drive's track the same in its drive. Anything else names nothing.
struct MediumPlace {
  bool changer = false;
  CString device;  // the changer's "CD1".."CD3"
  CString drive;   // "D:"
  CString file;
};
MediumPlace MediumPlaceOfItem(const CString& path, const CString& device, int track);

// The packed length of a file of `seconds`: whole milliseconds, then minutes, seconds
// and frames (ms mod 1000 × 75 / 1000), the track in byte 0.
DWORD PackFileLength(double seconds, int track);
// The packed length of a catalogue content: whole seconds, at least 1, no frames.
DWORD PackContentLength(double seconds, int track);

// The track of a CD track file "Track07.cda": the sixth and seventh characters of the
// file name (after the last backslash); 0 when the name is too short or not a number.
int TrackOfCdaPath(const CString& path);
// The track of a content's location "Track05.cda" (or "Track5.cda"): the number before
// the first "." (before the end when there is none), two digits when the first of them
// is a digit, else one; 0 for an empty location or no digit there.
int TrackOfLocation(const CString& location);

// The drive text whose medium key a file takes: "D:" for "D:\music\a.wav", the whole
// path for a network path "\\server\share\a.wav", else empty.
CString MediumDriveOfPath(const CString& path);

// The file name after the last backslash (the whole path when there is none).
CString FileNameOfPath(const CString& path);

// The target of a shell link file, through the system's shell link object: the status of
// loading the link (negative on failure); `target` empty unless it succeeded.
HRESULT ResolveShellLink(const CString& path, CString& target);

// The drive command a received list of kind 3 (a changer disc, id = changer × 1000 +
// disc) or kind 4 (a drive, id = drive number, 1 = A:) asks for, as WM_USER+101's
// wParam and lParam. False for a list that names no changer 1..3, no disc 1..999 or no
// drive 1..26: a list from another program is not trusted.
bool DriveCommandOfList(int kind, int id, WPARAM* wParam, LPARAM* lParam);

}  // namespace orvex
