/*
 * Finds the sound in a RIFF WAVE file and hands it out in whole frames. open() walks the chunks
 * until it has a usable format followed by the data chunk, then settles how many frames can really
 * be read; read() goes on from next_ with absolute offsets, so it needs no file position.
 * open_file() does the same over pread, with the descriptor kept in the reader. File offsets count
 * in the file's frame size and results in the output's, which differ for 24-bit sound.
 */
#include "wav_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::media::detail {

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;
// The tail shared by the sub-format identifiers of the extensible form.
constexpr uint8_t kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint16_t kMaxChannels = 8;

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

std::optional<WavReader> WavReader::open(ReadAt read_at, std::string* error) {
  uint8_t riff[12];
  if (read_at(0, riff, sizeof riff) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    fail(error, "not a RIFF WAVE file");
    return std::nullopt;
  }
  WavReader r;
  r.read_at_ = std::move(read_at);
  bool have_format = false;
  uint64_t at = 12;
  // Chunks follow one another, each padded to an even length. A data chunk that claims
  // more than the file holds (a recording cut short) is read as far as it goes.
  for (int chunks = 0; chunks < 4096; ++chunks) {
    uint8_t head[8];
    if (r.read_at_(at, head, sizeof head) != sizeof head) break;
    const uint32_t size = le32(head + 4);
    const uint64_t body = at + 8;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      uint8_t f[40] = {};
      const size_t got = r.read_at_(body, f, std::min<size_t>(size, sizeof f));
      if (got < 16) {
        fail(error, "the format chunk is too short");
        return std::nullopt;
      }
      uint16_t tag = le16(f);
      const uint16_t channels = le16(f + 2);
      const uint32_t rate = le32(f + 4);
      const uint16_t block = le16(f + 12);
      const uint16_t bits = le16(f + 14);
      // The extensible form keeps the real tag in the first two bytes of its sub-format, at offset
      // 24; the 14 bytes after it must match the tail, hence 40 bytes in all.
      if (tag == kExtensible) {
        if (got < 40 || std::memcmp(f + 26, kSubformatTail, sizeof kSubformatTail) != 0) {
          fail(error, "an extensible format of an unknown kind");
          return std::nullopt;
        }
        tag = le16(f + 24);
      }
      if (channels == 0 || channels > kMaxChannels || rate == 0 || rate > 768000) {
        fail(error, "a channel count or rate out of range");
        return std::nullopt;
      }
      if (tag == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        r.format_.sample = bits == 8    ? SampleType::U8
                           : bits == 16 ? SampleType::S16
                                        : SampleType::S32;
      } else if (tag == kFloat && bits == 32) {
        r.format_.sample = SampleType::F32;
      } else {
        fail(error, "a sound coding other than PCM or float");
        return std::nullopt;
      }
      r.file_bytes_per_sample_ = static_cast<uint16_t>(bits / 8);
      // 24-bit stereo must have blocks of 3 * 2 = 6 bytes; samples padded to 4 bytes are refused.
      if (block != r.file_bytes_per_sample_ * channels) {
        fail(error, "a block size that does not match the format");
        return std::nullopt;
      }
      r.format_.channels = channels;
      r.format_.rate = rate;
      have_format = true;
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!have_format) {
        fail(error, "sound before its format");
        return std::nullopt;
      }
      r.data_offset_ = body;
      const uint64_t file_block =
          static_cast<uint64_t>(r.file_bytes_per_sample_) * r.format_.channels;
      // A partial last frame is dropped: 10 bytes at 4 a frame are 2 frames.
      r.frames_ = size / file_block;
      // Trust the file's end over the chunk's claim.
      uint64_t lo = 0, hi = r.frames_;
      uint8_t probe;
      if (hi > 0 && r.read_at_(body + hi * file_block - 1, &probe, 1) != 1) {
        // Searches for the largest count whose last byte can be read. Rounding mid up keeps the
        // search moving when hi is lo + 1. With 10 frames claimed and 6 present, mid is 5, 8, 6
        // and 7, and lo ends at 6.
        while (lo < hi) {
          const uint64_t mid = lo + (hi - lo + 1) / 2;
          if (r.read_at_(body + mid * file_block - 1, &probe, 1) == 1)
            lo = mid;
          else
            hi = mid - 1;
        }
        r.frames_ = lo;
      }
      return r;
    }
    // A chunk at 12 with size 5 has its body at 20, and the next one starts at 26.
    at = body + size + (size & 1);
  }
  fail(error, have_format ? "no sound in the file" : "no format in the file");
  return std::nullopt;
}

std::optional<WavReader> WavReader::open_file(const std::filesystem::path& path,
                                              std::string* error) {
  int why = 0;
  auto fd = std::make_shared<UniqueFd>(platform::open_regular_file(path, UINT64_MAX, &why));
  if (!*fd) {
    // A pipe or a device in place of the file is refused, never waited for.
    fail(error,
         why == ENODEV || why == EISDIR ? "not a regular file" : "the file cannot be opened");
    return std::nullopt;
  }
  const int raw = fd->get();
  auto r = open(
      [raw](uint64_t offset, void* buf, size_t n) -> size_t {
        // pread may give less than asked, so it is repeated until the end or an error; both just
        // make the count short.
        size_t done = 0;
        while (done < n) {
          const ssize_t got = ::pread(raw, static_cast<char*>(buf) + done, n - done,
                                      static_cast<off_t>(offset + done));
          if (got <= 0) break;
          done += static_cast<size_t>(got);
        }
        return done;
      },
      error);
  // The read function holds the bare number, so the descriptor must live as long as the reader. If
  // open() failed, it closes on return.
  if (r) r->fd_ = std::move(fd);
  return r;
}

size_t WavReader::read(std::vector<uint8_t>& out, size_t max_bytes) {
  const uint32_t out_block = format_.bytes_per_frame();
  // A max_bytes smaller than one frame gives 0, the same answer as the end of the sound.
  const uint64_t frames = std::min<uint64_t>(frames_ - next_, max_bytes / out_block);
  if (frames == 0) return 0;
  const uint32_t file_block = file_bytes_per_sample_ * format_.channels;
  const size_t at = out.size();
  if (file_bytes_per_sample_ != 3) {
    out.resize(at + frames * out_block);
    const size_t got =
        read_at_(data_offset_ + next_ * file_block, out.data() + at, frames * file_block);
    // next_ moves by the whole frames read, so the bytes of a cut frame are dropped from out and
    // read again by the next call.
    const size_t whole = got / file_block;
    out.resize(at + whole * out_block);
    next_ += whole;
    return whole * out_block;
  }
  // 24-bit samples widen to 32 bits.
  std::vector<uint8_t> raw(frames * file_block);
  const size_t whole =
      read_at_(data_offset_ + next_ * file_block, raw.data(), raw.size()) / file_block;
  out.resize(at + whole * out_block);
  uint8_t* dst = out.data() + at;
  // The three bytes become the upper ones: 01 02 03 turns into 00 01 02 03, so the sign bit stays
  // on top.
  for (size_t i = 0; i < whole * format_.channels; ++i) {
    dst[4 * i] = 0;
    std::memcpy(dst + 4 * i + 1, raw.data() + 3 * i, 3);
  }
  next_ += whole;
  return whole * out_block;
}

}  // namespace platform::media::detail
