// The simulated mixer: its table, values and listeners live in one file of the home,
// read and written under a lock shared by every process, so a level set by one program
// is what every other reads, and every window that opened the mixer hears of it.
//
// The file is text, one record a line (names quoted):
//   zentaro-mixer 1
//   name "<mixer name>"
//   dest <component type> <channels> <target type> "<short name>" "<name>"
//   src ...                        (a source of the last destination, same fields)
//   control <id> <type> <flags> <minimum> <maximum> <steps> "<short>" "<name>" <n> <v>...
//                                  (a control of the last line)
//   listen <process id> <handle> <window>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "mixer_backend.h"
#include "platform/fd.h"
#include "platform/home.h"
#include "platform/log.h"
#include "platform/media/notify.h"

namespace platform::media {

namespace sound {

namespace {

// Two values, one for each channel of the two-channel lines built below, since the flags leave out
// UNIFORM. 49152 on the 0 to 65535 range is a level of three quarters.
MixerControlDesc volume(DWORD id, std::string name) {
  return {id,
          MIXERCONTROL_CONTROLTYPE_VOLUME,
          0,
          "Volume",
          std::move(name) + " Volume",
          0,
          65535,
          65535,
          {49152, 49152}};
}
// UNIFORM makes the one value stand for both channels, so the list holds a single 0 (not muted)
// where a volume holds two.
MixerControlDesc mute(DWORD id, std::string name) {
  return {id,
          MIXERCONTROL_CONTROLTYPE_MUTE,
          MIXERCONTROL_CONTROLF_UNIFORM,
          "Mute",
          std::move(name) + " Mute",
          0,
          1,
          0,
          {0}};
}
// An id of 0 for `vol` or `mut` means the line goes without that control, so 0 cannot serve as a
// real id here. The short name also begins the controls' long names, as in "CD Audio Volume".
MixerLineDesc source(DWORD type, const char* short_name, const char* name, DWORD target, DWORD vol,
                     DWORD mut) {
  MixerLineDesc s{type, 2, short_name, name, target, {}, {}};
  if (vol) s.controls.push_back(volume(vol, short_name));
  if (mut) s.controls.push_back(mute(mut, short_name));
  return s;
}

}  // namespace

// Control ids must differ across the whole table, not just within a line, because find_control
// returns the first match. That is why Wave has volume 12 under the speakers and 34 under the
// recording line.
MixerDesc default_simulated_mixer() {
  MixerDesc m;
  MixerLineDesc speakers{MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                         2,
                         "Volume",
                         "Volume Control",
                         MIXERLINE_TARGETTYPE_WAVEOUT,
                         {volume(11, "Master"), mute(21, "Master")},
                         {}};
  // The order fixes the line ids: Wave is source 0 of destination 0 and gets 0x10000, Microphone
  // is source 4 and gets 0x50000. Moving an entry renumbers those after it.
  speakers.sources = {
      source(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave", "Wave", MIXERLINE_TARGETTYPE_WAVEOUT, 12,
             22),
      source(MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, "SW Synth", "SW Synth",
             MIXERLINE_TARGETTYPE_MIDIOUT, 13, 23),
      source(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio", "CD Audio",
             MIXERLINE_TARGETTYPE_UNDEFINED, 14, 24),
      source(MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In", "Line In", MIXERLINE_TARGETTYPE_UNDEFINED,
             15, 25),
      source(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", "Microphone",
             MIXERLINE_TARGETTYPE_UNDEFINED, 16, 26),
      source(MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER, "PC Speaker", "PC Speaker",
             MIXERLINE_TARGETTYPE_UNDEFINED, 17, 27),
      source(MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY, "FM", "FM", MIXERLINE_TARGETTYPE_UNDEFINED, 18,
             28),
      source(MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "MD", "MD", MIXERLINE_TARGETTYPE_UNDEFINED, 19,
             29),
  };
  MixerLineDesc recording{MIXERLINE_COMPONENTTYPE_DST_WAVEIN,
                          2,
                          "Recording",
                          "Recording Control",
                          MIXERLINE_TARGETTYPE_WAVEIN,
                          {volume(30, "Recording")},
                          {}};
  // The order here must match the values of control 31 below, which has one per source: six
  // sources, six values, the leading 1 selecting CD Audio. Adding or moving a source means
  // changing that list too. These sources pass 0 for the mute id and so have a volume alone.
  recording.sources = {
      source(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio", "CD Audio",
             MIXERLINE_TARGETTYPE_UNDEFINED, 32, 0),
      source(MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, "SW Synth", "SW Synth",
             MIXERLINE_TARGETTYPE_MIDIOUT, 33, 0),
      source(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave", "Wave", MIXERLINE_TARGETTYPE_WAVEOUT, 34,
             0),
      source(MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In", "Line In", MIXERLINE_TARGETTYPE_UNDEFINED,
             35, 0),
      source(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", "Microphone",
             MIXERLINE_TARGETTYPE_UNDEFINED, 36, 0),
      source(MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "MD", "MD", MIXERLINE_TARGETTYPE_UNDEFINED, 37, 0),
  };
  // Which sources are recorded: CD Audio.
  recording.controls.push_back({31,
                                MIXERCONTROL_CONTROLTYPE_MIXER,
                                MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE,
                                "Source",
                                "Recording Source",
                                0,
                                1,
                                0,
                                {1, 0, 0, 0, 0, 0}});
  m.destinations = {std::move(speakers), std::move(recording)};
  return m;
}

}  // namespace sound

namespace detail {

namespace {

namespace fs = std::filesystem;
using sound::MixerControlDesc;
using sound::MixerDesc;
using sound::MixerLineDesc;

// A handle is told apart by its process id as well, since the file mixes listeners of several
// processes.
struct Listener {
  long pid = 0;
  uint32_t handle = 0;
  uint32_t window = 0;
};

// Everything the file holds. A change reads it whole, alters it and writes it whole again.
struct State {
  MixerDesc desc;
  std::vector<Listener> listeners;
};

fs::path state_dir() { return platform::home_dir() / "sound"; }

// Holds the state's lock for one look or one change.
class StateLock {
 public:
  // Shared for a look, exclusive for a read followed by a write. The lock sits on a file of its
  // own because write_state replaces mixer.state by renaming, and a lock on that file would stay
  // with the replaced one. flock belongs to the open file, so a second StateLock taken inside the
  // first would wait for it forever if either is exclusive. The directory is made here, which is
  // why the lock comes before write_state.
  explicit StateLock(bool exclusive) {
    std::error_code ec;
    fs::create_directories(state_dir(), ec);
    fd_.reset(::open((state_dir() / "mixer.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd_) ::flock(fd_.get(), exclusive ? LOCK_EX : LOCK_SH);
  }

 private:
  UniqueFd fd_;  // closing it releases the lock
};

// The controls follow their line at once because read_state hangs a control on the line it read
// last. Quoting lets names with spaces, such as "SW Synth", read back as one field.
void write_line(std::ostream& out, const char* kind, const MixerLineDesc& l) {
  out << kind << ' ' << l.component_type << ' ' << l.channels << ' ' << l.target_type << ' '
      << std::quoted(l.short_name) << ' ' << std::quoted(l.name) << '\n';
  for (const MixerControlDesc& c : l.controls) {
    // The count goes before the values so the reader knows how many to take: a master mute ends in
    // `"Mute" "Master Mute" 1 0`, one value, which is 0.
    out << "control " << c.id << ' ' << c.type << ' ' << c.flags << ' ' << c.minimum << ' '
        << c.maximum << ' ' << c.steps << ' ' << std::quoted(c.short_name) << ' '
        << std::quoted(c.name) << ' ' << c.values.size();
    for (LONG v : c.values) out << ' ' << v;
    out << '\n';
  }
}

std::string format_state(const State& s) {
  std::ostringstream out;
  out << "zentaro-mixer 1\nname " << std::quoted(s.desc.name) << '\n';
  for (const MixerLineDesc& d : s.desc.destinations) {
    write_line(out, "dest", d);
    // Sources are written straight after their own destination, since a src record names no
    // parent.
    for (const MixerLineDesc& src : d.sources) write_line(out, "src", src);
  }
  for (const Listener& l : s.listeners)
    out << "listen " << l.pid << ' ' << l.handle << ' ' << l.window << '\n';
  return out.str();
}

bool parse_line_desc(std::istream& in, MixerLineDesc& l) {
  return static_cast<bool>(in >> l.component_type >> l.channels >> l.target_type >>
                           std::quoted(l.short_name) >> std::quoted(l.name));
}

// The state in the file; the default table when there is none or it does not read.
State read_state() {
  State s;
  std::ifstream file(state_dir() / "mixer.state");
  std::string header;
  // Without a file or with another first line the default comes back with no listeners and no
  // warning, and nothing is written; the file first appears with the next change.
  if (!file || !std::getline(file, header) || header != "zentaro-mixer 1") {
    s.desc = sound::default_simulated_mixer();
    return s;
  }
  // Points into the vectors of `s`, which may move their elements as they grow, so it is set anew
  // after each emplace_back and never kept across one.
  MixerLineDesc* last = nullptr;
  bool ok = true;
  for (std::string text; ok && std::getline(file, text);) {
    std::istringstream in(text);
    std::string kind;
    in >> kind;
    if (kind == "name") {
      ok = static_cast<bool>(in >> std::quoted(s.desc.name));
    } else if (kind == "dest") {
      s.desc.destinations.emplace_back();
      last = &s.desc.destinations.back();
      ok = parse_line_desc(in, *last);
    } else if (kind == "src" && !s.desc.destinations.empty()) {
      s.desc.destinations.back().sources.emplace_back();
      last = &s.desc.destinations.back().sources.back();
      ok = parse_line_desc(in, *last);
    } else if (kind == "control" && last) {
      MixerControlDesc c;
      size_t n = 0;
      // The count is checked before the resize below, so a damaged number cannot ask for a huge
      // allocation.
      ok = static_cast<bool>(in >> c.id >> c.type >> c.flags >> c.minimum >> c.maximum >> c.steps >>
                             std::quoted(c.short_name) >> std::quoted(c.name) >> n) &&
           n <= 4096;
      c.values.resize(ok ? n : 0);
      // After the first value that does not read, `ok` stays false and the rest are skipped; the
      // half-filled control is dropped with the whole state at the end.
      for (LONG& v : c.values) ok = ok && static_cast<bool>(in >> v);
      last->controls.push_back(std::move(c));
    } else if (kind == "listen") {
      Listener l;
      ok = static_cast<bool>(in >> l.pid >> l.handle >> l.window);
      s.listeners.push_back(l);
    } else if (!kind.empty()) {
      // Reached by an unknown word, but also by a src before any dest or a control before any
      // line. Blank lines pass.
      ok = false;
    }
  }
  // One bad record discards the whole table and the listeners too, rather than keeping a part of
  // them.
  if (!ok) {
    log_warning("sound", "the simulated mixer's state does not read; the default table is used");
    return State{sound::default_simulated_mixer(), {}};
  }
  return s;
}

// Call with the exclusive lock held: the temporary name is the same for every process. The rename
// swaps the new file in as one step.
void write_state(const State& s) {
  const fs::path file = state_dir() / "mixer.state";
  const fs::path temp = state_dir() / "mixer.state.new";
  {
    // The inner block closes the stream, and so flushes it, before the rename.
    std::ofstream out(temp, std::ios::trunc);
    out << format_state(s);
    if (!out) {
      log_warning("sound", "the simulated mixer's state cannot be written");
      return;
    }
  }
  std::error_code ec;
  fs::rename(temp, file, ec);
}

// Signal 0 delivers nothing and just tests for the process. A refusal for lack of permission still
// means it exists, so ESRCH alone counts as dead.
bool alive(long pid) {
  return pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// The pointer leads into `desc` and holds until its vectors change.
MixerControlDesc* find_control(MixerDesc& desc, DWORD id) {
  for (auto& d : desc.destinations) {
    for (auto& c : d.controls)
      if (c.id == id) return &c;
    for (auto& s : d.sources)
      for (auto& c : s.controls)
        if (c.id == id) return &c;
  }
  return nullptr;
}

// Called after the lock is released, so a window that reads the mixer in answer does not wait on
// the sender.
void tell(const std::vector<Listener>& listeners, UINT message, DWORD param) {
  for (const Listener& l : listeners)
    post_notify(l.window, message, l.handle, static_cast<LPARAM>(param));
}

// Keeps no state of its own; each call goes back to the file, which is how processes agree.
class SimulatedMixer final : public MixerBackend {
 public:
  MMRESULT read(std::unique_ptr<MixerModel>& model) override {
    State s;
    {
      StateLock lock(false);
      s = read_state();
    }
    model = build_model(std::move(s.desc));
    return MMSYSERR_NOERROR;
  }

  MMRESULT write(DWORD control, const std::vector<LONG>& values) override {
    std::vector<Listener> listeners;
    {
      // One lock covers the read, the change and the write; with two, another program's change
      // made in between would be lost.
      StateLock lock(true);
      State s = read_state();
      MixerControlDesc* c = find_control(s.desc, control);
      // Returning here leaves the file untouched and tells nobody.
      if (!c) return MIXERR_INVALCONTROL;
      c->values = values;
      // A process that ended without remove_listener leaves its record behind, and it is cleared
      // at the next change.
      std::erase_if(s.listeners, [](const Listener& l) { return !alive(l.pid); });
      write_state(s);
      listeners = s.listeners;
    }
    tell(listeners, MM_MIXM_CONTROL_CHANGE, control);
    return MMSYSERR_NOERROR;
  }

  void add_listener(uint32_t handle, uint32_t window) override {
    StateLock lock(true);
    State s = read_state();
    s.listeners.push_back({static_cast<long>(::getpid()), handle, window});
    write_state(s);
  }

  void remove_listener(uint32_t handle) override {
    StateLock lock(true);
    State s = read_state();
    // Both parts must match, as another process may hold the same handle number.
    std::erase_if(s.listeners,
                  [&](const Listener& l) { return l.pid == ::getpid() && l.handle == handle; });
    write_state(s);
  }
};

}  // namespace

std::shared_ptr<MixerBackend> simulated_mixer_device() {
  static const auto device = std::make_shared<SimulatedMixer>();
  return device;
}

}  // namespace detail

namespace sound {

// Replaces the table but keeps the living listeners, who learn of it below.
void set_simulated_mixer(const MixerDesc& desc) {
  std::vector<detail::Listener> listeners;
  {
    detail::StateLock lock(true);
    detail::State s = detail::read_state();
    // Numbered and sized as the mixer calls will see it.
    s.desc = detail::build_model(desc)->desc;
    std::erase_if(s.listeners, [](const detail::Listener& l) { return !detail::alive(l.pid); });
    detail::write_state(s);
    listeners = s.listeners;
  }
  // A destination's line id is its index, so a table with two destinations sends 0 and then 1.
  // Source lines get no message of their own.
  for (DWORD d = 0; d < desc.destinations.size(); ++d)
    detail::tell(listeners, MM_MIXM_LINE_CHANGE, d);
}

MixerDesc simulated_mixer() {
  detail::StateLock lock(false);
  return detail::read_state().desc;
}

}  // namespace sound

}  // namespace platform::media
