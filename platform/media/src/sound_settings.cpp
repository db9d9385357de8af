/*
 * Loads and stores the sound configuration under one key of the current user's registry. Plain
 * values sit directly in that key, while simulated devices have numbered subkeys, counted from 0
 * for inputs and outputs separately. Reading fills in defaults for what is missing, so an empty
 * registry still gives complete settings. Writing replaces the whole tree, and the value names and
 * words it stores must stay the same as those the reader looks for.
 */
#include "platform/media/sound_settings.h"

#include <string_view>

#include "platform/registry.h"
#include "platform/text.h"

namespace platform::media::sound {

namespace {

constexpr const char* kKey = "Software\\Zentaro\\Sound";

using platform::registry::Key;

std::string string_or(const Key& key, std::string_view name, std::string fallback) {
  if (auto v = key.get_string(name)) return *v;
  return fallback;
}

std::vector<SimulatedDevice> read_devices(const char* kind) {
  std::vector<SimulatedDevice> list;
  // The numbering must have no gaps: with Input0 and Input2 present, the missing Input1 ends the
  // list after one device.
  for (int n = 0;; ++n) {
    const Key key = Key::open(HKEY_CURRENT_USER,
                              std::string(kKey) + "\\Simulated\\" + kind + std::to_string(n));
    if (!key) break;
    SimulatedDevice d;
    d.name = string_or(key, "Name", std::string("Simulated ") + kind + " " + std::to_string(n));
    // d still holds the struct's own defaults here, so an absent value leaves them in place.
    d.formats = key.get_dword("Formats").value_or(d.formats);
    d.channels = static_cast<WORD>(key.get_dword("Channels").value_or(d.channels));
    d.source = string_or(key, "Source", std::string(kind) == "Input" ? "silence" : "");
    d.fail = string_or(key, "Fail", "");
    list.push_back(std::move(d));
  }
  return list;
}

void write_devices(const char* kind, const std::vector<SimulatedDevice>& list) {
  for (size_t n = 0; n < list.size(); ++n) {
    Key key = Key::create(HKEY_CURRENT_USER,
                          std::string(kKey) + "\\Simulated\\" + kind + std::to_string(n));
    const SimulatedDevice& d = list[n];
    key.set_string("Name", d.name);
    key.set_dword("Formats", d.formats);
    key.set_dword("Channels", d.channels);
    key.set_string("Source", d.source);
    key.set_string("Fail", d.fail);
  }
}

DeviceMode mode_of(const Key& key, std::string_view name) {
  // Any word other than "simulated", in whatever case, counts as real.
  return platform::text::to_lower_ascii(string_or(key, name, "real")) == "simulated"
             ? DeviceMode::Simulated
             : DeviceMode::Real;
}

}  // namespace

Settings read_settings() {
  Settings s;
  const Key key = Key::open(HKEY_CURRENT_USER, kKey);
  if (!key) return s;
  const std::string backend = platform::text::to_lower_ascii(string_or(key, "Backend", "alsa"));
  s.backend = backend == "simulated" ? Backend::Simulated
              : backend == "none"    ? Backend::None
                                     : Backend::Alsa;
  s.alsa.config = string_or(key, "AlsaConfig", "");
  s.alsa.playback = string_or(key, "AlsaPlayback", s.alsa.playback);
  s.alsa.capture = string_or(key, "AlsaCapture", s.alsa.capture);
  s.alsa.mixer = string_or(key, "AlsaMixer", s.alsa.mixer);
  s.cdaudio = mode_of(key, "CdAudio");
  s.sequencer = mode_of(key, "Sequencer");
  s.mpegvideo = mode_of(key, "MPEGVideo");
  if (s.backend == Backend::Simulated) {
    s.inputs = read_devices("Input");
    s.outputs = read_devices("Output");
    // The default pair appears only when both lists are empty; one configured input and no output
    // stays just that.
    if (s.inputs.empty() && s.outputs.empty()) {
      s.inputs.push_back({"Simulated input", 0xFFF, 2, "silence", ""});
      s.outputs.push_back({"Simulated output", 0xFFF, 2, "", ""});
    }
  }
  return s;
}

void write_settings(const Settings& s) {
  // The old tree goes first because write_devices() touches only the numbers it uses: going from
  // three inputs to one would otherwise leave Input1 and Input2 to be read back.
  Key::open(HKEY_CURRENT_USER, "Software\\Zentaro", KEY_ALL_ACCESS).remove_tree("Sound");
  Key key = Key::create(HKEY_CURRENT_USER, kKey);
  key.set_string("Backend", s.backend == Backend::Simulated ? "simulated"
                            : s.backend == Backend::None    ? "none"
                                                            : "alsa");
  key.set_string("AlsaConfig", s.alsa.config);
  key.set_string("AlsaPlayback", s.alsa.playback);
  key.set_string("AlsaCapture", s.alsa.capture);
  key.set_string("AlsaMixer", s.alsa.mixer);
  key.set_string("CdAudio", s.cdaudio == DeviceMode::Simulated ? "simulated" : "real");
  key.set_string("Sequencer", s.sequencer == DeviceMode::Simulated ? "simulated" : "real");
  key.set_string("MPEGVideo", s.mpegvideo == DeviceMode::Simulated ? "simulated" : "real");
  write_devices("Input", s.inputs);
  write_devices("Output", s.outputs);
}

}  // namespace platform::media::sound
