/*
 * Keeps the simulated tuner unit in a text file that several processes can share. Update is the
 * path for changes: it takes the unit's lock, parses the file into a State, lets the caller's
 * function alter it and writes it all back, while Read stops after parsing. The preset calls run
 * inside Update, ask Fails first whether a scripted failure applies, and log once the lock is free
 * again. The lock is not reentrant, so a function given to Update must not call Read, Update,
 * SetError or Log, or it waits for itself forever.
 */
#include "fmunit/unit_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/home.h"
#include "platform/ui.h"

namespace fmunit {

namespace {

// The unit's lock: a lock on the file "lock", across processes.
class UnitLock {
 public:
  UnitLock() {
    // A file of its own, since Write replaces "tuner" by a rename and a lock on the replaced file
    // would not hold off those who open the new one. Each guard opens its own descriptor, so
    // threads of one process exclude each other too.
    fd_ = ::open((Dir() / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~UnitLock() {
    if (fd_ >= 0) {
      flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }
  UnitLock(const UnitLock&) = delete;
  UnitLock& operator=(const UnitLock&) = delete;

 private:
  int fd_ = -1;
};

// The files hold one entry a line, so a line break inside a preset name would be read back as a
// separate entry.
std::string Clean(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

// Unknown keys are skipped and missing ones keep the defaults of State, so a file that does not
// exist yet gives a default unit.
State Parse(std::istream& in) {
  State s;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "band")
      words >> s.band;
    else if (key == "frequency")
      words >> s.frequency;
    else if (key == "tunings")
      words >> s.tunings;
    else if (key == "stereo")
      words >> s.stereo;
    else if (key == "status")
      words >> s.status;
    else if (key == "channel")
      words >> s.channel;
    else if (key == "error")
      words >> s.error;
    else if (key == "md_reason")
      words >> s.md_reason;
    else if (key == "md_time")
      words >> s.md_minutes >> s.md_seconds;
    else if (key == "md_recording")
      words >> s.md_recording;
    else if (key == "md_notice") {
      std::pair<int, int> n;
      if (words >> n.first >> n.second) s.md_notices.push_back(n);
    } else if (key == "stations") {
      float f;
      while (words >> f) s.stations.push_back(f);
    } else if (key == "fail") {
      Failure f;
      if (words >> f.call >> f.code >> f.count) s.failures.push_back(f);
    } else if (key == "preset") {
      int c;
      Preset p;
      if (!(words >> c >> p.mhz) || c < 1 || c > 8) continue;
      // Takes the rest of the line so that names may hold spaces, then drops the one separating
      // space: "preset 3 82.5 My Station" fills presets[2] with 82.5 and "My Station".
      std::getline(words, p.name);
      if (!p.name.empty() && p.name[0] == ' ') p.name.erase(0, 1);
      s.presets[c - 1] = p;
    }
  }
  return s;
}

void Write(const State& s) {
  std::ostringstream out;
  // Nine significant digits bring a float back exactly: 82.1 is written as 82.0999985 and reads as
  // the same value.
  out.precision(9);
  out << "band " << s.band << "\nfrequency " << s.frequency << "\ntunings " << s.tunings
      << "\nstereo " << s.stereo << "\nstatus " << s.status << "\nchannel " << s.channel << "\n";
  for (int c = 1; c <= 8; ++c)
    out << "preset " << c << " " << s.presets[c - 1].mhz << " " << Clean(s.presets[c - 1].name)
        << "\n";
  out << "error " << s.error << "\n";
  for (const Failure& f : s.failures)
    out << "fail " << f.call << " " << f.code << " " << f.count << "\n";
  out << "md_reason " << s.md_reason << "\nmd_time " << s.md_minutes << " " << s.md_seconds
      << "\nmd_recording " << s.md_recording << "\n";
  for (const auto& n : s.md_notices) out << "md_notice " << n.first << " " << n.second << "\n";
  if (!s.stations.empty()) {
    out << "stations";
    for (float f : s.stations) out << " " << f;
    out << "\n";
  }
  const auto path = Dir() / "tuner";
  const auto temp = Dir() / "tuner.new";
  {
    // The inner block closes the file, flushing it, before the rename puts it in place as a whole;
    // a failed rename throws.
    std::ofstream file(temp, std::ios::trunc);
    file << out.str();
  }
  std::filesystem::rename(temp, path);
}

// The caller must hold the unit's lock.
State ReadLocked() {
  std::ifstream file(Dir() / "tuner");
  return Parse(file);
}

}  // namespace

// Creates the directory on each call, so the lock file can be opened on first use; an error here
// is not reported.
std::filesystem::path Dir() {
  const auto dir = platform::home_dir() / "outside" / "fmtuner";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

State Read() {
  UnitLock lock;
  return ReadLocked();
}

// Writes back whatever the function decided, even on a refused call. If it throws, nothing is
// written and the lock is released.
void Update(const std::function<void(State&)>& change) {
  UnitLock lock;
  State s = ReadLocked();
  change(s);
  Write(s);
}

void Log(const std::string& line) {
  UnitLock lock;
  std::ofstream file(Dir() / "calls", std::ios::app);
  file << Clean(line) << "\n";
}

// Call it inside Update so that the count and error are stored. The first rule for the call that
// is not used up applies: a count of 2 fails two calls and then lets them pass, a negative count
// fails every time, and 0 is spent.
bool Fails(State& state, const std::string& call) {
  for (Failure& f : state.failures) {
    if (f.call != call || f.count == 0) continue;
    if (f.count > 0) --f.count;
    state.error = f.code;
    return true;
  }
  return false;  // the last error stays the code of the last failure
}

void SetError(int code) {
  Update([&](State& s) { s.error = code; });
}

static std::string Frequency(float mhz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(mhz));
  return text;
}

int SetCurrentPresetChannel(const char* library, int channel) {
  int result = 0;
  Update([&](State& s) {
    if (Fails(s, "QelFMSetCurrentPresetChannel")) return;
    if (channel < 1 || channel > 8) {
      s.error = kBadValue;
      return;
    }
    s.channel = channel;
    s.frequency = s.presets[channel - 1].mhz;
    ++s.tunings;
    result = 1;
  });
  Log(std::string(library) + " QelFMSetCurrentPresetChannel " + std::to_string(channel));
  return result;
}

int GetCurrentPresetChannel(const char* library, int* channel) {
  int result = 0;
  Update([&](State& s) {
    if (Fails(s, "QelFMGetCurrentPresetChannel") || !channel) return;
    *channel = s.channel;
    result = 1;
  });
  Log(std::string(library) + " QelFMGetCurrentPresetChannel");
  return result;
}

int SetPresetChannel(const char* library, int channel, float mhz, const char* name) {
  int result = 0;
  Update([&](State& s) {
    if (Fails(s, "QelFMSetPresetChannel")) return;
    // The null check also protects the assignment below, which builds a std::string from the name.
    if (channel < 1 || channel > 8 || !name) {
      s.error = kBadValue;
      return;
    }
    s.presets[channel - 1] = {mhz, name};
    result = 1;
  });
  Log(std::string(library) + " QelFMSetPresetChannel " + std::to_string(channel) + " " +
      Frequency(mhz) + " " + (name ? name : ""));
  return result;
}

int GetPresetChannel(const char* library, int channel, float* mhz, char* name) {
  int result = 0;
  Update([&](State& s) {
    if (Fails(s, "QelFMGetPresetChannel")) return;
    if (channel < 1 || channel > 8 || !mhz || !name) {
      s.error = kBadValue;
      return;
    }
    *mhz = s.presets[channel - 1].mhz;
    const std::string& n = s.presets[channel - 1].name;
    // The caller's buffer needs room for 256 bytes: a name of 300 bytes is cut to 255 and the
    // terminator goes to name[255].
    const size_t len = std::min<size_t>(n.size(), 255);
    std::memcpy(name, n.data(), len);
    name[len] = '\0';
    result = 1;
  });
  Log(std::string(library) + " QelFMGetPresetChannel " + std::to_string(channel));
  return result;
}

// Posts instead of sending, so the worker does not wait for the window's thread, which may be
// joining the worker in Stop.
void Notify(HWND window, const char* message, WPARAM w, LPARAM l) {
  if (window) PostMessageA(window, RegisterWindowMessageA(message), w, l);
}

}  // namespace fmunit
