/*
 * Turns the headers of media files into a length, a resolution text, a title or a changed kind in
 * a ProbeResult. Bytes come through a ByteSource, either memory or an open file. The WAVE parser
 * walks the chunks of the source itself, while the others search one buffer from read_buffer at a
 * time and see nothing beyond its 102400 bytes. parse_mpeg falls back to parse_wave and then
 * parse_avi for a RIFF file without an MPEG pack. The parsers share no state, so their order is
 * free. A caller must test the result first, since parse_qt_atoms can fill part of `out` and still
 * return 0.
 */
#include "identify/clip_parsers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cstring.h"
#include "platform/text.h"

namespace identify::clip {

// ---------------------------------------------------------------------------------
// Sources

size_t MemorySource::read_at(uint64_t offset, uint8_t* dst, size_t n) const {
  // This test comes first so that size_ - offset below cannot wrap round.
  if (offset >= size_) return 0;
  size_t count = std::min<uint64_t>(n, size_ - offset);
  if (count) std::memcpy(dst, data_ + offset, count);
  return count;
}

FileSource::FileSource(const std::string& native_path) {
  // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; the check below then
  // turns the pipe away.
  fd_.reset(::open(native_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd_) return;
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    fd_.reset();
    return;
  }
  // The size is taken once, at opening; a file that grows later is still probed with this length.
  size_ = static_cast<uint64_t>(st.st_size);
}

// pread may deliver less than asked, so the loop goes on until n bytes, the end or an error. What
// was read before an error still counts. The file position is not used or moved, so calls do not
// affect one another.
size_t FileSource::read_at(uint64_t offset, uint8_t* dst, size_t n) const {
  if (!fd_) return 0;
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd_.get(), dst + done, n - done, static_cast<off_t>(offset + done));
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

std::vector<uint8_t> read_buffer(const ByteSource& src, uint64_t offset) {
  std::vector<uint8_t> buf;
  if (offset >= src.size()) return buf;
  buf.resize(std::min<uint64_t>(kProbeBufferSize, src.size() - offset));
  // The second resize cuts the buffer to what really arrived, so buf.size() is the bound the
  // parsers can check against even after a short read.
  buf.resize(src.read_at(offset, buf.data(), buf.size()));
  return buf;
}

// ---------------------------------------------------------------------------------
// Helpers

void fill_bitrate_table(int table[4][16]) {
  static const int kLayer3[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                  112, 128, 160, 192, 224, 256, 320, -1};
  static const int kLayer2[16] = {0,   32,  48,  56,  64,  80,  96,  112,
                                  128, 160, 192, 224, 256, 320, 384, -1};
  static const int kLayer1[16] = {0,   32,  64,  96,  128, 160, 192, 224,
                                  256, 288, 320, 352, 384, 416, 448, -1};
  for (int i = 0; i < 16; ++i) {
    table[0][i] = -1;
    table[1][i] = kLayer3[i];
    table[2][i] = kLayer2[i];
    table[3][i] = kLayer1[i];
  }
}

uint32_t field(const uint8_t* buf, size_t size, size_t bit_offset, unsigned bit_count) {
  if (bit_count == 0 || bit_count > 32) return 0;
  // Bits are numbered from the top bit of buf[0]. With the bytes 16 00 F0, 12 bits at offset 0
  // give 0x160 = 352 and 12 bits at offset 12 give 0x0F0 = 240.
  if (bit_offset + bit_count > size * 8) return 0;
  uint32_t v = 0;
  for (unsigned i = 0; i < bit_count; ++i) {
    size_t bit = bit_offset + i;
    v = (v << 1) | ((buf[bit / 8] >> (7 - bit % 8)) & 1u);
  }
  return v;
}

uint32_t msb_long(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint32_t lsb_long(const uint8_t* p) {
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

double ieee_extended(const uint8_t* p) {
  int exponent = ((p[0] & 0x7F) << 8) | p[1];
  uint32_t hi = msb_long(p + 2);
  uint32_t lo = msb_long(p + 6);
  double v;
  if (exponent == 0 && hi == 0 && lo == 0) {
    v = 0;
  } else if (exponent == 0x7FFF) {
    // Infinities and NaNs both become HUGE_VAL here, which callers catch with std::isfinite.
    v = HUGE_VAL;
  } else {
    exponent -= 16383;
    // The 64-bit mantissa has its integer bit at the top, hence the shifts by 31 and 63. For 44100
    // the exponent is 0x400E - 16383 = 15 and hi is 0xAC440000, which scaled by 2^(15-31) gives
    // 44100.
    v = std::ldexp(static_cast<double>(hi), exponent - 31) +
        std::ldexp(static_cast<double>(lo), exponent - 63);
  }
  return (p[0] & 0x80) ? -v : v;
}

namespace {

uint16_t lsb_short(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint16_t msb_short(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool at(const std::vector<uint8_t>& buf, size_t pos, const char* tag) {
  size_t n = std::strlen(tag);
  return pos <= buf.size() && buf.size() - pos >= n && std::memcmp(buf.data() + pos, tag, n) == 0;
}

// First position < limit where tag stands wholly inside the buffer; npos when none.
size_t find_tag(const std::vector<uint8_t>& buf, const char* tag, size_t from, size_t limit) {
  size_t n = std::strlen(tag);
  // Without this test the unsigned subtraction in the next line would wrap for a buffer shorter
  // than the tag.
  if (buf.size() < n) return std::string::npos;
  size_t last = std::min(limit, buf.size() - n + 1);
  for (size_t i = from; i < last; ++i) {
    if (buf[i] == static_cast<uint8_t>(tag[0]) && std::memcmp(buf.data() + i, tag, n) == 0)
      return i;
  }
  return std::string::npos;
}

// Frame rates by the sequence header's code; the reserved codes give none.
double frame_rate_of(uint32_t code) {
  static const double kRates[9] = {-1.0, 23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 59.94, 60.0};
  return code < 9 ? kRates[code] : -1.0;
}

double aspect_of(uint32_t code) {
  switch (code) {
    case 2: return 1.33333;
    case 3: return 1.77777;
    case 4: return 2.21;
    default: return 1.0;
  }
}

int sample_rate_of(uint32_t index) {
  static const int kRates[4] = {44100, 48000, 32000, 0};
  return kRates[index & 3];
}

// Clamps a double to the int range before the conversion (a lying header may hold any
// number).
int to_int(double v) {
  // Only a NaN differs from itself; it passes both range tests below, and converting it to int
  // would be undefined.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

}  // namespace

bool mpeg_audio_sync_marker(const int table[4][16], const uint8_t* buf, size_t bytes, int count) {
  if (count < 0) return true;
  size_t pos = 0;
  for (int frame = 0; frame <= count; ++frame) {
    // pos never exceeds bytes, because the step below is clamped, so this subtraction cannot wrap.
    if (bytes - pos < 4) return false;
    uint32_t h = msb_long(buf + pos);
    // The mask covers the 12 sync bits and the ID bit, so only MPEG-1 audio headers pass, which is
    // what the rate tables hold.
    if ((h & 0xFFF80000u) != 0xFFF80000u) return false;
    uint32_t layer = (h >> 17) & 3;
    uint32_t rate_index = (h >> 12) & 15;
    uint32_t sample_index = (h >> 10) & 3;
    uint32_t padding = (h >> 9) & 1;
    int kbps = table[layer][rate_index];
    int rate = sample_rate_of(sample_index);
    if (kbps == -1 || rate == 0 || layer == 0) return false;
    size_t length = layer == 3
                        ? static_cast<size_t>(12000 * kbps / rate + static_cast<int>(padding)) * 4
                        : static_cast<size_t>(144000 * kbps / rate + static_cast<int>(padding));
    // A free-format frame has no length in its header: it cannot confirm a sync.
    if (length == 0) return false;
    // The last frame checked may be cut off by the end of the data, as only its header is needed.
    // A cut earlier frame leaves no bytes for the next header and fails there.
    if (length > bytes - pos) length = bytes - pos;
    pos += length;
  }
  return true;
}

// ---------------------------------------------------------------------------------
// AIFF

int parse_aiff(const ByteSource& src, ProbeResult& out) {
  std::vector<uint8_t> buf = read_buffer(src);
  if (!at(buf, 0, "FORM")) return 0;
  // The tag is searched for byte by byte, not by walking chunks, so its place in the FORM does not
  // matter as long as it is within the buffer.
  size_t p = find_tag(buf, "COMM", 0, buf.size());
  // The common chunk must be whole: frames at +10, sample size at +14, rate at +16..+25.
  if (p == std::string::npos || buf.size() - p < 26) return 0;
  uint32_t frames = msb_long(&buf[p + 10]);
  int bits = buf[p + 15];
  double rate = ieee_extended(&buf[p + 16]);
  out.samples = frames;
  if (std::isfinite(rate) && rate > 0) {
    // 441000 frames at 44100 Hz give 10 seconds.
    out.length = frames / rate;
    out.has_length = true;
  }
  if (!std::isfinite(rate)) rate = 0;
  out.resolution = CString::Formatted("0x0,%d,%.0f", bits, rate);
  out.has_resolution = true;
  return 1;
}

// ---------------------------------------------------------------------------------
// AU

int parse_au(const ByteSource& src, ProbeResult& out) {
  std::vector<uint8_t> buf = read_buffer(src);
  if (!at(buf, 0, ".snd") || buf.size() < 24) return 0;
  // Bits per sample by encoding code; entry 0 is a filler, since codes outside 1 to 7 are refused
  // below.
  static const int kBits[8] = {0, 8, 8, 16, 24, 32, 32, 64};
  int encoding = buf[15];
  if (encoding < 1 || encoding > 7) return 0;
  int bits = kBits[encoding];
  double size = msb_long(&buf[8]);
  // All ones in the size field means that the size is unknown, so the length of the whole file
  // stands in for it.
  if (msb_long(&buf[8]) == 0xFFFFFFFFu) size = static_cast<double>(src.size());
  uint32_t rate = msb_long(&buf[16]);
  uint32_t channels = msb_long(&buf[20]);
  // Zero channels would make the division for the samples below a division by zero.
  if (channels == 0) channels = 1;
  double divisor = static_cast<double>(bits) * rate * channels;
  out.samples = size * 8 / (static_cast<double>(bits) * channels);
  if (divisor > 0) {
    // 80000 bytes of 8-bit mono at 8000 Hz give 640000 / 64000 = 10 seconds. A rate of 0 leaves
    // the length unavailable.
    out.length = size * 8 / divisor;
    out.has_length = true;
  }
  out.resolution = CString::Formatted("0x0,%d,%d", bits, static_cast<int>(rate));
  out.has_resolution = true;
  return 1;
}

// ---------------------------------------------------------------------------------
// WAVE (a small RIFF reader in place of the multimedia I/O services)

int parse_wave(const ByteSource& src, ProbeResult& out) {
  uint64_t file_length = src.size();
  uint8_t head[12];
  if (src.read_at(0, head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0) return 0;
  // The sum is made in 64 bits, so a stated size near 4 GB does not wrap; a size beyond the file
  // is cut to the file's end.
  uint64_t riff_end = std::min<uint64_t>(8 + uint64_t{lsb_long(head + 4)}, file_length);
  // Walk the chunks inside the RIFF chunk for "fmt " (and "data", for the sample count).
  uint64_t pos = 12;
  uint64_t fmt_at = 0, data_size = 0;
  bool have_fmt = false, have_data = false;
  for (int guard = 0; pos + 8 <= riff_end && guard < 100000; ++guard) {
    uint8_t ck[8];
    if (src.read_at(pos, ck, 8) != 8) break;
    uint64_t ck_size = lsb_long(ck + 4);
    if (!have_fmt && std::memcmp(ck, "fmt ", 4) == 0) {
      have_fmt = true;
      fmt_at = pos + 8;
    } else if (!have_data && std::memcmp(ck, "data", 4) == 0) {
      have_data = true;
      // A data chunk that claims more than the file holds counts only for the bytes present.
      data_size = std::min<uint64_t>(ck_size, file_length - std::min(file_length, pos + 8));
    }
    if (have_fmt && have_data) break;
    // Chunks are padded to an even size: one of 5 bytes moves the walk by 8 + 5 + 1 = 14. Even an
    // empty chunk moves it by 8, so the walk always advances.
    pos += 8 + ck_size + (ck_size & 1);
  }
  if (!have_fmt) return 0;
  uint8_t fmt[18];
  if (src.read_at(fmt_at, fmt, 18) != 18) return 0;
  uint16_t tag = lsb_short(fmt);
  uint32_t rate = lsb_long(fmt + 4);
  uint32_t avg = lsb_long(fmt + 8);
  uint16_t align = lsb_short(fmt + 12);
  uint16_t bits = lsb_short(fmt + 14);
  // These two format tags are MPEG audio carried in a WAVE file; 7 is KIND_MPEG_AUDIO.
  if (tag == 0x50 || tag == 0x55) out.kind = 7;
  if (avg > 0) {
    out.length = static_cast<double>(file_length) / avg;
    out.has_length = true;
  }
  if (align > 0) {
    // One block holds a sample for every channel, so 176400 data bytes with an align of 4 are
    // 44100 frames.
    out.samples = static_cast<double>(have_data ? data_size : file_length) / align;
    out.has_samples = true;
  }
  out.resolution = CString::Formatted("0x0,%d,%d", bits, static_cast<int>(rate));
  out.has_resolution = true;
  return 1;
}

// ---------------------------------------------------------------------------------
// AVI

int parse_avi(const ByteSource& src, ProbeResult& out) {
  std::vector<uint8_t> buf = read_buffer(src);
  if (!at(buf, 0, "RIFF")) return 0;
  size_t i = find_tag(buf, "hdrlavih", 0, kProbeBufferSize - 8);
  // The last field used, the height, ends at offset 48 + 4 = 52 from "hdrl".
  if (i == std::string::npos || buf.size() - i < 52) return 0;
  uint32_t us_per_frame = lsb_long(&buf[i + 12]);
  uint32_t frames = lsb_long(&buf[i + 28]);
  int width = static_cast<int32_t>(lsb_long(&buf[i + 44]));
  int height = static_cast<int32_t>(lsb_long(&buf[i + 48]));
  // Integer division drops the fraction: 33367 microseconds per frame give 29, not 29.97.
  int rate = us_per_frame ? static_cast<int>(1000000u / us_per_frame) : 0;
  // The last stream format found gives the bits (a bitmap's bit count or a wave
  // format's bits per sample), 22 bytes after "strf".
  int bits = 0;
  // Each later "strf" overwrites the bits, so with a video stream first and a 16-bit sound stream
  // second the text says 16.
  for (size_t pos = i; buf.size() >= 24 && pos <= buf.size() - 24; ++pos) {
    if (buf[pos] == 's' && std::memcmp(&buf[pos], "strf", 4) == 0) bits = lsb_short(&buf[pos + 22]);
  }
  if (us_per_frame) {
    out.length = static_cast<double>(frames) * us_per_frame * 0.000001;
    out.has_length = true;
  }
  out.resolution =
      CString::Formatted("%dx%d,%d,%.0f", width, height, bits, static_cast<double>(rate));
  out.has_resolution = true;
  return 1;
}

// ---------------------------------------------------------------------------------
// CD audio track file

int parse_cdda(const ByteSource& src, ProbeResult& out) {
  std::vector<uint8_t> buf = read_buffer(src);
  if (!at(buf, 0, "RIFF") || buf.size() < 35) return 0;
  // The limit keeps j + 34, the last byte read below, inside the buffer; the size test above keeps
  // it from wrapping.
  size_t j = find_tag(buf, "CDDAfmt", 0, buf.size() - 35);
  if (j == std::string::npos) return 0;
  // Minutes are at +34 and seconds at +33, so 3 and 25 give 205 seconds; the frames of the track
  // time are not counted.
  out.length = buf[j + 34] * 60.0 + buf[j + 33];
  out.has_length = true;
  out.resolution = "0x0,16,44100";
  out.has_resolution = true;
  return 1;
}

// ---------------------------------------------------------------------------------
// MIDI

namespace {

// A variable-length quantity of at most 4 bytes; false when it runs past the end.
bool read_vlq(const uint8_t* buf, size_t size, size_t& pos, uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos >= size) return false;
    uint8_t b = buf[pos++];
    // Seven bits per byte, highest first, with the top bit set on all but the last: 81 00 is 128.
    value = (value << 7) | (b & 0x7Fu);
    if (!(b & 0x80)) return true;
  }
  return false;
}

}  // namespace

int parse_midi_title(const ByteSource& src, ProbeResult& out) {
  std::vector<uint8_t> buf = read_buffer(src);
  if (!at(buf, 0, "MThd")) return 1;
  // Events are not decoded; any FF byte is taken as the start of a meta event. Types 01 and 03
  // supply the title, the listed others are passed over and an unlisted one ends the search. The
  // result is 1 even without a title, so only has_title tells whether one was found.
  for (size_t j = 0; j + 1 < buf.size(); ++j) {
    if (buf[j] != 0xFF) continue;
    switch (buf[j + 1]) {
      case 0x01:
      case 0x03: {
        size_t pos = j + 2;
        uint32_t n = 0;
        if (!read_vlq(buf.data(), buf.size(), pos, n) || n > buf.size() - pos) return 1;
        std::string raw(reinterpret_cast<const char*>(&buf[pos]), n);
        while (!raw.empty() && raw.back() == ' ') raw.pop_back();
        // Trailing spaces can be dropped before decoding, because 0x20 is never the second byte of
        // a CP932 character.
        out.title = platform::text::cp932_to_utf8(raw);
        out.has_title = true;
        return 1;
      }
      case 0x00:
      case 0x02:
      case 0x06:
      case 0x07:
      case 0x51:
      case 0x54:
      case 0x58:
      case 0x59:
      case 0x7F: break;
      default: return 1;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------------
// QuickTime atoms

int parse_qt_atoms(const ByteSource& src, ProbeResult& out) {
  std::vector<uint8_t> buf = read_buffer(src);
  if (at(buf, 4, "mdat") || at(buf, 4, "free") || at(buf, 4, "skip") || at(buf, 4, "pnot")) {
    // The leading atom's size field is the offset of the next atom, so a movie header behind a
    // large "mdat" is still reached. An offset past the end gives an empty buffer and result 0.
    buf = read_buffer(src, msb_long(buf.data()));
  }
  bool have_length = false, have_resolution = false;
  for (size_t pos = 0; buf.size() >= 21 && pos <= buf.size() - 21; ++pos) {
    if (buf[pos] == 't' && at(buf, pos, "tkhd") && buf.size() - pos >= 86) {
      // Width and height are 16.16 fixed-point numbers; only their upper 16 bits, the whole
      // pixels, are read.
      out.resolution =
          CString::Formatted("%dx%d,0,0", msb_short(&buf[pos + 80]), msb_short(&buf[pos + 84]));
      out.has_resolution = have_resolution = true;
    } else if (buf[pos] == 'm' && at(buf, pos, "mvhd") && buf.size() - pos >= 24) {
      int32_t scale = static_cast<int32_t>(msb_long(&buf[pos + 16]));
      int32_t duration = static_cast<int32_t>(msb_long(&buf[pos + 20]));
      if (scale != 0) {
        // A duration of 6000 at a scale of 600 units per second is 10 seconds.
        out.length = static_cast<double>(duration) / scale;
        out.has_length = have_length = true;
      }
    }
    if (have_length && have_resolution) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------
// MPEG

int parse_mpeg(const ByteSource& src, ProbeResult& out) {
  int table[4][16];
  fill_bitrate_table(table);
  double data_size = static_cast<double>(src.size());
  uint8_t head[4] = {0, 0, 0, 0};
  // The count needs no check: head starts as zeros, so a file under 4 bytes cannot match "RIFF".
  src.read_at(0, head, 4);
  std::vector<uint8_t> buf;
  if (std::memcmp(head, "RIFF", 4) != 0) {
    buf = read_buffer(src);
  } else {
    // A Video CD track file in raw sectors: the user data of the first sector, else of
    // the sector after the lead-in.
    auto pack_start = [](const std::vector<uint8_t>& b) {
      return b.size() >= 4 && msb_long(b.data()) == 0x000001BAu;
    };
    buf = read_buffer(src, 68);
    data_size = src.size() > 68 ? static_cast<double>(src.size() - 68) : 0;
    if (!pack_start(buf)) {
      // 70628 is 68 plus 30 raw sectors of 2352 bytes.
      buf = read_buffer(src, 70628);
      data_size = src.size() > 70628 ? static_cast<double>(src.size() - 70628) : 0;
      if (!pack_start(buf)) {
        // Each fallback works on a copy, so a failed attempt leaves `out` as it was.
        // length_from_bit_rate is not set on this path.
        ProbeResult wave = out;
        if (parse_wave(src, wave)) {
          out = wave;
          return 1;
        }
        ProbeResult avi = out;
        if (parse_avi(src, avi)) {
          out = avi;
          return 1;
        }
        return 0;
      }
    }
  }

  const size_t n = buf.size();
  const uint8_t* b = buf.data();
  bool system = false, audio = false, video = false, done = false;
  double bit_rate = 0;
  int width = 0, height = 0, frame_rate = 0, sample_rate = 0;
  uint32_t aspect = 0;
  // The scan moves byte by byte to find a header at any alignment. It ends at a sequence header
  // or, outside a system stream, at a confirmed audio sync. The bound leaves at least 6 bytes
  // after a start code, so the subtractions from n below cannot wrap.
  for (size_t pos = 0; !done && n >= 9 && pos < n - 9;) {
    uint32_t c = msb_long(b + pos);
    if (c == 0x000001B3u) {
      size_t p = pos + 4;
      if (n - p < 7) break;  // the header's fields reach past what was read
      width = static_cast<int>(field(b, n, p * 8, 12));
      height = static_cast<int>(field(b, n, p * 8 + 12, 12));
      aspect = field(b, n, p * 8 + 24, 4);
      double fr = frame_rate_of(field(b, n, p * 8 + 28, 4));
      frame_rate = fr > 0 ? static_cast<int>(fr + 0.5) : 0;
      // In a system stream the pack's mux rate is kept, as it covers picture and sound together.
      // Rates are in units of 400 bit/s: 2875 means 1150000.
      if (!system) bit_rate = field(b, n, p * 8 + 32, 18) * 400.0;
      video = true;
      done = true;
    } else if (c == 0x000001BAu) {
      size_t p = pos + 4;
      system = true;
      uint32_t kind_bits = field(b, n, p * 8, 2);
      if (kind_bits == 0) {
        p += 4;
        // A pack header cut off by the end of the buffer does not count as a system stream.
        if (n - p < 4) {
          system = false;
          pos = p + 1;
          continue;
        }
        bit_rate = field(b, n, p * 8 + 9, 22) * 400.0;
      } else if (kind_bits == 1) {
        p += 6;
        if (n - p < 3) {
          system = false;
          pos = p + 1;
          continue;
        }
        // The MPEG-2 pack has a 6-byte clock field before its 22-bit mux rate, where the MPEG-1
        // pack has 5 bytes and a marker bit.
        bit_rate = field(b, n, p * 8, 22) * 400.0;
        out.kind = 8;
      } else {
        system = false;
      }
      pos = p + 1;
      continue;
    } else if ((c & 0xFFF80000u) == 0xFFF80000u &&
               mpeg_audio_sync_marker(table, b + pos, n - pos, 3)) {
      // Inside a system stream the scan goes on after the audio, since a video header may still
      // follow.
      audio = true;
      sample_rate = sample_rate_of((c >> 10) & 3);
      if (!system) {
        bit_rate = table[(c >> 17) & 3][(c >> 12) & 15] * 1000.0;
        out.kind = 7;
        done = true;
      }
    }
    ++pos;
  }
  // A system stream in which no sequence header was found is reported as MPEG audio.
  if (system && !video) out.kind = 7;
  // 104857200 is 400 times 0x3FFFF, the 18-bit rate field with all bits set, which marks a
  // variable rate and gives no length. Otherwise 1000000 bytes at 128000 bit/s give 62.5 seconds.
  if (bit_rate > 0 && bit_rate != 104857200.0) {
    out.length = data_size * 8.0 / bit_rate;
    out.has_length = true;
    out.length_from_bit_rate = true;
  }
  if (out.kind == 8) width = to_int(width * aspect_of(aspect));
  // The last number of the text is frames per second when there is video, else the sampling rate
  // in Hz.
  int rate = video ? frame_rate : (audio ? sample_rate : 0);
  out.resolution = CString::Formatted("%dx%d,0,%d", width, height, rate);
  out.has_resolution = true;
  return 1;
}

}  // namespace identify::clip
