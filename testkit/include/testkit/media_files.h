// Media file fixtures built byte by byte: the headers the media file probe reads, with
// the values a test names. Each builder returns the file's bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testkit::media {

using Bytes = std::vector<uint8_t>;

// Writes bytes to a file (folders made as needed); returns the path.
std::filesystem::path write_file(const std::filesystem::path& path, const Bytes& bytes);

// AIFF: FORM/AIFF with a COMM chunk (80-bit rate) and an SSND chunk of data_bytes zeros.
Bytes aiff(uint32_t frames, int bits, double rate, int channels = 2, size_t data_bytes = 64);
// The 10 bytes of an 80-bit IEEE extended number, big-endian.
Bytes ieee_extended(double value);

// Sun/NeXT audio: ".snd", data offset 24, size (0xFFFFFFFF = unknown), encoding, rate,
// channels, then data_bytes zeros.
Bytes au(uint32_t size_field, uint32_t encoding, uint32_t rate, uint32_t channels,
         size_t data_bytes);

// RIFF/WAVE with an 18-byte "fmt " chunk and a "data" chunk of data_bytes zeros.
Bytes wave(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t data_bytes,
           uint32_t avg_bytes = 0xFFFFFFFF /* computed */);

// RIFF/AVI: "hdrl" list with "avih", then one "strl"/"strf" per stream; a video stream
// format carries a bitmap bit count, an audio one the bits per sample.
struct AviStream {
  bool audio = false;
  uint16_t bits = 24;
};
Bytes avi(uint32_t us_per_frame, uint32_t frames, uint32_t width, uint32_t height,
          const std::vector<AviStream>& streams);

// The track file of an audio CD: RIFF/CDDA "fmt " with the track's length as MSF.
Bytes cda(uint16_t track, uint8_t minutes, uint8_t seconds, uint8_t frames);

// A Standard MIDI File (format 0, 480 ticks per quarter): optional leading meta events
// (type, text), a tempo, and one note lasting `ticks` ticks.
struct MetaEvent {
  uint8_t type;
  std::string text;
};
Bytes midi(const std::vector<MetaEvent>& metas, uint32_t us_per_quarter, uint32_t ticks);

// MPEG video sequence header (00 00 01 B3) with its fields, followed by padding.
Bytes mpeg_sequence_header(uint16_t width, uint16_t height, uint8_t aspect, uint8_t rate_code,
                           uint32_t bit_rate_400 /* 18 bits */);
// An MPEG-1 (mpeg2=false) or MPEG-2 pack header with the given mux rate (in 50 bytes/s).
Bytes mpeg_pack_header(bool mpeg2, uint32_t mux_rate);
// `count` MPEG-1 audio frames of the given layer (1..3), bit-rate index and sample-rate
// index, each of the frame length the header implies.
Bytes mpeg_audio_frames(int layer, int bitrate_index, int sample_index, int count);
// Layer III frames (MPEG-1, 44100 Hz) of the given bit-rate indices in turn; the first
// carries an encoder's VBRI header that counts the frames after it and the file's bytes.
Bytes mpeg_audio_vbri(const std::vector<int>& bitrate_indices);
// Padding to a total size.
void pad_to(Bytes& b, size_t size, uint8_t value = 0);

// A Video CD track file: RIFF/CDXA with 2352-byte raw sectors whose user data is the
// stream; `lead_in` empty sectors come first (30 on real discs when the first sector is
// not a pack).
Bytes vcd_dat(const Bytes& stream, int lead_in = 0);

// QuickTime: "moov" with "mvhd" (time scale, duration) and "trak"/"tkhd" (width,
// height); with mdat_first, an "mdat" atom of mdat_bytes comes first.
Bytes quicktime(uint32_t time_scale, uint32_t duration, uint16_t width, uint16_t height,
                bool mdat_first = false, size_t mdat_bytes = 0);

// Runs the encoder (ffmpeg, installed by scripts/setup) from an argument vector, no
// shell, quietly; with `stdout_file` its standard output goes there through a pipe (an
// unseekable output, which leaves sizes unknown). True when it exited with 0.
bool encode(std::vector<std::string> args, const std::filesystem::path& stdout_file = {});

}  // namespace testkit::media
