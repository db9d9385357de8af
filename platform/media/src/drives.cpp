/*
 * Keeps optical drives as folders on disk, one per letter under "optical", and tells which disc
 * each holds. A fixture drive has a "disc" file naming a folder with a disc.info descriptor; a
 * device drive has a "device" file naming a device that is probed when asked. A change of disc
 * bumps a serial, calls this process's listeners and posts a device change: insert_disc() and
 * eject_disc() do so for fixtures, a polling thread for devices. Several queries first give
 * letters to the machine's own drives, once per process.
 */
#include "platform/media/drives.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "cd_reader.h"
#include "platform/kernel/timer_queue.h"

#include <mutex>
#include "internal.h"
#include "platform/home.h"
#include "platform/log.h"
#include "platform/media/notify.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace platform::media {
namespace {

constexpr size_t kMaxDescriptorBytes = 1 << 20;                  // CD-Text fits many times over
constexpr uint32_t kMaxAddress = 100u * 60u * kFramesPerSecond;  // beyond any disc
constexpr const char* kDrivesKey = "Software\\Zentaro\\Drives";
constexpr const char* kCdDevicesValue = "CdDevices";
constexpr const char* kMachineMark = "machine";  // in a letter's state: given by add_machine_drives

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The whole text must be a number that fits: "12x", "-1" and "4294967296" are refused. `out` may
// have been written even so ("12x" leaves 12), so it counts only when the result is true.
bool parse_u32(std::string_view s, uint32_t& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

// Creates the folder as well as naming it, and the folder's existence is what is_registered()
// tests. Calling this for a letter that is no drive would make it one, so code that only looks
// builds the path from home_dir() instead.
fs::path state_dir(char letter) {
  fs::path d = home_subdir("optical") / std::string(1, upper(letter));
  std::error_code ec;
  fs::create_directories(d / "empty", ec);
  return d;
}

bool is_registered(char letter) {
  if (!is_letter(letter)) return false;
  std::error_code ec;
  return fs::is_directory(home_dir() / "optical" / std::string(1, upper(letter)), ec);
}

std::optional<std::string> read_small_file(const fs::path& p, size_t limit) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than the limit is asked for, to tell a full file from one too large: with a
  // limit of 32, a 32-byte file is returned and a 33-byte file is refused.
  std::string data(limit + 1, '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  const auto n = static_cast<size_t>(in.gcount());
  if (n > limit) return std::nullopt;
  data.resize(n);
  return data;
}

bool write_file(const fs::path& p, std::string_view data) {
  const fs::path tmp = p.string() + ".tmp";
  {
    // The inner block closes the stream, and so writes out its buffer, before the file takes its
    // final name.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(tmp, p, ec);  // atomic: another process never sees half a state
  return !ec;
}

// A missing or unreadable serial counts as 0, so the first bump writes 1.
uint64_t read_serial(const fs::path& dir) {
  auto s = read_small_file(dir / "serial", 32);
  uint64_t v = 0;
  if (s) std::from_chars(s->data(), s->data() + s->size(), v);
  return v;
}

// The count lies in the state folder, where other processes see it through media_serial(). It goes
// with the folder when the drive is removed, so a letter given anew starts from 0.
void bump_serial(const fs::path& dir) {
  write_file(dir / "serial", std::to_string(read_serial(dir) + 1));
}

// An empty "disc" file means no disc, as a missing one does. The folder it names is not checked
// here.
std::optional<fs::path> inserted_fixture(char letter) {
  if (!is_registered(letter)) return std::nullopt;
  auto s = read_small_file(home_dir() / "optical" / std::string(1, upper(letter)) / "disc", 4096);
  if (!s || s->empty()) return std::nullopt;
  return fs::path(*s);
}

// A disc kept as a folder. It holds its own copy of the descriptor, so it goes on describing the
// same disc after the drive has changed.
class FixtureDisc final : public DiscSource {
 public:
  FixtureDisc(fs::path folder, DiscDescriptor d) : folder_(std::move(folder)), d_(std::move(d)) {}
  const DiscDescriptor& descriptor() const override { return d_; }
  fs::path root() const override { return folder_ / "root"; }
  std::string audio_source() const override {
    std::error_code ec;
    const fs::path cue = folder_ / "disc.cue";
    // An empty string tells the caller that there is no image to read sound from.
    return fs::is_regular_file(cue, ec) ? cue.string() : std::string();
  }

 private:
  fs::path folder_;
  DiscDescriptor d_;
};

// Bit 0 stands for A, so D gives 1 << 3 = 8. The argument must be a letter.
DWORD unit_mask(char letter) { return 1u << (upper(letter) - 'A'); }

// The device serving a drive letter; empty for a fixture drive.
std::string device_of(char letter) {
  if (!is_registered(letter)) return {};
  auto s = read_small_file(home_dir() / "optical" / std::string(1, upper(letter)) / "device", 4096);
  return s ? *s : std::string();
}

// A disc in a real drive: sound is read from the device itself, while the root is the folder that
// disc_in() hands over.
class DeviceDisc final : public DiscSource {
 public:
  DeviceDisc(std::string device, fs::path root, DiscDescriptor d)
      : device_(std::move(device)), root_(std::move(root)), d_(std::move(d)) {}
  const DiscDescriptor& descriptor() const override { return d_; }
  fs::path root() const override { return root_; }
  std::string audio_source() const override { return device_; }

 private:
  std::string device_;
  fs::path root_;
  DiscDescriptor d_;
};

std::mutex g_probe_mu;
detail::DiscProbe g_probe;

std::optional<DiscDescriptor> probe_device(const std::string& device) {
  // The probe is copied under the lock and called outside it, so a slow drive does not block
  // set_disc_probe().
  detail::DiscProbe probe;
  {
    std::lock_guard g(g_probe_mu);
    probe = g_probe;
  }
  if (probe) return probe(device);
  std::string why;
  auto reader = detail::CdReader::open(device, &why);
  if (!reader) return std::nullopt;
  // The descriptor is copied into the result here, before the reader that owns it is destroyed.
  return reader->descriptor();
}

// Looks at the device drives of this process every kMediaPollMs of the clock, on a thread
// of its own (a drive may take seconds to answer); the clock's timer queue wakes it.
class MediaPoller {
 public:
  static MediaPoller& get() {
    static MediaPoller p;
    return p;
  }
  // The timer queue is made first, so that it is still there when the poller goes.
  MediaPoller() { (void)platform::kernel::timer_queue(); }
  ~MediaPoller() {
    {
      std::lock_guard g(mu_);
      quit_ = true;
    }
    cv_.notify_all();
    platform::kernel::timer_queue().cancel_all(this);
    // Joined with mu_ released, because run() must take it to see quit_ and return. A probe under
    // way is finished first.
    if (thread_.joinable()) thread_.join();
  }
  // The disc in the drive now is the one known: only changes from here on are raised.
  void watch(char letter, std::optional<std::string> seen) {
    std::lock_guard g(mu_);
    seen_[letter] = std::move(seen);
    // The thread starts with the first drive and is kept from then on; without drives it just
    // sleeps on cv_.
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    schedule();  // anew: the clock may have been replaced since (a test's)
  }
  // The drive is no longer looked at; without drives nothing is pending on the clock.
  void forget(char letter) {
    std::lock_guard g(mu_);
    seen_.erase(letter);
    if (seen_.empty() && timer_) {
      platform::kernel::timer_queue().cancel(timer_);
      timer_ = 0;
    }
  }

 private:
  // Under mu_: the next look, replacing one pending.
  void schedule() {
    if (timer_) platform::kernel::timer_queue().cancel(timer_);
    timer_ = platform::kernel::timer_queue().schedule(
        kMediaPollMs,
        [this] {
          std::lock_guard g(mu_);
          due_ = true;
          cv_.notify_all();
        },
        this);
  }

  void run() {
    std::unique_lock l(mu_);
    for (;;) {
      cv_.wait(l, [&] { return quit_ || due_; });
      if (quit_) return;
      due_ = false;
      // Probing works on a copy with mu_ released, so watch() and forget() need not wait for a
      // slow drive.
      const auto letters = seen_;
      l.unlock();
      for (const auto& [letter, before] : letters) {
        const std::string device = device_of(letter);
        if (device.empty()) continue;  // the drive went
        const auto disc = probe_device(device);
        std::optional<std::string> now;
        if (disc) now = format_descriptor(*disc);
        // Discs are compared by their descriptor text, and no value means an empty drive. From
        // empty to a disc gives an arrival, from a disc to empty a removal, and from one disc to
        // another both, the removal first.
        if (now == before) continue;
        {
          std::lock_guard g(mu_);
          seen_[letter] = now;
        }
        // The serial goes up before anyone is told, so whoever reacts to the notice already reads
        // the new number.
        bump_serial(state_dir(letter));
        detail::media_changed(letter);
        // A disc swapped between two looks went and came.
        if (before)
          post_device_change(DeviceChange{DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_VOLUME,
                                          unit_mask(letter), DBTF_MEDIA});
        if (now)
          post_device_change(
              DeviceChange{DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, unit_mask(letter), DBTF_MEDIA});
      }
      l.lock();
      // Scheduled only after all drives were looked at, so that slow probes do not make looks pile
      // up.
      if (!quit_ && !seen_.empty()) schedule();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::map<char, std::optional<std::string>> seen_;  // the last disc seen, as its descriptor's text
  bool due_ = false, quit_ = false;
  platform::kernel::TimerQueue::Id timer_ = 0;
  std::thread thread_;
};

std::mutex g_lister_mu;
detail::DriveLister g_lister;

// The devices to serve as drive letters: the setting's list when the setting is there
// (an empty one: none), else the machine's optical drives.
std::vector<std::string> wanted_devices() {
  std::vector<std::string> out;
  std::optional<std::string> listed;
  // The environment variable wins over the registry value. A variable that is set but empty still
  // counts as a setting and yields no drives.
  if (const char* env = std::getenv("ZENTARO_CD_DEVICES")) {
    listed = env;
  } else if (const auto key = registry::Key::open(HKEY_CURRENT_USER, kDrivesKey)) {
    listed = key.get_string(kCdDevicesValue);
  }
  if (listed) {
    std::string_view rest = *listed;
    while (!rest.empty()) {
      const size_t semi = rest.find(';');
      // Blank entries are dropped: " /dev/sr0 ; ;/dev/sr1;" yields "/dev/sr0" and "/dev/sr1".
      const std::string_view one = trim(rest.substr(0, semi));
      rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
      if (!one.empty()) out.emplace_back(one);
    }
    return out;
  }
  detail::DriveLister lister;
  {
    std::lock_guard g(g_lister_mu);
    lister = g_lister;
  }
  return lister ? lister() : detail::machine_cd_devices();
}

// Whether the device can be opened at all (a drive without a disc opens too).
bool can_open(const std::string& device, std::string* why) {
  // Without O_NONBLOCK, Linux refuses to open a CD drive that has no disc in it.
  const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(why, std::strerror(errno));
  ::close(fd);
  return true;
}

// Serialises the giving of letters between the processes of the user.
class OpticalLock {
 public:
  OpticalLock()
      : fd_(::open((home_subdir("optical") / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    // Waits until the present holder lets go. If the lock file could not be opened, the work goes
    // on without the lock.
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~OpticalLock() {
    // Closing the descriptor releases the lock; O_CLOEXEC keeps a program started meanwhile from
    // holding on to it.
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice and release the lock early.
  OpticalLock(const OpticalLock&) = delete;
  OpticalLock& operator=(const OpticalLock&) = delete;

 private:
  int fd_;
};

// The process's first look at its drives serves the machine's drives.
void machine_drives_once() {
  static std::once_flag once;
  // The exception is caught inside, so a failure is logged once and not tried again; one that
  // escaped would leave the flag unset. add_machine_drives() and what it calls must use
  // is_registered() rather than is_optical_drive(), which would come back into this call_once and
  // deadlock.
  std::call_once(once, [] {
    try {
      add_machine_drives();
    } catch (const std::exception& e) {
      platform::log_warning("media", "the machine's CD drives are not served: %s", e.what());
    }
  });
}

std::mutex g_listeners_mu;
// Made on first use, so that a listener can be added while other static objects are still being
// built. Callers hold g_listeners_mu.
std::vector<std::function<void(char)>>& listeners() {
  static std::vector<std::function<void(char)>> v;
  return v;
}

}  // namespace

void detail::add_media_listener(std::function<void(char)> listener) {
  std::lock_guard g(g_listeners_mu);
  listeners().push_back(std::move(listener));
}

void detail::set_drive_lister(DriveLister lister) {
  std::lock_guard g(g_lister_mu);
  g_lister = std::move(lister);
}

void detail::set_disc_probe(DiscProbe probe) {
  std::lock_guard g(g_probe_mu);
  g_probe = std::move(probe);
}

void detail::media_changed(char letter) {
  std::vector<std::function<void(char)>> copy;
  {
    std::lock_guard g(g_listeners_mu);
    // Listeners run from a copy without the lock, so one of them may add another; the new one is
    // called from the next change on.
    copy = listeners();
  }
  for (auto& l : copy) l(letter);
}

std::optional<uint32_t> DiscDescriptor::track_start(int track) const {
  for (const TocEntry& t : tracks)
    if (t.track == track) return t.start;
  return std::nullopt;
}

std::optional<uint32_t> DiscDescriptor::track_length(int track) const {
  for (size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].track != track) continue;
    // A track runs to the start of the next one, the last to the lead-out: starts 150 and 10000
    // with lead-out 25000 give 9850 and 15000. parse_descriptor() demands rising addresses, so for
    // its descriptors the subtraction cannot wrap.
    const uint32_t end = i + 1 < tracks.size() ? tracks[i + 1].start : leadout;
    return end - tracks[i].start;
  }
  return std::nullopt;
}

// The last track starting at or before the address wins, which needs tracks in rising order. With
// starts 150 and 10000, address 9999 is in the first track and 10000 in the second; an address
// below 150 falls back to first_track().
int DiscDescriptor::track_at(uint32_t address) const {
  int found = first_track();
  for (const TocEntry& t : tracks)
    if (t.start <= address) found = t.track;
  return found;
}

// These words are part of the disc.info format: format_descriptor() writes them and
// parse_descriptor() compares against them, so changing one makes existing files unreadable. A new
// kind must also join the list that the parser goes through.
const char* kind_name(DiscKind kind) {
  switch (kind) {
    case DiscKind::Audio: return "audio";
    case DiscKind::Data: return "data";
    case DiscKind::VideoCd: return "videocd";
    case DiscKind::CdExtra: return "cdextra";
    case DiscKind::Dvd: return "dvd";
  }
  return "audio";
}

// Reads one keyword and its value per line, in any order except that tracks must rise; blank lines
// and lines starting with # are skipped. Repeated cdtext lines add up, while a repeated kind or
// leadout replaces the earlier one. What depends on several lines is checked at the end.
std::optional<DiscDescriptor> parse_descriptor(std::string_view text, std::string* error) {
  if (text.size() > kMaxDescriptorBytes) {
    fail(error, "descriptor too large");
    return std::nullopt;
  }
  DiscDescriptor d;
  bool have_kind = false, have_leadout = false;
  size_t line_no = 0;
  while (!text.empty()) {
    ++line_no;
    const size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (line.empty() || line.front() == '#') continue;
    const size_t sp = line.find_first_of(" \t");
    const std::string_view key = line.substr(0, sp);
    const std::string_view value =
        sp == std::string_view::npos ? std::string_view() : trim(line.substr(sp + 1));
    const std::string where = "line " + std::to_string(line_no) + ": ";
    if (key == "kind") {
      bool ok = false;
      for (DiscKind k :
           {DiscKind::Audio, DiscKind::Data, DiscKind::VideoCd, DiscKind::CdExtra, DiscKind::Dvd})
        if (value == kind_name(k)) d.kind = k, ok = true;
      // The comma runs fail() for its message, then returns no descriptor; the returns below work
      // the same way.
      if (!ok) return fail(error, where + "unknown kind"), std::nullopt;
      have_kind = true;
    } else if (key == "track") {
      std::istringstream in{std::string(value)};
      // `extra` catches a fourth word, so "1 audio 150 x" is refused.
      std::string num, type, start, extra;
      in >> num >> type >> start >> extra;
      uint32_t n = 0, s = 0;
      if (!parse_u32(num, n) || n < 1 || n > 99 || (type != "audio" && type != "data") ||
          !parse_u32(start, s) || s > kMaxAddress || !extra.empty())
        return fail(error, where + "malformed track"), std::nullopt;
      // The first track may have any number from 1 to 99, and each later one must be the next
      // number with a higher start. After "3 audio 150", "4 audio 9000" passes, while "5 audio
      // 9000" and "4 audio 150" are refused.
      const int expected = d.tracks.empty() ? static_cast<int>(n) : d.tracks.back().track + 1;
      if (static_cast<int>(n) != expected || (!d.tracks.empty() && s <= d.tracks.back().start))
        return fail(error, where + "tracks out of order"), std::nullopt;
      d.tracks.push_back(TocEntry{static_cast<int>(n), type == "audio", s});
    } else if (key == "leadout") {
      if (!parse_u32(value, d.leadout) || d.leadout > kMaxAddress)
        return fail(error, where + "malformed leadout"), std::nullopt;
      have_leadout = true;
    } else if (key == "cdtext") {
      if (value.size() % 2 != 0) return fail(error, where + "odd hex"), std::nullopt;
      for (size_t i = 0; i < value.size(); i += 2) {
        const int hi = hex_digit(value[i]), lo = hex_digit(value[i + 1]);
        if (hi < 0 || lo < 0) return fail(error, where + "bad hex"), std::nullopt;
        // Two digits make one byte: "8F" gives 8 * 16 + 15 = 143.
        d.cdtext.push_back(static_cast<uint8_t>(hi * 16 + lo));
      }
    } else if (key == "quirk") {
      if (value != "lengths-to-end") return fail(error, where + "unknown quirk"), std::nullopt;
      d.lengths_to_end = true;
    } else if (key == "mediakey") {
      d.media_key = std::string(value);
    } else if (key == "vendor") {
      d.vendor = std::string(value);
    } else if (key == "product") {
      d.product = std::string(value);
    } else if (key == "revision") {
      d.revision = std::string(value);
    } else {
      return fail(error, where + "unknown keyword"), std::nullopt;
    }
  }
  if (!have_kind) return fail(error, "no kind"), std::nullopt;
  // A disc with tracks needs a lead-out beyond the start of the last one, which keeps
  // track_length() positive. Only a DVD may come without tracks.
  if (!d.tracks.empty()) {
    if (!have_leadout || d.leadout <= d.tracks.back().start)
      return fail(error, "lead-out missing or before the last track"), std::nullopt;
  } else if (d.kind != DiscKind::Dvd) {
    return fail(error, "a CD needs tracks"), std::nullopt;
  }
  return d;
}

// Writes text that parse_descriptor() reads back. The poller also compares discs by this text, so
// the order of the lines must stay fixed and equal descriptors must give equal text.
std::string format_descriptor(const DiscDescriptor& d) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "# disc fixture\nkind ";
  out += kind_name(d.kind);
  out += '\n';
  for (const TocEntry& t : d.tracks)
    out += "track " + std::to_string(t.track) + (t.audio ? " audio " : " data ") +
           std::to_string(t.start) + "\n";
  if (!d.tracks.empty()) out += "leadout " + std::to_string(d.leadout) + "\n";
  // The parser joins the lines again, so the split loses nothing: 50 bytes become lines of 36 and
  // 14.
  for (size_t i = 0; i < d.cdtext.size(); i += 36) {  // 18-byte packs, two a line
    out += "cdtext ";
    for (size_t j = i; j < std::min(d.cdtext.size(), i + 36); ++j) {
      out += hex[d.cdtext[j] >> 4];
      out += hex[d.cdtext[j] & 15];
    }
    out += '\n';
  }
  // Texts are single-line values: a line break would start a new keyword.
  auto line = [&](const char* key, const std::string& v) {
    // An empty text is left out, which reads back as empty too.
    if (v.empty()) return;
    std::string clean = v;
    std::replace(clean.begin(), clean.end(), '\n', ' ');
    std::replace(clean.begin(), clean.end(), '\r', ' ');
    out += std::string(key) + " " + clean + "\n";
  };
  line("mediakey", d.media_key);
  line("vendor", d.vendor);
  line("product", d.product);
  line("revision", d.revision);
  if (d.lengths_to_end) out += "quirk lengths-to-end\n";
  return out;
}

std::optional<DiscDescriptor> read_fixture(const fs::path& folder, std::string* error) {
  auto text = read_small_file(folder / "disc.info", kMaxDescriptorBytes);
  if (!text) {
    fail(error, "no readable disc.info");
    return std::nullopt;
  }
  return parse_descriptor(*text, error);
}

bool write_fixture_descriptor(const fs::path& folder, const DiscDescriptor& d) {
  std::error_code ec;
  fs::create_directories(folder / "root", ec);
  return !ec && write_file(folder / "disc.info", format_descriptor(d));
}

bool add_optical_drive(char letter) {
  if (!is_letter(letter)) return false;
  // Must be asked before state_dir(), which creates the folder and would make the answer true in
  // any case.
  const bool had = is_registered(letter);
  const fs::path dir = state_dir(letter);
  // A disc already inserted stays in, and the drive keeps pointing at its root.
  if (had && inserted_fixture(letter)) return true;
  return path::set_drive(letter, dir / "empty");
}

bool add_device_drive(char letter, const std::string& device) {
  if (!is_letter(letter) || device.empty()) return false;
  const fs::path dir = state_dir(letter);
  std::error_code ec;
  // Drops a fixture that the letter may still name, so that inserted_fixture() finds none beside
  // the device.
  fs::remove(dir / "disc", ec);
  if (!write_file(dir / "device", device) || !path::set_drive(letter, dir / "empty")) return false;
  std::optional<std::string> seen;
  if (auto disc = probe_device(device)) seen = format_descriptor(*disc);
  // The poller keys its drives by upper-case letter, and remove_optical_drive() forgets them by
  // the same form.
  MediaPoller::get().watch(upper(letter), std::move(seen));
  return true;
}

// Brings the letters in line with the wanted devices: a device that has a letter keeps it, a new
// one gets a free letter, and letters given here earlier but no longer used are removed. Returns
// the letters served, in the order of the wanted list.
std::vector<char> add_machine_drives() {
  static std::mutex mu;
  std::lock_guard g(mu);
  // The mutex orders the threads of this process, this lock the processes.
  OpticalLock lock;
  const std::vector<std::string> wanted = wanted_devices();
  std::map<std::string, char> served;  // device -> its letter
  std::set<char> given;                // letters this routine gave before
  for (char c = 'A'; c <= 'Z'; ++c) {
    const std::string device = device_of(c);
    if (device.empty()) continue;
    // emplace() keeps the first entry, so a device found under both D and F counts as served by D.
    served.emplace(device, c);
    std::error_code ec;
    if (fs::exists(home_dir() / "optical" / std::string(1, c) / kMachineMark, ec)) given.insert(c);
  }
  std::vector<char> out;
  std::set<std::string> done;
  for (const std::string& device : wanted) {
    if (!done.insert(device).second) continue;  // listed twice
    std::string why;
    if (!can_open(device, &why)) {
      platform::log_warning("media", "CD drive %s is skipped: it cannot be opened (%s)",
                            device.c_str(), why.c_str());
      continue;
    }
    char letter = 0;
    if (auto it = served.find(device); it != served.end()) letter = it->second;
    const bool had = letter != 0;  // a letter a program gave stays the program's
    // Tries D to Y and stops at the first letter that is neither mapped nor registered; the loop
    // does not run at all when the device already has a letter.
    for (char c = 'D'; !letter && c < 'Z'; ++c)
      if (!path::drive_root(c) && !is_registered(c)) letter = c;
    if (!letter) {
      platform::log_warning("media", "CD drive %s is skipped: no drive letter is free",
                            device.c_str());
      continue;
    }
    // Done for letters already served as well: the state folder outlives a process, but this
    // process's poller still has to be told to watch the drive. The mark is written only for a
    // letter newly given, which allows a later run to take it back.
    if (!add_device_drive(letter, device) ||
        (!had && !write_file(state_dir(letter) / kMachineMark, device))) {
      platform::log_warning("media", "CD drive %s is skipped: drive %c: cannot be set",
                            device.c_str(), letter);
      continue;
    }
    served[device] = letter;
    // Only a drive that got this far is safe from the removal below. One skipped above, such as a
    // device that no longer opens, loses its letter if it was given here.
    given.erase(letter);
    out.push_back(letter);
  }
  // Letters given to drives that are not wanted any more (taken out, or left out of the
  // setting) go; letters that programs made themselves stay.
  for (char c : given) remove_optical_drive(c);
  return out;
}

bool remove_optical_drive(char letter) {
  if (!is_registered(letter)) return false;
  // Must come before the folder is deleted, because device_of() reads the device's name from it.
  if (!device_of(letter).empty()) MediaPoller::get().forget(upper(letter));
  std::error_code ec;
  fs::remove_all(state_dir(letter), ec);
  path::remove_drive(letter);
  return !ec;
}

std::vector<char> optical_drives() {
  machine_drives_once();
  std::vector<char> out;
  // The folders are shared between processes, so drives that another process added are listed too.
  for (char c = 'A'; c <= 'Z'; ++c)
    if (is_registered(c)) out.push_back(c);
  return out;
}

bool is_optical_drive(char letter) {
  machine_drives_once();
  return is_registered(letter);
}

bool insert_disc(char letter, const fs::path& fixture) {
  if (!is_registered(letter)) return false;
  std::error_code ec;
  // The path is stored for other processes, whose working folders may differ, so a relative one
  // would not do.
  const fs::path folder = fs::absolute(fixture, ec);
  // The fixture is read before anything changes: a broken one leaves the present disc in the
  // drive.
  if (ec || !read_fixture(folder)) return false;
  const fs::path dir = state_dir(letter);
  // The old disc leaves with a serial bump and a removal notice of its own before the new one
  // arrives.
  if (inserted_fixture(letter)) eject_disc(letter);
  fs::create_directories(folder / "root", ec);
  if (!path::set_drive(letter, folder / "root")) return false;
  if (!write_file(dir / "disc", folder.string())) return false;
  bump_serial(dir);
  detail::media_changed(upper(letter));
  post_device_change(
      DeviceChange{DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, unit_mask(letter), DBTF_MEDIA});
  return true;
}

bool eject_disc(char letter) {
  if (!is_registered(letter)) return false;
  const fs::path dir = state_dir(letter);
  // A drive without a fixture is already as wanted, so the call succeeds with no bump and no
  // notice.
  if (!inserted_fixture(letter)) return true;
  std::error_code ec;
  fs::remove(dir / "disc", ec);
  path::set_drive(letter, dir / "empty");
  bump_serial(dir);
  detail::media_changed(upper(letter));
  post_device_change(
      DeviceChange{DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_VOLUME, unit_mask(letter), DBTF_MEDIA});
  return true;
}

namespace {

// The cue sheet's text with its one FILE line naming "disc.bin" (the image reader takes
// the file beside the sheet, named as the sheet), and in *file the file it named, taken
// from the sheet's folder. Empty when the sheet names no file or several.
std::string image_cue(const std::string& text, const fs::path& folder, fs::path* file) {
  std::istringstream in(text);
  std::string out;
  int files = 0;
  for (std::string line; std::getline(in, line);) {
    // Sheets with CRLF line ends leave a carriage return that getline() does not strip.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t i = line.find_first_not_of(" \t");
    // Only the upper-case keyword followed by a space counts; the indentation before it is kept.
    if (i != std::string::npos && line.compare(i, 5, "FILE ") == 0) {
      size_t begin = line.find_first_not_of(" \t", i + 5), end;
      if (begin == std::string::npos) return {};
      if (line[begin] == '"') {
        end = line.find('"', begin + 1);
        if (end == std::string::npos) return {};
        ++begin;
      } else {
        end = line.find_first_of(" \t", begin);
        // An unquoted name must be followed by a blank and the file type, so a line ending with
        // the name is refused.
        if (end == std::string::npos) return {};
      }
      fs::path named = line.substr(begin, end - begin);
      if (named.is_relative()) named = folder / named;
      *file = named.lexically_normal();
      // Skips the closing quote, if any, and keeps the file type: FILE "My Disc.bin" BINARY
      // becomes FILE "disc.bin" BINARY.
      const size_t rest = line[end] == '"' ? end + 1 : end;
      line = line.substr(0, i) + "FILE \"disc.bin\"" + line.substr(rest);
      ++files;
    }
    out += line + "\n";
  }
  return files == 1 ? out : std::string();
}

}  // namespace

// Turns a cue sheet and its image into a fixture in the drive's own "image" folder, then inserts
// that like any other. The reader supplies the descriptor, so an image that cannot be opened is
// refused with the reader's reason.
bool insert_cd_image(char letter, const fs::path& cue_sheet, std::string* why) {
  std::string reason;
  // Reasons always have somewhere to go, so the returns below need no test for a null `why`.
  std::string* r = why ? why : &reason;
  if (!is_registered(letter)) return *r = "the drive is not an optical drive", false;
  std::error_code ec;
  const fs::path cue = fs::absolute(cue_sheet, ec);
  auto text = read_small_file(cue, 1 << 20);
  if (ec || !text) return *r = "the cue sheet cannot be read", false;
  fs::path bin;
  const std::string copy = image_cue(*text, cue.parent_path(), &bin);
  if (copy.empty()) return *r = "the cue sheet does not name one image file", false;
  if (!fs::is_regular_file(bin, ec))
    return *r = "the image file " + bin.string() + " is missing", false;
  const fs::path folder = state_dir(letter) / "image";
  // The folder is used again for each image, so a disc inserted from it must be ejected before its
  // files are deleted. Another fixture stays in until insert_disc() replaces it.
  if (inserted_fixture(letter) == folder) eject_disc(letter);
  fs::remove_all(folder, ec);
  fs::create_directories(folder / "root", ec);
  // The image is linked, not copied, so it must stay where it is while the disc is in use.
  fs::create_symlink(bin, folder / "disc.bin", ec);
  if (ec || !write_file(folder / "disc.cue", copy)) return *r = "the image cannot be kept", false;
  auto reader = detail::CdReader::open((folder / "disc.cue").string(), r);
  if (!reader) return false;
  if (!write_fixture_descriptor(folder, reader->descriptor()))
    return *r = "the image cannot be kept", false;
  if (!insert_disc(letter, folder)) return *r = "the disc cannot be inserted", false;
  return true;
}

std::unique_ptr<DiscSource> disc_in(char letter) {
  machine_drives_once();
  // The device is probed anew on each call, which may take as long as the drive needs to answer.
  // No disc or an unreadable one gives null.
  if (const std::string device = device_of(letter); !device.empty()) {
    auto d = probe_device(device);
    if (!d) return nullptr;
    return std::make_unique<DeviceDisc>(device, state_dir(letter) / "empty", std::move(*d));
  }
  auto folder = inserted_fixture(letter);
  if (!folder) return nullptr;
  auto d = read_fixture(*folder);
  if (!d) return nullptr;
  return std::make_unique<FixtureDisc>(*folder, std::move(*d));
}

// 0 stands both for a letter that is no optical drive and for a drive whose disc has not changed
// yet.
uint64_t media_serial(char letter) {
  if (!is_registered(letter)) return 0;
  return read_serial(home_dir() / "optical" / std::string(1, upper(letter)));
}

// Takes a letter and colon, alone or followed by a slash of either kind: "d:" and "d:\x" give 'D',
// while "d" and "d:x" give 0.
char drive_letter_of(std::string_view text) {
  if (text.size() < 2 || !is_letter(text[0]) || text[1] != ':') return 0;
  if (text.size() > 2 && text[2] != '\\' && text[2] != '/') return 0;
  return upper(text[0]);
}

UINT drive_type(std::string_view root) {
  const char letter = drive_letter_of(root);
  if (!letter) return root.empty() ? DRIVE_UNKNOWN : DRIVE_NO_ROOT_DIR;
  machine_drives_once();
  // Asked before drive_root(), because optical drives are mapped through path::set_drive() too and
  // would otherwise pass for fixed ones.
  if (is_registered(letter)) return DRIVE_CDROM;
  if (path::drive_root(letter)) return DRIVE_FIXED;
  return DRIVE_NO_ROOT_DIR;
}

}  // namespace platform::media
