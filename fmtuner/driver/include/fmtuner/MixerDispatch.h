// The outside mixer object's dispatch wrapper for the FM line: six methods by dispatch id,
// each answering the object's result (0 when the call cannot be made).
#pragma once

#include "platform/com/dispatch.h"
#include "platform/cstring.h"
#include "platform/types.h"

class CMixerDispatch : public COleDispatchDriver {
 public:
  // {A936938D-0400-11D2-9F63-08002BE739EB}
  BOOL Create();

  // 2: the mixer device and the window its change notices go to.
  LONG SelectMixerDevice(LONG device, LONG window);
  // 36
  LONG SetMute(const CString& line, BOOL on);
  // 37
  LONG GetVolumeRange(const CString& line, LONG& minimum, LONG& maximum);
  // 38: the fourth output is the level.
  LONG GetVolume(const CString& line, LONG& channels, LONG& items, LONG& size, LONG& level);
  // 39
  LONG SetVolume(const CString& line, LONG left, LONG right);
  // 40
  LONG GetMute(const CString& line, LONG& state);

 private:
  template <typename... Args>
  LONG Call(DISPID id, const char* params, Args&&... args);
};
