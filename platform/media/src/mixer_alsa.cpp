// The mixer of the sound card through ALSA's simple controls. Each control element
// becomes a line: "Master" (or, without it, "Speaker", "PCM" or the first element with a
// playback volume) the speakers, "Headphone" the headphones, "Capture" the recording;
// every other playback element a source of the speakers by its name (PCM wave out, CD
// compact disc, Synth synthesizer, Line, Mic, Aux, ...), and every element that can be
// recorded a source of the recording, chosen by its capture switch. Volumes read
// 0..65535 over the element's range; mute is the playback switch turned off.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "alsa_common.h"
#include "mixer_backend.h"
#include "platform/fd.h"
#include "platform/log.h"
#include "platform/media/notify.h"
#include "platform/text.h"

namespace platform::media::detail {

namespace {

using sound::MixerControlDesc;
using sound::MixerDesc;
using sound::MixerLineDesc;

DWORD source_type(const std::string& name) {
  static const std::pair<const char*, DWORD> kNames[] = {
      {"pcm", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT},
      {"cd", MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC},
      {"synth", MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER},
      {"midi", MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER},
      {"line", MIXERLINE_COMPONENTTYPE_SRC_LINE},
      {"mic", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
      {"aux", MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY},
      {"pc speaker", MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER},
      {"beep", MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER},
      {"phone", MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE},
      {"iec958", MIXERLINE_COMPONENTTYPE_SRC_DIGITAL},
      {"video", MIXERLINE_COMPONENTTYPE_SRC_ANALOG},
  };
  const std::string lower = platform::text::to_lower_ascii(name);
  // Compares the start of the name without regard to case, so "Mic Boost" counts as a microphone.
  // The first matching entry wins, and a name that fits none is undefined.
  for (const auto& [prefix, type] : kNames)
    if (lower.rfind(prefix, 0) == 0) return type;
  return MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
}

constexpr snd_mixer_selem_channel_id_t kChannels[2] = {SND_MIXER_SCHN_FRONT_LEFT,
                                                       SND_MIXER_SCHN_FRONT_RIGHT};

// What a control id stands for.
struct Binding {
  // The kind decides which members count: CaptureSources uses the sources list and leaves elem
  // null, while the others use elem alone.
  enum Kind { PlaybackVolume, PlaybackMute, CaptureVolume, CaptureSources } kind;
  snd_mixer_elem_t* elem = nullptr;
  std::vector<snd_mixer_elem_t*> sources;  // CaptureSources: the items
};

// Maps a raw volume to 0..65535, rounding down. Over a range of 0..87, raw 40 gives 40 * 65535 /
// 87 = 30131. An empty range gives 0 and avoids dividing by zero.
LONG scale_in(long raw, long min, long max) {
  if (max <= min) return 0;
  return static_cast<LONG>((std::clamp(raw, min, max) - min) * 65535 / (max - min));
}
// The way back rounds to the nearest step, which makes up for the rounding down in scale_in():
// 30131 * 87 / 65535 is 39.99995 and gives 40 again. Rounding down here would lose a step at each
// read and write back.
long scale_out(LONG v, long min, long max) {
  return min + std::lround(static_cast<double>(static_cast<DWORD>(v)) *
                           static_cast<double>(max - min) / 65535.0);
}

// One sound card's mixer, shared by its open handles. Once it is set up, mu_ covers the work with
// the ALSA handle and the tables. Notifications go out after mu_ is released, because post() and
// tell() lock it themselves and the mutex is not recursive.
class AlsaMixer final : public MixerBackend {
 public:
  ~AlsaMixer() override {
    // The event thread uses mixer_, so it has to be finished before the mixer is closed.
    stop_events();
    if (mixer_) snd_mixer_close(mixer_);
  }

  static std::shared_ptr<AlsaMixer> open(const std::string& name) {
    quiet_alsa();
    // The object exists before the mixer is opened, so on an early return its destructor closes
    // what was opened. Its address is also final, which the element callbacks below rely on.
    auto m = std::make_shared<AlsaMixer>();
    if (snd_mixer_open(&m->mixer_, 0) < 0) return nullptr;
    if (snd_mixer_attach(m->mixer_, name.c_str()) < 0 ||
        snd_mixer_selem_register(m->mixer_, nullptr, nullptr) < 0 ||
        snd_mixer_load(m->mixer_) < 0 || snd_mixer_get_count(m->mixer_) == 0)
      return nullptr;
    m->name_ = name;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(m->mixer_); e; e = snd_mixer_elem_next(e)) {
      snd_mixer_elem_set_callback(e, &AlsaMixer::changed);
      snd_mixer_elem_set_callback_private(e, m.get());
    }
    return m;
  }

  MMRESULT read(std::unique_ptr<MixerModel>& model) override {
    std::set<snd_mixer_elem_t*> changed;
    MixerDesc desc;
    {
      std::lock_guard g(mu_);
      // Takes in pending changes first, so the description is current. ALSA calls changed() from
      // here for elements that changed.
      snd_mixer_handle_events(mixer_);
      // Swapping under the lock empties changed_, so a batch of changes is posted by just one
      // thread.
      changed.swap(changed_);
      desc = describe();
    }
    post(changed);
    model = build_model(std::move(desc));
    return MMSYSERR_NOERROR;
  }

  MMRESULT write(DWORD control, const std::vector<LONG>& values) override {
    std::set<snd_mixer_elem_t*> changed;
    {
      std::lock_guard g(mu_);
      describe();  // the bindings as the card is now
      auto it = bindings_.find(control);
      if (it == bindings_.end()) return MIXERR_INVALCONTROL;
      const Binding& b = it->second;
      int rc = 0;
      long min = 0, max = 0;
      switch (b.kind) {
        case Binding::PlaybackVolume:
          snd_mixer_selem_get_playback_volume_range(b.elem, &min, &max);
          // Channel 0 is the left and channel 1 the right; a mono element takes its value on the
          // mono channel. The loop ends at the first error, which is reported below.
          for (size_t ch = 0; ch < values.size() && rc == 0; ++ch)
            rc = snd_mixer_selem_set_playback_volume(
                b.elem, mono(b.elem) ? SND_MIXER_SCHN_MONO : kChannels[ch],
                scale_out(values[ch], min, max));
          break;
        case Binding::PlaybackMute:
          // Mute is the playback switch inverted: 1 turns the switch off, and all channels follow.
          rc = snd_mixer_selem_set_playback_switch_all(b.elem, values[0] ? 0 : 1);
          break;
        case Binding::CaptureVolume:
          snd_mixer_selem_get_capture_volume_range(b.elem, &min, &max);
          // mono() speaks of playback, so the number of values decides here; describe() took that
          // count from the capture side.
          for (size_t ch = 0; ch < values.size() && rc == 0; ++ch)
            rc = snd_mixer_selem_set_capture_volume(
                b.elem, values.size() == 1 ? SND_MIXER_SCHN_MONO : kChannels[ch],
                scale_out(values[ch], min, max));
          break;
        case Binding::CaptureSources:
          // values[i] belongs to sources[i], the order in which describe() listed the capture
          // switches.
          for (size_t i = 0; i < b.sources.size() && rc == 0; ++i)
            rc = snd_mixer_selem_set_capture_switch_all(b.sources[i], values[i] ? 1 : 0);
          break;
      }
      if (rc < 0) {
        log_info("sound", "mixer %s: %s", name_.c_str(), snd_strerror(rc));
        return MMSYSERR_ERROR;
      }
      // Collects the events this write has caused, so they are posted now. Listeners may hear of
      // the same control twice, once from post() and once from tell().
      snd_mixer_handle_events(mixer_);
      changed.swap(changed_);
    }
    post(changed);
    tell(control);  // also when the card reports nothing back
    return MMSYSERR_NOERROR;
  }

  void add_listener(uint32_t handle, uint32_t window) override {
    std::lock_guard g(mu_);
    listeners_[handle] = window;
    start_events();
  }

  void remove_listener(uint32_t handle) override {
    bool last;
    {
      std::lock_guard g(mu_);
      listeners_.erase(handle);
      // Decided under the lock but acted on after it, because stop_events() takes mu_ and waits
      // for a thread that may need mu_ too.
      last = listeners_.empty();
    }
    if (last) stop_events();
  }

 private:
  // Runs inside ALSA calls made with mu_ held, so it must not lock mu_ or post. It notes the
  // element and leaves the rest to the caller of snd_mixer_handle_events().
  static int changed(snd_mixer_elem_t* e, unsigned int mask) {
    auto* self = static_cast<AlsaMixer*>(snd_mixer_elem_get_callback_private(e));
    if (self && (mask & SND_CTL_EVENT_MASK_VALUE)) self->changed_.insert(e);
    return 0;
  }
  static bool mono(snd_mixer_elem_t* e) { return snd_mixer_selem_is_playback_mono(e) != 0; }

  // Under mu_: the card as a table; fills bindings_.
  MixerDesc describe() {
    // Both tables are rebuilt from nothing, with ids counted from 1 in a fixed order over the
    // active elements. While the card's elements and their abilities stay the same, so do the ids,
    // which is what lets write() find a control that a caller learned from an earlier read().
    bindings_.clear();
    controls_of_.clear();
    MixerDesc desc;
    desc.name = "ALSA " + name_;
    std::vector<snd_mixer_elem_t*> playback, capture_sources;
    snd_mixer_elem_t* capture = nullptr;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer_); e; e = snd_mixer_elem_next(e)) {
      if (!snd_mixer_selem_is_active(e)) continue;
      // An element may land in both lists, as a playback line and as a recording source.
      if (snd_mixer_selem_has_playback_volume(e) || snd_mixer_selem_has_playback_switch(e))
        playback.push_back(e);
      if (snd_mixer_selem_has_capture_switch(e)) capture_sources.push_back(e);
      if (!capture && snd_mixer_selem_has_capture_volume(e)) capture = e;
    }
    auto name_of = [](snd_mixer_elem_t* e) { return std::string(snd_mixer_selem_get_name(e)); };
    // The speakers: the first of these names, else the first playback element.
    snd_mixer_elem_t* main = nullptr;
    // The order of the names counts before the order of the elements: "Master" wins even if the
    // card lists "PCM" first.
    for (const char* want : {"Master", "Speaker", "PCM"})
      for (snd_mixer_elem_t* e : playback)
        if (!main && name_of(e) == want) main = e;
    if (!main && !playback.empty()) main = playback.front();
    DWORD next_id = 1;
    // Builds a playback line with a volume, a mute or both, as the element offers. next_id is
    // shared by all lines, so a control id is unique over the whole card.
    auto line = [&](snd_mixer_elem_t* e, DWORD type, DWORD target) {
      MixerLineDesc l;
      l.component_type = type;
      l.channels = mono(e) ? 1 : 2;
      l.name = name_of(e);
      l.short_name = l.name.substr(0, 15);
      l.target_type = target;
      if (snd_mixer_selem_has_playback_volume(e)) {
        long min = 0, max = 0, raw = 0;
        snd_mixer_selem_get_playback_volume_range(e, &min, &max);
        MixerControlDesc v{next_id,
                           MIXERCONTROL_CONTROLTYPE_VOLUME,
                           0,
                           "Volume",
                           l.name + " Volume",
                           0,
                           65535,
                           static_cast<DWORD>(std::max(1L, max - min)),
                           {}};
        for (DWORD ch = 0; ch < l.channels; ++ch) {
          snd_mixer_selem_get_playback_volume(
              e, l.channels == 1 ? SND_MIXER_SCHN_MONO : kChannels[ch], &raw);
          v.values.push_back(scale_in(raw, min, max));
        }
        // The id is bound for writing and filed under its element for notifications before the
        // counter moves on. Both must name the id given to the control above.
        bindings_[next_id] = {Binding::PlaybackVolume, e, {}};
        controls_of_[e].push_back(next_id++);
        l.controls.push_back(std::move(v));
      }
      if (snd_mixer_selem_has_playback_switch(e)) {
        // Starts as on, so a switch that cannot be read shows as not muted. For stereo the left
        // channel stands for both.
        int on = 1;
        snd_mixer_selem_get_playback_switch(
            e, l.channels == 1 ? SND_MIXER_SCHN_MONO : SND_MIXER_SCHN_FRONT_LEFT, &on);
        l.controls.push_back({next_id,
                              MIXERCONTROL_CONTROLTYPE_MUTE,
                              MIXERCONTROL_CONTROLF_UNIFORM,
                              "Mute",
                              l.name + " Mute",
                              0,
                              1,
                              0,
                              {on ? 0 : 1}});
        bindings_[next_id] = {Binding::PlaybackMute, e, {}};
        controls_of_[e].push_back(next_id++);
      }
      return l;
    };
    if (main) {
      MixerLineDesc speakers =
          line(main, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_TARGETTYPE_WAVEOUT);
      // "Headphone" is left out here because it becomes a destination of its own below, unless it
      // was itself chosen as the main element.
      for (snd_mixer_elem_t* e : playback)
        if (e != main && name_of(e) != "Headphone")
          speakers.sources.push_back(
              line(e, source_type(name_of(e)), MIXERLINE_TARGETTYPE_UNDEFINED));
      desc.destinations.push_back(std::move(speakers));
    }
    for (snd_mixer_elem_t* e : playback)
      if (name_of(e) == "Headphone" && e != main)
        desc.destinations.push_back(
            line(e, MIXERLINE_COMPONENTTYPE_DST_HEADPHONES, MIXERLINE_TARGETTYPE_WAVEOUT));
    if (capture || !capture_sources.empty()) {
      MixerLineDesc rec;
      rec.component_type = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
      rec.name = "Recording Control";
      rec.short_name = "Recording";
      rec.target_type = MIXERLINE_TARGETTYPE_WAVEIN;
      // Without a capture volume there is no element to ask, and two channels are assumed.
      rec.channels = capture && snd_mixer_selem_is_capture_mono(capture) ? 1 : 2;
      if (capture) {
        long min = 0, max = 0, raw = 0;
        snd_mixer_selem_get_capture_volume_range(capture, &min, &max);
        MixerControlDesc v{next_id,
                           MIXERCONTROL_CONTROLTYPE_VOLUME,
                           0,
                           "Volume",
                           "Recording Volume",
                           0,
                           65535,
                           static_cast<DWORD>(std::max(1L, max - min)),
                           {}};
        for (DWORD ch = 0; ch < rec.channels; ++ch) {
          snd_mixer_selem_get_capture_volume(
              capture, rec.channels == 1 ? SND_MIXER_SCHN_MONO : kChannels[ch], &raw);
          v.values.push_back(scale_in(raw, min, max));
        }
        bindings_[next_id] = {Binding::CaptureVolume, capture, {}};
        controls_of_[capture].push_back(next_id++);
        rec.controls.push_back(std::move(v));
      }
      if (!capture_sources.empty()) {
        // One uniform set of on/off items, one for each capture switch. This control type allows
        // several items to be on, so the single-select rule in check_values() does not apply.
        MixerControlDesc sel{next_id,
                             MIXERCONTROL_CONTROLTYPE_MIXER,
                             MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE,
                             "Source",
                             "Recording Source",
                             0,
                             1,
                             0,
                             {}};
        for (snd_mixer_elem_t* e : capture_sources) {
          int on = 0;
          snd_mixer_selem_get_capture_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &on);
          sel.values.push_back(on ? 1 : 0);
          MixerLineDesc src;
          src.component_type = source_type(name_of(e));
          src.name = name_of(e);
          src.short_name = src.name.substr(0, 15);
          src.channels = 2;
          // One source line is added per item in the same order, so the item lines made by
          // build_model(), the values here and the sources in the binding agree by index.
          rec.sources.push_back(std::move(src));
          // All capture switches lead to the one selector, so a change to any of them is announced
          // under its id.
          controls_of_[e].push_back(next_id);
        }
        bindings_[next_id] = {Binding::CaptureSources, nullptr, capture_sources};
        ++next_id;
        rec.controls.push_back(std::move(sel));
      }
      desc.destinations.push_back(std::move(rec));
    }
    return desc;
  }

  void tell(DWORD control) {
    std::map<uint32_t, uint32_t> listeners;
    {
      std::lock_guard g(mu_);
      // The list is copied so that the notifications are sent without mu_ held.
      listeners = listeners_;
    }
    for (const auto& [handle, window] : listeners)
      post_notify(window, MM_MIXM_CONTROL_CHANGE, handle, static_cast<LPARAM>(control));
  }
  void post(const std::set<snd_mixer_elem_t*>& changed) {
    std::vector<DWORD> controls;
    {
      std::lock_guard g(mu_);
      for (snd_mixer_elem_t* e : changed) {
        // An element with no entry, such as an inactive one, has no control to announce and is
        // passed over.
        auto it = controls_of_.find(e);
        if (it != controls_of_.end())
          controls.insert(controls.end(), it->second.begin(), it->second.end());
      }
    }
    for (DWORD c : controls) tell(c);
  }

  // Under mu_: a thread that hears the card's changes while a window listens.
  void start_events() {
    // One thread serves all listeners, so a second listener starts nothing.
    if (events_.joinable()) return;
    wake_.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    const int n = snd_mixer_poll_descriptors_count(mixer_);
    // Without a wake descriptor or anything to poll no thread runs; listeners then hear of changes
    // through read() and write().
    if (!wake_ || n <= 0) return;
    std::vector<pollfd> fds(static_cast<size_t>(n) + 1);
    snd_mixer_poll_descriptors(mixer_, fds.data(), static_cast<unsigned>(n));
    // The wake descriptor takes the slot after ALSA's own, so that stop_events() can end a poll
    // that has no timeout.
    fds.back() = {wake_.get(), POLLIN, 0};
    quit_ = false;
    events_ = std::thread([this, fds]() mutable {
      while (!quit_) {
        for (auto& f : fds) f.revents = 0;
        if (::poll(fds.data(), fds.size(), -1) <= 0 || quit_) continue;
        std::set<snd_mixer_elem_t*> changed;
        {
          std::lock_guard g(mu_);
          snd_mixer_handle_events(mixer_);
          // Refreshes controls_of_ before post() looks elements up there. Otherwise the table
          // could be empty, if nothing had been read yet, or out of date.
          describe();
          changed.swap(changed_);
        }
        post(changed);
      }
    });
  }
  void stop_events() {
    std::thread t;
    {
      std::lock_guard g(mu_);
      if (!events_.joinable()) return;
      // Set before the wake-up is written, so the thread finds it set when poll returns.
      quit_ = true;
      const uint64_t one = 1;
      (void)!::write(wake_.get(), &one, sizeof one);
      // Moving the thread out under the lock lets just one caller join it and leaves events_ free
      // for a later start.
      t = std::move(events_);
    }
    // Joined without mu_, because the thread may be waiting for that lock to finish its last
    // round.
    t.join();
  }

  std::mutex mu_;
  snd_mixer_t* mixer_ = nullptr;
  std::string name_;
  std::map<DWORD, Binding> bindings_;
  std::map<snd_mixer_elem_t*, std::vector<DWORD>> controls_of_;
  std::set<snd_mixer_elem_t*> changed_;
  std::map<uint32_t, uint32_t> listeners_;  // handle -> window
  UniqueFd wake_;
  // Atomic because the event thread reads it without holding mu_.
  std::atomic<bool> quit_{false};
  std::thread events_;
};

}  // namespace

// Keeps one mixer per configured name until the program ends, so calls for that name share its
// listeners and event thread.
std::shared_ptr<MixerBackend> alsa_mixer_device(const sound::AlsaSettings& settings) {
  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<AlsaMixer>> open;
  std::lock_guard g(mu);
  auto& m = open[settings.mixer];
  // A failed open leaves a null entry, so the next call tries again, for instance after a card has
  // appeared.
  if (!m) m = AlsaMixer::open(settings.mixer);
  return m;
}

}  // namespace platform::media::detail
