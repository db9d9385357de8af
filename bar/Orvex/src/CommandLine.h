// The bar's command line: the switches, their defaults, the split into tokens, and the
// one message each command line turns into, for a second start (posted to the running
// bar) and for the first start (posted by the bar to itself once its window shows).
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

namespace orvex {

// The values of the command line, with their defaults.
struct CommandValues {
  int package = -1;        // "/Package"
  int order = 0;           // "/Order"
  int mode = 15;           // "/Mode": who asks (0..3); 2 and 3 are only ever forwarded
  int drive = -1;          // "/Drive": a letter gives its code minus 64, else the number
  int disc = 0;            // "/Disc"
  int referDb = 1;         // "/ReferDB", forwarded only
  int recMode = -1;        // "/RecMode" 0..3
  int deviceCd = 0;        // "/Device:CD<n>": the changer number
  int track = 0;           // "/Track"
  BOOL deviceMd = FALSE;   // "/Device:MD"
  BOOL deviceDvd = FALSE;  // "/Device:DVD": start the DVD player instead of the bar
  BOOL play = FALSE;       // "/Play"
  BOOL recAllTrack = FALSE;
  BOOL recOneTrack = FALSE;
  BOOL openSearchWindow = FALSE;
  BOOL devChg = FALSE;  // holds only when "/DevChg" is the last token
  BOOL debug = FALSE;
  BOOL exchange = FALSE;  // recognised, no effect
  CString path;           // the token that is no switch (the last one wins)
};

// Reads a number as strtol with base 0 does (decimal, "0x" hexadecimal, a leading 0
// octal); text that is no number reads as 0.
int ReadCommandNumber(const char* text);

// Resets package, order, mode, drive, disc and the path, then applies every token of
// `text`: leading blanks are skipped; a token that does not begin with '/' takes the
// whole rest of the text (blanks included); any other token runs to the next blank.
void SplitCommandLine(const char* text, CommandValues& values);
// Applies one token.
void ParseCommandLine(const char* token, CommandValues& values);

// The numbers of the registered messages the command lines turn into.
struct CommandMessages {
  UINT playTrackPost = 0;     // "WM_ZQ_PLAY_TRACK_POST"
  UINT recAllTrackPost = 0;   // "WM_ZQ_REC_ALL_TRACK_POST"
  UINT recOneTrackPost = 0;   // "WM_ZQ_REC_ONE_TRACK_POST"
  UINT playPost = 0;          // "WM_ZQ_PLAY_POST"
  UINT openSearchWindow = 0;  // "WM_ZQ_OPEN_SEARCHWINDOW"
  UINT driveCheckDevChange = 0;
  // Registers the names (in this process's home).
  static CommandMessages Registered();
};

// The one message a command line gives.
struct CommandMessage {
  enum class How { None, Post, Send };
  How how = How::None;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // The second start's file row: the path made absolute, which goes to "PlayFileName"
  // and travels with the message.
  CString path;

  bool operator==(const CommandMessage&) const = default;
};

// A second start's message to the running bar. `cdromDrive` is the running bar's
// configured CD drive ("D:", empty when none); `currentDir` the directory a relative path
// is taken from.
CommandMessage SecondStartMessage(const CommandValues& values, const CString& cdromDrive,
                                  const CString& currentDir, const CommandMessages& messages);
// The first start's message to itself.
CommandMessage FirstStartMessage(const CommandValues& values, BOOL disableAutoLoadDefaultDrive,
                                 const CommandMessages& messages);
// A path made absolute ("%s\%s" with `currentDir`) unless its second character is ':' or
// its first or second character is '\'.
CString AbsoluteCommandPath(const CString& path, const CString& currentDir);
// Whether a second start brings the running bar to the front (not for the modes 2 and 3
// nor for a record-mode request).
bool BringsBarToFront(const CommandValues& values);

}  // namespace orvex
