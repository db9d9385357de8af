// The panel's muting of every line except the one of the device in use: the states of all
// destination lines (component types 0 to 8) and source lines (4096 to 4106) are saved,
// every line but the speakers and the source of the device in use is muted, and the saved
// states are put back on restore. Every call goes through the mixer device object.
#pragma once

#include <map>

#include "platform/com/dispatch.h"

namespace audio::levelpanel {

// The device the calling program plays: which source line stays audible.
enum class UsingDevice : short { None = 0, Cd = 1, Midi = 2, Wave = 3, External = 4 };

// The panel's four mute boxes.
struct MuteFlags {
  bool main = false, cd = false, wave = false, midi = false;
};

class LineMuting {
 public:
  // `device` holds the mixer device object; calls on an empty driver do nothing.
  explicit LineMuting(COleDispatchDriver& device) : device_(device) {}

  bool saved() const { return saved_; }
  // Saves every line's state, then mutes all but the speakers and the using device's
  // source. False (and nothing done) when a save is already held.
  bool MuteAllExcept(UsingDevice using_device, MuteFlags& flags);
  // Mutes again for another device in use without saving (while a save is held).
  void Apply(UsingDevice using_device, MuteFlags& flags);
  // Puts every saved state back. False when nothing is saved or a line's state is missing.
  bool Restore(MuteFlags& flags);

 private:
  // 1 muted, 0 not, -1 when the call failed.
  int Muted(long component);
  void Mute(long component, bool on);

  COleDispatchDriver& device_;
  // Component type -> 1 was muted, 2 was not.
  std::map<long, int> states_;
  bool saved_ = false;
};

}  // namespace audio::levelpanel
