/*
 * Assembles small media files byte by byte, with headers a parser can read and zeros or filler in
 * place of real samples, and runs ffmpeg when a real encode is wanted. The builders return a Bytes
 * buffer, which write_file puts on disk. Where a size is not known in advance, a zero is appended
 * first and patched in place once the content behind it is complete. MPEG headers go through
 * BitWriter because their fields do not end on byte boundaries.
 */
#include "testkit/media_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. encode passes it on so that ffmpeg runs with the
// parent's environment.
extern char** environ;

namespace testkit::media {
namespace {

void be32(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 24));
  b.push_back(static_cast<uint8_t>(v >> 16));
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void be16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void le32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void le16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Reads exactly four characters, so shorter names bring their own trailing space, as in "fmt " and
// "AVI ".
void tag(Bytes& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}
void put(Bytes& b, std::initializer_list<uint8_t> bytes) {
  for (uint8_t v : bytes) b.push_back(v);
}
void append(Bytes& b, const Bytes& more) {
  for (uint8_t v : more) b.push_back(v);
}
// Overwrites bytes that already exist, so at + 4 must not pass the end of b. Callers reserve the
// field first with le32(b, 0).
void put_le32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_be32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}

// Writes bits most significant first.
class BitWriter {
 public:
  // A zero byte is started at every eighth bit and ones are then set in it, so an unfinished last
  // byte ends in zeros. On an empty writer put(0x2, 4) leaves 0x20. Bits of value above the given
  // width are dropped.
  void put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (n_ % 8 == 0) out.push_back(0);
      if ((value >> i) & 1) out.back() |= static_cast<uint8_t>(0x80 >> (n_ % 8));
      ++n_;
    }
  }
  Bytes out;

 private:
  size_t n_ = 0;
};

}  // namespace

std::filesystem::path write_file(const std::filesystem::path& path, const Bytes& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Grows the buffer but does not cut one that is already longer.
void pad_to(Bytes& b, size_t size, uint8_t value) {
  if (b.size() < size) b.resize(size, value);
}

// The 80-bit format stores its leading 1, so m fills all 64 mantissa bits. For 44100, mant is
// about 0.673 and exp is 16, so biased is 16398 (0x400E) and the bytes are 40 0E AC 44 and six
// zeros. Zero has no leading 1 and returns early as ten zero bytes.
Bytes ieee_extended(double value) {
  Bytes b(10, 0);
  if (value == 0) return b;
  bool negative = value < 0;
  value = std::fabs(value);
  int exp = 0;
  double mant = std::frexp(value, &exp);  // value = mant * 2^exp, mant in [0.5, 1)
  // frexp scales to [0.5, 1) but the format to [1, 2), hence one less; 16383 is the exponent bias.
  int biased = exp - 1 + 16383;
  uint64_t m = static_cast<uint64_t>(std::ldexp(mant, 64));
  b[0] = static_cast<uint8_t>(((biased >> 8) & 0x7F) | (negative ? 0x80 : 0));
  b[1] = static_cast<uint8_t>(biased);
  for (int i = 0; i < 8; ++i) b[2 + i] = static_cast<uint8_t>(m >> (56 - 8 * i));
  return b;
}

Bytes aiff(uint32_t frames, int bits, double rate, int channels, size_t data_bytes) {
  Bytes b;
  tag(b, "FORM");
  be32(b, 0);
  tag(b, "AIFF");
  tag(b, "COMM");
  // 2 bytes of channels, 4 of frames, 2 of bits and 10 of rate.
  be32(b, 18);
  be16(b, static_cast<uint16_t>(channels));
  be32(b, frames);
  be16(b, static_cast<uint16_t>(bits));
  Bytes r = ieee_extended(rate);
  append(b, r);
  tag(b, "SSND");
  be32(b, static_cast<uint32_t>(8 + data_bytes));
  be32(b, 0);
  be32(b, 0);
  b.resize(b.size() + data_bytes, 0);
  // The size leaves out the FORM tag and the size field itself. Without sample data the buffer is
  // 54 bytes and the field holds 46.
  put_be32(b, 4, static_cast<uint32_t>(b.size() - 8));
  return b;
}

// size_field is written as given, not worked out from data_bytes, so a caller can pass 0xFFFFFFFF,
// the format's mark for an unknown length.
Bytes au(uint32_t size_field, uint32_t encoding, uint32_t rate, uint32_t channels,
         size_t data_bytes) {
  Bytes b;
  tag(b, ".snd");
  be32(b, 24);
  be32(b, size_field);
  be32(b, encoding);
  be32(b, rate);
  be32(b, channels);
  b.resize(b.size() + data_bytes, 0);
  return b;
}

Bytes wave(uint16_t tag_value, uint16_t channels, uint32_t rate, uint16_t bits, size_t data_bytes,
           uint32_t avg_bytes) {
  // Samples are rounded up to whole bytes: 12-bit stereo gives 2 * ((12 + 7) / 8) = 4.
  uint16_t align = static_cast<uint16_t>(channels * ((bits + 7) / 8));
  // 0xFFFFFFFF asks for the computed value, such as 44100 * 4 = 176400. Other values, zero
  // included, are written unchanged.
  if (avg_bytes == 0xFFFFFFFF) avg_bytes = rate * align;
  Bytes b;
  tag(b, "RIFF");
  le32(b, 0);
  tag(b, "WAVE");
  tag(b, "fmt ");
  le32(b, 18);
  le16(b, tag_value);
  le16(b, channels);
  le32(b, rate);
  le32(b, avg_bytes);
  le16(b, align);
  le16(b, bits);
  le16(b, 0);
  tag(b, "data");
  le32(b, static_cast<uint32_t>(data_bytes));
  b.resize(b.size() + data_bytes, 0);
  put_le32(b, 4, static_cast<uint32_t>(b.size() - 8));
  return b;
}

Bytes avi(uint32_t us_per_frame, uint32_t frames, uint32_t width, uint32_t height,
          const std::vector<AviStream>& streams) {
  Bytes b;
  tag(b, "RIFF");
  le32(b, 0);
  tag(b, "AVI ");
  tag(b, "LIST");
  size_t list_size_at = b.size();
  le32(b, 0);
  tag(b, "hdrl");
  tag(b, "avih");
  le32(b, 56);
  le32(b, us_per_frame);
  le32(b, 0);  // max bytes per second
  le32(b, 0);  // padding granularity
  le32(b, 0);  // flags
  le32(b, frames);
  le32(b, 0);  // initial frames
  le32(b, static_cast<uint32_t>(streams.size()));
  le32(b, 0);  // suggested buffer size
  le32(b, width);
  le32(b, height);
  for (int i = 0; i < 4; ++i) le32(b, 0);
  for (const AviStream& s : streams) {
    tag(b, "LIST");
    // The list type, the strh chunk with its 8-byte header, then the strf header and body: 94 for
    // audio, 116 for video. A change to either body below must be matched here, because this size
    // is not patched later.
    le32(b, 4 + 8 + 56 + 8 + (s.audio ? 18 : 40));
    tag(b, "strl");
    tag(b, "strh");
    le32(b, 56);
    tag(b, s.audio ? "auds" : "vids");
    b.resize(b.size() + 52, 0);
    tag(b, "strf");
    if (s.audio) {
      le32(b, 18);
      le16(b, 1);
      le16(b, 2);
      le32(b, 44100);
      le32(b, 44100 * 2 * s.bits / 8);
      le16(b, static_cast<uint16_t>(2 * s.bits / 8));
      le16(b, s.bits);
      le16(b, 0);
    } else {
      le32(b, 40);
      le32(b, 40);
      le32(b, width);
      le32(b, height);
      le16(b, 1);
      le16(b, s.bits);
      b.resize(b.size() + 24, 0);
    }
  }
  // Counting starts after the size field, hence the 4. With no streams this is 4 + 8 + 56 = 68.
  put_le32(b, list_size_at, static_cast<uint32_t>(b.size() - list_size_at - 4));
  tag(b, "LIST");
  // The list holds nothing but its type, so the frame count in avih has no frames behind it.
  le32(b, 4);
  tag(b, "movi");
  put_le32(b, 4, static_cast<uint32_t>(b.size() - 8));
  return b;
}

Bytes cda(uint16_t track, uint8_t minutes, uint8_t seconds, uint8_t frames) {
  Bytes b;
  tag(b, "RIFF");
  le32(b, 36);
  tag(b, "CDDA");
  tag(b, "fmt ");
  le32(b, 24);
  le16(b, 1);       // version
  le16(b, track);   // track number
  le32(b, 0x1234);  // volume serial
  le32(b, 0);       // first sector
  // The length is stored twice, here in frames at 75 per second and below as minute, second and
  // frame. 3:30 and 10 frames gives 210 * 75 + 10 = 15760.
  uint32_t length_frames = (minutes * 60u + seconds) * 75u + frames;
  le32(b, length_frames);
  put(b, {0, 2, 0, 0});  // start: frame, second, minute
  put(b, {frames, seconds, minutes, 0});
  return b;
}

Bytes midi(const std::vector<MetaEvent>& metas, uint32_t us_per_quarter, uint32_t ticks) {
  Bytes track;
  // Seven bits per byte, high group first, with the top bit set on all but the last byte. The
  // groups come out low first, so tmp is emptied backwards: 480 becomes 83 60. Five bytes are
  // enough for 32 bits.
  auto vlq = [&track](uint32_t v) {
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = v & 0x7F;
    while (v >>= 7) tmp[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
    while (n) track.push_back(tmp[--n]);
  };
  for (const MetaEvent& m : metas) {
    vlq(0);
    track.push_back(0xFF);
    track.push_back(m.type);
    vlq(static_cast<uint32_t>(m.text.size()));
    for (char ch : m.text) track.push_back(static_cast<uint8_t>(ch));
  }
  vlq(0);
  // The tempo has three bytes, so bits above the 24th are lost; 500000 is written as 07 A1 20.
  put(track, {0xFF, 0x51, 0x03, static_cast<uint8_t>(us_per_quarter >> 16),
              static_cast<uint8_t>(us_per_quarter >> 8), static_cast<uint8_t>(us_per_quarter)});
  vlq(0);
  put(track, {0x90, 60, 100});
  // This delay before the note-off sets the playing time. At 480 ticks per quarter, 960 ticks with
  // 500000 us per quarter last one second.
  vlq(ticks);
  put(track, {0x80, 60, 0});
  vlq(0);
  put(track, {0xFF, 0x2F, 0x00});
  Bytes b;
  tag(b, "MThd");
  be32(b, 6);
  be16(b, 0);
  be16(b, 1);
  be16(b, 480);
  tag(b, "MTrk");
  be32(b, static_cast<uint32_t>(track.size()));
  append(b, track);
  return b;
}

Bytes mpeg_sequence_header(uint16_t width, uint16_t height, uint8_t aspect, uint8_t rate_code,
                           uint32_t bit_rate_400) {
  BitWriter w;
  w.put(0x000001B3, 32);
  w.put(width, 12);
  w.put(height, 12);
  w.put(aspect, 4);
  w.put(rate_code, 4);
  // Counted in units of 400 bit/s, so 1150000 bit/s is passed as 2875.
  w.put(bit_rate_400, 18);
  w.put(1, 1);    // marker
  w.put(20, 10);  // VBV buffer size
  w.put(0, 1);    // constrained parameters
  w.put(0, 2);    // no quantiser matrices
  // The fields add up to 96 bits, so the next start code begins on a byte boundary, as it must.
  Bytes b = w.out;
  put(b, {0x00, 0x00, 0x01, 0xB8});  // group of pictures start code
  b.resize(b.size() + 16, 0);
  return b;
}

// The clock fields stay zero, but the single 1 bits between them are markers the syntax requires.
// Both branches end on a whole byte: 12 bytes for MPEG-1, 14 for MPEG-2.
Bytes mpeg_pack_header(bool mpeg2, uint32_t mux_rate) {
  BitWriter w;
  w.put(0x000001BA, 32);
  if (!mpeg2) {
    w.put(0x2, 4);  // '0010'
    w.put(0, 3);
    w.put(1, 1);
    w.put(0, 15);
    w.put(1, 1);
    w.put(0, 15);
    w.put(1, 1);
    w.put(1, 1);
    w.put(mux_rate, 22);
    w.put(1, 1);
  } else {
    w.put(0x1, 2);  // '01'
    w.put(0, 3);
    w.put(1, 1);
    w.put(0, 15);
    w.put(1, 1);
    w.put(0, 15);
    w.put(1, 1);
    w.put(0, 9);
    w.put(1, 1);
    w.put(mux_rate, 22);
    w.put(3, 2);
    w.put(0x1F, 5);
    w.put(0, 3);  // no stuffing
  }
  return w.out;
}

// layer is 1 to 3, bitrate_index at most 14 and sample_index at most 2, as they index the tables
// directly.
Bytes mpeg_audio_frames(int layer, int bitrate_index, int sample_index, int count) {
  static const int kRates[3] = {44100, 48000, 32000};
  static const int kL1[15] = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448};
  static const int kL2[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
  static const int kL3[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  const int* table = layer == 1 ? kL1 : layer == 2 ? kL2 : kL3;
  int kbps = table[bitrate_index];
  int rate = kRates[sample_index];
  size_t length = layer == 1 ? static_cast<size_t>(12000 * kbps / rate) * 4
                             : static_cast<size_t>(144000 * kbps / rate);
  Bytes b;
  for (int i = 0; i < count; ++i) {
    size_t start = b.size();
    BitWriter w;
    w.put(0x7FF, 11);
    w.put(3, 2);          // MPEG-1
    w.put(4 - layer, 2);  // layer field: 3 = I, 2 = II, 1 = III
    w.put(1, 1);          // no CRC
    w.put(static_cast<uint32_t>(bitrate_index), 4);
    w.put(static_cast<uint32_t>(sample_index), 2);
    w.put(0, 1);  // padding
    w.put(0, 1);
    w.put(0, 2);  // stereo
    w.put(0, 4);
    w.put(0, 2);
    append(b, w.out);
    // Fills the frame up to its computed length, so the next header stands where a parser looks
    // for it. 0x55 cannot be mistaken for the 0xFF that opens a sync word.
    b.resize(start + length, 0x55);
  }
  return b;
}

Bytes mpeg_audio_vbri(const std::vector<int>& bitrate_indices) {
  Bytes b;
  for (int index : bitrate_indices) append(b, mpeg_audio_frames(3, index, 0, 1));
  // Leaves before the count below would wrap around and the copy would write into an empty buffer.
  if (bitrate_indices.empty()) return b;
  // The header stands 32 bytes after the first frame's side information.
  Bytes v;
  tag(v, "VBRI");
  be16(v, 1);   // version
  be16(v, 0);   // delay
  be16(v, 75);  // quality
  be32(v, static_cast<uint32_t>(b.size()));
  // The first frame carries the header and is not counted, though its bytes are in the size above.
  be32(v, static_cast<uint32_t>(bitrate_indices.size() - 1));
  // 36 is the 4-byte frame header plus 32. The copy overwrites filler, so the frame length stays
  // the same; 18 bytes fit even in the 104-byte frame of index 1.
  std::copy(v.begin(), v.end(), b.begin() + 36);
  return b;
}

Bytes vcd_dat(const Bytes& stream, int lead_in) {
  constexpr size_t kSector = 2352, kUser = 2324;
  Bytes b;
  tag(b, "RIFF");
  le32(b, 0);
  tag(b, "CDXA");
  tag(b, "fmt ");
  le32(b, 16);
  b.resize(b.size() + 16, 0);
  tag(b, "data");
  le32(b, 0);
  size_t data_at = b.size();
  // Each raw sector has 24 bytes of sync, address, mode and subheader, 2324 of user data and 4 at
  // the end. A short last piece is followed by zeros: a 5000-byte stream takes three sectors, the
  // third holding 352 bytes.
  auto sector = [&b](const uint8_t* user, size_t n) {
    size_t start = b.size();
    b.resize(start + kSector, 0);
    static const uint8_t kSync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    std::memcpy(&b[start], kSync, 12);
    b[start + 15] = 2;  // mode 2
    if (n) std::memcpy(&b[start + 24], user, n);
  };
  for (int i = 0; i < lead_in; ++i) sector(nullptr, 0);
  for (size_t off = 0; off < stream.size(); off += kUser) {
    sector(stream.data() + off, std::min(kUser, stream.size() - off));
  }
  put_le32(b, data_at - 4, static_cast<uint32_t>(b.size() - data_at));
  put_le32(b, 4, static_cast<uint32_t>(b.size() - 8));
  return b;
}

Bytes quicktime(uint32_t time_scale, uint32_t duration, uint16_t width, uint16_t height,
                bool mdat_first, size_t mdat_bytes) {
  Bytes b;
  if (mdat_first) {
    be32(b, static_cast<uint32_t>(8 + mdat_bytes));
    tag(b, "mdat");
    b.resize(b.size() + mdat_bytes, 0);
  }
  size_t moov = b.size();
  be32(b, 0);
  tag(b, "moov");
  // QuickTime sizes include their own 8-byte header, unlike RIFF: 8 + 20 + 80 = 108.
  be32(b, 108);
  tag(b, "mvhd");
  be32(b, 0);  // version, flags
  be32(b, 0);  // created
  be32(b, 0);  // modified
  be32(b, time_scale);
  be32(b, duration);
  b.resize(b.size() + 80, 0);
  size_t trak = b.size();
  be32(b, 0);
  tag(b, "trak");
  be32(b, 92);
  tag(b, "tkhd");
  be32(b, 0xF);                // version, flags
  b.resize(b.size() + 72, 0);  // up to the width (tkhd + 80)
  // Width and height are 16.16 fixed point, so the whole number goes in the upper half and the
  // fraction is zero.
  be16(b, width);
  be16(b, 0);
  be16(b, height);
  be16(b, 0);
  put_be32(b, trak, static_cast<uint32_t>(b.size() - trak));
  put_be32(b, moov, static_cast<uint32_t>(b.size() - moov));
  return b;
}

bool encode(std::vector<std::string> args, const std::filesystem::path& stdout_file) {
  args.insert(args.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"});
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipe_fds[2] = {-1, -1};
  if (!stdout_file.empty()) {
    // Through a pipe, so the encoder cannot seek back to fill in sizes.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  }
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (!stdout_file.empty()) {
    // The parent's copy of the write end has to go first, or the read loop would never see end of
    // file.
    close(pipe_fds[1]);
    if (rc == 0) {
      FILE* out = fopen(stdout_file.c_str(), "wb");
      char buf[65536];
      ssize_t n;
      // Reading goes on even if the output file did not open, so that the encoder does not block
      // on a full pipe. For the same reason waitpid comes after this loop.
      while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0)
        if (out) fwrite(buf, 1, static_cast<size_t>(n), out);
      if (out) fclose(out);
    }
    close(pipe_fds[0]);
  }
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testkit::media
