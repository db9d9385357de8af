// What the UI library's stand-in objects share: the switches tests set, the call log, and
// the skins they give controls.
#pragma once

#include <string>

#include "platform/types.h"

namespace outside::uilibrary {

// A DWORD switch under HKCU "Software\Zentaro\Outside\UILibrary"; `fallback` when unset.
LONG setting(const char* name, LONG fallback);
// True when the "Absent" switch of object `name` is set: the object cannot be created.
bool absent(const char* name);
// Appends one line to the call log ("<pid> " is put before it).
void log_line(const std::string& line);

// What a skin shows on its face: the control's text, a picture its code stands for (a
// menu arrow, the caption's minimise and close marks, the switch to the full bar, a
// speaker for the muting controls), or a picture of the program's (a bitmap button).
enum class Face {
  kText,
  kMenuArrow,
  kMinimize,
  kClose,
  kToFull,
  kSpeaker,
  kPicture,
  // The transport marks: of the small style (flags ending in 5), where a name has no room,
  // and of a button whose caption is signs that stand for the mark.
  kPlay,
  kPause,
  kStop,
  kNext,
  kPrev,
  kForward,
  kRewind
};
// The face of a button skin's (flags, code) and of a bitmap button.
Face button_face(LONG flags, LONG code);
// The same for the control whose 32-bit window handle is `window`: a transport state word
// on a button whose caption is only signs (">", "||") draws the word's mark.
Face button_face(LONG window, LONG flags, LONG code);

// Skins the control whose 32-bit window handle is `window` under `cookie`: from now on
// it paints the plain look of its state (normal until told) with its face. A value that
// is no window of this process is only remembered, and nothing is painted for it. A
// picture face shows the program's bitmap resource `bitmap`, else the button's own image.
void attach_skin(LONG window, LONG cookie, Face face = Face::kText, UINT bitmap = 0);
// The skinned control's state: 2 lit, 3 disabled, anything else normal. Repaints it.
void set_skin_state(LONG cookie, LONG state);

}  // namespace outside::uilibrary
