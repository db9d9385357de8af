// Header parsers of the media file probe, over a byte source (a file or a buffer).
//
// Every parser reads only what the source holds: a truncated, empty or lying header,
// a zero divisor or a huge count gives "not available" (result 0 or a cleared flag),
// never a read outside the bytes that were read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fd.h"

namespace identify::clip {

// At most this many bytes of a file (or from a stated position) are read by the parsers
// that work on one buffer.
constexpr size_t kProbeBufferSize = 102400;

// Where the parsers read from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Whole length of the file in bytes.
  virtual uint64_t size() const = 0;
  // Copies up to n bytes from offset into dst; the number copied (0 past the end or
  // on a read error).
  virtual size_t read_at(uint64_t offset, uint8_t* dst, size_t n) const = 0;
};

// A source over bytes held in memory (fuzzing, tests).
class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t size() const override { return size_; }
  size_t read_at(uint64_t offset, uint8_t* dst, size_t n) const override;

 private:
  const uint8_t* data_;
  size_t size_;
};

// A source over an open file (pread). Invalid when the file cannot be opened.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& native_path);
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  bool ok() const { return fd_.valid(); }
  uint64_t size() const override { return size_; }
  size_t read_at(uint64_t offset, uint8_t* dst, size_t n) const override;

 private:
  platform::UniqueFd fd_;
  uint64_t size_ = 0;
};

// What a parser found. The flags say which values are available.
struct ProbeResult {
  int kind = 0;  // KindOfFile; parsers may change it (7, 8)
  bool has_length = false;
  bool has_resolution = false;
  bool has_samples = false;
  bool has_title = false;
  double length = 0;   // seconds
  double samples = 0;  // sample frames
  std::string resolution;
  std::string title;  // UTF-8
  // The length is the MPEG scan's estimate from a bit rate (not a fallback parser's), which
  // a measure of the whole stream may replace.
  bool length_from_bit_rate = false;
};

// The MPEG-1 audio bit rates in kbit/s, row = layer field (0 reserved, 1 Layer III,
// 2 Layer II, 3 Layer I), column = bit-rate index; -1 marks the invalid entries.
void fill_bitrate_table(int table[4][16]);

// The first bytes of the source (at most kProbeBufferSize) from offset.
std::vector<uint8_t> read_buffer(const ByteSource& src, uint64_t offset = 0);

// Helpers of the class, bounds-checked: a field that reaches past `size` reads as 0.
uint32_t field(const uint8_t* buf, size_t size, size_t bit_offset, unsigned bit_count);
uint32_t msb_long(const uint8_t* p);     // 4 bytes, big-endian
uint32_t lsb_long(const uint8_t* p);     // 4 bytes, little-endian
double ieee_extended(const uint8_t* p);  // 10 bytes, big-endian 80-bit extended

// Checks that count + 1 MPEG audio frames follow one another from buf.
bool mpeg_audio_sync_marker(const int table[4][16], const uint8_t* buf, size_t bytes, int count);

// The parsers; each returns 1 on success and 0 on failure and fills `out`.
int parse_aiff(const ByteSource& src, ProbeResult& out);
int parse_au(const ByteSource& src, ProbeResult& out);
int parse_wave(const ByteSource& src, ProbeResult& out);
int parse_avi(const ByteSource& src, ProbeResult& out);
int parse_cdda(const ByteSource& src, ProbeResult& out);
// Title scan of a MIDI file (the length comes from the sequencer device).
int parse_midi_title(const ByteSource& src, ProbeResult& out);
int parse_qt_atoms(const ByteSource& src, ProbeResult& out);
// MPEG system, video and audio streams, also inside a Video CD track file. The graph
// duration is not consulted here (the class does that).
int parse_mpeg(const ByteSource& src, ProbeResult& out);

}  // namespace identify::clip
