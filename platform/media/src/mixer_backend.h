// The mixer devices behind the mixer calls: each describes itself as a table (the
// simulated mixer keeps one in the home; ALSA's is read from the sound card's simple
// controls) from which the calls see numbered lines and controls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/mixer.h"
#include "platform/media/simulated_mixer.h"
#include "platform/media/sound_settings.h"

namespace platform::media::detail {

struct MixerLine {
  DWORD id = 0;
  DWORD destination = 0;
  DWORD source = 0;
  bool is_source = false;
  DWORD connections = 0;  // sources of a destination
  const sound::MixerLineDesc* desc = nullptr;
  std::vector<size_t> controls;  // indexes into MixerModel::controls
};

struct MixerControl {
  const sound::MixerControlDesc* desc = nullptr;
  DWORD line_id = 0;
  DWORD channels = 1;             // value channels: 1 when uniform, else the line's
  DWORD items = 1;                // the sources of its destination when MULTIPLE, else 1
  std::vector<DWORD> item_lines;  // the line id each item stands for
  size_t value_count() const { return static_cast<size_t>(channels) * items; }
};

// Lines in mixer order: every destination, then the sources of destination 0, of 1, ...
struct MixerModel {
  sound::MixerDesc desc;
  std::vector<MixerLine> lines;
  std::vector<MixerControl> controls;

  const MixerLine* line_by_id(DWORD id) const;
  const MixerControl* control_by_id(DWORD id) const;
};

// Numbers the table's lines (a destination is its index d, source s of it ((s + 1) << 16) | d)
// and sizes its controls' values.
std::unique_ptr<MixerModel> build_model(sound::MixerDesc desc);

// The value kind of a control type: 1 boolean, 2 signed, 3 unsigned (decibels and percent
// count as signed and unsigned), 0 custom.
int value_kind(DWORD type);

// MIXERR_INVALVALUE when `values` (a full set, channels x items) do not suit the control;
// booleans become 0 or 1.
MMRESULT check_values(const MixerControl& control, std::vector<LONG>& values);

class MixerBackend {
 public:
  virtual ~MixerBackend() = default;
  // The table with its values as they are now.
  virtual MMRESULT read(std::unique_ptr<MixerModel>& model) = 0;
  // Sets a control (a full set of values, already checked) and tells every window that
  // opened the mixer.
  virtual MMRESULT write(DWORD control, const std::vector<LONG>& values) = 0;
  // `window` hears of changes as `handle` until removed.
  virtual void add_listener(uint32_t handle, uint32_t window) = 0;
  virtual void remove_listener(uint32_t handle) = 0;
};

// The mixer devices of the backend the settings choose.
std::vector<std::shared_ptr<MixerBackend>> mixer_devices();

std::shared_ptr<MixerBackend> simulated_mixer_device();
// ALSA's mixer of the device named in the settings; nullptr without a sound card.
std::shared_ptr<MixerBackend> alsa_mixer_device(const sound::AlsaSettings& settings);

}  // namespace platform::media::detail
