// How a message's parameters travel to another process. Pointers never cross: the
// messages the suite sends between processes whose parameters point to data are carried
// as copied blocks (both ways for a buffer the receiver fills); any other message whose
// parameter the receiver would use as a pointer is refused, by the sender and again by
// the receiver. A zero pointer parameter is a number like any other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace platform::ui::detail {

enum class Carry : uint8_t {
  kNumbers,   // wParam and lParam are numbers
  kTextIn,    // lParam: a NUL-terminated text (WM_SETTEXT)
  kTextOut,   // wParam: the size of the buffer in lParam, which the receiver fills (WM_GETTEXT)
  kCopyData,  // lParam: a COPYDATASTRUCT; dwData travels as lParam, the block is copied
  kBlockIn,   // lParam: a block that starts with its size (WM_DEVICECHANGE's DEV_BROADCAST_HDR)
  kRefused,   // a parameter that would be used as a pointer: not carried
};

Carry carry_of(UINT msg, WPARAM w, LPARAM l);

// The sending side: the block (and the lParam that travels with it) of a message about to
// be sent to another process; false when the message cannot be carried (the error in
// *error).
bool marshal_out(UINT msg, WPARAM w, LPARAM l, std::vector<uint8_t>* blob, LPARAM* carried,
                 DWORD* error);
// The sending side, once the answer came: copies a filled buffer back to the caller's.
void unmarshal_reply(UINT msg, WPARAM w, LPARAM l, const std::string& text);

// The receiving side: whether a frame carries its message as the message must be carried.
bool carried_well(UINT msg, WPARAM w, LPARAM l, const std::vector<uint8_t>& blob);
// Runs the procedure of window `h` for such a message, its pointer parameters rebuilt as
// pointers to this process's copies; `*text` gets a filled buffer to send back.
LRESULT deliver_marshalled(uint32_t h, UINT msg, WPARAM w, LPARAM l, std::vector<uint8_t>& blob,
                           std::string* text);

}  // namespace platform::ui::detail
