#include "file_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace platform::media::detail {

size_t MemoryReader::read_at(uint64_t offset, uint8_t* dst, size_t n) const {
  if (offset >= size_) return 0;
  const size_t count = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
  if (count) std::memcpy(dst, data_ + offset, count);
  return count;
}

namespace {

constexpr int64_t kTicks = 90000;           // program stream clock
constexpr uint64_t kTailFirst = 64 * 1024;  // the end read first for its last time stamps
constexpr uint64_t kTailBytes =
    250000;  // the end of a program stream read for its last time stamps
constexpr size_t kHeadFirst = 64 * 1024;   // the start read for its streams, at first
constexpr size_t kHeadMost = 1024 * 1024;  // and at most
constexpr size_t kParamBytes = 64 * 1024;  // a stream's payload gathered to find its parameters
constexpr int64_t kJump =
    60 * kTicks;  // a later time stamp this far from the one before is not believed
constexpr size_t kAudioFirst = 16 * 1024;   // the start of an audio file read first: its
                                            // first frames and the encoder's header in them
constexpr size_t kAudioHead = 64 * 1024;    // read for its frames when no header counts them
constexpr int kAudioFramesChecked = 4;      // frames that must follow one another at the start
constexpr uint64_t kTagBytes = 256 * 1024;  // a larger ID3v2 tag is left to the full analysis

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

std::vector<uint8_t> read_block(const ByteReader& f, uint64_t offset, size_t n) {
  std::vector<uint8_t> b(n);
  b.resize(f.read_at(offset, b.data(), n));
  return b;
}

// ---------------------------------------------------------------------------------
// MPEG audio frames

struct AudioFrame {
  int layer = 0;     // 1..3
  bool lsf = false;  // MPEG-2 or 2.5
  int sample_rate = 0;
  int channels = 0;
  int bit_rate = 0;  // bit/s
  int samples = 0;   // a frame's samples
  size_t bytes = 0;  // a frame's length
};

// The fields every frame of one stream shares: sync, version, layer and sample rate.
constexpr uint32_t kSameStream = 0xFFE00000u | (3u << 19) | (3u << 17) | (3u << 10);

bool audio_frame(uint32_t h, AudioFrame* f) {
  if ((h & 0xFFE00000u) != 0xFFE00000u) return false;
  const unsigned version = (h >> 19) & 3;  // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
  const unsigned layer_bits = (h >> 17) & 3;
  const unsigned rate_index = (h >> 12) & 15;
  const unsigned sr_index = (h >> 10) & 3;
  // Free-format frames (rate index 0) carry no length: the full analysis measures them.
  if (version == 1 || layer_bits == 0 || rate_index == 0 || rate_index == 15 || sr_index == 3)
    return false;
  static const int kKbps[2][3][15] = {
      {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
      {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
  static const int kRates[3] = {44100, 48000, 32000};
  f->layer = 4 - static_cast<int>(layer_bits);
  f->lsf = version != 3;
  f->sample_rate = kRates[sr_index] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
  const int kbps = kKbps[f->lsf][f->layer - 1][rate_index];
  f->bit_rate = kbps * 1000;
  const size_t padding = (h >> 9) & 1;
  const size_t rate = static_cast<size_t>(f->sample_rate);
  if (f->layer == 1) {
    f->bytes = (12000 * static_cast<size_t>(kbps) / rate + padding) * 4;
    f->samples = 384;
  } else if (f->layer == 2) {
    f->bytes = 144000 * static_cast<size_t>(kbps) / rate + padding;
    f->samples = 1152;
  } else {
    f->bytes = (f->lsf ? 72000 : 144000) * static_cast<size_t>(kbps) / rate + padding;
    f->samples = f->lsf ? 576 : 1152;
  }
  f->channels = ((h >> 6) & 3) == 3 ? 1 : 2;
  return true;
}

// At least `count` frames of one stream follow one another from pos (the last may be cut
// by the end of the bytes), the first of them in `first`. With `rates`, every frame up to
// the end of the bytes is walked and its bit rate noted.
bool frames_follow(const uint8_t* b, size_t n, size_t pos, int count, AudioFrame* first,
                   std::vector<int>* rates = nullptr) {
  if (n < 4 || pos > n - 4 || !audio_frame(be32(b + pos), first)) return false;
  const uint32_t stream = be32(b + pos) & kSameStream;
  for (int i = 0;; ++i) {
    if (i >= count && !rates) return true;
    if (n - pos < 4) return i >= count;
    const uint32_t h = be32(b + pos);
    AudioFrame f;
    if ((h & kSameStream) != stream || !audio_frame(h, &f)) return i >= count;
    if (rates) rates->push_back(f.bit_rate);
    if (f.bytes >= n - pos) return i + 1 >= count;
    pos += f.bytes;
  }
}

StreamInfo audio_stream(const char* codec, int sample_rate, int channels) {
  StreamInfo s;
  s.kind = StreamInfo::Audio;
  s.codec = codec;
  s.sample_rate = sample_rate;
  s.channels = channels;
  return s;
}

const char* mpeg_audio_codec(int layer) { return layer == 1 ? "mp1" : layer == 2 ? "mp2" : "mp3"; }

// ---------------------------------------------------------------------------------
// MPEG audio files: ID3v2 tags, then frames; the length from the encoder's frame count
// (Xing, Info or VBRI header in the first frame) or from the size and the bit rate.

// Whether an ID3v2 tag may hold an attached picture, which the full analysis shows as a
// picture stream beside the sound: a tag that cannot be read plainly (unsynchronised, an
// extended header, another version, very large) counts as one.
bool tag_may_hold_picture(const ByteReader& file, uint64_t at, const uint8_t header[10],
                          uint64_t body) {
  const unsigned version = header[3];
  if (version < 2 || version > 4 || (header[5] & 0xC0) || body > kTagBytes) return true;
  const std::vector<uint8_t> tag = read_block(file, at + 10, static_cast<size_t>(body));
  if (tag.size() != body) return true;
  const size_t frame_header = version == 2 ? 6 : 10;
  for (size_t p = 0; p + frame_header <= tag.size();) {
    const uint8_t* f = tag.data() + p;
    if (f[0] == 0) break;  // padding
    size_t len;
    if (version == 2) {
      if (std::memcmp(f, "PIC", 3) == 0) return true;
      len = (size_t{f[3]} << 16) | (size_t{f[4]} << 8) | f[5];
    } else {
      if (std::memcmp(f, "APIC", 4) == 0) return true;
      len = version == 4 ? (size_t{f[4] & 0x7Fu} << 21) | (size_t{f[5] & 0x7Fu} << 14) |
                               (size_t{f[6] & 0x7Fu} << 7) | (f[7] & 0x7Fu)
                         : be32(f + 4);
    }
    if (len > tag.size() - p - frame_header) break;
    p += frame_header + len;
  }
  return false;
}

bool probe_audio_file(const ByteReader& file, MediaInfo* out) {
  const uint64_t size = file.size();
  uint64_t start = 0;
  for (;;) {  // tags one after another
    uint8_t t[10];
    if (file.read_at(start, t, 10) != 10 || std::memcmp(t, "ID3", 3) != 0 || t[3] == 0xFF ||
        t[4] == 0xFF || ((t[6] | t[7] | t[8] | t[9]) & 0x80))
      break;
    const uint64_t body =
        (uint64_t{t[6]} << 21) | (uint64_t{t[7]} << 14) | (uint64_t{t[8]} << 7) | t[9];
    if (tag_may_hold_picture(file, start, t, body)) return false;
    start += 10 + body + ((t[5] & 0x10) ? 10 : 0);
  }
  std::vector<uint8_t> head = read_block(file, start, kAudioFirst);
  AudioFrame first;
  std::vector<int> rates;
  if (!frames_follow(head.data(), head.size(), 0, kAudioFramesChecked, &first, &rates))
    return false;

  // The encoder's header in the first Layer III frame.
  uint64_t frames = 0, tagged_bytes = 0;
  bool tag = false, info = false;
  if (first.layer == 3) {
    static const size_t kXingAt[2][2] = {{32, 17}, {17, 9}};  // by MPEG-2, mono
    const size_t x = 4 + kXingAt[first.lsf][first.channels == 1];
    if (head.size() >= x + 16 &&
        (std::memcmp(&head[x], "Xing", 4) == 0 || std::memcmp(&head[x], "Info", 4) == 0)) {
      info = std::memcmp(&head[x], "Info", 4) == 0;
      const uint32_t flags = be32(&head[x + 4]);
      size_t p = x + 8;
      if (flags & 1) frames = be32(&head[p]), p += 4, tag = true;
      if (flags & 2) tagged_bytes = be32(&head[p]), tag = true;
    }
    const size_t v = 4 + 32;
    if (head.size() >= v + 18 && std::memcmp(&head[v], "VBRI", 4) == 0 && be16(&head[v + 4]) == 1) {
      tagged_bytes = be32(&head[v + 10]);
      frames = be32(&head[v + 14]);
      info = false;
      tag = true;
    }
  }
  if (frames == 0 && head.size() == kAudioFirst) {
    // No count: the frames of a longer start must show one rate (below).
    head = read_block(file, start, kAudioHead);
    rates.clear();
    if (!frames_follow(head.data(), head.size(), 0, kAudioFramesChecked, &first, &rates))
      return false;
  }
  double seconds;
  if (frames > 0) {
    seconds = static_cast<double>(frames) * first.samples / first.sample_rate;
    // A constant rate is the frames' after the tag's own frame.
    double rate = rates[1];
    if (!info) {
      // A variable rate: the tag's byte count over its frames gives the mean.
      if (tagged_bytes == 0) return false;
      rate = static_cast<double>(tagged_bytes) * 8.0 * first.sample_rate /
             (static_cast<double>(frames) * first.samples);
    }
    // A count the file cannot hold (a cut file) is not believed: the frames are counted.
    const double can_hold = static_cast<double>(size) * 8.0 / rate;
    if (!(seconds <= can_hold * 1.2 + 0.5)) return false;
  } else {
    // No count: a constant rate over the data, which the frames at the start must show.
    const bool constant =
        std::all_of(rates.begin(), rates.end(), [&](int r) { return r == first.bit_rate; });
    if (tag || !constant || size <= start) return false;
    seconds = static_cast<double>(size - start) * 8.0 / first.bit_rate;
  }
  if (!std::isfinite(seconds) || seconds <= 0) return false;
  MediaInfo info_out;
  info_out.format = "mp3";
  info_out.duration = seconds;
  info_out.streams.push_back(
      audio_stream(mpeg_audio_codec(first.layer), first.sample_rate, first.channels));
  *out = std::move(info_out);
  return true;
}

// ---------------------------------------------------------------------------------
// MPEG program streams

struct Packet {
  unsigned key = 0;  // stream id, or 0x100 + the sub-stream id of private stream 1
  int64_t pts = -1;
  size_t payload = 0;  // where the elementary stream's bytes start
  size_t end = 0;      // where the packet ends (may lie past the bytes read)
};

int64_t read_pts(const uint8_t* p) {
  return (int64_t{(p[0] >> 1) & 7} << 30) | (int64_t{be16(p + 1) >> 1} << 15) | (be16(p + 3) >> 1);
}

// The packet whose start code stands at p (00 00 01 id, id a stream's); false when its
// header is damaged or cut.
bool read_packet(const uint8_t* b, size_t n, size_t p, Packet* out) {
  if (n - p < 6) return false;
  const unsigned id = b[p + 3];
  size_t len = be16(b + p + 4);
  size_t q = p + 6;
  out->end = q + len;
  out->pts = -1;
  auto need = [&](size_t k) { return len >= k && n - q >= k; };
  uint8_t c = 0;
  for (;;) {  // stuffing
    if (!need(1)) return false;
    c = b[q++];
    --len;
    if (c != 0xFF) break;
  }
  if ((c & 0xC0) == 0x40) {  // buffer scale and size
    if (!need(2)) return false;
    ++q;
    c = b[q++];
    len -= 2;
  }
  if ((c & 0xE0) == 0x20) {  // MPEG-1 time stamps
    if (!need(4)) return false;
    uint8_t stamp[5] = {c, b[q], b[q + 1], b[q + 2], b[q + 3]};
    out->pts = read_pts(stamp);
    q += 4;
    len -= 4;
    if (c & 0x10) {
      if (!need(5)) return false;
      q += 5;
      len -= 5;
    }
  } else if ((c & 0xC0) == 0x80) {  // MPEG-2 header
    if (!need(2)) return false;
    const uint8_t flags = b[q];
    size_t header = b[q + 1];
    q += 2;
    len -= 2;
    if (header > len) return false;
    if (flags & 0x80) {
      if (header < 5 || n - q < 5) return false;
      out->pts = read_pts(b + q);
    }
    if (n - q < header) return false;
    q += header;
    len -= header;
  } else if (c != 0x0F) {
    return false;
  }
  out->key = id;
  if (id == 0xBD) {  // private stream 1: the sub-stream id leads the payload
    if (!need(1)) return false;
    unsigned sub = b[q];
    if (sub == 0x0B && n - q >= 2 && b[q + 1] == 0x77) {
      sub = 0x80;  // a bare AC-3 frame
    } else {
      ++q;
      --len;
      if (sub >= 0x80 && sub <= 0xCF) {  // frame count and first access unit
        if (!need(3)) return false;
        q += 3;
        len -= 3;
      }
    }
    out->key = 0x100 + sub;
  }
  out->payload = q;
  return true;
}

bool is_stream_id(unsigned id) { return (id >= 0xC0 && id <= 0xEF) || id == 0xBD || id == 0xFD; }

// Start codes from `from`; calls visit(packet) for each stream packet; the packets'
// payloads are passed over. Returns false when visit asks to stop.
template <class Visit>
bool walk_packets(const uint8_t* b, size_t n, size_t from, Visit visit) {
  size_t p = from;
  while (n >= 4 && p <= n - 4) {
    // Next start code.
    const uint8_t* hit = nullptr;
    for (size_t i = p; i + 3 < n; ++i) {
      if (b[i + 2] > 1) {
        i += 2;
        continue;
      }
      if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
        hit = b + i;
        break;
      }
    }
    if (!hit) return true;
    p = static_cast<size_t>(hit - b);
    const unsigned id = b[p + 3];
    if (id == 0xBE || id == 0xBF) {  // padding, private stream 2
      if (n - p < 6) return true;
      p += 6 + be16(b + p + 4);
      continue;
    }
    if (!is_stream_id(id)) {
      p += 4;
      continue;
    }
    Packet pkt;
    if (!read_packet(b, n, p, &pkt)) {
      p += 3;
      continue;
    }
    if (!visit(pkt)) return false;
    p = pkt.end;
  }
  return true;
}

struct PsStream {
  unsigned key = 0;
  StreamInfo info;
  bool known = false;          // parameters found
  std::vector<uint8_t> bytes;  // payload gathered until then
  int64_t start = -1;          // first time stamp
  int64_t frame = 0;           // one frame, in ticks
  int64_t duration = -1;       // from the start to the end of the last frame
  int64_t last_duration = -1;
};

// Video sequence header (and an MPEG-2 sequence extension after it).
bool video_parameters(const std::vector<uint8_t>& b, PsStream* s) {
  const size_t n = b.size();
  for (size_t i = 0; i + 12 <= n; ++i) {
    if (!(b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] == 0xB3)) continue;
    const uint8_t* h = b.data() + i + 4;
    const int width = (h[0] << 4) | (h[1] >> 4);
    const int height = ((h[1] & 0x0F) << 8) | h[2];
    const unsigned rate_code = h[3] & 0x0F;
    static const int kRate[9][2] = {{0, 0},  {24000, 1001}, {24, 1},       {25, 1}, {30000, 1001},
                                    {30, 1}, {50, 1},       {60000, 1001}, {60, 1}};
    if (rate_code == 0 || rate_code > 8 || width == 0 || height == 0) return false;
    // The next start code tells MPEG-1 from MPEG-2 (a sequence extension).
    size_t j = i + 12;
    while (j + 4 <= n && !(b[j] == 0 && b[j + 1] == 0 && b[j + 2] == 1)) ++j;
    if (j + 4 > n) return false;  // not yet gathered
    int num = kRate[rate_code][0], den = kRate[rate_code][1];
    bool mpeg2 = false;
    if (b[j + 3] == 0xB5) {
      if (j + 10 > n) return false;
      if ((b[j + 4] >> 4) == 1) {
        mpeg2 = true;
        num *= ((b[j + 9] >> 5) & 3) + 1;
        den *= (b[j + 9] & 0x1F) + 1;
      }
    }
    s->info.kind = StreamInfo::Video;
    s->info.codec = mpeg2 ? "mpeg2video" : "mpeg1video";
    s->info.width = width;
    s->info.height = height;
    s->info.frame_rate = static_cast<double>(num) / den;
    s->frame = kTicks * den / num;
    return true;
  }
  return false;
}

bool mpeg_audio_parameters(const std::vector<uint8_t>& b, PsStream* s) {
  for (size_t i = 0; i + 4 <= b.size(); ++i) {
    if (b[i] != 0xFF) continue;
    AudioFrame f;
    if (!frames_follow(b.data(), b.size(), i, 2, &f)) continue;
    s->info = audio_stream(mpeg_audio_codec(f.layer), f.sample_rate, f.channels);
    s->frame = int64_t{f.samples} * kTicks / f.sample_rate;
    return true;
  }
  return false;
}

bool ac3_parameters(const std::vector<uint8_t>& b, PsStream* s) {
  for (size_t i = 0; i + 8 <= b.size(); ++i) {
    if (b[i] != 0x0B || b[i + 1] != 0x77) continue;
    const unsigned fscod = b[i + 4] >> 6;
    const unsigned bsid = b[i + 5] >> 3;
    if (fscod == 3 || bsid > 10) return false;  // E-AC-3 and the rest: the full analysis
    const unsigned acmod = b[i + 6] >> 5;
    unsigned bit = 3;  // after acmod in byte i + 6
    if ((acmod & 1) && acmod != 1) bit += 2;
    if (acmod & 4) bit += 2;
    if (acmod == 2) bit += 2;
    const unsigned lfe = (b[i + 6 + bit / 8] >> (7 - bit % 8)) & 1;
    static const int kChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
    static const int kRates[3] = {48000, 44100, 32000};
    s->info = audio_stream("ac3", kRates[fscod], kChannels[acmod] + static_cast<int>(lfe));
    s->frame = int64_t{1536} * kTicks / kRates[fscod];
    return true;
  }
  return false;
}

bool parameters(PsStream* s) {
  if (s->key >= 0xE0 && s->key <= 0xEF) return video_parameters(s->bytes, s);
  if (s->key >= 0xC0 && s->key <= 0xDF) return mpeg_audio_parameters(s->bytes, s);
  if (s->key >= 0x180 && s->key <= 0x187) return ac3_parameters(s->bytes, s);
  return false;
}

// A stream the quick measure knows: MPEG video, MPEG audio, AC-3.
bool supported(unsigned key) {
  return (key >= 0xC0 && key <= 0xEF) || (key >= 0x180 && key <= 0x187);
}

// The streams at the start of the file and each one's first time stamp; false when a
// stream is of another kind or lacks its parameters or a time stamp within `limit`.
enum class Head { Complete, NeedMore, Refused };

Head scan_head(const std::vector<uint8_t>& b, std::vector<PsStream>* streams) {
  streams->clear();
  bool refused = false;
  walk_packets(b.data(), b.size(), 0, [&](const Packet& pkt) {
    auto it = std::find_if(streams->begin(), streams->end(),
                           [&](const PsStream& s) { return s.key == pkt.key; });
    if (it == streams->end()) {
      if (!supported(pkt.key)) {
        refused = true;
        return false;
      }
      streams->push_back(PsStream{});
      streams->back().key = pkt.key;
      it = streams->end() - 1;
    }
    if (it->start < 0 && pkt.pts >= 0) it->start = pkt.pts;
    if (!it->known && pkt.payload < b.size()) {
      const size_t end = std::min(pkt.end, b.size());
      it->bytes.insert(it->bytes.end(), b.begin() + static_cast<ptrdiff_t>(pkt.payload),
                       b.begin() + static_cast<ptrdiff_t>(end));
      it->known = parameters(&*it);
      if (it->known)
        it->bytes = {};
      else if (it->bytes.size() > kParamBytes) {
        refused = true;
        return false;
      }
    }
    return true;
  });
  if (refused || streams->empty()) return Head::Refused;
  for (const PsStream& s : *streams)
    if (!s.known || s.start < 0) return Head::NeedMore;
  return Head::Complete;
}

bool probe_program_stream(const ByteReader& file, MediaInfo* out) {
  const uint64_t size = file.size();
  std::vector<PsStream> streams;
  std::vector<uint8_t> head;
  for (size_t want = kHeadFirst;; want *= 4) {
    head = read_block(file, 0, static_cast<size_t>(std::min<uint64_t>(want, size)));
    const Head h = scan_head(head, &streams);
    if (h == Head::Complete) break;
    if (h == Head::Refused || head.size() < want || want >= kHeadMost) return false;
  }

  // The last time stamps: the packets of the end of the file, each stream's duration
  // growing with them while they run on steadily. The last 64 KiB hold them in most files;
  // where a stream has none there, more of the end is read.
  const std::vector<PsStream> started = streams;
  bool refused = false;
  for (uint64_t tail_bytes : {kTailFirst, kTailBytes}) {
    streams = started;
    const uint64_t tail_at = size > tail_bytes ? size - tail_bytes : 0;
    std::vector<uint8_t> tail;
    if (tail_at == 0 && head.size() == size)
      tail = head;
    else
      tail = read_block(file, tail_at, static_cast<size_t>(size - tail_at));
    refused = false;
    walk_packets(tail.data(), tail.size(), 0, [&](const Packet& pkt) {
      auto it = std::find_if(streams.begin(), streams.end(),
                             [&](const PsStream& s) { return s.key == pkt.key; });
      if (it == streams.end()) {
        refused = true;  // a stream the start did not show
        return false;
      }
      if (pkt.pts < 0) return true;
      const int64_t d = pkt.pts + it->frame - it->start;
      if (d > 0) {
        if (it->duration < 0 || it->last_duration <= 0 ||
            (it->duration < d && std::llabs(d - it->last_duration) < kJump))
          it->duration = d;
        it->last_duration = d;
      }
      return true;
    });
    const bool all_ended = std::all_of(streams.begin(), streams.end(),
                                       [](const PsStream& s) { return s.duration > 0; });
    if (refused || all_ended || tail_at == 0) break;
  }
  if (refused) return false;

  // The file's length runs from the earliest start to the latest end, in microseconds
  // as each stream's figures are rounded.
  auto us = [](int64_t ticks) {
    return static_cast<int64_t>(std::llround(static_cast<double>(ticks) * 1e6 / kTicks));
  };
  int64_t first = std::numeric_limits<int64_t>::max(), last = std::numeric_limits<int64_t>::min(),
          longest = 0;
  for (const PsStream& s : streams) {
    if (s.duration <= 0) return false;  // no time stamp at the end: the full analysis looks further
    first = std::min(first, us(s.start));
    last = std::max(last, us(s.start) + us(s.duration));
    longest = std::max(longest, us(s.duration));
  }
  MediaInfo info;
  info.format = "mpeg";
  info.duration = static_cast<double>(std::max(longest, last - first)) / 1e6;
  for (const PsStream& s : streams) info.streams.push_back(s.info);
  *out = std::move(info);
  return true;
}

}  // namespace

bool quick_probe(const ByteReader& file, MediaInfo* info) {
  uint8_t magic[4];
  if (file.read_at(0, magic, 4) != 4) return false;
  if (be32(magic) == 0x000001BAu) return probe_program_stream(file, info);
  if (std::memcmp(magic, "ID3", 3) == 0 || (magic[0] == 0xFF && (magic[1] & 0xE0) == 0xE0))
    return probe_audio_file(file, info);
  return false;
}

}  // namespace platform::media::detail
