// The bar's command line: values, the priority among switches, and the one message a
// second start and a first start make of it.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include "orvex/OrvexNames.h"

using namespace orvex;

namespace {

// Distinct stand-in numbers, so that a row shows which registered message it chose.
CommandMessages Numbers() {
  // The six values lie between 0xC000 and 0xFFFF, the range from which RegisterWindowMessage gives
  // its numbers.
  CommandMessages m;
  m.playTrackPost = 0xC101;
  m.recAllTrackPost = 0xC102;
  m.recOneTrackPost = 0xC103;
  m.playPost = 0xC104;
  m.openSearchWindow = 0xC105;
  m.driveCheckDevChange = 0xC106;
  return m;
}

// Every call starts from fresh values, so no row of a table depends on the row before it.
// SplitCommandLine itself keeps some fields of the value it is given.
CommandValues Split(const char* line) {
  CommandValues v;
  SplitCommandLine(line, v);
  return v;
}

TEST(CommandLine, ValuesAndTheirDefaults) {
  const CommandValues none = Split("");
  // Here -1 means not given, because 0 can be a real value: "/RecMode:0" still makes a message on
  // a first start. Track has no such mark, so "/Track:0" reads the same as no track.
  EXPECT_EQ(none.package, -1);
  EXPECT_EQ(none.order, 0);
  EXPECT_EQ(none.mode, 15);
  EXPECT_EQ(none.drive, -1);
  EXPECT_EQ(none.disc, 0);
  EXPECT_EQ(none.referDb, 1);
  EXPECT_EQ(none.recMode, -1);
  EXPECT_EQ(none.track, 0);
  EXPECT_TRUE(none.path.empty());

  struct Case {
    const char* line;
    // The pointer to member lets one table check a different field in each row.
    int CommandValues::*field;
    int value;
  };
  // A drive letter counts from 'A' as 1 without folding its case: 'E' is 69 - 64 = 5, but 'e' is
  // 101 - 64 = 37. Numbers follow the C prefixes, and 0x100000000 is 2 to the 32nd, whose low 32
  // bits are 0.
  const Case cases[] = {
      {"/Package:0x10", &CommandValues::package, 16},  // hexadecimal
      {"/Order:010", &CommandValues::order, 8},        // octal
      {"/Order:12", &CommandValues::order, 12},
      {"/order:5", &CommandValues::order, 5},  // names without regard to case
      {"/Mode:abc", &CommandValues::mode, 0},  // no number reads 0
      {"/Drive:e", &CommandValues::drive, 37},
      {"/Drive:E", &CommandValues::drive, 5},
      {"/Drive:5", &CommandValues::drive, 5},
      {"/Disc:4097", &CommandValues::disc, 4097},
      {"/ReferDB:0", &CommandValues::referDb, 0},
      {"/RecMode:3", &CommandValues::recMode, 3},
      {"/Track:0", &CommandValues::track, 0},
      {"/Device:CD2", &CommandValues::deviceCd, 2},
      {"/Device:CDx", &CommandValues::deviceCd, 0},
      {"/Package:0x100000000", &CommandValues::package, 0},  // 32 bits kept
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.line).*c.field, c.value) << c.line;

  EXPECT_TRUE(Split("/Device:MD").deviceMd);
  EXPECT_TRUE(Split("/Device:DVD").deviceDvd);
  // Unlike the switch names, the device value is compared with its case.
  EXPECT_FALSE(Split("/Device:dvd").deviceDvd);
  EXPECT_TRUE(Split("/PLAY").play);
  EXPECT_TRUE(Split("/Exchange").exchange);
  EXPECT_TRUE(Split("/Debug /OpenSearchWindow").openSearchWindow);
}

TEST(CommandLine, TokensAndThePath) {
  // A path with blanks, alone or after switches, is one token; the last path wins.
  EXPECT_EQ(Split("  C:\\My Music\\a b.wav").path, "C:\\My Music\\a b.wav");
  // Blanks before a path are dropped, but a blank after it stays part of the path.
  EXPECT_EQ(Split("/Play C:\\My Music\\a b.wav ").path, "C:\\My Music\\a b.wav ");
  // An unknown word with a slash is kept as a path instead of being dropped as a bad switch.
  EXPECT_EQ(Split("/first /second").path, "/second");
  // A switch name without its colon is no switch.
  EXPECT_EQ(Split("/Package").path, "/Package");
  EXPECT_EQ(Split("/Package").package, -1);
  // Every token clears "/DevChg": it holds only as the last token.
  EXPECT_TRUE(Split("/Drive:5 /DevChg").devChg);
  EXPECT_FALSE(Split("/DevChg /Drive:5").devChg);
  // A new split resets what it should and keeps the rest.
  CommandValues v;
  // Both splits use the same value on purpose. The package and the path go back to their defaults
  // while track stays 3, so a caller that wants no leftovers must start with a new value.
  SplitCommandLine("/Package:7 /Track:3 D:\\", v);
  SplitCommandLine("/Order:2", v);
  EXPECT_EQ(v.package, -1);
  EXPECT_TRUE(v.path.empty());
  EXPECT_EQ(v.track, 3);
}

// What a second start posts to the running bar, row by row in priority order.
TEST(CommandLine, SecondStartTable) {
  const CommandMessages n = Numbers();
  const LPARAM base7 = CommandBase(3, 0);  // "/Order:3 /Mode:0"
  struct Case {
    const char* line;
    CommandMessage::How how;
    UINT message;
    WPARAM w;
    LPARAM l;
  };
  using H = CommandMessage::How;
  // The lParam holds the order in its low bits and the mode from bit 28. Between them lies the
  // record mode from bit 20, the database flag at bit 24 or the disc in bits 16 to 27, depending
  // on the message. For example, record mode 1 with order 1 and the default mode 15 gives
  // 0xF0100001, and disc 0x1FFF is cut to 12 bits, 0xFFF. Rows with two competing switches show
  // which one wins, such as a track over "/Play".
  const Case cases[] = {
      {"/Drive:5 /DevChg", H::Post, n.driveCheckDevChange, 5, CommandBase(0, 15)},
      {"/DevChg /Drive:5", H::Post, kMsgPlayDrive, 5, CommandBase(0, 15)},
      {"/Order:3 /Mode:0 D:\\", H::Post, kMsgPlayDrive, 4, base7},
      {"d:\\", H::Post, kMsgPlayDrive, 4, CommandBase(0, 15)},  // the same drive
      {"E:\\", H::None, 0, 0, 0},  // another drive's AutoPlay is dropped
      {"/Play C:\\a.wav", H::Post, kMsgPlayFile, 0, CommandBase(0, 15)},
      {"/Track:4 /Play", H::Post, n.playTrackPost, 4, 0},
      {"/Track:0", H::None, 0, 0, 0},
      {"/RecAllTrack /RecOneTrack", H::Post, n.recAllTrackPost, 0, 0},
      {"/RecOneTrack /Play", H::Post, n.recOneTrackPost, 0, 0},
      {"/Play /RecMode:1", H::Post, n.playPost, 0, 0},
      {"/RecMode:1 /Package:5 /Order:1", H::Post, kMsgRecMode, 5,
       static_cast<LPARAM>(1u | 1u << 20 | 15u << 28)},
      {"/Package:7 /Order:3 /Mode:0 /ReferDB:0", H::Post, kMsgPlayPackage, 7, base7},
      {"/Package:7 /Mode:2", H::Post, kMsgPlayPackage, 7, static_cast<LPARAM>(1u << 24 | 2u << 28)},
      {"/Drive:4 /Disc:0x1FFF /Order:2", H::Post, kMsgPlayDrive, 4,
       static_cast<LPARAM>(2u | 0xFFFu << 16 | 15u << 28)},
      {"/Device:MD /Device:CD2", H::Post, kMsgDeviceMd, 0, 0},
      {"/Device:CD3", H::Post, kMsgChangerSearch, 3, 3},
      {"/OpenSearchWindow", H::Post, n.openSearchWindow, 0, 0},
      {"/Device:DVD", H::None, 0, 0, 0},
      {"", H::None, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // "D:" is the configured CD drive, so "D:\" becomes drive 4, and "C:\Work" is the folder put
    // before relative paths. Rows that expect no message also check that its number and parameters
    // are 0.
    const CommandMessage m = SecondStartMessage(Split(c.line), "D:", "C:\\Work", n);
    EXPECT_EQ(m.how, c.how) << c.line;
    EXPECT_EQ(m.message, c.message) << c.line;
    EXPECT_EQ(m.wParam, c.w) << c.line;
    EXPECT_EQ(m.lParam, c.l) << c.line;
  }
  // Without a configured CD drive a drive root is a file path like any other.
  const CommandMessage root = SecondStartMessage(Split("E:\\"), "", "C:\\Work", n);
  EXPECT_EQ(root.message, kMsgPlayFile);
  EXPECT_EQ(root.path, "E:\\");
}

TEST(CommandLine, ForwardedPathsAreMadeAbsolute) {
  const CommandMessages n = Numbers();
  struct Case {
    const char* line;
    const char* path;
  };
  // The first two characters decide: a backslash in either place or a colon in the second leaves
  // the path alone. "sub\my song.wav" has its backslash in fourth place, so the folder is still
  // put before it.
  const Case cases[] = {
      {"song.wav", "C:\\Work\\song.wav"},
      {"sub\\my song.wav", "C:\\Work\\sub\\my song.wav"},
      {"D:\\a.mid", "D:\\a.mid"},
      {"\\\\server\\share\\a.wav", "\\\\server\\share\\a.wav"},
      {"\\a.wav", "\\a.wav"},
      {"a\\b.wav", "a\\b.wav"},  // a backslash second: left as it is
  };
  for (const Case& c : cases) {
    const CommandMessage m = SecondStartMessage(Split(c.line), "D:", "C:\\Work", n);
    EXPECT_EQ(m.message, kMsgPlayFile) << c.line;
    EXPECT_EQ(m.path, c.path) << c.line;
  }
}

TEST(CommandLine, FirstStartTable) {
  const CommandMessages n = Numbers();
  const LPARAM base = CommandBase(3, 0);
  struct Case {
    const char* line;
    BOOL disableAutoLoad;
    CommandMessage::How how;
    UINT message;
    WPARAM w;
    LPARAM l;
  };
  using H = CommandMessage::How;
  // Several results differ from a second start: the track, record and play posts carry lParam 1
  // instead of 0, a file has wParam 1, and the disc number is left out of the drive message. The
  // record mode is sent, not posted, and without a package its wParam is -1 kept to 32 bits,
  // 0xFFFFFFFF. A line that asks for nothing else plays drive 0, unless automatic loading is
  // disabled.
  const Case cases[] = {
      {"/Drive:5 /DevChg", FALSE, H::Post, n.driveCheckDevChange, 5, CommandBase(0, 15)},
      {"/Order:3 /Mode:0 C:\\a.wav", FALSE, H::Post, kMsgPlayFile, 1, base},
      {"/Track:2", FALSE, H::Post, n.playTrackPost, 2, 1},
      {"/RecAllTrack", FALSE, H::Post, n.recAllTrackPost, 0, 1},
      {"/RecOneTrack", FALSE, H::Post, n.recOneTrackPost, 0, 1},
      {"/Play", FALSE, H::Post, n.playPost, 0, 1},
      {"/RecMode:0 /Order:2", FALSE, H::Send, kMsgRecMode, 0xFFFFFFFFu,
       static_cast<LPARAM>(2u | 15u << 28)},
      {"/Package:7 /Order:3 /Mode:0 /ReferDB:0", FALSE, H::Post, kMsgPlayPackage, 7, base},
      {"/Device:MD /Drive:4", FALSE, H::Post, kMsgDeviceMd, 0, 0},
      {"/Device:CD2 /Drive:4", FALSE, H::Post, kMsgChangerSearch, 2, 0},
      {"/Drive:4 /Disc:9 /Order:3 /Mode:0", FALSE, H::Post, kMsgPlayDrive, 4, base},
      {"", FALSE, H::Post, kMsgPlayDrive, 0, CommandBase(0, 15)},
      {"", TRUE, H::None, 0, 0, 0},
      {"/OpenSearchWindow", FALSE, H::Post, kMsgPlayDrive, 0, CommandBase(0, 15)},
  };
  for (const Case& c : cases) {
    // No CD drive or folder is passed, since this function does not resolve the path.
    const CommandMessage m = FirstStartMessage(Split(c.line), c.disableAutoLoad, n);
    EXPECT_EQ(m.how, c.how) << c.line;
    EXPECT_EQ(m.message, c.message) << c.line;
    EXPECT_EQ(m.wParam, c.w) << c.line;
    EXPECT_EQ(m.lParam, c.l) << c.line;
    EXPECT_TRUE(m.path.empty()) << "the start path stays in the dialog";
  }
}

TEST(CommandLine, OnlyPlainRequestsBringTheBarToTheFront) {
  // The mode here is the default 15, which has the bits of 2 and 3 set and still brings the bar
  // forward. The refusal below therefore depends on the whole value, not on a single bit.
  EXPECT_TRUE(BringsBarToFront(Split("/Package:7")));
  EXPECT_TRUE(BringsBarToFront(Split("/Package:7 /Mode:1")));
  EXPECT_FALSE(BringsBarToFront(Split("/Package:7 /Mode:2")));
  EXPECT_FALSE(BringsBarToFront(Split("/Package:7 /Mode:3")));
  EXPECT_FALSE(BringsBarToFront(Split("/RecMode:2")));
}

}  // namespace
