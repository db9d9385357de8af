/*
 * Turns the text of a command line into a CommandValues, and that into at most one window message.
 * SplitCommandLine cuts the text and gives each token to ParseCommandLine, which records it in the
 * values. SecondStartMessage or FirstStartMessage then tests the values in a fixed order, and the
 * first one set decides the message. Both only build the CommandMessage; delivering it, or doing
 * nothing for How::None, is left to the caller.
 */
#include "CommandLine.h"

#include <strings.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "orvex/OrvexNames.h"
#include "platform/ui.h"

namespace orvex {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool Is(const CString& token, const char* name) { return strcasecmp(token.c_str(), name) == 0; }

DWORD Base(const CommandValues& v) { return static_cast<DWORD>(CommandBase(v.order, v.mode)); }

CommandMessage Message(CommandMessage::How how, UINT message, WPARAM w, LPARAM l) {
  CommandMessage m;
  m.how = how;
  m.message = message;
  m.wParam = w;
  m.lParam = l;
  return m;
}

CommandMessage Post(UINT message, WPARAM w, LPARAM l) {
  return Message(CommandMessage::How::Post, message, w, l);
}

// An int carried in a 32-bit message parameter.
WPARAM W(int value) { return static_cast<WPARAM>(static_cast<DWORD>(value)); }
LPARAM L(DWORD value) { return static_cast<LPARAM>(value); }

}  // namespace

int ReadCommandNumber(const char* text) {
  if (!text) return 0;
  errno = 0;
  // Reading stops at the first character that does not fit, so 12abc gives 12 and 010 gives 8.
  // 4294967297 is one more than 32 bits can count and comes back as 1.
  const long long value = std::strtoll(text, nullptr, 0);
  // What does not fit 32 bits keeps its low 32 bits, as a 32-bit reader's result would.
  return static_cast<int>(static_cast<DWORD>(static_cast<unsigned long long>(value)));
}

void ParseCommandLine(const char* token_text, CommandValues& v) {
  const CString token = token_text ? token_text : "";
  // Cleared before the token is even compared, so any later token, known or not, takes an earlier
  // /DevChg back.
  v.devChg = FALSE;
  if (Is(token, "/DevChg")) {
    v.devChg = TRUE;
    return;
  }
  struct Flag {
    const char* name;
    BOOL CommandValues::*field;
  };
  static constexpr Flag kFlags[] = {
      {"/Exchange", &CommandValues::exchange},
      {"/Debug", &CommandValues::debug},
      {"/Play", &CommandValues::play},
      {"/RecAllTrack", &CommandValues::recAllTrack},
      {"/RecOneTrack", &CommandValues::recOneTrack},
      {"/OpenSearchWindow", &CommandValues::openSearchWindow},
  };
  for (const Flag& f : kFlags) {
    if (Is(token, f.name)) {
      v.*f.field = TRUE;
      return;
    }
  }
  CString name, value;
  // Only the first colon splits: /Device:CD2 becomes /Device and CD2. A path such as C:\a.mp3
  // splits too, but its name C matches no switch, so the whole token ends up as the path.
  if (const int colon = token.Find(':'); colon >= 0) {
    name = token.Left(colon);
    value = token.Mid(colon + 1);
  }
  if (!name.empty()) {
    struct Valued {
      const char* name;
      int CommandValues::*field;
    };
    static constexpr Valued kValued[] = {
        {"/Package", &CommandValues::package}, {"/Order", &CommandValues::order},
        {"/Mode", &CommandValues::mode},       {"/Drive", &CommandValues::drive},
        {"/Disc", &CommandValues::disc},       {"/ReferDB", &CommandValues::referDb},
        {"/RecMode", &CommandValues::recMode}, {"/Device", nullptr},
        {"/Track", &CommandValues::track},
    };
    for (const Valued& s : kValued) {
      if (!Is(name, s.name)) continue;
      if (!s.field) {  // "/Device"
        if (value.compare(0, 2, "MD") == 0) {
          v.deviceMd = TRUE;
        } else if (value.compare(0, 2, "CD") == 0) {
          // Only the last character is read, so the number is one digit: CD3 gives 3, while a bare
          // CD reads the D and gives 0, which counts as no changer.
          const char last[2] = {value.back(), '\0'};
          v.deviceCd = ReadCommandNumber(last);
        } else if (value == "DVD") {
          v.deviceDvd = TRUE;
        }
      } else if (s.field == &CommandValues::drive && !value.empty() &&
                 std::isalpha(static_cast<unsigned char>(value[0]))) {
        v.drive = static_cast<unsigned char>(value[0]) - 64;
      } else {
        // An empty value reads as 0, so "/Package:" selects package 0 and differs from leaving the
        // switch out, which keeps -1.
        v.*s.field = ReadCommandNumber(value.c_str());
      }
      return;
    }
  }
  v.path = token;
}

void SplitCommandLine(const char* text, CommandValues& v) {
  // Only these fields start afresh. The flags, track, recMode, referDb and the device fields keep
  // what the caller's struct held, so a struct used twice carries them over.
  v.package = -1;
  v.order = 0;
  v.mode = 15;
  v.drive = -1;
  v.disc = 0;
  v.path.Empty();
  const char* p = text ? text : "";
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (!*p) return;
    // Paths need no quotes, but no switch can follow them: /Play C:\My Song.mp3 /Track:3 sets play
    // and makes the path C:\My Song.mp3 /Track:3.
    if (*p != '/') {
      ParseCommandLine(p, v);
      return;
    }
    const char* end = p;
    while (*end && !IsBlank(*end)) ++end;
    if (!*end) {
      ParseCommandLine(p, v);
      return;
    }
    ParseCommandLine(CString(p, static_cast<size_t>(end - p)).c_str(), v);
    p = end + 1;
  }
}

CommandMessages CommandMessages::Registered() {
  CommandMessages m;
  // A name registered in two processes gives the same number in both, which lets a second start
  // post a message that the running bar recognises.
  m.playTrackPost = RegisterWindowMessageA(kWmZqPlayTrackPost);
  m.recAllTrackPost = RegisterWindowMessageA(kWmZqRecAllTrackPost);
  m.recOneTrackPost = RegisterWindowMessageA(kWmZqRecOneTrackPost);
  m.playPost = RegisterWindowMessageA(kWmZqPlayPost);
  m.openSearchWindow = RegisterWindowMessageA(kWmZqOpenSearchWindow);
  m.driveCheckDevChange = RegisterWindowMessageA(kWmDriveCheckDevChange);
  return m;
}

CString AbsoluteCommandPath(const CString& path, const CString& currentDir) {
  if ((path.size() > 1 && path[1] == ':') || (!path.empty() && path[0] == '\\') ||
      (path.size() > 1 && path[1] == '\\'))
    return path;
  CString absolute;
  absolute.Format("%s\\%s", currentDir.c_str(), path.c_str());
  return absolute;
}

bool BringsBarToFront(const CommandValues& v) {
  return v.mode != 2 && v.mode != 3 && v.recMode == -1;
}

CommandMessage SecondStartMessage(const CommandValues& v, const CString& cdromDrive,
                                  const CString& currentDir, const CommandMessages& m) {
  const DWORD base = Base(v);
  // The order of these tests is the priority: with both a path and /Play given, the path wins and
  // play is dropped.
  if (v.devChg) return Post(m.driveCheckDevChange, W(v.drive), L(base));
  if (!v.path.empty()) {
    if (v.path.size() == 3 && !cdromDrive.empty()) {
      // A drive root (AutoPlay): only the configured CD drive is forwarded. Drive letters
      // are compared without regard to case ("d:\" is the drive "D:").
      if (cdromDrive.size() < 2 || strncasecmp(v.path.c_str(), cdromDrive.c_str(), 2) != 0)
        return {};
      const int letter = std::toupper(static_cast<unsigned char>(v.path[0]));
      return Post(kMsgPlayDrive, W(letter - 64), L(base));
    }
    CommandMessage msg = Post(kMsgPlayFile, 0, L(base));
    msg.path = AbsoluteCommandPath(v.path, currentDir);
    return msg;
  }
  // Zero in lParam marks a second start; FirstStartMessage puts 1 there for the same four
  // messages.
  if (v.track != 0) return Post(m.playTrackPost, W(v.track), 0);
  if (v.recAllTrack) return Post(m.recAllTrackPost, 0, 0);
  if (v.recOneTrack) return Post(m.recOneTrackPost, 0, 0);
  if (v.play) return Post(m.playPost, 0, 0);
  // recMode takes bits 20 to 23 of lParam: mode 3 adds 0x300000.
  if (v.recMode != -1)
    return Post(kMsgRecMode, W(v.package), L(base | (static_cast<DWORD>(v.recMode) & 15) << 20));
  if (v.package != -1)
    return Post(kMsgPlayPackage, W(v.package),
                L(base | (static_cast<DWORD>(v.referDb) & 15) << 24));
  if (v.drive != -1)
    return Post(kMsgPlayDrive, W(v.drive), L(base | (static_cast<DWORD>(v.disc) & 0xFFF) << 16));
  if (v.deviceMd) return Post(kMsgDeviceMd, 0, 0);
  if (v.deviceCd != 0) return Post(kMsgChangerSearch, W(v.deviceCd), L(W(v.deviceCd)));
  if (v.openSearchWindow) return Post(m.openSearchWindow, 0, 0);
  return {};
}

CommandMessage FirstStartMessage(const CommandValues& v, BOOL disableAutoLoadDefaultDrive,
                                 const CommandMessages& m) {
  const DWORD base = Base(v);
  if (v.devChg) return Post(m.driveCheckDevChange, W(v.drive), L(base));
  if (!v.path.empty()) return Post(kMsgPlayFile, 1, L(base));
  if (v.track != 0) return Post(m.playTrackPost, W(v.track), 1);
  if (v.recAllTrack) return Post(m.recAllTrackPost, 0, 1);
  if (v.recOneTrack) return Post(m.recOneTrackPost, 0, 1);
  if (v.play) return Post(m.playPost, 0, 1);
  if (v.recMode != -1)
    return Message(CommandMessage::How::Send, kMsgRecMode, W(v.package),
                   L(base | (static_cast<DWORD>(v.recMode) & 15) << 20));
  if (v.package != -1) return Post(kMsgPlayPackage, W(v.package), L(base));
  // The devices come before the drive here, the reverse of SecondStartMessage: /Drive:D /Device:MD
  // gives kMsgDeviceMd on a first start and kMsgPlayDrive on a second.
  if (v.deviceMd) return Post(kMsgDeviceMd, 0, 0);
  if (v.deviceCd != 0) return Post(kMsgChangerSearch, W(v.deviceCd), 0);
  if (v.drive != -1) return Post(kMsgPlayDrive, W(v.drive), L(base));
  if (disableAutoLoadDefaultDrive) return {};
  return Post(kMsgPlayDrive, 0, L(base));
}

}  // namespace orvex
