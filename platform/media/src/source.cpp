/*
 * Finds out what a media file holds and how long it lasts. A path is turned into an open regular
 * file, which is then probed either by a quick check or by libavformat, reading through callbacks
 * on the same descriptor. The length in the container's header is used unless it is missing or
 * implausible for the file's size, in which case the packets are read through to measure it. MIDI
 * files take a separate way: their tracks are parsed here and the ticks converted to milliseconds
 * through the tempo changes.
 */
#include "platform/media/source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include "file_source.h"
#include "platform/paths.h"

namespace platform::media {
namespace {

constexpr int64_t kMaxScannedPackets = 2'000'000;
constexpr int kAvioBuffer = 32 * 1024;

double to_seconds(int64_t ts, AVRational tb) { return static_cast<double>(ts) * av_q2d(tb); }

// End of the last packet, in seconds from the start of the file; -1 when unknown.
double scan_data_end(AVFormatContext* ctx) {
  double start = 0;
  if (ctx->start_time != AV_NOPTS_VALUE)
    start = static_cast<double>(ctx->start_time) / AV_TIME_BASE;
  // Stays -1 when no packet carries a usable timestamp, which the caller treats as unknown.
  double end = -1;
  AVPacket* pkt = av_packet_alloc();
  if (!pkt) return -1;
  int64_t n = 0;
  while (n++ < kMaxScannedPackets && av_read_frame(ctx, pkt) >= 0) {
    if (pkt->stream_index >= 0 && static_cast<unsigned>(pkt->stream_index) < ctx->nb_streams) {
      const AVStream* st = ctx->streams[pkt->stream_index];
      // The decode time stands in when a packet has no presentation time.
      int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
      if (ts != AV_NOPTS_VALUE) {
        const double e = to_seconds(ts, st->time_base) +
                         to_seconds(std::max<int64_t>(pkt->duration, 0), st->time_base);
        // The maximum is kept because packets of different streams interleave and the last one
        // read need not end last. A packet at 12.0 s lasting 0.5 s in a file starting at 2.0 s
        // gives 10.5.
        if (std::isfinite(e)) end = std::max(end, e - start);
      }
    }
    av_packet_unref(pkt);
  }
  // Running out of packets leaves n at most at the limit; using up the limit leaves it one above,
  // because the failing test still increments n. A partial scan would give too short a length, so
  // it counts as unknown.
  const bool complete = n <= kMaxScannedPackets;
  av_packet_free(&pkt);
  return complete ? end : -1;
}

uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

bool MediaInfo::has_audio() const { return first(StreamInfo::Audio) != nullptr; }
bool MediaInfo::has_video() const { return first(StreamInfo::Video) != nullptr; }
// The pointer refers into streams and is good only until that vector changes.
const StreamInfo* MediaInfo::first(StreamInfo::Kind kind) const {
  for (const StreamInfo& s : streams)
    if (s.kind == kind) return &s;
  return nullptr;
}

std::optional<std::filesystem::path> native_media_path(std::string_view path) {
  return platform::path::to_native(path);
}

namespace detail {

void quiet_ffmpeg() {
  // The log level is global to the process, so setting it once is enough.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Continues after short reads and interrupted calls, so a result below n means the end of the file
// or a read error. pread leaves the descriptor's own offset alone.
size_t MediaFile::read_at(uint64_t offset, uint8_t* dst, size_t n) const {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd.get(), dst + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

bool MediaFile::begins_with(std::string_view magic) const {
  char head[16];
  if (magic.size() > sizeof head) return false;
  return read_at(0, reinterpret_cast<uint8_t*>(head), magic.size()) == magic.size() &&
         std::string_view(head, magic.size()) == magic;
}

ProbeError open_media_file(std::string_view path, MediaFile* out) {
  auto native = native_media_path(path);
  if (!native) return ProbeError::NotFound;
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the S_ISREG test then
  // turns such files away.
  UniqueFd fd(::open(native->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  // Checks the descriptor rather than the path, so what is examined is the very file that was
  // opened. out is written only after this passes.
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ProbeError::NotFound;
  out->fd = std::move(fd);
  out->bytes = static_cast<uint64_t>(st.st_size);
  out->native = std::move(*native);
  return ProbeError::None;
}

namespace {

// libavformat reads the open file through these (as its file protocol would).
struct AvioFile {
  // Borrowed: the MediaFile must outlive the FormatInput that reads through it. The position is
  // kept here rather than in the descriptor, so other reads of the same file do not disturb it.
  const MediaFile* file;
  int64_t pos = 0;
};

int avio_read(void* opaque, uint8_t* buf, int n) {
  auto* a = static_cast<AvioFile*>(opaque);
  if (n <= 0) return 0;
  const ssize_t r = ::pread(a->file->fd.get(), buf, static_cast<size_t>(n), a->pos);
  if (r < 0) return AVERROR(errno);
  // libavformat expects the end of the file as this code, not as a count of 0.
  if (r == 0) return AVERROR_EOF;
  a->pos += r;
  return static_cast<int>(r);
}

int64_t avio_seek(void* opaque, int64_t offset, int whence) {
  auto* a = static_cast<AvioFile*>(opaque);
  struct stat st {};
  whence &= ~AVSEEK_FORCE;
  // A query for the size, which must not move the position.
  if (whence == AVSEEK_SIZE)
    return ::fstat(a->file->fd.get(), &st) == 0 ? st.st_size : AVERROR(errno);
  int64_t pos;
  if (whence == SEEK_SET)
    pos = offset;
  else if (whence == SEEK_CUR)
    pos = a->pos + offset;
  else if (whence == SEEK_END && ::fstat(a->file->fd.get(), &st) == 0)
    pos = st.st_size + offset;
  else
    return AVERROR(EINVAL);
  // A position past the end is accepted; the next read there reports the end of the file.
  if (pos < 0) return AVERROR(EINVAL);
  return a->pos = pos;
}

}  // namespace

namespace {

// The container a file's extension names when its first bytes agree: libavformat is then
// told it rather than asked to guess it from its probes of every format. nullptr otherwise.
const AVInputFormat* named_format(const MediaFile& file) {
  uint8_t b[12] = {};
  // Twelve bytes reach to the end of the form type that follows RIFF and its size, at offsets 8 to
  // 11.
  if (file.read_at(0, b, sizeof b) < sizeof b) return nullptr;
  std::string ext = file.native.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // memcmp because a magic may contain zero bytes, as the MPEG one does.
  auto is = [&](size_t at, const char* magic) { return std::memcmp(b + at, magic, 4) == 0; };
  // An MP3 may begin with an ID3 tag or directly with a frame, whose first eleven bits are set: FF
  // FB passes, since FB & E0 is E0.
  const char* name = nullptr;
  if ((ext == ".mpg" || ext == ".mpeg" || ext == ".vob") && is(0, "\0\0\1\xBA"))
    name = "mpeg";
  else if (ext == ".mp3" &&
           (std::memcmp(b, "ID3", 3) == 0 || (b[0] == 0xFF && (b[1] & 0xE0) == 0xE0)))
    name = "mp3";
  else if (ext == ".wav" && is(0, "RIFF") && is(8, "WAVE"))
    name = "wav";
  else if (ext == ".avi" && is(0, "RIFF") && is(8, "AVI "))
    name = "avi";
  else if ((ext == ".mov" || ext == ".mp4" || ext == ".m4a") &&
           (is(4, "ftyp") || is(4, "moov") || is(4, "mdat") || is(4, "wide") || is(4, "free")))
    name = "mov";
  // Also nullptr when libavformat was built without that format; the caller then falls back to
  // probing.
  return name ? av_find_input_format(name) : nullptr;
}

}  // namespace

struct FormatInput::State {
  AvioFile avio;
  AVIOContext* pb = nullptr;
  AVFormatContext* ctx = nullptr;
  // The context goes first because it reads through pb. Closing it does not free a caller's pb,
  // and the buffer is freed through pb because libavformat may have replaced the one allocated in
  // open().
  ~State() {
    if (ctx) avformat_close_input(&ctx);
    if (pb) {
      av_freep(&pb->buffer);
      avio_context_free(&pb);
    }
  }
};

// Defined here, where State is a complete type and can be destroyed.
FormatInput::FormatInput() = default;
FormatInput::~FormatInput() = default;

bool FormatInput::open(const MediaFile& file) {
  quiet_ffmpeg();
  // On the heap because libavformat keeps the address of avio, which must not change when the
  // state moves into s_.
  auto state = std::make_unique<State>();
  state->avio.file = &file;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kAvioBuffer));
  if (!buffer) return false;
  state->pb =
      avio_alloc_context(buffer, kAvioBuffer, 0, &state->avio, avio_read, nullptr, avio_seek);
  // Until the I/O context exists nothing else owns the buffer; from then on State's destructor
  // frees it.
  if (!state->pb) {
    av_free(buffer);
    return false;
  }
  AVFormatContext* ctx = avformat_alloc_context();
  if (!ctx) return false;
  ctx->pb = state->pb;
  // The name gives the format probe its hint from the extension, as for any local file.
  const std::string url = "file:" + file.native.string();
  // A format that opens further files may open local files only: no name may reach the
  // network or another protocol.
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  const int opened =
      avformat_open_input(&ctx, url.c_str(), named_format(file), &opts);  // frees ctx on failure
  // Opening leaves the options it did not use in the dictionary, so it is freed on success and
  // failure alike.
  av_dict_free(&opts);
  if (opened != 0) return false;
  // Handed over only now: a failed open has already freed the context, and State must not close it
  // again.
  state->ctx = ctx;
  s_ = std::move(state);
  return true;
}

AVFormatContext* FormatInput::context() const { return s_ ? s_->ctx : nullptr; }

namespace {

// True when the container's header gave the length and every stream's codec and size or
// sound format, so that nothing need be decoded to know them.
bool described(const AVFormatContext* ctx) {
  if (ctx->nb_streams == 0 || ctx->duration == AV_NOPTS_VALUE || ctx->duration <= 0) return false;
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    const AVStream* st = ctx->streams[i];
    const AVCodecParameters* par = st->codecpar;
    // An attached picture, such as cover art, is listed as a video stream, so a file with one goes
    // through the full stream analysis.
    if (par->codec_id == AV_CODEC_ID_NONE || (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
      return false;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO &&
        (par->width <= 0 || par->height <= 0 ||
         (st->avg_frame_rate.num <= 0 && st->r_frame_rate.num <= 0)))
      return false;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO &&
        (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0))
      return false;
  }
  return true;
}

// The whole analysis: the container's streams (decoding a little of each, where the header
// does not describe them) and its length.
ProbeError analyse(const MediaFile& file, MediaInfo* info) {
  FormatInput input;
  if (!input.open(file)) return ProbeError::Unsupported;
  AVFormatContext* ctx = input.context();
  // Wrapped in a lambda so that its several failure exits meet at one place, where a half-filled
  // info is cleared.
  const ProbeError result = [&] {
    // Streams are decoded a little only when the container's header leaves something of
    // them unknown (a QuickTime movie's header says it all).
    if ((!described(ctx) && avformat_find_stream_info(ctx, nullptr) < 0) || ctx->nb_streams == 0)
      return ProbeError::Unsupported;
    info->format = ctx->iformat && ctx->iformat->name ? ctx->iformat->name : "";
    // Streams that are neither audio nor video get an entry too, with just their codec name set.
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
      const AVCodecParameters* par = ctx->streams[i]->codecpar;
      StreamInfo s;
      s.codec = avcodec_get_name(par->codec_id);
      if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
        s.kind = StreamInfo::Audio;
        s.sample_rate = par->sample_rate;
        s.channels = par->ch_layout.nb_channels;
      } else if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        s.kind = StreamInfo::Video;
        s.width = par->width;
        s.height = par->height;
        // The average rate is preferred and the other used when it is 0; 30000/1001 comes out as
        // about 29.97.
        const AVRational r = ctx->streams[i]->avg_frame_rate.num ? ctx->streams[i]->avg_frame_rate
                                                                 : ctx->streams[i]->r_frame_rate;
        s.frame_rate = r.den ? av_q2d(r) : 0;
      }
      info->streams.push_back(std::move(s));
    }
    double header = ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0
                        ? static_cast<double>(ctx->duration) / AV_TIME_BASE
                        : -1;
    // The packets are read through only when the header's length is missing or more
    // than the file's size can hold at its bit rate (a header that lies); a sound file
    // is not read twice.
    bool doubtful = header < 0 || !std::isfinite(header);
    // The container's bit rate may come from the same header; a sound file's frames
    // carry their own.
    double rate = static_cast<double>(std::max<int64_t>(ctx->bit_rate, 0));
    // Only without video, since the audio rates alone would understate what a film needs per
    // second and make its size seem to hold far more time.
    if (!info->has_video()) {
      double audio = 0;
      for (unsigned i = 0; i < ctx->nb_streams; ++i)
        if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
          audio += static_cast<double>(std::max<int64_t>(ctx->streams[i]->codecpar->bit_rate, 0));
      rate = std::max(rate, audio);
    }
    if (!doubtful && rate > 0) {
      // 1,000,000 bytes at 128,000 bit/s hold 62.5 s, so a header is doubted above 62.5 * 1.2 +
      // 0.5 = 75.5 s. The margin allows for bit rates that are only approximate.
      const double can_hold = static_cast<double>(file.bytes) * 8.0 / rate;
      doubtful = header > can_hold * 1.2 + 0.5;
    }
    const double data = doubtful ? scan_data_end(ctx) : -1;
    if (!info->has_audio() && !info->has_video()) return ProbeError::Unsupported;
    // A measured length replaces a missing one here, and below also one that exceeds it by more
    // than 2 % or half a second, whichever is larger: with 100 s of packets, 101 s stands and 103
    // s becomes 100.
    if (header < 0 || !std::isfinite(header)) header = data;
    // A header that claims clearly more than the packets hold is not believed.
    if (data >= 0 && header > data + std::max(0.5, data * 0.02)) header = data;
    // Reached with no length when the header gave none and the scan found no timestamps or hit its
    // packet limit.
    if (header < 0) return ProbeError::Unsupported;
    info->duration = header;
    return ProbeError::None;
  }();
  if (result != ProbeError::None) *info = MediaInfo{};
  return result;
}

}  // namespace

ProbeError probe_media_file(const MediaFile& file, MediaInfo* info, Depth depth) {
  quiet_ffmpeg();
  *info = MediaInfo{};
  if (depth == Depth::Quick && quick_probe(file, info)) return ProbeError::None;
  return analyse(file, info);
}

std::optional<uint32_t> midi_length_ms(const MediaFile& file) {
  // Bounds the allocation below, as the whole file is read into memory.
  if (file.bytes > kMaxMidiFileBytes) return std::nullopt;
  // Read what the file holds (it may have changed since it was opened); a file that grew
  // past its size is not measured.
  std::string data(static_cast<size_t>(file.bytes) + 1, '\0');
  // Asks for one byte more than the recorded size: a file of 100 bytes that yields 101 has grown.
  // One that shrank is parsed as far as it goes.
  data.resize(file.read_at(0, reinterpret_cast<uint8_t*>(data.data()), data.size()));
  if (data.size() > file.bytes) return std::nullopt;
  return midi_length_ms_of(data);
}

}  // namespace detail

ProbeError probe_file(std::string_view path, MediaInfo* info) {
  detail::MediaFile file;
  if (detail::open_media_file(path, &file) != ProbeError::None) {
    *info = MediaInfo{};
    return ProbeError::NotFound;
  }
  return detail::probe_media_file(file, info);
}

std::optional<uint32_t> midi_length_ms(std::string_view path) {
  detail::MediaFile file;
  if (detail::open_media_file(path, &file) != ProbeError::None) return std::nullopt;
  return detail::midi_length_ms(file);
}

// Walks the events of each track only to add up ticks and collect tempo changes, then converts the
// longest track's ticks to time. Malformed events give nullopt rather than a partial length.
std::optional<uint32_t> midi_length_ms_of(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  // 14 bytes are the chunk name, its length and the six header bytes read below.
  if (size < 14 || bytes.substr(0, 4) != "MThd" || be32(p + 4) < 6) return std::nullopt;
  const uint16_t ntracks = static_cast<uint16_t>((p[10] << 8) | p[11]);
  const uint16_t division = static_cast<uint16_t>((p[12] << 8) | p[13]);
  if (division == 0) return std::nullopt;
  // Uses the stated header length rather than 6, so a longer header is stepped over.
  size_t pos = 8 + static_cast<size_t>(be32(p + 4));
  if (pos > size) return std::nullopt;

  struct Tempo {
    uint64_t tick;
    uint32_t us_per_quarter;
  };
  // Shared by the tracks, because a tempo change in one governs the timing of them all.
  std::vector<Tempo> tempos;
  uint64_t end_tick = 0;
  int tracks_seen = 0;
  // A file with fewer tracks than its header promises is still measured, provided it has at least
  // one.
  while (pos + 8 <= size && tracks_seen < ntracks) {
    const uint32_t len = be32(p + pos + 4);
    const bool is_track = bytes.substr(pos, 4) == "MTrk";
    pos += 8;
    // Compared by subtraction, which cannot wrap because pos is at most size here.
    if (len > size - pos) return std::nullopt;
    const size_t end = pos + len;
    if (!is_track) {  // unknown chunks are skipped
      pos = end;
      continue;
    }
    ++tracks_seen;
    uint64_t tick = 0;
    uint8_t running = 0;
    size_t q = pos;
    // Reads a variable-length number, seven bits a byte with the high bit meaning more follows: 81
    // 48 gives 1 * 128 + 72 = 200. Fails at the track's end or after four bytes without a last
    // one.
    auto vlq = [&](uint32_t& v) {
      v = 0;
      for (int i = 0; i < 4; ++i) {
        if (q >= end) return false;
        const uint8_t b = p[q++];
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
      }
      return false;
    };
    while (q < end) {
      uint32_t delta = 0;
      if (!vlq(delta)) return std::nullopt;
      tick += delta;
      if (q >= end) return std::nullopt;
      // Only looked at, not consumed: with running status this byte is already the first data byte
      // and the previous channel status applies again.
      uint8_t status = p[q];
      if (status & 0x80) {
        ++q;
      } else if (running) {
        status = running;
      } else {
        return std::nullopt;
      }
      if (status == 0xFF) {
        if (q >= end) return std::nullopt;
        const uint8_t type = p[q++];
        uint32_t l = 0;
        if (!vlq(l) || l > end - q) return std::nullopt;
        // The tempo is a 24-bit count of microseconds per quarter note; 07 A1 20 is 500000.
        if (type == 0x51 && l == 3)
          tempos.push_back({tick, (uint32_t(p[q]) << 16) | (uint32_t(p[q + 1]) << 8) | p[q + 2]});
        q += l;
        if (type == 0x2F) break;  // end of track
      } else if (status == 0xF0 || status == 0xF7) {
        uint32_t l = 0;
        if (!vlq(l) || l > end - q) return std::nullopt;
        q += l;
      } else if (status >= 0xF0) {
        return std::nullopt;  // system common/real-time messages do not belong in a file
      } else {
        running = status;
        const uint8_t kind = status & 0xF0;
        // Program change and channel pressure carry one data byte, the other channel messages two.
        const size_t data_bytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        if (data_bytes > end - q) return std::nullopt;
        q += data_bytes;
      }
    }
    // Tracks play side by side from tick 0, so the longest decides the end. Moving pos to the
    // chunk's end also skips bytes left after an end-of-track event.
    end_tick = std::max(end_tick, tick);
    pos = end;
  }
  if (tracks_seen == 0) return std::nullopt;

  double ms = 0;
  if (division & 0x8000) {  // SMPTE: frames a second and ticks a frame
    // The high byte is the negated frame rate. A division of E728 means 25 frames of 40 ticks, or
    // 1000 ticks a second, so 5000 ticks last 5000 ms.
    const int fps = -static_cast<int8_t>(division >> 8);
    const int tpf = division & 0xFF;
    if (fps <= 0 || tpf <= 0) return std::nullopt;
    ms = static_cast<double>(end_tick) * 1000.0 / (fps * tpf);
  } else {
    // Tempos arrive track by track and must be in time order. Stability keeps those on the same
    // tick in the order read, so the last of them takes effect.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    uint64_t last_tick = 0;
    // The standard's default until a tempo event comes: 120 quarter notes a minute.
    uint32_t tempo = 500000;
    for (const Tempo& t : tempos) {
      if (t.tick >= end_tick) break;
      // Each stretch is charged at the tempo in force before the change. With 480 ticks a quarter,
      // 250000 set at tick 960 and the end at 1920, that is 1000 ms plus 500 ms.
      ms += static_cast<double>(t.tick - last_tick) * tempo / 1000.0 / division;
      last_tick = t.tick;
      tempo = t.us_per_quarter;
    }
    ms += static_cast<double>(end_tick - last_tick) * tempo / 1000.0 / division;
  }
  // The limit lies below the largest uint32_t, so the conversion, which drops the fraction, cannot
  // overflow.
  if (!std::isfinite(ms) || ms > 4.0e9) return std::nullopt;
  return static_cast<uint32_t>(ms);
}

}  // namespace platform::media
