#include "cd_reader.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

namespace platform::media::detail {
namespace {

// libcdio reports through our results, not on standard error.
void quiet_cdio() {
  static std::once_flag once;
  std::call_once(once, [] { cdio_log_set_handler([](cdio_log_level_t, const char*) {}); });
}

class Reader;
// The reader whose corrector is reading on this thread (the corrector's reads carry no
// context of ours).
thread_local Reader* t_reading = nullptr;

class Reader final : public CdReader {
 public:
  ~Reader() override {
    if (paranoia_) cdio_paranoia_free(paranoia_);
    if (drive_) cdio_cddap_close_no_free_cdio(drive_);
    if (cdio_) cdio_destroy(cdio_);
  }

  bool open(const std::string& source, std::string* why) {
    cdio_ = cdio_open(source.c_str(), DRIVER_UNKNOWN);
    if (!cdio_) return *why = "no disc at " + source, false;
    const track_t first = cdio_get_first_track_num(cdio_);
    const track_t count = cdio_get_num_tracks(cdio_);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
      return *why = "no table of contents on the disc", false;
    bool any_audio = false;
    for (track_t t = first; t < first + count; ++t) {
      const lsn_t lsn = cdio_get_track_lsn(cdio_, t);
      if (lsn == CDIO_INVALID_LSN) return *why = "a track of the disc cannot be read", false;
      TocEntry e;
      e.track = t;
      e.audio = cdio_get_track_format(cdio_, t) == TRACK_FORMAT_AUDIO;
      e.start = static_cast<uint32_t>(lsn + CDIO_PREGAP_SECTORS);
      any_audio |= e.audio;
      d_.tracks.push_back(e);
    }
    const lsn_t leadout = cdio_get_track_lsn(cdio_, CDIO_CDROM_LEADOUT_TRACK);
    if (leadout == CDIO_INVALID_LSN) return *why = "the disc has no lead-out", false;
    d_.leadout = static_cast<uint32_t>(leadout + CDIO_PREGAP_SECTORS);
    d_.kind =
        any_audio ? (d_.tracks.front().audio ? DiscKind::Audio : DiscKind::Data) : DiscKind::Data;
    if (any_audio) {
      drive_ = cdio_cddap_identify_cdio(cdio_, CDDA_MESSAGE_FORGETIT, nullptr);
      if (!drive_ || cdio_cddap_open(drive_) != 0 || !drive_->read_audio)
        return *why = "the disc's audio cannot be read", false;
      plain_read_ = drive_->read_audio;
      drive_->read_audio = guarded_read;
      paranoia_ = start_paranoia();
      if (!paranoia_) return *why = "the disc's audio cannot be read", false;
    }
    return true;
  }

  const DiscDescriptor& descriptor() const override { return d_; }

  int read_audio(uint32_t address, int count, uint8_t* dst) override {
    if (!paranoia_ || lost_ || address < CDIO_PREGAP_SECTORS) return -1;
    if (address >= d_.leadout) return 0;
    count = static_cast<int>(std::min<uint32_t>(count, d_.leadout - address));
    const lsn_t lsn = static_cast<lsn_t>(address - CDIO_PREGAP_SECTORS);
    if (lsn != next_) {
      cdio_paranoia_seek(paranoia_, lsn, SEEK_SET);
      next_ = lsn;
    }
    t_reading = this;
    for (int i = 0; i < count; ++i) {
      const int16_t* s = cdio_paranoia_read_limited(paranoia_, nullptr, 3);
      if (!s || lost_) {
        t_reading = nullptr;
        return i > 0 ? i : -1;
      }
      // Samples come in the host's order; the output takes little-endian.
      std::memcpy(dst + static_cast<size_t>(i) * kAudioSectorBytes, s, kAudioSectorBytes);
      ++next_;
    }
    t_reading = nullptr;
    return count;
  }

 private:
  // The corrector retries a read that fails for ever (a disc taken out, an image cut
  // short), so its reads go through here: a read that fails a few times over marks the
  // medium lost and answers silence, which lets the corrector return, and the reader
  // then reports the loss.
  static long guarded_read(cdrom_drive_t* d, void* p, lsn_t begin, long sectors) {
    Reader* r = t_reading;
    if (!r || r->lost_) return r ? fill_silence(p, sectors) : -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const long n = r->plain_read_(d, p, begin, sectors);
      if (n > 0) return n;
    }
    // A timing read only moves the drive's head away to empty its cache; it may fall
    // beyond the end of a short disc, and says nothing about the sound.
    if (!p) return sectors;
    r->lost_ = true;
    return fill_silence(p, sectors);
  }
  static long fill_silence(void* p, long sectors) {
    if (p)
      std::memset(p, 0, static_cast<size_t>(sectors) * kAudioSectorBytes);  // null: a timing read
    return sectors;
  }

  // Full correction, but never looping for ever on a bad sector: a scratch plays as a
  // repaired (or skipped) sector instead of stalling the play.
  cdrom_paranoia_t* start_paranoia() {
    cdrom_paranoia_t* p = cdio_paranoia_init(drive_);
    if (p) cdio_paranoia_modeset(p, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    return p;
  }

  CdIo_t* cdio_ = nullptr;
  cdrom_drive_t* drive_ = nullptr;
  cdrom_paranoia_t* paranoia_ = nullptr;
  long (*plain_read_)(cdrom_drive_t*, void*, lsn_t, long) = nullptr;
  bool lost_ = false;  // the medium stopped giving sound: every later read fails
  lsn_t next_ = -1;
  DiscDescriptor d_;
};

}  // namespace

std::unique_ptr<CdReader> CdReader::open(const std::string& source, std::string* why) {
  quiet_cdio();
  auto r = std::make_unique<Reader>();
  if (!r->open(source, why)) return nullptr;
  return r;
}

std::vector<std::string> machine_cd_devices() {
  quiet_cdio();
  std::vector<std::string> out;
  char** list = cdio_get_devices(DRIVER_LINUX);
  if (!list) return out;
  std::set<std::string> seen;  // "/dev/cdrom" is usually a link to one of the others
  for (char** d = list; *d; ++d) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(*d, ec);
    if (seen.insert(ec ? std::string(*d) : real.string()).second)
      out.emplace_back(ec ? std::string(*d) : real.string());
  }
  cdio_free_device_list(list);
  return out;
}

}  // namespace platform::media::detail
