/*
 * Mutes the lines that the device in use does not need and later puts the earlier states back.
 * MuteAllExcept reads all states before Apply changes any, since a later read would save the new
 * muting. Apply can run again for another device while that save is held, and Restore drops the
 * save only after writing it back. The flags follow the states asked for, whether or not the calls
 * succeeded.
 */
#include "muting.h"

#include "mixerdevice/mixer_device.h"
#include "platform/media/mixer.h"

namespace audio::levelpanel {

namespace {

using namespace outside::mixerdevice;

constexpr long kFirstDestination = 0, kLastDestination = 8;
constexpr long kFirstSource = 4096, kLastSource = 4106;
constexpr long kSpeakers = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
constexpr long kSynth = MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER;
constexpr long kCd = MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
constexpr long kWave = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;

// Whether the source line stays audible for the device in use.
bool audible(long source, UsingDevice d) {
  // None and External match no source, so for them every source line is muted.
  return (source == kSynth && d == UsingDevice::Midi) || (source == kCd && d == UsingDevice::Cd) ||
         (source == kWave && d == UsingDevice::Wave);
}

}  // namespace

int LineMuting::Muted(long component) {
  if (!device_.m_lpDispatch) return -1;
  LONG muted = 0;
  BOOL ok = FALSE;
  try {
    device_.InvokeHelper(kMuted, DISPATCH_METHOD, VT_BOOL, &ok, VTS_I4 VTS_PI4, component, &muted);
  } catch (const COleException&) {
    return -1;
  }
  // The returned boolean tells whether the read worked; the state itself comes back through the
  // reference.
  return ok ? (muted ? 1 : 0) : -1;
}

void LineMuting::Mute(long component, bool on) {
  if (!device_.m_lpDispatch) return;
  try {
    device_.InvokeHelper(on ? kMuteOn : kMuteOff, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4,
                         component);
  } catch (const COleException&) {
    // A failed call of the mixer device object leaves the line as it is.
  }
}

bool LineMuting::MuteAllExcept(UsingDevice using_device, MuteFlags& flags) {
  if (saved_) return false;
  states_.clear();
  // A failed read (-1) is stored as 2 like an unmuted line, so Restore will ask to unmute it.
  for (long c = kFirstDestination; c <= kLastDestination; ++c) states_[c] = Muted(c) == 1 ? 1 : 2;
  for (long c = kFirstSource; c <= kLastSource; ++c) states_[c] = Muted(c) == 1 ? 1 : 2;
  Apply(using_device, flags);
  saved_ = true;
  return true;
}

void LineMuting::Apply(UsingDevice using_device, MuteFlags& flags) {
  for (long c = kFirstDestination; c <= kLastDestination; ++c)
    if (c != kSpeakers) Mute(c, true);
  for (long c = kFirstSource; c <= kLastSource; ++c) Mute(c, !audible(c, using_device));
  flags.midi = !audible(kSynth, using_device);
  flags.cd = !audible(kCd, using_device);
  flags.wave = !audible(kWave, using_device);
  // The loop above skips the speakers; they are unmuted explicitly because they may have been
  // muted before.
  Mute(kSpeakers, false);
  flags.main = false;
}

bool LineMuting::Restore(MuteFlags& flags) {
  if (!saved_) return false;
  auto put = [&](long c) {
    const auto it = states_.find(c);
    if (it == states_.end()) return false;
    const bool muted = it->second == 1;
    Mute(c, muted);
    if (c == kSpeakers) flags.main = muted;
    if (c == kSynth) flags.midi = muted;
    if (c == kCd) flags.cd = muted;
    if (c == kWave) flags.wave = muted;
    return true;
  };
  for (long c = kFirstDestination; c <= kLastDestination; ++c)
    if (!put(c)) return false;
  for (long c = kFirstSource; c <= kLastSource; ++c)
    if (!put(c)) return false;
  // Reached only when every line had a state; an earlier return keeps the save.
  saved_ = false;
  states_.clear();
  return true;
}

}  // namespace audio::levelpanel
