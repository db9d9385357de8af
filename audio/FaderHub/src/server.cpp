// The mixer object over the platform's mixer: each call finds its line on the first mixer
// by component type, reads all of the line's controls, takes the first of the wanted type
// and reads or writes its values in the control's own shape (channels x items).
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "faderhub/fader_hub.h"
#include "platform/com/dispatch.h"
#include "platform/com/server.h"
#include "platform/media/mixer.h"
#include "platform/registry.h"

namespace {

using namespace audio::faderhub;
using platform::com::DispArgs;

// Every look-up, read and write addresses the first mixer by number.
HMIXEROBJ mixer0() { return nullptr; }

// Control types whose values the mixer answers as 32-bit booleans, signed or unsigned
// numbers; a read of any other type fails before the mixer is asked.
bool readable_type(DWORD type) {
  switch (type) {
    case 0x10010000:  // boolean meter
    case 0x20010000:
    case 0x20010001:
    case 0x20010002:
    case 0x20010003:
    case 0x20010004:
    case 0x20010005:
    case 0x21010000:  // button
    case 0x70010000:
    case 0x70010001:
    case 0x71010000:
    case 0x71010001:  // list controls
    case 0x10020000:
    case 0x10020001:  // signed and peak meter
    case 0x30020000:
    case 0x30040000:  // signed, decibels
    case 0x40020000:
    case 0x40020001:
    case 0x40020002:  // slider, pans
    case 0x10030000:
    case 0x30030000:
    case 0x30050000:  // unsigned meter, unsigned, percent
    case 0x50030000:
    case 0x50030001:
    case 0x50030002:
    case 0x50030003:
    case 0x50030004:  // faders
    case 0x60030000:
    case 0x61030000:  // times
      return true;
    default: return false;
  }
}

class Mixer final : public platform::com::DispatchObject<IDispatch> {
 public:
  explicit Mixer(IUnknown* outer) : DispatchObject(outer) {}
  ~Mixer() override {
    if (opened_) mixerClose(mixer_);
  }

 protected:
  std::span<const Name> DispatchNames() override {
    static const Name names[] = {
        {"MuteOff", kMuteOff},
        {"MuteOn", kMuteOn},
        {"GetMinMaxVolume", kGetMinMaxVolume},
        {"GetVolume", kGetVolume},
        {"IsMuted", kIsMuted},
        {"SelectMixerDevice", kSelectMixerDevice},
        {"SetVolume", kSetVolume},
        {"GetSelectedMixerID", kGetSelectedMixerID},
        {"IsOn", kIsOn},
        {"On", kOn},
        {"Off", kOff},
    };
    return names;
  }

  HRESULT InvokeMember(DISPID id, WORD flags, const DispArgs& args, VARIANT*, EXCEPINFO*) override {
    // What each member takes: 'i' a 32-bit integer, 'o' a 32-bit integer by reference.
    static constexpr const char* kArgs[] = {nullptr, "i",   "i", "ioo", "ioooo", "io",
                                            "ii",    "iii", "o", "io",  "i",     "i"};
    if (id < kMuteOff || id > kOff || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    const std::string_view sig = kArgs[id];
    if (args.count() != sig.size()) return DISP_E_BADPARAMCOUNT;
    LONG in[3] = {0, 0, 0};
    LONG* out[4] = {nullptr, nullptr, nullptr, nullptr};
    int ni = 0, no = 0;
    for (UINT n = 0; n < sig.size(); ++n) {
      const HRESULT hr =
          sig[n] == 'i' ? args.get_long(n, &in[ni++]) : args.get_long_ref(n, &out[no++]);
      if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    }
    const auto type = static_cast<DWORD>(in[0]);
    switch (id) {
      case kMuteOff: return Write(type, MIXERCONTROL_CONTROLTYPE_MUTE, 0, 0);
      case kMuteOn: return Write(type, MIXERCONTROL_CONTROLTYPE_MUTE, 1, 1);
      case kOn: return Write(type, MIXERCONTROL_CONTROLTYPE_ONOFF, 1, 1);
      case kOff: return Write(type, MIXERCONTROL_CONTROLTYPE_ONOFF, 0, 0);
      case kGetMinMaxVolume: return GetMinMaxVolume(type, out[0], out[1]);
      case kGetVolume: return GetVolume(type, out);
      case kIsMuted: return IsSet(type, MIXERCONTROL_CONTROLTYPE_MUTE, out[0]);
      case kIsOn: return IsSet(type, MIXERCONTROL_CONTROLTYPE_ONOFF, out[0]);
      case kSelectMixerDevice: return SelectMixerDevice(in[0], in[1]);
      case kSetVolume: return SetVolume(type, in[1], in[2]);
      case kGetSelectedMixerID:
        *out[0] = selected_ ? static_cast<LONG>(selected_id_) : 0;
        return selected_ ? S_OK : S_FALSE;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  // The shape of the chosen control's values.
  struct Shape {
    DWORD channels, items;
    DWORD count() const { return channels * items; }
  };

  // Finds the line of `component` and its first control of `type` into line_ / control_.
  bool Find(DWORD component, DWORD type) {
    control_ = nullptr;
    line_ = MIXERLINEA{};
    line_.cbStruct = sizeof line_;
    line_.dwComponentType = component;
    if (mixerGetLineInfo(mixer0(), &line_, MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR)
      return false;
    if (line_.cControls == 0) return false;
    if (controls_.size() < line_.cControls)
      controls_.resize(line_.cControls);  // grown, never shrunk
    MIXERLINECONTROLSA lc{};
    lc.cbStruct = sizeof lc;
    lc.dwLineID = line_.dwLineID;
    lc.cControls = line_.cControls;
    lc.cbmxctrl = sizeof(MIXERCONTROLA);
    lc.pamxctrl = controls_.data();
    if (mixerGetLineControls(mixer0(), &lc, MIXER_GETLINECONTROLSF_ALL) != MMSYSERR_NOERROR)
      return false;
    for (DWORD n = 0; n < line_.cControls; ++n)
      if (controls_[n].dwControlType == type) {
        control_ = &controls_[n];
        return true;
      }
    return false;
  }

  Shape ShapeOf() const {
    const DWORD channels =
        (control_->fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : line_.cChannels;
    const DWORD items =
        (control_->fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) ? control_->cMultipleItems : 1;
    return {channels, items};
  }

  MIXERCONTROLDETAILS Details(const Shape& s) const {
    const bool multiple = control_->fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE;
    return {sizeof(MIXERCONTROLDETAILS), control_->dwControlID, s.channels,
            multiple ? s.items : 0,      sizeof(LONG),          values_.get()};
  }

  // Reads the values of the line's first control of `type` into a new value buffer.
  bool Read(DWORD component, DWORD type, Shape* shape) {
    if (!readable_type(type) || !Find(component, type)) return false;
    *shape = ShapeOf();
    if (shape->count() == 0) return false;
    values_ = std::make_unique<LONG[]>(shape->count());
    MIXERCONTROLDETAILS d = Details(*shape);
    return mixerGetControlDetails(mixer0(), &d, MIXER_GETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
  }

  // Writes (left, right) to the line's first control of `type`: a one-channel control takes
  // left; with more channels the even ones take left and the odd ones right, every item alike.
  HRESULT Write(DWORD component, DWORD type, LONG left, LONG right) {
    if (!Find(component, type)) return S_FALSE;
    const Shape s = ShapeOf();
    if (s.count() == 0) return S_FALSE;
    values_ = std::make_unique<LONG[]>(s.count());
    for (DWORD c = 0; c < s.channels; ++c)
      for (DWORD i = 0; i < s.items; ++i) values_[c * s.items + i] = c % 2 ? right : left;
    MIXERCONTROLDETAILS d = Details(s);
    return mixerSetControlDetails(mixer0(), &d, MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR
               ? S_OK
               : S_FALSE;
  }

  HRESULT IsSet(DWORD component, DWORD type, LONG* out) {
    Shape s{};
    if (!Read(component, type, &s)) return S_FALSE;
    *out = values_[0] != 0 ? 1 : 0;
    return S_OK;
  }

  HRESULT GetMinMaxVolume(DWORD component, LONG* min, LONG* max) {
    if (!Find(component, MIXERCONTROL_CONTROLTYPE_VOLUME)) return S_FALSE;
    *min = static_cast<LONG>(control_->Bounds.dwMinimum);
    *max = static_cast<LONG>(control_->Bounds.dwMaximum);
    return S_OK;
  }

  HRESULT GetVolume(DWORD component, LONG* const out[4]) {
    for (int n = 0; n < 4; ++n) *out[n] = 0;
    Shape s{};
    if (!Read(component, MIXERCONTROL_CONTROLTYPE_VOLUME, &s)) return S_FALSE;
    *out[0] = static_cast<LONG>(s.channels);
    *out[1] = static_cast<LONG>(s.items);
    *out[2] = sizeof(LONG);
    if (s.items != 1) return S_FALSE;
    *out[3] = values_[0];
    return S_OK;
  }

  HRESULT SetVolume(DWORD component, LONG left, LONG right) {
    LONG min = 0, max = 0;
    if (GetMinMaxVolume(component, &min, &max) != S_OK) return S_FALSE;
    auto within = [&](LONG v) {
      return static_cast<DWORD>(min) <= static_cast<DWORD>(v) &&
             static_cast<DWORD>(v) <= static_cast<DWORD>(max);
    };
    if (!within(left) || !within(right)) return S_FALSE;
    return Write(component, MIXERCONTROL_CONTROLTYPE_VOLUME, left, right);
  }

  HRESULT SelectMixerDevice(LONG id, LONG window) {
    const UINT count = mixerGetNumDevs();
    if (count == 0 || static_cast<DWORD>(id) >= count) return S_FALSE;
    if (opened_) mixerClose(mixer_);
    opened_ = false;
    mixer_ = nullptr;
    if (mixerOpen(&mixer_, static_cast<UINT>(id),
                  static_cast<DWORD_PTR>(static_cast<DWORD>(window)), 0,
                  CALLBACK_WINDOW) != MMSYSERR_NOERROR)
      return S_FALSE;
    opened_ = selected_ = true;
    selected_id_ = static_cast<DWORD>(id);
    window_ = static_cast<DWORD>(window);
    return S_OK;
  }

  MIXERLINEA line_{};
  std::vector<MIXERCONTROLA> controls_;
  MIXERCONTROLA* control_ = nullptr;
  // The values of the last read or write, replaced by every one.
  std::unique_ptr<LONG[]> values_;
  HMIXER mixer_ = nullptr;
  bool opened_ = false, selected_ = false;
  DWORD selected_id_ = 0;
  DWORD window_ = 0;
};

const platform::com::ClassEntry kClasses[] = {
    {CLSID_KovaPlexoraMixer, kProgId, kClassDescription, &platform::com::make_factory<Mixer>},
};

bool set_text(const std::string& key, const char* name, const char* value) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const LONG rc = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                 static_cast<DWORD>(std::char_traits<char>::length(value) + 1));
  RegCloseKey(k);
  return rc == ERROR_SUCCESS;
}

}  // namespace

// The class store entries: the class with its ProgIDs, the version-independent ProgID
// pointing at the current one, the "Programmable" mark and the apartment threading model.
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  HRESULT hr =
      platform::com::server_register(kClasses, reinterpret_cast<const void*>(&DllRegisterServer));
  if (FAILED(hr)) return hr;
  const std::string key = "CLSID\\" + platform::com::guid_to_string(CLSID_KovaPlexoraMixer);
  const std::string vi = kVersionIndependentProgId;
  const bool ok =
      set_text(key + "\\VersionIndependentProgID", nullptr, kVersionIndependentProgId) &&
      set_text(key + "\\Programmable", nullptr, "") &&
      set_text(key + "\\InprocServer32", "ThreadingModel", "Apartment") &&
      set_text(vi, nullptr, kClassDescription) && set_text(vi + "\\CurVer", nullptr, kProgId);
  return ok ? S_OK : SELFREG_E_CLASS;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  platform::com::server_unregister(kClasses);
  RegDeleteTreeA(HKEY_CLASSES_ROOT, kVersionIndependentProgId);
  return S_OK;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid,
                                                                            REFIID iid,
                                                                            void** ppv) {
  return platform::com::server_get_class_object(kClasses, clsid, iid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return platform::com::server_can_unload();
}
