// The mixer calls over the mixer devices of the configured backend.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "mixer_backend.h"
#include "platform/media/mixer.h"

namespace platform::media::detail {

// The pointer leads into the model's own list, so it is good only while the model lives and the
// list does not grow.
const MixerLine* MixerModel::line_by_id(DWORD id) const {
  for (const MixerLine& l : lines)
    if (l.id == id) return &l;
  return nullptr;
}

const MixerControl* MixerModel::control_by_id(DWORD id) const {
  for (const MixerControl& c : controls)
    if (c.desc->id == id) return &c;
  return nullptr;
}

// Turns a backend's description into flat lists of lines and controls. They point into m->desc, so
// the description is moved into the model first and its vectors must not be resized afterwards.
// Destination d gets line id d, and its source s gets ((s + 1) << 16) | d, so the first source of
// destination 1 is 0x10001.
std::unique_ptr<MixerModel> build_model(sound::MixerDesc desc) {
  auto m = std::make_unique<MixerModel>();
  m->desc = std::move(desc);
  // Numbering starts above the highest id the backend gave, so new ids do not collide: with ids 3
  // and 7 present the next is 8. Zero means "not numbered yet".
  DWORD next_id = 1;
  for (const auto& d : m->desc.destinations) {
    for (const auto& c : d.controls) next_id = std::max(next_id, c.id + 1);
    for (const auto& s : d.sources)
      for (const auto& c : s.controls) next_id = std::max(next_id, c.id + 1);
  }
  // Appends one line and its controls. The source count and item lines come from descriptions that
  // are already complete, so the order of calls affects just the list order and the new ids.
  auto add_line = [&](sound::MixerLineDesc& desc_line, DWORD id, DWORD d, DWORD s, bool source,
                      const sound::MixerLineDesc& destination) {
    MixerLine line;
    line.id = id;
    line.destination = d;
    line.source = s;
    line.is_source = source;
    line.connections = source ? 0 : static_cast<DWORD>(desc_line.sources.size());
    line.desc = &desc_line;
    for (auto& c : desc_line.controls) {
      // The id is written back into the description, where control.desc and control_by_id() read
      // it.
      if (c.id == 0) c.id = next_id++;
      MixerControl control;
      control.desc = &c;
      control.line_id = id;
      // A uniform control has one value set for all channels; others have one per channel, and at
      // least one even if the line claims none.
      control.channels =
          (c.flags & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : std::max<DWORD>(1, desc_line.channels);
      // A multiple-item control gets one item per source of its destination, holding that source's
      // line id. Two sources under destination 2 give 0x10002 and 0x20002. Without sources one
      // item remains, and item_lines stays empty.
      if (c.flags & MIXERCONTROL_CONTROLF_MULTIPLE) {
        for (size_t i = 0; i < destination.sources.size(); ++i)
          control.item_lines.push_back((static_cast<DWORD>(i + 1) << 16) | d);
        control.items = std::max<DWORD>(1, static_cast<DWORD>(control.item_lines.size()));
      }
      c.values.resize(control.value_count(), 0);  // every control holds exactly its values
      // An index is kept instead of a pointer because m->controls still grows and may move its
      // elements.
      line.controls.push_back(m->controls.size());
      m->controls.push_back(std::move(control));
    }
    m->lines.push_back(std::move(line));
  };
  // Destinations go in before the sources, so a search by component type meets them first.
  for (size_t d = 0; d < m->desc.destinations.size(); ++d) {
    auto& dest = m->desc.destinations[d];
    add_line(dest, static_cast<DWORD>(d), static_cast<DWORD>(d), 0, false, dest);
  }
  for (size_t d = 0; d < m->desc.destinations.size(); ++d) {
    auto& dest = m->desc.destinations[d];
    for (size_t s = 0; s < dest.sources.size(); ++s)
      add_line(dest.sources[s], (static_cast<DWORD>(s + 1) << 16) | static_cast<DWORD>(d),
               static_cast<DWORD>(d), static_cast<DWORD>(s), true, dest);
  }
  return m;
}

// Picks the check for a control's values from the third byte of its type: 1 is on or off, 2 a
// signed range, 3 an unsigned range, 0 no check.
int value_kind(DWORD type) {
  switch (type & 0x00FF0000) {
    case 0x00010000: return 1;
    case 0x00020000:
    case 0x00040000: return 2;
    case 0x00030000:
    case 0x00050000: return 3;
    default: return 0;
  }
}

// Checks values before they go to a device and rewrites on/off values in place, so that 5 becomes
// 1. Values outside the range are refused, not clamped. The vector must hold channels * items
// entries.
MMRESULT check_values(const MixerControl& control, std::vector<LONG>& values) {
  const auto& s = *control.desc;
  switch (value_kind(s.type)) {
    case 1:
      for (LONG& v : values) v = v != 0;
      break;
    case 2:
      for (LONG v : values)
        if (v < s.minimum || v > s.maximum) return MIXERR_INVALVALUE;
      break;
    case 3:
      // The bounds are compared as unsigned numbers too: a maximum of 0xFFFFFFFF is stored as -1,
      // and a signed comparison would then refuse every value from 0 up.
      for (LONG v : values)
        if (static_cast<DWORD>(v) < static_cast<DWORD>(s.minimum) ||
            static_cast<DWORD>(v) > static_cast<DWORD>(s.maximum))
          return MIXERR_INVALVALUE;
      break;
    default: break;
  }
  // A single-select control has exactly one item chosen per channel.
  if ((s.type & 0xFF000000) == 0x70000000 && (s.flags & MIXERCONTROL_CONTROLF_MULTIPLE)) {
    for (DWORD ch = 0; ch < control.channels; ++ch) {
      int chosen = 0;
      // Values lie channel by channel: with 3 items, item 2 of channel 1 is at index 5. A channel
      // of 0,1,0 passes, while 1,1,0 and 0,0,0 are refused.
      for (DWORD i = 0; i < control.items; ++i) chosen += values[ch * control.items + i] != 0;
      if (chosen != 1) return MIXERR_INVALVALUE;
    }
  }
  return MMSYSERR_NOERROR;
}

// The settings are read anew at each call, so the device list can change between calls. Each
// backend adds at most one device, so 0 is the only valid device number. A card that cannot be
// opened gives an empty list, not an error.
std::vector<std::shared_ptr<MixerBackend>> mixer_devices() {
  const sound::Settings settings = sound::read_settings();
  std::vector<std::shared_ptr<MixerBackend>> devices;
  switch (settings.backend) {
    case sound::Backend::None: break;
    case sound::Backend::Simulated:
      if (!sound::simulated_mixer().destinations.empty())
        devices.push_back(simulated_mixer_device());
      break;
    case sound::Backend::Alsa:
      if (auto d = alsa_mixer_device(settings.alsa)) devices.push_back(std::move(d));
      break;
  }
  return devices;
}

}  // namespace platform::media::detail

namespace {

using namespace platform::media::detail;

// Holding the device here keeps an open handle on the same device even if the settings later name
// another.
struct OpenMixer {
  UINT mixer = 0;
  std::shared_ptr<MixerBackend> device;
};

// Guards the handle table and the handle counter. It is released before a device is called.
std::mutex g_mixer_mu;
std::map<uint32_t, OpenMixer> g_open_mixers;
uint32_t g_next_mixer_handle = 0x200;

uint32_t handle_value(const void* h) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
}

// The device a call names: a mixer number, or an open handle with MIXER_OBJECTF_HANDLE.
MMRESULT resolve(HMIXEROBJ obj, DWORD flags, std::shared_ptr<MixerBackend>* device) {
  // An open handle is looked up in the table and does not depend on the current settings.
  if (flags & MIXER_OBJECTF_HANDLE) {
    std::lock_guard g(g_mixer_mu);
    auto it = g_open_mixers.find(handle_value(obj));
    if (it == g_open_mixers.end()) return MMSYSERR_INVALHANDLE;
    *device = it->second.device;
    return MMSYSERR_NOERROR;
  }
  const auto devices = mixer_devices();
  // Without the handle flag the pointer carries a device number, not an address, and is not
  // dereferenced.
  const auto id = reinterpret_cast<uintptr_t>(obj);
  if (id >= devices.size()) return MMSYSERR_BADDEVICEID;
  *device = devices[id];
  return MMSYSERR_NOERROR;
}

// Every query starts here, with a model read afresh from the device. The caller owns that model,
// so line and control pointers taken from it are good until the caller returns.
MMRESULT load(HMIXEROBJ obj, DWORD flags, std::shared_ptr<MixerBackend>* device,
              std::unique_ptr<MixerModel>* model) {
  if (MMRESULT e = resolve(obj, flags, device)) return e;
  return (*device)->read(*model);
}

void copy_name(char* to, size_t size, const std::string& from) {
  // A name too long for the field is cut and still ends in a zero byte: a 16-byte field keeps 15
  // characters.
  std::snprintf(to, size, "%s", from.c_str());
}

void fill_line(const MixerModel& m, const MixerLine& l, MIXERLINEA* out) {
  // The caller's size is saved across the clearing, because the record may be declared larger than
  // the structure filled here.
  const DWORD size = out->cbStruct;
  std::memset(out, 0, sizeof *out);
  out->cbStruct = size;
  out->dwDestination = l.destination;
  out->dwSource = l.source;
  out->dwLineID = l.id;
  out->fdwLine = MIXERLINE_LINEF_ACTIVE | (l.is_source ? MIXERLINE_LINEF_SOURCE : 0);
  out->dwComponentType = l.desc->component_type;
  out->cChannels = l.desc->channels;
  out->cConnections = l.connections;
  out->cControls = static_cast<DWORD>(l.controls.size());
  copy_name(out->szShortName, sizeof out->szShortName, l.desc->short_name);
  copy_name(out->szName, sizeof out->szName, l.desc->name);
  out->Target.dwType = l.desc->target_type;
  out->Target.vDriverVersion = 0x0100;
  if (l.desc->target_type != MIXERLINE_TARGETTYPE_UNDEFINED)
    copy_name(out->Target.szPname, sizeof out->Target.szPname, m.desc.name);
}

void fill_control(const MixerControl& c, MIXERCONTROLA* out) {
  std::memset(out, 0, sizeof *out);
  const auto& s = *c.desc;
  out->cbStruct = sizeof *out;
  out->dwControlID = s.id;
  out->dwControlType = s.type;
  out->fdwControl = s.flags;
  // Callers see an item count of 0 for a control without multiple items. check_shape() expects the
  // same 0 back, whatever c.items holds for the value layout.
  out->cMultipleItems = (s.flags & MIXERCONTROL_CONTROLF_MULTIPLE) ? c.items : 0;
  copy_name(out->szShortName, sizeof out->szShortName, s.short_name);
  copy_name(out->szName, sizeof out->szName, s.name);
  out->Bounds.lMinimum = s.minimum;
  out->Bounds.lMaximum = s.maximum;
  out->Metrics.cSteps = s.steps;
}

// The shape a details record asks for: one channel or all, and the item count.
MMRESULT check_shape(const MixerControl& c, const MIXERCONTROLDETAILS* d, size_t record) {
  if (!d || d->cbStruct < sizeof *d || !d->paDetails || d->cbDetails != record)
    return MMSYSERR_INVALPARAM;
  // A two-channel control accepts a count of 1 or 2. A uniform control has one channel, so just 1
  // fits.
  if (d->cChannels != 1 && d->cChannels != c.channels) return MMSYSERR_INVALPARAM;
  const DWORD items = (c.desc->flags & MIXERCONTROL_CONTROLF_MULTIPLE) ? c.items : 0;
  if (d->cMultipleItems != items) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

}  // namespace

UINT mixerGetNumDevs() { return static_cast<UINT>(mixer_devices().size()); }

MMRESULT mixerGetDevCapsA(UINT mixer, MIXERCAPSA* caps, UINT size) {
  std::shared_ptr<MixerBackend> device;
  std::unique_ptr<MixerModel> m;
  if (MMRESULT e = load(reinterpret_cast<HMIXEROBJ>(static_cast<uintptr_t>(mixer)),
                        MIXER_OBJECTF_MIXER, &device, &m))
    return e;
  // Checked after the device, so a bad device number is reported ahead of a null pointer.
  if (!caps) return MMSYSERR_INVALPARAM;
  MIXERCAPSA c{};
  c.vDriverVersion = 0x0100;
  copy_name(c.szPname, sizeof c.szPname, m->desc.name);
  c.cDestinations = static_cast<DWORD>(m->desc.destinations.size());
  // The record is filled locally and cut to the caller's size, so a shorter buffer receives the
  // leading fields.
  std::memcpy(caps, &c, std::min<size_t>(size, sizeof c));
  return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(HMIXER* handle, UINT mixer, DWORD_PTR callback, DWORD_PTR, DWORD flags) {
  if (!handle) return MMSYSERR_INVALPARAM;
  *handle = nullptr;
  const DWORD kind = flags & CALLBACK_TYPEMASK;
  // Only no callback or a window callback is accepted; any other bit or callback type is refused.
  if ((flags & ~CALLBACK_TYPEMASK) != 0 || (kind != CALLBACK_NULL && kind != CALLBACK_WINDOW))
    return MMSYSERR_INVALFLAG;
  const auto devices = mixer_devices();
  if (mixer >= devices.size()) return MMSYSERR_BADDEVICEID;
  uint32_t h;
  {
    std::lock_guard g(g_mixer_mu);
    h = g_next_mixer_handle++;
    // When the 32-bit counter wraps, numbering starts again at 0x200, so 0, the null handle, is
    // not given out.
    if (g_next_mixer_handle == 0) g_next_mixer_handle = 0x200;
    g_open_mixers[h] = {mixer, devices[mixer]};
  }
  // The listener is registered under the handle, the key by which mixerClose() removes it. The
  // table lock is already free here, because a device may take its own lock and start a thread.
  if (kind == CALLBACK_WINDOW && callback)
    devices[mixer]->add_listener(h, static_cast<uint32_t>(callback));
  *handle = reinterpret_cast<HMIXER>(static_cast<uintptr_t>(h));
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER handle) {
  OpenMixer m;
  {
    std::lock_guard g(g_mixer_mu);
    auto it = g_open_mixers.find(handle_value(handle));
    if (it == g_open_mixers.end()) return MMSYSERR_INVALHANDLE;
    // The copy keeps the device alive after the entry is erased. Erasing under the lock makes a
    // second close of the same handle fail with MMSYSERR_INVALHANDLE.
    m = it->second;
    g_open_mixers.erase(it);
  }
  // Called without the table lock, since removing the last listener can wait for a thread to
  // finish.
  m.device->remove_listener(handle_value(handle));
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) {
  if (!line || line->cbStruct < sizeof *line) return MMSYSERR_INVALPARAM;
  std::shared_ptr<MixerBackend> device;
  std::unique_ptr<MixerModel> m;
  if (MMRESULT e = load(mixer, flags & MIXER_OBJECTF_HANDLE, &device, &m)) return e;
  const MixerLine* found = nullptr;
  switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_DESTINATION:
      // The bound matters because ids share one number space: 0x10000 passed as a destination
      // would otherwise find the first source of destination 0.
      if (line->dwDestination >= m->desc.destinations.size()) return MIXERR_INVALLINE;
      found = m->line_by_id(line->dwDestination);
      break;
    case MIXER_GETLINEINFOF_SOURCE:
      // Without these bounds a dwSource of 0xFFFF would shift out to 0 in the id below and find
      // the destination itself.
      if (line->dwDestination >= m->desc.destinations.size() ||
          line->dwSource >= m->desc.destinations[line->dwDestination].sources.size())
        return MIXERR_INVALLINE;
      found = m->line_by_id(((line->dwSource + 1) << 16) | line->dwDestination);
      break;
    case MIXER_GETLINEINFOF_LINEID: found = m->line_by_id(line->dwLineID); break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
      for (const MixerLine& l : m->lines)
        if (l.desc->component_type == line->dwComponentType) {
          found = &l;
          break;
        }
      break;
    default: return MMSYSERR_INVALFLAG;
  }
  if (!found) return MIXERR_INVALLINE;
  fill_line(*m, *found, line);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* lc, DWORD flags) {
  if (!lc || lc->cbStruct < sizeof *lc || !lc->pamxctrl || lc->cbmxctrl < sizeof(MIXERCONTROLA))
    return MMSYSERR_INVALPARAM;
  std::shared_ptr<MixerBackend> device;
  std::unique_ptr<MixerModel> m;
  if (MMRESULT e = load(mixer, flags & MIXER_OBJECTF_HANDLE, &device, &m)) return e;
  // Records are spaced by the caller's cbmxctrl, which may be larger than the structure, so plain
  // array indexing would miss them.
  auto record = [&](size_t n) {
    return reinterpret_cast<MIXERCONTROLA*>(reinterpret_cast<char*>(lc->pamxctrl) +
                                            n * lc->cbmxctrl);
  };
  switch (flags & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL: {
      const MixerLine* line = m->line_by_id(lc->dwLineID);
      if (!line) return MIXERR_INVALLINE;
      // The caller must state the exact number of controls, as cControls from mixerGetLineInfoA()
      // reports it. A larger or smaller count is refused before anything is written.
      if (line->controls.empty() || lc->cControls != line->controls.size())
        return MMSYSERR_INVALPARAM;
      for (size_t i = 0; i < line->controls.size(); ++i)
        fill_control(m->controls[line->controls[i]], record(i));
      return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYID: {
      const MixerControl* c = m->control_by_id(lc->dwControlID);
      if (!c) return MIXERR_INVALCONTROL;
      // A lookup by control id also tells the caller which line owns the control.
      lc->dwLineID = c->line_id;
      fill_control(*c, record(0));
      return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYTYPE: {
      const MixerLine* line = m->line_by_id(lc->dwLineID);
      if (!line) return MIXERR_INVALLINE;
      // If a line has several controls of the type, the first in line order is returned.
      for (size_t i : line->controls)
        if (m->controls[i].desc->type == lc->dwControlType) {
          fill_control(m->controls[i], record(0));
          return MMSYSERR_NOERROR;
        }
      return MIXERR_INVALCONTROL;
    }
    default: return MMSYSERR_INVALFLAG;
  }
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* d, DWORD flags) {
  if (!d) return MMSYSERR_INVALPARAM;
  std::shared_ptr<MixerBackend> device;
  std::unique_ptr<MixerModel> m;
  if (MMRESULT e = load(mixer, flags & MIXER_OBJECTF_HANDLE, &device, &m)) return e;
  const MixerControl* c = m->control_by_id(d->dwControlID);
  if (!c) return MIXERR_INVALCONTROL;
  switch (flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) {
    case MIXER_GETCONTROLDETAILSF_VALUE: {
      if (MMRESULT e = check_shape(*c, d, sizeof(LONG))) return e;
      auto* out = static_cast<LONG*>(d->paDetails);
      // One channel asked of several: the first channel's values.
      const size_t count = static_cast<size_t>(d->cChannels) * c->items;
      // build_model() sized the values to channels * items and check_shape() limits cChannels, so
      // the copy stays inside both layouts.
      std::copy_n(c->desc->values.begin(), count, out);
      return MMSYSERR_NOERROR;
    }
    case MIXER_GETCONTROLDETAILSF_LISTTEXT: {
      if (!(c->desc->flags & MIXERCONTROL_CONTROLF_MULTIPLE)) return MMSYSERR_INVALPARAM;
      if (MMRESULT e = check_shape(*c, d, sizeof(MIXERCONTROLDETAILS_LISTTEXTA))) return e;
      auto* out = static_cast<MIXERCONTROLDETAILS_LISTTEXTA*>(d->paDetails);
      // Item names do not depend on the channel, so each channel asked for gets the same list.
      for (DWORD ch = 0; ch < d->cChannels; ++ch)
        for (DWORD i = 0; i < c->items; ++i) {
          auto& t = out[ch * c->items + i];
          std::memset(&t, 0, sizeof t);
          // A control without sources still has one item; its record stays zeroed.
          if (i < c->item_lines.size()) {
            const MixerLine* source = m->line_by_id(c->item_lines[i]);
            t.dwParam1 = c->item_lines[i];
            t.dwParam2 = source ? source->desc->component_type : 0;
            if (source) copy_name(t.szName, sizeof t.szName, source->desc->name);
          }
        }
      return MMSYSERR_NOERROR;
    }
    default: return MMSYSERR_INVALFLAG;
  }
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* d, DWORD flags) {
  if (!d) return MMSYSERR_INVALPARAM;
  if ((flags & MIXER_SETCONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE)
    return MMSYSERR_INVALFLAG;
  std::shared_ptr<MixerBackend> device;
  std::unique_ptr<MixerModel> m;
  if (MMRESULT e = load(mixer, flags & MIXER_OBJECTF_HANDLE, &device, &m)) return e;
  const MixerControl* c = m->control_by_id(d->dwControlID);
  if (!c) return MIXERR_INVALCONTROL;
  if (MMRESULT e = check_shape(*c, d, sizeof(LONG))) return e;
  const auto* in = static_cast<const LONG*>(d->paDetails);
  // One channel given for several: every channel takes it.
  std::vector<LONG> values(c->value_count());
  // Spreads the input over the full layout: a single 30000 for a stereo volume becomes 30000,
  // 30000.
  for (DWORD ch = 0; ch < c->channels; ++ch)
    for (DWORD i = 0; i < c->items; ++i)
      values[ch * c->items + i] = in[(d->cChannels == 1 ? 0 : ch) * c->items + i];
  // Checked after spreading, so the single-select rule sees every channel. The device gets this
  // checked copy, not the caller's memory.
  if (MMRESULT e = check_values(*c, values)) return e;
  return device->write(d->dwControlID, values);
}
