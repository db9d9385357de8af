// Every warning and question of the MD player: one operation per message, each a message
// box of the program's string of that number (also its help context) under the program's
// title, answered with the button that closed it.
#pragma once

#include "platform/types.h"

namespace deckplayer {

// String numbers of the messages (and of the program's title, the caption of each).
enum MDMessageId : UINT {
  // Each number is used both to find the text and as the help context, so changing one here means
  // changing the string table and the help with it. None may be 0, because EditRefusal returns 0
  // for "no message".
  kMsgNotConnected = 148,
  kMsgNoUiLibrary = 151,
  kMsgNoDigitalSource = 153,
  // EditRefusal hands out this number and the next without showing a box itself.
  kMsgEditInShuffle = 154,
  kMsgEditInProgram = 155,
  kMsgPowerOffWhileRecording = 156,
  kMsgNoSpace = 158,
  kMsgProtected = 159,
  kMsgDeckNotStopped = 160,
  kMsgInputCoaxial = 161,
  kMsgInputAnalog = 162,
  kMsgNoDisc = 163,
  kMsgDeckPowerOff = 164,
  kMsgOver255Tracks = 165,
  kMsgPluralPlayers = 166,
  kMsgMixedSources = 167,
  kMsgFromPc = 168,
  kMsgMultiByteInAscii = 170,
  kMsgInputModeInDubbing = 171,
  kMsgRecModeInDubbing = 172,
  kMsgContentNameFailed = 173,
  kMsgContentNameStopped = 174,
  kMsgDiscNameFailed = 175,
  kMsgDeleteInDubbing = 176,
  kMsgCloseAfterStop = 177,
  kMsgCannotCombine = 181,
  kMsgCannotEraseAll = 182,
  kMsgCannotABErase = 183,
  kMsgCannotMove = 184,
  kMsgCannotDelete = 185,
  // Not a message: Show reads this string for the caption, and so CMDMessage has no method for it.
  kMsgProgramTitle = 57344,
  kMsgReceiveFailed = 57345,
  kMsgExitEditAndRecord = 57346,
};

// One method per message, so callers need neither the numbers nor the box styles. The object holds
// no data; each call goes straight to a box and returns once the user has closed it.
class CMDMessage {
 public:
  int NotConnected() const { return Warn(kMsgNotConnected); }
  // Defined apart from the others because it shows the stop icon instead of the exclamation mark
  // that Warn uses.
  int NoUiLibrary() const;
  int NoDigitalSource() const { return Warn(kMsgNoDigitalSource); }
  int EditInShuffle() const { return Warn(kMsgEditInShuffle); }
  int EditInProgram() const { return Warn(kMsgEditInProgram); }
  // A question: compare the result with IDYES. IDNO is not zero either, so testing the result as a
  // truth value would take No for consent.
  int PowerOffWhileRecording() const { return Ask(kMsgPowerOffWhileRecording); }
  int NoSpace() const { return Warn(kMsgNoSpace); }
  int Protected() const { return Warn(kMsgProtected); }
  int DeckNotStopped() const { return Warn(kMsgDeckNotStopped); }
  int InputCoaxial() const { return Warn(kMsgInputCoaxial); }
  int InputAnalog() const { return Warn(kMsgInputAnalog); }
  int NoDisc() const { return Warn(kMsgNoDisc); }
  int DeckPowerOff() const { return Warn(kMsgDeckPowerOff); }
  int Over255Tracks() const { return Warn(kMsgOver255Tracks); }
  int PluralPlayers() const { return Warn(kMsgPluralPlayers); }
  int MixedSources() const { return Warn(kMsgMixedSources); }
  int FromPc() const { return Warn(kMsgFromPc); }
  int MultiByteInAscii() const { return Warn(kMsgMultiByteInAscii); }
  int InputModeInDubbing() const { return Warn(kMsgInputModeInDubbing); }
  int RecModeInDubbing() const { return Warn(kMsgRecModeInDubbing); }
  int ContentNameFailed() const { return Warn(kMsgContentNameFailed); }
  int ContentNameStopped() const { return Warn(kMsgContentNameStopped); }
  int DiscNameFailed() const { return Warn(kMsgDiscNameFailed); }
  int DeleteInDubbing() const { return Warn(kMsgDeleteInDubbing); }
  int CloseAfterStop() const { return Warn(kMsgCloseAfterStop); }
  int CannotCombine() const { return Warn(kMsgCannotCombine); }
  int CannotEraseAll() const { return Warn(kMsgCannotEraseAll); }
  int CannotABErase() const { return Warn(kMsgCannotABErase); }
  int CannotMove() const { return Warn(kMsgCannotMove); }
  int CannotDelete() const { return Warn(kMsgCannotDelete); }
  int ReceiveFailed() const { return Warn(kMsgReceiveFailed); }
  // The other question, answered with IDYES or IDNO as for PowerOffWhileRecording.
  int ExitEditAndRecord() const { return Ask(kMsgExitEditAndRecord); }

 private:
  // Static, since no member is read; icon and buttons are fixed here so that all warnings look
  // alike.
  static int Warn(UINT id);
  static int Ask(UINT id);
};

}  // namespace deckplayer
