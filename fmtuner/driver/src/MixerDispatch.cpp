/*
 * Reaches the mixer object through late-bound dispatch calls, each naming a mixer line by its
 * text. The methods share Call, which turns a missing object or a thrown exception into 0, so
 * callers see one kind of failure. Create must succeed before the others can have an effect.
 */
#include "fmtuner/MixerDispatch.h"

#include <utility>

#include "mixerdevice/mixer_device.h"

// The params string lists the VTS_ type of each argument, in order; it must match args exactly,
// since InvokeHelper reads them by it.
template <typename... Args>
LONG CMixerDispatch::Call(DISPID id, const char* params, Args&&... args) {
  if (!m_lpDispatch) return 0;
  LONG result = 0;
  try {
    InvokeHelper(id, DISPATCH_METHOD, VT_I4, &result, params, std::forward<Args>(args)...);
  } catch (const CException&) {
    return 0;
  }
  return result;
}

BOOL CMixerDispatch::Create() { return CreateDispatch(outside::mixerdevice::CLSID_MixerDevice); }

LONG CMixerDispatch::SelectMixerDevice(LONG device, LONG window) {
  return Call(outside::mixerdevice::kOpen, VTS_I4 VTS_I4, device, window);
}

LONG CMixerDispatch::SetMute(const CString& line, BOOL on) {
  return Call(outside::mixerdevice::kNamedMute, VTS_BSTR VTS_BOOL, line.c_str(), on);
}

// The VTS_PI4 arguments are addresses the mixer object writes its results to.
LONG CMixerDispatch::GetVolumeRange(const CString& line, LONG& minimum, LONG& maximum) {
  return Call(outside::mixerdevice::kNamedVolumeRange, VTS_BSTR VTS_PI4 VTS_PI4, line.c_str(),
              &minimum, &maximum);
}

LONG CMixerDispatch::GetVolume(const CString& line, LONG& channels, LONG& items, LONG& size,
                               LONG& level) {
  return Call(outside::mixerdevice::kNamedVolume, VTS_BSTR VTS_PI4 VTS_PI4 VTS_PI4 VTS_PI4,
              line.c_str(), &channels, &items, &size, &level);
}

LONG CMixerDispatch::SetVolume(const CString& line, LONG left, LONG right) {
  return Call(outside::mixerdevice::kNamedSetVolume, VTS_BSTR VTS_I4 VTS_I4, line.c_str(), left,
              right);
}

LONG CMixerDispatch::GetMute(const CString& line, LONG& state) {
  return Call(outside::mixerdevice::kNamedMuted, VTS_BSTR VTS_PI4, line.c_str(), &state);
}
