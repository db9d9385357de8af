/*
 * Carries out MCI commands for optical drives and for MIDI, wave and video files. A command
 * arrives at mciSendCommandA, which opens or closes a device itself and otherwise looks the id up
 * in the table and hands the message to Device::command. That takes the device's lock, brings the
 * state up to date and calls the derived class's handle. The timeline on the clock decides where a
 * play stands and when it ends; sound and pictures only follow it, and report trouble by waking
 * the device's alarm. Notices to windows are gathered under the lock and posted after it is
 * released. A device must be closed and then shut down before it is destroyed.
 */
#include "platform/media/mci.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "alarm.h"
#include "cd_reader.h"
#include "file_source.h"
#include "internal.h"
#include "midi_synth.h"
#include "movie_graph.h"
#include "pcm_feeder.h"
#include "platform/clock.h"
#include "platform/fd.h"
#include "platform/home.h"
#include "platform/log.h"
#include "platform/media/drives.h"
#include "platform/media/sound_settings.h"
#include "platform/media/source.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace platform::media {
namespace {

using detail::Alarm;
using detail::Timeline;

// Milliseconds of the platform's clock, the same one the alarm times and the MCI_WAIT wait are
// given in, so the three can be compared.
uint64_t now() { return platform::clock().now_ms(); }

// One MM_MCINOTIFY message still to be sent. Code that holds a device's lock adds these to a list,
// and post sends them once the lock is free.
struct Notice {
  WindowHandle window;
  WPARAM code;
  MCIDEVICEID id;
};
using Notices = std::vector<Notice>;

WindowHandle window_of(DWORD_PTR callback) { return static_cast<WindowHandle>(callback); }

// Reads a command's parameter as its parameter block. A zero parameter becomes a null pointer, so
// each command that needs the block tests for null first.
template <class T>
T* block(DWORD_PTR param) {
  return reinterpret_cast<T*>(param);
}

// What every device shares: the play on the clock, the pending notification and the
// alarm that notices the end of a play.
class Device {
 public:
  // The timeline counts in the device's own units: 75 a second for a disc, 1000 a second for a
  // file.
  Device(MCIDEVICEID id, uint32_t units_per_second) : id_(id), alarm_([this] { on_alarm(); }) {
    tl_.units_per_second = units_per_second;
  }
  virtual ~Device() = default;

  // Stops the alarm; called before the device goes.
  void shutdown() { alarm_.stop(); }

  // Runs one command from start to end. The lock is a unique_lock handed down to handle because a
  // play with MCI_WAIT has to give it up while it waits.
  MCIERROR command(UINT msg, DWORD flags, DWORD_PTR param) {
    Notices out;
    MCIERROR err;
    {
      std::unique_lock lock(mu_);
      // A play whose end has passed is settled first, so the command sees it as stopped even when
      // the alarm has not run yet.
      refresh(out);
      err = handle(lock, msg, flags, param, out);
      // Commands that finish at once report at once; a play reports when it ends.
      const bool deferred = msg == MCI_PLAY || (msg == MCI_RESUME && tl_.mode == Timeline::Playing);
      if (err == 0 && (flags & MCI_NOTIFY) && !deferred && param)
        out.push_back(
            {window_of(block<MCI_GENERIC_PARMS>(param)->dwCallback), MCI_NOTIFY_SUCCESSFUL, id_});
    }
    // Posted without the lock, so whoever receives a notice can send the device another command
    // without meeting this one.
    post(out);
    return err;
  }

  // Closing aborts a pending play notification.
  void close() {
    Notices out;
    {
      std::lock_guard lock(mu_);
      // Comes before the abort: a play that has already reached its end reports success, and only
      // one still under way is reported as aborted.
      refresh(out);
      notify_pending(MCI_NOTIFY_ABORTED, out);
      tl_.hold(Timeline::Stopped, now());
      on_halt();
    }
    post(out);
  }

  // A command without a message: it notices a finished play, a changed disc or a failure and posts
  // what follows from it. The alarm and the table's media listener call it.
  void poke() {
    Notices out;
    {
      std::lock_guard lock(mu_);
      refresh(out);
    }
    post(out);
  }

 protected:
  // Carries out one message with the lock held. An error returned here suppresses the notice
  // command would send for MCI_NOTIFY.
  virtual MCIERROR handle(std::unique_lock<std::mutex>& lock, UINT msg, DWORD flags,
                          DWORD_PTR param, Notices& out) = 0;
  // Called under the lock before every command: a device checks its medium here.
  virtual void check_medium(Notices& out) {}
  // Called under the lock when a play starts, and when it is stopped or paused (not when
  // it reaches its end): a device that makes sound follows the timeline here.
  virtual void on_play(int64_t from, int64_t to) {}
  virtual void on_halt() {}

  // Looks at the device again soon, from the timer queue: for news from another thread.
  void wake() { alarm_.set(now()); }

  // The sound of a play failed (the output device went, the medium cannot be read): the
  // play ends where it is, with a failure.
  void fail_play(Notices& out) {
    // The failure flag of a sound or picture source may still be set at later refreshes. Returning
    // here when stopped keeps one failure from being reported again and again.
    if (tl_.mode == Timeline::Stopped) return;
    notify_pending(MCI_NOTIFY_FAILURE, out);
    tl_.hold(Timeline::Stopped, now());
    ++generation_;
    alarm_.cancel();
    cv_.notify_all();
  }

  // Needs no lock, since it works on the caller's own list. Notices for window 0 are dropped.
  static void post(const Notices& out) {
    for (const Notice& n : out)
      if (n.window) post_notify(n.window, MM_MCINOTIFY, n.code, static_cast<LPARAM>(n.id));
  }

  // Gives the waiting play notification its one outcome. Clearing pending_ means a later stop,
  // close or end of play adds no second notice for the same play.
  void notify_pending(WPARAM code, Notices& out) {
    if (!pending_) return;
    out.push_back({pending_window_, code, id_});
    pending_ = false;
  }

  // Brings the state up to the present; runs before every command, on the alarm and around a wait.
  // This is where a play ends by itself.
  void refresh(Notices& out) {
    check_medium(out);
    if (tl_.mode == Timeline::Playing && now() >= tl_.end_ms()) {
      // The position becomes the play's end, not the present time, so a refresh that comes late
      // does not run past it.
      tl_.pos = tl_.to;
      tl_.mode = Timeline::Stopped;
      ++generation_;
      alarm_.cancel();
      notify_pending(MCI_NOTIFY_SUCCESSFUL, out);
      cv_.notify_all();
    }
  }

  // Starts a play; MCI_WAIT blocks (on the clock) until it ends or something stops it.
  void start_play(std::unique_lock<std::mutex>& lock, int64_t from, int64_t to, DWORD flags,
                  DWORD_PTR callback, Notices& out) {
    // Must come before the new callback is stored, or the earlier play's window would be lost and
    // never hear that its play was replaced.
    notify_pending(MCI_NOTIFY_SUPERSEDED, out);
    if ((flags & MCI_NOTIFY) && callback) {
      pending_ = true;
      pending_window_ = window_of(callback);
    }
    tl_.play(from, to, now());
    // The sound and pictures are not started for an empty range; the refresh below ends such a
    // play and reports its success at once.
    if (from < to) on_play(from, to);
    // Remembers which play this is. A stop, pause, failure, end or newer play changes generation_,
    // and so ends the wait below before the end time.
    const uint64_t gen = ++generation_;
    alarm_.set(tl_.end_ms());
    cv_.notify_all();
    refresh(out);  // an empty range ends at once
    if ((flags & MCI_WAIT) && tl_.mode == Timeline::Playing) {
      platform::clock().wait_until(lock, cv_, tl_.end_ms(), [&] { return generation_ != gen; });
      // If the wait ran to the end time, the play is settled here and its notice joins this
      // command's list. If something else ended the wait, that has already changed the state.
      refresh(out);
    }
  }

  // Continues a paused play. The play keeps its pending notification unless the resume
  // asks for one of its own; the resume returns at once, with or without MCI_WAIT.
  void resume(std::unique_lock<std::mutex>& lock, DWORD flags, DWORD_PTR param, Notices& out) {
    // A resume of a stopped or still playing device does nothing, and succeeds.
    if (tl_.mode != Timeline::Paused) return;
    auto* p = block<MCI_GENERIC_PARMS>(param);
    // MCI_NOTIFY with a zero callback does not count as a request of its own, so the paused play's
    // notification stays in force.
    const bool own = (flags & MCI_NOTIFY) && p && p->dwCallback;
    const bool keep = pending_ && !own;
    const WindowHandle w = pending_window_;
    // Hidden from start_play, which would otherwise report the kept notification as superseded; it
    // is put back afterwards. When the resume brings its own callback, the old one is reported as
    // superseded.
    if (keep) pending_ = false;
    // Starts again at the held position and runs to the end the paused play had.
    start_play(lock, tl_.pos, tl_.to, flags & ~MCI_WAIT, own ? p->dwCallback : 0, out);
    if (keep) pending_ = true, pending_window_ = w;
  }

  // Stopping aborts a pending play notification; a pause keeps it for the resumed play
  // (the players rely on the end notice after pause and resume).
  void halt(Timeline::Mode mode, Notices& out) {
    if (mode != Timeline::Paused) notify_pending(MCI_NOTIFY_ABORTED, out);
    // The timeline is held for a pause as well as for a stop, and then the sound or picture is
    // halted. A later resume begins a fresh play from the position kept here.
    tl_.hold(mode, now());
    on_halt();
    // Releases a caller blocked in start_play with MCI_WAIT, on a pause too.
    ++generation_;
    alarm_.cancel();
    cv_.notify_all();
  }

  DWORD mode_value() const {
    switch (tl_.mode) {
      case Timeline::Playing: return MCI_MODE_PLAY;
      case Timeline::Paused: return MCI_MODE_PAUSE;
      default: return MCI_MODE_STOP;
    }
  }

  MCIDEVICEID id_;
  // Guards the timeline, the pending notification and the generation. Held during handle,
  // check_medium, on_play and on_halt, so none of these may take it again.
  std::mutex mu_;
  std::condition_variable cv_;
  // Mode, position and end of the current play, in the device's units.
  Timeline tl_;
  // True while a play still owes pending_window_ a notice; the window means nothing otherwise.
  bool pending_ = false;
  WindowHandle pending_window_ = 0;
  // Goes up whenever a play starts, ends, is halted or fails, so a waiting caller can tell that
  // its own play is over.
  uint64_t generation_ = 0;

 private:
  void on_alarm() { poke(); }
  // Its callback reaches check_medium, a virtual function that uses the derived class's members.
  // That is why shutdown must stop it while the whole object still exists.
  Alarm alarm_;
};

// ---------------------------------------------------------------------------------
// "cdaudio": the audio tracks of the disc in an optical drive. Positions are absolute
// disc addresses in frames (75 a second).

class CdAudio final : public Device {
 public:
  CdAudio(MCIDEVICEID id, char letter, platform::UniqueFd lock)
      : Device(id, kFramesPerSecond), letter_(letter), lock_(std::move(lock)) {
    // The serial is read before the disc. If the disc changes between the two reads, the stored
    // serial is out of date and the next check_medium reads the disc again.
    serial_ = media_serial(letter_);
    disc_ = disc_in(letter_);
    // A fresh disc stands at its first track, not at address 0. The same is done after a change of
    // disc.
    if (has_toc()) tl_.pos = disc().tracks.front().start;
  }
  char letter() const { return letter_; }

 protected:
  void check_medium(Notices& out) override {
    const uint64_t serial = media_serial(letter_);
    // The same disc as before: all that can be new is a failure on the feeder's thread, which is
    // turned into a failed play here.
    if (serial == serial_) {
      if (feeder_.failed()) fail_play(out);
      return;
    }
    serial_ = serial;
    // The feed is stopped before the reader goes, because the feeder's thread uses the reader
    // while a feed runs.
    feeder_.stop();
    reader_.reset();
    // The disc went (or another came): a play in progress fails.
    if (tl_.mode != Timeline::Stopped) notify_pending(MCI_NOTIFY_FAILURE, out);
    pending_ = false;
    // A new timeline also loses the unit rate the constructor set, so that is set again on the
    // next line.
    tl_ = Timeline{};
    tl_.units_per_second = kFramesPerSecond;
    // Ends an MCI_WAIT on a play of the disc that has gone.
    ++generation_;
    cv_.notify_all();
    disc_ = disc_in(letter_);
    if (has_toc()) tl_.pos = disc().tracks.front().start;
  }

  // The disc's sound from `from` to `to` (absolute addresses) on the output device, read
  // on the feeder's thread. A disc that has no digital source keeps time silently.
  void on_play(int64_t from, int64_t to) override {
    // An earlier feed must be over before a new one starts, as both would use reader_.
    feeder_.stop();
    if (!disc_) return;
    std::string source = disc_->audio_source();
    // With the simulated setting the timeline runs as usual, but nothing is read or heard.
    if (source.empty() || sound::read_settings().cdaudio == sound::DeviceMode::Simulated) return;
    // Sample frames in one sector, at 4 bytes for a 16-bit stereo frame. At 44100 sample frames
    // and 75 sectors a second that is 588. A disc frame and a sector are the same thing here.
    constexpr int kSectorFrames = detail::kAudioSectorBytes / 4;
    // Runs on the feeder's thread, so it keeps its own copies of the source, the next sector and
    // the end and does not touch the timeline.
    auto read = [this, source = std::move(source), at = static_cast<uint32_t>(from),
                 to = static_cast<uint32_t>(to)](void* dst, int frames) mutable {
      if (at >= to) return detail::PcmFeeder::kEnd;
      // Opened at the first read, so the play command does not wait for the device. The reader is
      // kept for later plays until the disc changes.
      if (!reader_) {
        std::string why;
        reader_ = detail::CdReader::open(source, &why);
        if (!reader_) {
          platform::log_warning("media", "the disc's sound cannot be read (%s)", why.c_str());
          return detail::PcmFeeder::kFault;
        }
      }
      // Whole sectors only, and none past the end of the play. A request for 2352 frames is 4
      // sectors; with 3 sectors left it becomes 3, and 1764 frames are returned.
      const int sectors = static_cast<int>(std::min<uint32_t>(frames / kSectorFrames, to - at));
      const int got = reader_->read_audio(at, sectors, static_cast<uint8_t*>(dst));
      // The end was ruled out above, so reading nothing here counts as a fault and not as the end.
      if (got <= 0) return detail::PcmFeeder::kFault;
      at += static_cast<uint32_t>(got);
      return got * kSectorFrames;
    };
    feeder_.start(AudioFormat{44100, 2, SampleType::S16}, 4 * kSectorFrames, std::move(read));
  }
  // Called for a pause as well; a resume starts a new feed from the held position.
  void on_halt() override { feeder_.stop(); }

  // Status and set are passed on without a disc; the other commands answer MCIERR_DEVICE_NOT_READY
  // unless there is a table of contents.
  MCIERROR handle(std::unique_lock<std::mutex>& lock, UINT msg, DWORD flags, DWORD_PTR param,
                  Notices& out) override {
    switch (msg) {
      case MCI_STATUS: return status(flags, param);
      case MCI_SET: return set(flags, param);
      case MCI_PLAY: return play(lock, flags, param, out);
      case MCI_SEEK: return seek(flags, param, out);
      case MCI_STOP:
        if (!has_toc()) return MCIERR_DEVICE_NOT_READY;
        halt(Timeline::Stopped, out);
        return 0;
      case MCI_PAUSE:
        if (!has_toc()) return MCIERR_DEVICE_NOT_READY;
        // Pausing a device that is not playing changes nothing and still succeeds.
        if (tl_.mode == Timeline::Playing) halt(Timeline::Paused, out);
        return 0;
      case MCI_RESUME:
        if (!has_toc()) return MCIERR_DEVICE_NOT_READY;
        resume(lock, flags, param, out);
        return 0;
      default: return MCIERR_UNRECOGNIZED_COMMAND;
    }
  }

 private:
  // May only be called while disc_ is set, and first() only while has_toc() holds; neither checks.
  const DiscDescriptor& disc() const { return disc_->descriptor(); }
  // A disc with a table of contents (a DVD has none: no CD audio on it).
  bool has_toc() const { return disc_ && !disc().tracks.empty(); }
  int64_t first() const { return disc().tracks.front().start; }

  // Turns an absolute address into the current time format. Address 16350 is 218000 ms, or 3:38:00
  // as minutes, seconds and frames (4500 frames a minute). In TMSF, with its track starting at
  // 15000, the remaining 1350 frames give 0:18:00 in that track.
  DWORD encode_position(int64_t f) const {
    const auto u = static_cast<DWORD>(std::max<int64_t>(0, f));
    switch (format_) {
      case MCI_FORMAT_MILLISECONDS:
        // Multiplied in 64 bits so that the product cannot wrap before the division. The result is
        // rounded down: frame 1 becomes 13 ms.
        return static_cast<DWORD>(uint64_t(u) * 1000 / kFramesPerSecond);
      case MCI_FORMAT_FRAMES: return u;
      case MCI_FORMAT_TMSF: {
        const int t = disc().track_at(u);
        const DWORD rel = u - *disc().track_start(t);
        return MCI_MAKE_TMSF(t, rel / 4500, rel / 75 % 60, rel % 75);
      }
      default: return MCI_MAKE_MSF(u / 4500, u / 75 % 60, u % 75);
    }
  }

  // A length belongs to no position in a track, so TMSF falls through to plain minutes, seconds
  // and frames here.
  DWORD encode_length(uint32_t frames) const {
    switch (format_) {
      case MCI_FORMAT_MILLISECONDS:
        return static_cast<DWORD>(uint64_t(frames) * 1000 / kFramesPerSecond);
      case MCI_FORMAT_FRAMES: return frames;
      default: return MCI_MAKE_MSF(frames / 4500, frames / 75 % 60, frames % 75);
    }
  }

  // A position given in the current format as an absolute address; -1 when it names no
  // track of the disc.
  int64_t decode(DWORD v) const {
    // The reverse of encode_position: 3:38:00 is 3 * 4500 + 38 * 75 = 16350. Apart from the track
    // number in TMSF nothing is checked against the disc, so play and seek test the range
    // themselves.
    switch (format_) {
      case MCI_FORMAT_MILLISECONDS:
        return static_cast<int64_t>(uint64_t(v) * kFramesPerSecond / 1000);
      case MCI_FORMAT_FRAMES: return v;
      case MCI_FORMAT_TMSF: {
        const auto start = disc().track_start(MCI_TMSF_TRACK(v));
        if (!start) return -1;
        return *start + MCI_TMSF_MINUTE(v) * 4500 + MCI_TMSF_SECOND(v) * 75 + MCI_TMSF_FRAME(v);
      }
      default: return MCI_MSF_MINUTE(v) * 4500 + MCI_MSF_SECOND(v) * 75 + MCI_MSF_FRAME(v);
    }
  }

  // The last frame a drive reports a position at: the end of the last track, where a
  // play to the end of the disc stops.
  int64_t last_frame() const { return int64_t(disc().leadout) - (disc().lengths_to_end ? 0 : 1); }

  // A track's length as a drive reports it. A drive gives the last track one frame less
  // than the distance to the lead-out (the lead-out's own first frame is not counted), so
  // whoever needs the lead-out adds that frame again; the disc's id depends on it.
  uint32_t track_length(int t) const {
    // On such a disc each track's length runs to the lead-out and not to the next track. With
    // tracks at 150 and 15000 and the lead-out at 20000, the lengths are 19850 and 5000.
    if (disc().lengths_to_end) return disc().leadout - *disc().track_start(t);
    const uint32_t length = *disc().track_length(t);
    // A last track of 5000 frames is reported as 4999. A zero length stays zero, because
    // subtracting from an unsigned 0 would wrap.
    return t == disc().last_track() && length > 0 ? length - 1 : length;
  }

  MCIERROR status(DWORD flags, DWORD_PTR param) {
    auto* p = block<MCI_STATUS_PARMS>(param);
    if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
    if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
    const uint64_t t = now();
    // These items are answered even with an empty drive, so a caller can ask whether there is a
    // disc at all.
    switch (p->dwItem) {
      case MCI_STATUS_MODE:
        // An empty drive reports open, a disc without a table of contents reports not ready, and
        // only an audio disc reports the timeline's mode.
        p->dwReturn = disc_ ? (has_toc() ? mode_value() : MCI_MODE_NOT_READY) : MCI_MODE_OPEN;
        return 0;
      case MCI_STATUS_MEDIA_PRESENT: p->dwReturn = disc_ ? TRUE : FALSE; return 0;
      case MCI_STATUS_READY: p->dwReturn = has_toc() ? TRUE : FALSE; return 0;
      case MCI_STATUS_TIME_FORMAT: p->dwReturn = format_; return 0;
      default: break;
    }
    // Everything below uses the track list, so this check has to stay ahead of it.
    if (!has_toc()) return MCIERR_DEVICE_NOT_READY;
    const bool track = (flags & MCI_TRACK) != 0;
    // A track number is checked only when MCI_TRACK says that dwTrack is filled in; tn is used
    // only in that case.
    if (track && !disc().track_start(static_cast<int>(p->dwTrack))) return MCIERR_OUTOFRANGE;
    const int tn = static_cast<int>(p->dwTrack);
    switch (p->dwItem) {
      case MCI_STATUS_NUMBER_OF_TRACKS: p->dwReturn = disc().tracks.size(); return 0;
      case MCI_STATUS_CURRENT_TRACK:
        p->dwReturn = disc().track_at(static_cast<uint32_t>(tl_.current(t)));
        return 0;
      case MCI_STATUS_LENGTH:
        // The whole disc's length is the full distance from the first track to the lead-out; the
        // one-frame reduction applies to a single track only.
        p->dwReturn =
            track ? encode_length(track_length(tn)) : encode_length(disc().leadout - first());
        return 0;
      case MCI_STATUS_POSITION:
        // MCI_STATUS_START wins over MCI_TRACK. Without either, the current position is reported,
        // capped at last_frame().
        if (flags & MCI_STATUS_START)
          p->dwReturn = encode_position(first());
        else if (track)
          p->dwReturn = encode_position(*disc().track_start(tn));
        else
          p->dwReturn = encode_position(std::min<int64_t>(tl_.current(t), last_frame()));
        return 0;
      case MCI_CDA_STATUS_TYPE_TRACK: {
        if (!track) return MCIERR_MISSING_PARAMETER;
        for (const TocEntry& e : disc().tracks)
          if (e.track == tn) p->dwReturn = e.audio ? MCI_CDA_TRACK_AUDIO : MCI_CDA_TRACK_OTHER;
        return 0;
      }
      default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
  }

  // The format changes only how positions are given and reported; the timeline stays in frames, so
  // it can be switched during a play. A refused format leaves the old one in force.
  MCIERROR set(DWORD flags, DWORD_PTR param) {
    auto* p = block<MCI_SET_PARMS>(param);
    if (!(flags & MCI_SET_TIME_FORMAT)) return MCIERR_UNSUPPORTED_FUNCTION;
    if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
    switch (p->dwTimeFormat) {
      case MCI_FORMAT_MILLISECONDS:
      case MCI_FORMAT_MSF:
      case MCI_FORMAT_TMSF:
      case MCI_FORMAT_FRAMES: format_ = p->dwTimeFormat; return 0;
      default: return MCIERR_BAD_TIME_FORMAT;
    }
  }

  MCIERROR play(std::unique_lock<std::mutex>& lock, DWORD flags, DWORD_PTR param, Notices& out) {
    if (!has_toc()) return MCIERR_DEVICE_NOT_READY;
    auto* p = block<MCI_PLAY_PARMS>(param);
    if ((flags & (MCI_FROM | MCI_TO | MCI_NOTIFY)) && !p) return MCIERR_NULL_PARAMETER_BLOCK;
    // Without MCI_FROM the play goes on from the current position, and without MCI_TO it runs to
    // the lead-out.
    int64_t from = tl_.current(now());
    int64_t to = disc().leadout;
    if (flags & MCI_FROM) from = decode(p->dwFrom);
    if (flags & MCI_TO) to = decode(p->dwTo);
    // The tests for negative values catch the -1 that decode gives for a track the disc does not
    // have.
    if (from < 0 || to < 0 || to > disc().leadout || from >= disc().leadout)
      return MCIERR_OUTOFRANGE;
    // An address ahead of the first track is moved up to it: 0:00:00 on a disc whose first track
    // starts at 150 plays from 150. The order test follows, so an end before the first track is
    // refused.
    from = std::max<int64_t>(from, first());
    if (from > to) return MCIERR_OUTOFRANGE;
    start_play(lock, from, to, flags, p ? p->dwCallback : 0, out);
    return 0;
  }

  MCIERROR seek(DWORD flags, DWORD_PTR param, Notices& out) {
    if (!has_toc()) return MCIERR_DEVICE_NOT_READY;
    auto* p = block<MCI_SEEK_PARMS>(param);
    int64_t target;
    if (flags & MCI_SEEK_TO_START) {
      target = first();
    } else if (flags & MCI_SEEK_TO_END) {
      target = disc().leadout;
    } else if (flags & MCI_TO) {
      if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
      target = decode(p->dwTo);
      if (target < 0 || target > disc().leadout) return MCIERR_OUTOFRANGE;
      target = std::max<int64_t>(target, first());
    } else {
      return MCIERR_MISSING_PARAMETER;
    }
    // Reached only with a valid target, so a refused seek leaves a running play alone. A valid one
    // stops the play and aborts its notification.
    halt(Timeline::Stopped, out);
    // Set after halt, because holding the timeline settles the position itself.
    tl_.pos = target;
    return 0;
  }

  char letter_;
  platform::UniqueFd lock_;  // holds the drive (flock) while open
  // Used by status, play and seek alike.
  DWORD format_ = MCI_FORMAT_MSF;
  // The media serial that disc_ belongs to; a different one means the disc must be read again.
  uint64_t serial_ = 0;
  // Null while the drive is empty.
  std::unique_ptr<DiscSource> disc_;
  // Used by the feeder's thread while a feed runs, and otherwise under the lock. Declared
  // before the feeder, which goes first and so ends any feed still using it.
  std::unique_ptr<detail::CdReader> reader_;
  // The callback only sets the alarm. The feeder is stopped with the device's lock held, so a
  // callback that took that lock could block against it.
  detail::PcmFeeder feeder_{[this] { wake(); }};
};

// ---------------------------------------------------------------------------------
// "sequencer", "waveaudio", "MPEGVideo": one file, positions in milliseconds. The
// timeline on the clock says where a play stands and when it ends; the sound and the
// pictures (a synthesizer, the filter graph) follow it.

enum class FileKind { Sequencer, Wave, MpegVideo };

// A device on one file. The synthesizer and the movie are both optional: when one is null, the
// commands still work and time still passes.
class FileDevice final : public Device {
 public:
  FileDevice(MCIDEVICEID id, FileKind kind, uint32_t length_ms, double frame_rate)
      : Device(id, 1000), kind_(kind), length_(length_ms), frame_rate_(frame_rate) {}

  // A sequencer's sound: `smf` synthesized while the timeline plays. Without a
  // synthesizer (or a sound font) the device keeps time silently, and says so once.
  void synthesize(std::vector<uint8_t> smf) {
    if (sound::read_settings().sequencer == sound::DeviceMode::Simulated) return;
    std::string why;
    synth_ = detail::MidiSynth::open(
        std::move(smf), [this] { wake(); }, &why);
    if (!synth_) {
      // One flag for the whole process, not for each device, so only the first failure's reason is
      // logged.
      static std::once_flag said;
      std::call_once(said, [&] {
        platform::log_warning(
            "media", "no MIDI synthesizer (%s): sequencer devices play without sound", why.c_str());
      });
    }
  }

  // A video file's pictures and sound, through the filter graph into the window the
  // device is given. Without a graph that renders the file the device keeps time without
  // them, and says so once.
  void render(const std::string& path) {
    // With the simulated setting no graph is made and no warning is given.
    if (sound::read_settings().mpegvideo == sound::DeviceMode::Simulated) return;
    std::string why;
    movie_ = detail::MovieGraph::open(
        path, [this] { wake(); }, &why);
    if (!movie_) {
      static std::once_flag said;
      std::call_once(said, [&] {
        platform::log_warning(
            "media", "no picture for a video file (%s): MPEGVideo devices keep time without it",
            why.c_str());
      });
    }
  }

 protected:
  // Both take the range in milliseconds, the unit of this device's timeline.
  void on_play(int64_t from, int64_t to) override {
    if (synth_) synth_->play(from, to);
    if (movie_) movie_->play(from, to);
  }
  void on_halt() override {
    if (synth_) synth_->stop();
    if (movie_) movie_->halt();
  }
  // The sound device failed under a play, or the file cannot be read or decoded any
  // more: the play ends with a failure.
  void check_medium(Notices& out) override {
    // Their wake callbacks lead here through the alarm, and any command gets here too, so a
    // failure is noticed by whichever comes first.
    if ((synth_ && synth_->failed()) || (movie_ && movie_->failed())) fail_play(out);
  }

  MCIERROR handle(std::unique_lock<std::mutex>& lock, UINT msg, DWORD flags, DWORD_PTR param,
                  Notices& out) override {
    const bool video = kind_ == FileKind::MpegVideo;
    switch (msg) {
      case MCI_STATUS: return status(flags, param);
      case MCI_SET: return set(flags, param);
      case MCI_PLAY: {
        auto* p = block<MCI_PLAY_PARMS>(param);
        if ((flags & (MCI_FROM | MCI_TO | MCI_NOTIFY)) && !p) return MCIERR_NULL_PARAMETER_BLOCK;
        int64_t from = tl_.current(now());
        int64_t to = length_;
        if (flags & MCI_FROM) from = p->dwFrom;
        if (flags & MCI_TO) to = p->dwTo;
        // Equal ends are allowed. After a play to the end of the file, a plain play runs from
        // length_ to length_, ends at once and reports success.
        if (from > length_ || to > length_ || from > to) return MCIERR_OUTOFRANGE;
        start_play(lock, from, to, flags, p ? p->dwCallback : 0, out);
        return 0;
      }
      case MCI_SEEK: {
        auto* p = block<MCI_SEEK_PARMS>(param);
        int64_t target;
        if (flags & MCI_SEEK_TO_START)
          target = 0;
        else if (flags & MCI_SEEK_TO_END)
          target = length_;
        else if (flags & MCI_TO) {
          if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
          if (p->dwTo > length_) return MCIERR_OUTOFRANGE;
          target = p->dwTo;
        } else {
          return MCIERR_MISSING_PARAMETER;
        }
        // The target has been checked by now, so a refused seek does not disturb the play.
        halt(Timeline::Stopped, out);
        tl_.pos = target;
        // halt only stops the movie; the new position has to be passed on separately.
        if (movie_) movie_->hold(target);
        return 0;
      }
      case MCI_STOP: halt(Timeline::Stopped, out); return 0;
      case MCI_PAUSE:
        if (tl_.mode == Timeline::Playing) halt(Timeline::Paused, out);
        return 0;
      case MCI_RESUME: resume(lock, flags, param, out); return 0;
      case MCI_STEP: {
        if (!video) return MCIERR_UNSUPPORTED_FUNCTION;
        auto* p = block<MCI_DGV_STEP_PARMS>(param);
        // One frame unless the caller gives a count.
        const int64_t frames = (flags & MCI_DGV_STEP_FRAMES) && p ? p->dwFrames : 1;
        // Without a known frame rate 25 a second is assumed. Ten frames are then 400 ms.
        const double fps = frame_rate_ > 0 ? frame_rate_ : 25.0;
        const int64_t delta = static_cast<int64_t>(frames * 1000.0 / fps);
        const int64_t from = tl_.current(now());
        // The step leaves the device paused, and a pause keeps a pending play notification.
        halt(Timeline::Paused, out);
        // Kept inside the file: ten frames back from 100 ms at 25 a second would be -300 ms and
        // becomes 0.
        tl_.pos = std::clamp<int64_t>((flags & MCI_DGV_STEP_REVERSE) ? from - delta : from + delta,
                                      0, length_);
        if (movie_) movie_->hold(tl_.pos);
        return 0;
      }
      case MCI_WINDOW: {
        if (!video) return MCIERR_UNRECOGNIZED_COMMAND;
        auto* p = block<MCI_DGV_WINDOW_PARMSA>(param);
        // Tested for all three flags together, before any of them has taken effect.
        if ((flags & (MCI_DGV_WINDOW_HWND | MCI_DGV_WINDOW_STATE | MCI_DGV_WINDOW_TEXT)) && !p)
          return MCIERR_NULL_PARAMETER_BLOCK;
        if (flags & MCI_DGV_WINDOW_HWND) {
          window_ = p->hWnd;
          if (movie_) movie_->set_owner(static_cast<uint32_t>(p->hWnd));
        }
        if ((flags & MCI_DGV_WINDOW_TEXT) && movie_)
          movie_->set_caption(p->lpstrText ? p->lpstrText : "");
        if ((flags & MCI_DGV_WINDOW_STATE) && movie_)
          movie_->set_show(static_cast<int>(p->nCmdShow));
        return 0;
      }
      case MCI_PUT:
        if (!video) return MCIERR_UNRECOGNIZED_COMMAND;
        // The destination: where in the window the picture goes (left, top, width, height).
        if ((flags & MCI_DGV_RECT) && param) {
          const MCI_DGV_RECT_VALUE rc = block<MCI_DGV_PUT_PARMS>(param)->rc;
          // In this rectangle right and bottom are a width and a height, so a negative one is
          // refused. The old destination then stays.
          if (rc.right < 0 || rc.bottom < 0) return MCIERR_OUTOFRANGE;
          destination_ = rc;
          if (movie_) movie_->set_destination(rc.left, rc.top, rc.right, rc.bottom);
        }
        return 0;
      case MCI_WHERE:
        if (!video) return MCIERR_UNRECOGNIZED_COMMAND;
        if (!param) return MCIERR_NULL_PARAMETER_BLOCK;
        // Gives back what the last MCI_PUT set, or zeros if there was none; the picture's own size
        // is not asked for.
        block<MCI_DGV_PUT_PARMS>(param)->rc = destination_;
        return 0;
      case MCI_UPDATE: {
        if (!video) return MCIERR_UNRECOGNIZED_COMMAND;
        // The picture shown, painted again into the caller's device context (a player
        // repainting its window); nothing to paint before a picture was shown.
        auto* p = block<MCI_DGV_UPDATE_PARMS>(param);
        if (!(flags & MCI_DGV_UPDATE_HDC)) return MCIERR_MISSING_PARAMETER;
        if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
        // The caller's rectangle if there is one, otherwise the destination.
        const MCI_DGV_RECT_VALUE rc = (flags & MCI_DGV_RECT) ? p->rc : destination_;
        // Width and height are turned into edges for RECT: 10, 20, 320, 240 becomes 10, 20, 330,
        // 260.
        if (movie_ && p->hDC)
          movie_->paint(reinterpret_cast<HDC>(p->hDC),
                        RECT{rc.left, rc.top, rc.left + rc.right, rc.top + rc.bottom});
        return 0;
      }
      default: return MCIERR_UNRECOGNIZED_COMMAND;
    }
  }

 private:
  MCIERROR status(DWORD flags, DWORD_PTR param) {
    auto* p = block<MCI_STATUS_PARMS>(param);
    if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
    if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
    // A file counts as a single track with number 1.
    if ((flags & MCI_TRACK) && p->dwTrack != 1) return MCIERR_OUTOFRANGE;
    switch (p->dwItem) {
      case MCI_STATUS_LENGTH: p->dwReturn = length_; return 0;
      case MCI_STATUS_POSITION:
        // The start and track 1 both lie at 0; only a plain query gives the current position.
        p->dwReturn = (flags & (MCI_STATUS_START | MCI_TRACK)) ? 0 : tl_.current(now());
        return 0;
      case MCI_STATUS_NUMBER_OF_TRACKS: p->dwReturn = 1; return 0;
      case MCI_STATUS_CURRENT_TRACK: p->dwReturn = 1; return 0;
      case MCI_STATUS_MODE: p->dwReturn = mode_value(); return 0;
      case MCI_STATUS_MEDIA_PRESENT: p->dwReturn = TRUE; return 0;
      case MCI_STATUS_READY: p->dwReturn = TRUE; return 0;
      case MCI_STATUS_TIME_FORMAT: p->dwReturn = MCI_FORMAT_MILLISECONDS; return 0;
      default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
  }

  MCIERROR set(DWORD flags, DWORD_PTR param) {
    auto* p = block<MCI_SET_PARMS>(param);
    if (flags & MCI_SET_TIME_FORMAT) {
      if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
      // Refused before the video switch below is applied, so a command with a bad format changes
      // nothing.
      if (p->dwTimeFormat != MCI_FORMAT_MILLISECONDS) return MCIERR_BAD_TIME_FORMAT;
    }
    if (flags & MCI_SET_VIDEO) {
      if (kind_ != FileKind::MpegVideo) return MCIERR_UNSUPPORTED_FUNCTION;
      // MCI_SET_VIDEO turns the picture on unless MCI_SET_OFF comes with it.
      video_on_ = (flags & MCI_SET_OFF) == 0;
      if (movie_) movie_->set_video(video_on_);
    }
    if ((flags & (MCI_SET_TIME_FORMAT | MCI_SET_VIDEO | MCI_SET_AUDIO)) == 0)
      return MCIERR_UNSUPPORTED_FUNCTION;
    return 0;
  }

  FileKind kind_;
  // In milliseconds, signed and 64 bits wide like the timeline's positions, so the range tests do
  // not mix types.
  int64_t length_;
  double frame_rate_;
  DWORD_PTR window_ = 0;
  // Left, top, width and height, not edges.
  MCI_DGV_RECT_VALUE destination_{};
  bool video_on_ = true;
  // This and movie_ call wake(), which uses the base class's alarm_. As members of the derived
  // class they are destroyed before it.
  std::unique_ptr<detail::MidiSynth> synth_;
  std::unique_ptr<detail::MovieGraph> movie_;
};

// ---------------------------------------------------------------------------------
// The device table.

class Table {
 public:
  // Every device is poked, whatever the letter. A disc device compares its serial, so one whose
  // disc has not changed finds nothing new.
  Table() {
    detail::add_media_listener([this](char letter) {
      for (auto& d : snapshot()) d->poke();
    });
  }
  ~Table() { close_all(); }

  // Gives the next free number, passing over 0, which stands for a failed open, the id for all
  // devices, and numbers still in use after a wrap. The maker runs with the table's lock held and
  // must not call back into the table.
  MCIDEVICEID add(std::function<std::shared_ptr<Device>(MCIDEVICEID)> make) {
    std::lock_guard g(mu_);
    while (next_ == 0 || next_ == MCI_ALL_DEVICE_ID || devices_.count(next_)) ++next_;
    const MCIDEVICEID id = next_++;
    auto dev = make(id);
    if (!dev) return 0;
    devices_[id] = dev;
    return id;
  }
  // The shared pointer keeps the device alive through the caller's command, even if another thread
  // closes it meanwhile.
  std::shared_ptr<Device> find(MCIDEVICEID id) {
    std::lock_guard g(mu_);
    auto it = devices_.find(id);
    return it == devices_.end() ? nullptr : it->second;
  }
  // Finds and removes under one lock, so of two threads closing the same id only one gets the
  // device.
  std::shared_ptr<Device> take(MCIDEVICEID id) {
    std::lock_guard g(mu_);
    auto it = devices_.find(id);
    if (it == devices_.end()) return nullptr;
    auto d = it->second;
    devices_.erase(it);
    return d;
  }
  // Copies the pointers so that the caller can lock each device without holding the table's lock.
  std::vector<std::shared_ptr<Device>> snapshot() {
    std::lock_guard g(mu_);
    std::vector<std::shared_ptr<Device>> v;
    for (auto& [id, d] : devices_) v.push_back(d);
    return v;
  }
  // The map is emptied first, so no new command finds these devices, and they are closed without
  // the table's lock.
  void close_all() {
    std::map<MCIDEVICEID, std::shared_ptr<Device>> all;
    {
      std::lock_guard g(mu_);
      all.swap(devices_);
    }
    for (auto& [id, d] : all) {
      // close settles the pending notification and silences the device; shutdown then stops the
      // alarm, before the last pointer may go.
      d->close();
      d->shutdown();
    }
  }

 private:
  std::mutex mu_;
  std::map<MCIDEVICEID, std::shared_ptr<Device>> devices_;
  MCIDEVICEID next_ = 1;
};

// Made at first use, which is also when the media listener is registered.
Table& table() {
  static Table t;
  return t;
}

// Takes the drive for a "cdaudio" device: shared or alone. -1 when someone holds it
// in a way that forbids this open (nothing held then).
platform::UniqueFd lock_drive(char letter, bool shareable) {
  const std::string path = (home_subdir("optical") / std::string(1, letter) / "lock").string();
  platform::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  // LOCK_NB makes a conflict fail at once. flock belongs to the open file, and each call opens it
  // anew, so two devices in one process exclude each other just as two processes do. The lock
  // lasts until the descriptor is closed with its device.
  if (fd && ::flock(fd.get(), (shareable ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) fd.reset();
  return fd;
}

std::string lower_ext(std::string_view element) {
  const auto parts = platform::path::split(element);
  return platform::text::to_lower_ascii(parts.ext);
}

// Settles the device type first, from the type id, the type name or the file's extension, and then
// checks the drive or file. The device enters the table only when all that has succeeded.
MCIERROR open_device(DWORD flags, MCI_OPEN_PARMSA* p) {
  if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
  // A failed open leaves 0 here, which no device ever has.
  p->wDeviceID = 0;
  std::string type;
  if (flags & MCI_OPEN_TYPE) {
    if (flags & MCI_OPEN_TYPE_ID) {
      // With MCI_OPEN_TYPE_ID the pointer field carries a number instead of a string. Its low 16
      // bits are the type and the rest is ignored.
      switch (static_cast<UINT>(reinterpret_cast<uintptr_t>(p->lpstrDeviceType) & 0xFFFF)) {
        case MCI_DEVTYPE_CD_AUDIO: type = "cdaudio"; break;
        case MCI_DEVTYPE_SEQUENCER: type = "sequencer"; break;
        case MCI_DEVTYPE_WAVEFORM_AUDIO: type = "waveaudio"; break;
        case MCI_DEVTYPE_DIGITAL_VIDEO: type = "mpegvideo"; break;
        default: return MCIERR_INVALID_DEVICE_NAME;
      }
    } else {
      if (!p->lpstrDeviceType) return MCIERR_NULL_PARAMETER_BLOCK;
      type = platform::text::to_lower_ascii(p->lpstrDeviceType);
    }
  }
  // The flag with a null name counts as no element, and each type then decides whether it can do
  // without one.
  const bool has_element = (flags & MCI_OPEN_ELEMENT) && p->lpstrElementName;
  const std::string element = has_element ? p->lpstrElementName : "";
  if (type.empty()) {
    if (!has_element) return MCIERR_MISSING_PARAMETER;
    const std::string ext = lower_ext(element);
    if (ext == ".wav")
      type = "waveaudio";
    else if (ext == ".mid" || ext == ".rmi" || ext == ".smf")
      type = "sequencer";
    else if (ext == ".mpg" || ext == ".mpeg" || ext == ".mpe" || ext == ".m1v" || ext == ".mp2" ||
             ext == ".mp3" || ext == ".mpa" || ext == ".dat" || ext == ".avi" || ext == ".enc")
      type = "mpegvideo";
    else
      return MCIERR_EXTENSION_NOT_FOUND;
  }

  if (type == "cdaudio") {
    char letter = 0;
    if (has_element) {
      // The element names the drive; without one the first optical drive is taken. The letter
      // stays 0 if there is none, and the open is refused.
      letter = drive_letter_of(element);
    } else if (auto drives = optical_drives(); !drives.empty()) {
      letter = drives.front();
    }
    if (!letter || !is_optical_drive(letter)) return MCIERR_INVALID_DEVICE_NAME;
    // Taken before the device exists and then moved into it, so the drive stays held for as long
    // as the device lives.
    platform::UniqueFd lock = lock_drive(letter, (flags & MCI_OPEN_SHAREABLE) != 0);
    if (!lock) return MCIERR_DEVICE_OPEN;
    p->wDeviceID = table().add(
        [&](MCIDEVICEID id) { return std::make_shared<CdAudio>(id, letter, std::move(lock)); });
    return 0;
  }

  FileKind kind;
  if (type == "sequencer")
    kind = FileKind::Sequencer;
  else if (type == "waveaudio")
    kind = FileKind::Wave;
  else if (type == "mpegvideo")
    kind = FileKind::MpegVideo;
  else
    return MCIERR_INVALID_DEVICE_NAME;
  if (!has_element) return MCIERR_FILENAME_REQUIRED;
  detail::MediaFile file;
  if (detail::open_media_file(element, &file) != ProbeError::None) return MCIERR_FILE_NOT_FOUND;

  uint32_t length_ms = 0;
  double fps = 0;
  if (kind == FileKind::Sequencer) {
    auto len = detail::midi_length_ms(file);
    if (!len) return MCIERR_INVALID_FILE;
    length_ms = *len;
  } else {
    MediaInfo info;
    if (detail::probe_media_file(file, &info) != ProbeError::None) return MCIERR_INVALID_FILE;
    // A wave device takes sound only; a file that also has pictures is refused.
    if (kind == FileKind::Wave && (!info.has_audio() || info.has_video()))
      return MCIERR_INVALID_FILE;
    // Seconds to milliseconds: 12.5 becomes 12500. The cap keeps the value within 32 bits, as
    // converting a larger double is undefined.
    length_ms = static_cast<uint32_t>(std::min(info.duration * 1000.0, 4.0e9));
    if (const StreamInfo* v = info.first(StreamInfo::Video)) fps = v->frame_rate;
  }
  p->wDeviceID = table().add([&](MCIDEVICEID id) {
    auto dev = std::make_shared<FileDevice>(id, kind, length_ms, fps);
    if (kind == FileKind::Sequencer) {
      std::vector<uint8_t> smf(static_cast<size_t>(file.size()));
      // If the file cannot be read whole, the device is still opened, but without a synthesizer.
      if (file.read_at(0, smf.data(), smf.size()) == smf.size()) dev->synthesize(std::move(smf));
    } else if (kind == FileKind::MpegVideo) {
      dev->render(element);
    }
    return dev;
  });
  return 0;
}

struct ErrorText {
  MCIERROR code;
  const char* text;
};

// Searched from the top by mciGetErrorStringA. The entry for 0 gives success a text too.
constexpr ErrorText kErrors[] = {
    {0, "The command completed."},
    {MCIERR_INVALID_DEVICE_ID, "The device id does not name an open device."},
    {MCIERR_UNRECOGNIZED_KEYWORD, "A parameter of the command is not known."},
    {MCIERR_UNRECOGNIZED_COMMAND, "The device does not know this command."},
    {MCIERR_HARDWARE, "The device reported a hardware fault."},
    {MCIERR_INVALID_DEVICE_NAME,
     "No device of this name or type is installed, or the drive does not exist."},
    {MCIERR_OUT_OF_MEMORY, "Not enough memory for this command."},
    {MCIERR_DEVICE_OPEN, "The device is already open and not shareable."},
    {MCIERR_CANNOT_LOAD_DRIVER, "The device driver could not be loaded."},
    {MCIERR_MISSING_PARAMETER, "The command is missing a parameter."},
    {MCIERR_UNSUPPORTED_FUNCTION, "The device does not support this function."},
    {MCIERR_FILE_NOT_FOUND, "The file was not found."},
    {MCIERR_DEVICE_NOT_READY, "The device is not ready (is there a disc in the drive?)."},
    {MCIERR_INTERNAL, "The device failed internally."},
    {MCIERR_EXTENSION_NOT_FOUND, "No device is known for this file name extension."},
    {MCIERR_OUTOFRANGE, "The position is outside the medium."},
    {MCIERR_FLAGS_NOT_COMPATIBLE, "The flags of the command cannot be used together."},
    {MCIERR_BAD_TIME_FORMAT, "The device does not support this time format."},
    {MCIERR_INVALID_FILE, "The file cannot be played by this device (damaged or unknown format)."},
    {MCIERR_NULL_PARAMETER_BLOCK, "The command needs a parameter block."},
    {MCIERR_FILENAME_REQUIRED, "The device needs a file name."},
};

}  // namespace

// Plays still pending are reported as aborted. The table itself stays usable, so devices can be
// opened again afterwards.
void close_all_mci_devices() { table().close_all(); }

}  // namespace platform::media

using platform::media::table;

MCIERROR mciSendCommandA(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR param) {
  const auto f = static_cast<DWORD>(flags);
  if (message == MCI_OPEN)
    return platform::media::open_device(f, reinterpret_cast<MCI_OPEN_PARMSA*>(param));
  if (message == MCI_CLOSE) {
    // Succeeds even when nothing is open.
    if (id == MCI_ALL_DEVICE_ID) {
      table().close_all();
      return 0;
    }
    // The id stops being valid here, before the device is closed, so a command arriving now gets
    // MCIERR_INVALID_DEVICE_ID.
    auto dev = table().take(id);
    if (!dev) return MCIERR_INVALID_DEVICE_ID;
    dev->close();
    dev->shutdown();
    // Sent after close has posted its own notices, so a window hears first that its play was
    // aborted and then that the close succeeded.
    if ((f & MCI_NOTIFY) && param)
      platform::media::post_notify(static_cast<platform::media::WindowHandle>(
                                       reinterpret_cast<MCI_GENERIC_PARMS*>(param)->dwCallback),
                                   platform::media::MM_MCINOTIFY,
                                   platform::media::MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(id));
    return 0;
  }
  auto dev = table().find(id);
  if (!dev) return MCIERR_INVALID_DEVICE_ID;
  return dev->command(message, f, param);
}

BOOL mciGetErrorStringA(MCIERROR error, LPSTR buffer, UINT size) {
  // A size of 0 has to be refused, since size - 1 below would wrap.
  if (!buffer || size == 0) return FALSE;
  // An unknown code returns FALSE but still leaves an empty string in the buffer.
  buffer[0] = '\0';
  for (const auto& e : platform::media::kErrors) {
    if (e.code != error) continue;
    // A text that is too long is cut to leave room for the terminator: a buffer of 8 gets "The
    // com" for code 0, and the call still succeeds.
    const size_t n = std::min<size_t>(std::strlen(e.text), size - 1);
    std::memcpy(buffer, e.text, n);
    buffer[n] = '\0';
    return TRUE;
  }
  return FALSE;
}
