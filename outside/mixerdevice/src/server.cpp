// Stand-in for the outside mixer device object, over the platform's mixer: lines are found
// on mixer 0 by component type or by name (a line's name or short name, without regard to
// ASCII case), their volume and mute controls read and set through the mixer calls; the
// mixer opened by dispid 2 only carries the change notices to the caller's window.
#include <mutex>
#include <string>
#include <vector>

#include "mixerdevice/mixer_device.h"
#include "platform/com/dispatch.h"
#include "platform/com/server.h"
#include "platform/media/mixer.h"
#include "platform/text.h"

namespace {

using namespace outside::mixerdevice;
using platform::com::DispArgs;

// A null handle with no object flag names mixer 0 by its device number, so lookups and settings
// need no opened mixer and work whether or not dispid 2 was called.
HMIXEROBJ mixer0() { return nullptr; }

// A line of mixer 0.
struct Line {
  MIXERLINEA info{};
  bool found = false;
};

// Callers need not test the call themselves: when mixer 0 has no line of this type, found stays
// false and control_of refuses the line.
Line line_by_type(DWORD component) {
  Line l;
  l.info.cbStruct = sizeof l.info;
  l.info.dwComponentType = component;
  l.found =
      mixerGetLineInfo(mixer0(), &l.info, MIXER_GETLINEINFOF_COMPONENTTYPE) == MMSYSERR_NOERROR;
  return l;
}

// The first match wins, with each destination compared before its own sources. A name that occurs
// twice therefore gives the line under the lowest destination number. Without a mixer 0 the result
// is a line that is not found.
Line line_by_name(const std::string& name) {
  MIXERCAPSA caps{};
  if (mixerGetDevCaps(0, &caps, sizeof caps) != MMSYSERR_NOERROR) return {};
  auto matches = [&](const MIXERLINEA& info) {
    return platform::text::equal_nocase(info.szName, name) ||
           platform::text::equal_nocase(info.szShortName, name);
  };
  for (DWORD d = 0; d < caps.cDestinations; ++d) {
    Line l;
    l.info.cbStruct = sizeof l.info;
    l.info.dwDestination = d;
    // A destination that cannot be read is skipped along with its sources, and the search goes on
    // with the next.
    if (mixerGetLineInfo(mixer0(), &l.info, MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR)
      continue;
    if (matches(l.info)) return {l.info, true};
    // For a destination, cConnections is the number of source lines that feed it, and these are
    // numbered from 0.
    const DWORD sources = l.info.cConnections;
    for (DWORD s = 0; s < sources; ++s) {
      Line src;
      src.info.cbStruct = sizeof src.info;
      src.info.dwDestination = d;
      src.info.dwSource = s;
      if (mixerGetLineInfo(mixer0(), &src.info, MIXER_GETLINEINFOF_SOURCE) == MMSYSERR_NOERROR &&
          matches(src.info))
        return {src.info, true};
    }
  }
  return {};
}

// Fills *control with the line's control of the given type. A line that was not found gives false
// here, so the helpers below pass lookup results straight in. Callers read *control only after a
// true answer.
bool control_of(const Line& line, DWORD type, MIXERCONTROLA* control) {
  if (!line.found) return false;
  MIXERLINECONTROLSA lc{};
  lc.cbStruct = sizeof lc;
  lc.dwLineID = line.info.dwLineID;
  lc.dwControlType = type;
  lc.cControls = 1;
  lc.cbmxctrl = sizeof *control;
  lc.pamxctrl = control;
  return mixerGetLineControls(mixer0(), &lc, MIXER_GETLINECONTROLSF_ONEBYTYPE) == MMSYSERR_NOERROR;
}

// A uniform control holds one value for all channels, otherwise there is one per channel. The
// minimum of 1 guarantees that the value lists built from this count have a first element, which
// muted and volume read unchecked.
DWORD channels_of(const Line& line, const MIXERCONTROLA& c) {
  return (c.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) ? 1
                                                        : std::max<DWORD>(1, line.info.cChannels);
}

bool read_values(const Line& line, const MIXERCONTROLA& c, std::vector<LONG>& values) {
  values.assign(channels_of(line, c), 0);
  // The fourth field, the item count, is 0 because these controls hold plain values per channel
  // and no list of items.
  MIXERCONTROLDETAILS d{sizeof d, c.dwControlID, static_cast<DWORD>(values.size()),
                        0,        sizeof(LONG),  values.data()};
  return mixerGetControlDetails(mixer0(), &d, MIXER_GETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}

// Sets (left, right): a one-channel control takes the first.
bool write_values(const Line& line, const MIXERCONTROLA& c, LONG left, LONG right) {
  const DWORD channels = channels_of(line, c);
  // All channels start with the left value and only the second is replaced. With (1000, 2000), one
  // channel gets 1000, two get 1000 and 2000, and a third would get 1000 again.
  std::vector<LONG> values(channels, left);
  if (channels > 1) values[1] = right;
  MIXERCONTROLDETAILS d{sizeof d, c.dwControlID, channels, 0, sizeof(LONG), values.data()};
  return mixerSetControlDetails(mixer0(), &d, MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}

// The boolean becomes 0 or 1 for every channel. The && also matters for order: c has no content
// until control_of has succeeded.
bool set_mute(const Line& line, bool on) {
  MIXERCONTROLA c;
  return control_of(line, MIXERCONTROL_CONTROLTYPE_MUTE, &c) && write_values(line, c, on, on);
}
// Looks at the first channel only and turns a nonzero value into 1. *out is left alone when the
// line, the control or the value cannot be had.
bool muted(const Line& line, LONG* out) {
  MIXERCONTROLA c;
  std::vector<LONG> v;
  if (!control_of(line, MIXERCONTROL_CONTROLTYPE_MUTE, &c) || !read_values(line, c, v))
    return false;
  *out = v[0] != 0;
  return true;
}
bool set_volume(const Line& line, LONG left, LONG right) {
  MIXERCONTROLA c;
  return control_of(line, MIXERCONTROL_CONTROLTYPE_VOLUME, &c) &&
         write_values(line, c, left, right);
}
// (channels, items, element size, level): the level by value, the first channel's.
bool volume(const Line& line, LONG out[4]) {
  MIXERCONTROLA c;
  std::vector<LONG> v;
  if (!control_of(line, MIXERCONTROL_CONTROLTYPE_VOLUME, &c) || !read_values(line, c, v))
    return false;
  out[0] = static_cast<LONG>(v.size());
  out[1] = 1;
  out[2] = sizeof(LONG);
  out[3] = v[0];
  return true;
}
// The limits come with the control's description, so no value is read from the mixer.
bool volume_range(const Line& line, LONG* min, LONG* max) {
  MIXERCONTROLA c;
  if (!control_of(line, MIXERCONTROL_CONTROLTYPE_VOLUME, &c)) return false;
  *min = c.Bounds.lMinimum;
  *max = c.Bounds.lMaximum;
  return true;
}

// The recording takes the sources of the given types (a single-select control the first).
bool record_from(std::initializer_list<DWORD> types) {
  const Line rec = line_by_type(MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
  MIXERCONTROLA c;
  bool single = false;
  // A mixer control lets several sources be recorded at once, a mux only one. The mux is tried
  // only when the recording line has no mixer control.
  if (!control_of(rec, MIXERCONTROL_CONTROLTYPE_MIXER, &c)) {
    if (!control_of(rec, MIXERCONTROL_CONTROLTYPE_MUX, &c)) return false;
    single = true;
  }
  // Each item of the control is one source that can be recorded.
  const DWORD items = c.cMultipleItems;
  std::vector<MIXERCONTROLDETAILS_LISTTEXTA> names(items);
  MIXERCONTROLDETAILS d{sizeof d,    c.dwControlID, 1, items, sizeof(MIXERCONTROLDETAILS_LISTTEXTA),
                        names.data()};
  if (items == 0 ||
      mixerGetControlDetails(mixer0(), &d, MIXER_GETCONTROLDETAILSF_LISTTEXT) != MMSYSERR_NOERROR)
    return false;
  // A value is written for every item, so sources that were not asked for are switched off.
  // Choosing the CD among six items, with the CD first, writes 1, 0, 0, 0, 0, 0.
  std::vector<LONG> chosen(items, 0);
  bool any = false;
  for (DWORD i = 0; i < items; ++i)
    for (DWORD t : types)
      if (names[i].dwParam2 == t && !(single && any)) {
        // dwParam2 of a list entry is the component type of its source line. The outer loop runs
        // over the items, so a mux takes the first matching item in the control's own order, not
        // the first type in the caller's list.
        chosen[i] = 1;
        any = true;
      }
  // With no matching source nothing is written and the present choice stays.
  if (!any) return false;
  // Same control and item count as before, but each element is now a LONG and no longer a list
  // text, so the element size has to change with the buffer.
  d = {sizeof d, c.dwControlID, 1, items, sizeof(LONG), chosen.data()};
  return mixerSetControlDetails(mixer0(), &d, MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}

// Writes an out argument given as a 32-bit integer or a boolean by reference.
bool put(const VARIANT& v, LONG value) {
  // A null pointer or another type falls through to false, which turns the whole call's answer
  // into 0.
  if (v.vt == (VT_I4 | VT_BYREF) && v.plVal) {
    *v.plVal = value;
    return true;
  }
  // Automation's true is -1, so any nonzero value is written as VARIANT_TRUE and not copied.
  if (v.vt == (VT_BOOL | VT_BYREF) && v.pboolVal) {
    *v.pboolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return true;
  }
  return false;
}

// These component types serve twice: as the fixed line of a member and as the recording sources
// given to record_from.
constexpr DWORD kMain = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
constexpr DWORD kCd = MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
constexpr DWORD kWave = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
constexpr DWORD kMidi = MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER;

// What each dispatch id takes: 'i' a 32-bit integer, 't' text, 'b' a boolean, 'o' an out
// argument; and the line it concerns when fixed.
struct Member {
  int id;
  // One letter per argument, so the length is also the exact argument count. Out arguments must
  // come last, because InvokeMember writes from the first 'o' to the end.
  const char* args;
  // 0 where the call finds its line by an argument or concerns no single line.
  DWORD line;
};
// A member needs an entry here and a case in Call. Without the entry the id is refused as not
// found; without the case it answers 0. A signature may hold at most two 'i' and four 'o', the
// sizes of the in and out arrays.
constexpr Member kMembers[] = {
    {kOpen, "ii", 0},
    {kMainMuted, "o", kMain},
    {kCdMuted, "o", kCd},
    {kWaveMuted, "o", kWave},
    {kMainMuteOff, "", kMain},
    {kMainMuteOn, "", kMain},
    {kCdMuteOff, "", kCd},
    {kCdMuteOn, "", kCd},
    {kWaveMuteOff, "", kWave},
    {kWaveMuteOn, "", kWave},
    {kMidiMuteOff, "", kMidi},
    {kMidiMuteOn, "", kMidi},
    {kMidiMuted, "o", kMidi},
    {kMainSetVolume, "ii", kMain},
    {kCdSetVolume, "ii", kCd},
    {kWaveSetVolume, "ii", kWave},
    {kVolumeRange, "oo", kMain},
    {kMidiSetVolume, "ii", kMidi},
    {kCdVolume, "oooo", kCd},
    {kMainVolume, "oooo", kMain},
    {kWaveVolume, "oooo", kWave},
    {kMidiVolume, "oooo", kMidi},
    {kRecordSoundAndMidi, "", 0},
    {kRecordCd, "", 0},
    {kAnalyzerLinkEnd, "", 0},
    {kAnalyzerLinkStart, "", 0},
    {kMuteOn, "i", 0},
    {kMuteOff, "i", 0},
    {kMuted, "io", 0},
    {kNamedMute, "tb", 0},
    {kNamedVolumeRange, "too", 0},
    {kNamedVolume, "toooo", 0},
    {kNamedSetVolume, "tii", 0},
    {kNamedMuted, "to", 0},
};

// Holds no volume or mute state: each call asks the mixer afresh. All that lasts between calls is
// the mixer opened for notices.
class MixerDevice final : public platform::com::DispatchObject<IDispatch> {
 public:
  explicit MixerDevice(IUnknown* outer) : DispatchObject(outer) {}
  ~MixerDevice() override {
    if (mixer_) mixerClose(mixer_);
  }

 protected:
  // Failures come in two kinds. A call that does not fit its signature returns an error code
  // before the mixer is touched; a fitting call returns S_OK, and its result tells 1 for done or 0
  // for failed.
  HRESULT InvokeMember(DISPID id, WORD flags, const DispArgs& args, VARIANT* result,
                       EXCEPINFO*) override {
    const Member* member = nullptr;
    for (const Member& m : kMembers)
      if (m.id == id) member = &m;
    if (!member || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    const std::string_view sig = member->args;
    if (args.count() != sig.size()) return DISP_E_BADPARAMCOUNT;
    LONG in[2] = {0, 0};
    bool flag = false;
    std::string name;
    int ni = 0;
    for (UINT n = 0; n < sig.size(); ++n) {
      HRESULT hr = S_OK;
      // Integers are packed in order whatever stands between them: for "tii", arguments 1 and 2
      // land in in[0] and in[1].
      if (sig[n] == 'i') hr = args.get_long(n, &in[ni++]);
      if (sig[n] == 't') hr = args.get_text(n, &name);
      if (sig[n] == 'b') hr = args.get_bool(n, &flag);
      // Only being by reference is checked here. Whether the type is one that can be written shows
      // later in put, after the call has been carried out.
      if (sig[n] == 'o' && !(args[n].vt & VT_BYREF)) hr = DISP_E_TYPEMISMATCH;
      if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    }
    const size_t first_out = sig.find('o');
    LONG out[4] = {0, 0, 0, 0};
    bool ok;
    {
      std::lock_guard g(mu_);
      ok = Call(*member, in, flag, name, out);
    }
    // Out arguments keep their old contents when the call failed. Indexes shift by the first out
    // position: for "toooo" that is 1, so argument 1 gets out[0]. put stands before && so that the
    // remaining arguments are still written after one has failed.
    if (ok && first_out != std::string_view::npos)
      for (size_t n = first_out; n < sig.size(); ++n)
        ok = put(args[static_cast<UINT>(n)], out[n - first_out]) && ok;
    // The caller may not want an answer, so the result can be null.
    if (result) {
      result->vt = VT_I4;
      result->lVal = ok ? 1 : 0;
    }
    return S_OK;
  }

 private:
  // Under mu_: one call; the out values in `out`, in order.
  bool Call(const Member& m, const LONG in[2], bool flag, const std::string& name, LONG out[4]) {
    switch (m.id) {
      case kOpen: {
        if (mixer_) mixerClose(mixer_);
        // Cleared before the new open, so that a failed open does not leave a closed handle for
        // the destructor to close again.
        mixer_ = nullptr;
        // The window handle arrives as a signed 32-bit integer. Going through DWORD keeps it from
        // being sign-extended: -1 becomes 0xFFFFFFFF and not a 64-bit value of all ones.
        return mixerOpen(&mixer_, static_cast<UINT>(in[0]),
                         static_cast<DWORD_PTR>(static_cast<DWORD>(in[1])), 0,
                         CALLBACK_WINDOW) == MMSYSERR_NOERROR;
      }
      case kMainMuted:
      case kCdMuted:
      case kWaveMuted:
      case kMidiMuted: return muted(line_by_type(m.line), &out[0]);
      case kMainMuteOff:
      case kCdMuteOff:
      case kWaveMuteOff:
      case kMidiMuteOff: return set_mute(line_by_type(m.line), false);
      case kMainMuteOn:
      case kCdMuteOn:
      case kWaveMuteOn:
      case kMidiMuteOn: return set_mute(line_by_type(m.line), true);
      case kMainSetVolume:
      case kCdSetVolume:
      case kWaveSetVolume:
      case kMidiSetVolume: return set_volume(line_by_type(m.line), in[0], in[1]);
      case kVolumeRange: return volume_range(line_by_type(m.line), &out[0], &out[1]);
      case kCdVolume:
      case kMainVolume:
      case kWaveVolume:
      case kMidiVolume: return volume(line_by_type(m.line), out);
      case kRecordSoundAndMidi: return record_from({kMidi, kWave});
      case kRecordCd: return record_from({kCd});
      case kAnalyzerLinkEnd:
      case kAnalyzerLinkStart: return true;
      // The caller's integer is itself the component type, so lines without dispatch ids of their
      // own can be reached, such as 4098 for line in.
      case kMuteOn: return set_mute(line_by_type(static_cast<DWORD>(in[0])), true);
      case kMuteOff: return set_mute(line_by_type(static_cast<DWORD>(in[0])), false);
      case kMuted: return muted(line_by_type(static_cast<DWORD>(in[0])), &out[0]);
      case kNamedMute: return set_mute(line_by_name(name), flag);
      case kNamedVolumeRange: return volume_range(line_by_name(name), &out[0], &out[1]);
      case kNamedVolume: return volume(line_by_name(name), out);
      case kNamedSetVolume: return set_volume(line_by_name(name), in[0], in[1]);
      case kNamedMuted: return muted(line_by_name(name), &out[0]);
      default: return false;
    }
  }

  // Held for the whole of Call, so that opening and closing mixer_ cannot overlap with another
  // call.
  std::mutex mu_;
  // Owned by this object; null while no mixer is open.
  HMIXER mixer_ = nullptr;
};

const platform::com::ClassEntry kClasses[] = {
    {CLSID_MixerDevice, nullptr, "Mixer device (stand-in)",
     &platform::com::make_factory<MixerDevice>},
};

}  // namespace

ZENTARO_COM_SERVER_EXPORTS(kClasses)
