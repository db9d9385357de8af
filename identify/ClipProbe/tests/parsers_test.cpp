// The header parsers on hostile bytes: every truncation of a valid header, empty input,
// lying sizes and zero divisors give "not available", never a read past the bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "identify/clip_parsers.h"
#include "testkit/media_files.h"

namespace c = identify::clip;
namespace m = testkit::media;

namespace {

using Parser = std::function<int(const c::ByteSource&, c::ProbeResult&)>;

struct Family {
  const char* name;
  Parser parse;
  m::Bytes valid;
};

std::vector<Family> Families() {
  m::Bytes ps = m::mpeg_pack_header(true, 25000);
  m::Bytes seq = m::mpeg_sequence_header(720, 480, 2, 4, 0x3FFFF);
  ps.insert(ps.end(), seq.begin(), seq.end());
  return {
      {"aiff", c::parse_aiff, m::aiff(44100, 16, 44100.0, 2, 16)},
      {"au", c::parse_au, m::au(100, 3, 8000, 1, 100)},
      {"wave", c::parse_wave, m::wave(1, 2, 44100, 16, 64)},
      {"avi", c::parse_avi, m::avi(40000, 25, 320, 240, {{false, 24}, {true, 16}})},
      {"cdda", c::parse_cdda, m::cda(1, 3, 25, 40)},
      {"midi", c::parse_midi_title, m::midi({{3, "Name"}}, 500000, 480)},
      {"qt", c::parse_qt_atoms, m::quicktime(600, 600, 320, 240)},
      {"mpeg", c::parse_mpeg, ps},
      {"mpeg-audio", c::parse_mpeg, m::mpeg_audio_frames(3, 9, 0, 5)},
  };
}

// Every prefix of every valid header parses without a fault; the parse of a copy on the
// heap of exactly that size lets the address sanitizer see any read past it.
TEST(ClipParsers, EveryTruncationIsHandled) {
  for (const Family& f : Families()) {
    for (size_t n = 0; n <= f.valid.size(); ++n) {
      std::vector<uint8_t> cut(f.valid.begin(), f.valid.begin() + static_cast<long>(n));
      c::MemorySource src(cut.data(), cut.size());
      c::ProbeResult r;
      int ok = f.parse(src, r);
      if (ok && r.has_length) {
        EXPECT_TRUE(std::isfinite(r.length)) << f.name << " at " << n;
      }
    }
    c::MemorySource whole(f.valid.data(), f.valid.size());
    c::ProbeResult r;
    EXPECT_EQ(f.parse(whole, r), 1) << f.name;
  }
}

TEST(ClipParsers, EmptyAndTruncatedHeadersAreNotAvailable) {
  c::MemorySource empty(nullptr, 0);
  c::ProbeResult r;
  EXPECT_EQ(c::parse_aiff(empty, r), 0);
  EXPECT_EQ(c::parse_au(empty, r), 0);
  EXPECT_EQ(c::parse_wave(empty, r), 0);
  EXPECT_EQ(c::parse_avi(empty, r), 0);
  EXPECT_EQ(c::parse_cdda(empty, r), 0);
  EXPECT_EQ(c::parse_qt_atoms(empty, r), 0);
  // A "COMM" whose rate would lie past the end.
  m::Bytes aiff = m::aiff(44100, 16, 44100.0, 2, 0);
  aiff.resize(30);
  c::MemorySource cut(aiff.data(), aiff.size());
  EXPECT_EQ(c::parse_aiff(cut, r), 0);
  // An avih header cut in the middle.
  m::Bytes avi = m::avi(40000, 25, 320, 240, {});
  avi.resize(60);
  c::MemorySource avi_cut(avi.data(), avi.size());
  EXPECT_EQ(c::parse_avi(avi_cut, r), 0);
}

TEST(ClipParsers, ZeroDivisorsGiveNoLength) {
  struct Case {
    const char* name;
    Parser parse;
    m::Bytes bytes;
    const char* resolution;
  };
  const Case cases[] = {
      {"aiff rate 0", c::parse_aiff, m::aiff(1000, 16, 0.0), "0x0,16,0"},
      {"au rate 0", c::parse_au, m::au(100, 3, 0, 2, 100), "0x0,16,0"},
      {"wave avg 0", c::parse_wave, m::wave(1, 2, 44100, 16, 100, 0), "0x0,16,44100"},
      {"avi us 0", c::parse_avi, m::avi(0, 25, 320, 240, {{false, 24}}), "320x240,24,0"},
  };
  for (const Case& k : cases) {
    c::MemorySource src(k.bytes.data(), k.bytes.size());
    c::ProbeResult r;
    EXPECT_EQ(k.parse(src, r), 1) << k.name;
    EXPECT_FALSE(r.has_length) << k.name;
    EXPECT_EQ(r.resolution, k.resolution) << k.name;
  }
  // An infinite 80-bit rate.
  m::Bytes inf = m::aiff(1000, 16, 44100.0);
  size_t comm = 12;
  inf[comm + 16] = 0x7F;
  inf[comm + 17] = 0xFF;
  c::MemorySource src(inf.data(), inf.size());
  c::ProbeResult r;
  EXPECT_EQ(c::parse_aiff(src, r), 1);
  EXPECT_FALSE(r.has_length);
}

TEST(ClipParsers, LyingSizesAndCounts) {
  c::ProbeResult r;
  // WAVE whose RIFF and chunk sizes claim gigabytes.
  m::Bytes wav = m::wave(1, 2, 44100, 16, 16);
  wav[4] = wav[5] = wav[6] = wav[7] = 0xFF;
  wav[16] = wav[17] = wav[18] = wav[19] = 0xFF;  // "fmt " size
  c::MemorySource wsrc(wav.data(), wav.size());
  EXPECT_EQ(c::parse_wave(wsrc, r), 1);  // "fmt " comes first; its 18 bytes are there
  m::Bytes no_fmt = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W',  'A',
                     'V', 'E', 'L', 'I', 'S',  'T',  0xFF, 0xFF, 0xFF, 0x7F};
  c::MemorySource nsrc(no_fmt.data(), no_fmt.size());
  EXPECT_EQ(c::parse_wave(nsrc, r), 0);
  // MIDI with a meta length past the end.
  m::Bytes meta = {'M', 'T', 'h', 'd', 0xFF, 0x03, 0x8F, 0xFF, 0xFF, 0x7F, 'a'};
  c::MemorySource tsrc(meta.data(), meta.size());
  c::ProbeResult title;
  EXPECT_EQ(c::parse_midi_title(tsrc, title), 1);
  EXPECT_FALSE(title.has_title);
  // QuickTime whose first atom claims to end far past the file.
  m::Bytes qt = m::quicktime(600, 600, 320, 240, true, 16);
  qt[0] = qt[1] = qt[2] = qt[3] = 0xFF;
  c::MemorySource qsrc(qt.data(), qt.size());
  EXPECT_EQ(c::parse_qt_atoms(qsrc, r), 0);
  // A sequence header with a reserved frame-rate code: rate 0.
  m::Bytes seq = m::mpeg_sequence_header(352, 240, 1, 12, 2875);
  c::MemorySource ssrc(seq.data(), seq.size());
  c::ProbeResult sr;
  EXPECT_EQ(c::parse_mpeg(ssrc, sr), 1);
  EXPECT_EQ(sr.resolution, "352x240,0,0");
}

TEST(ClipParsers, AudioSyncNeedsFollowingFrames) {
  int table[4][16];
  c::fill_bitrate_table(table);
  EXPECT_EQ(table[0][5], -1);
  EXPECT_EQ(table[1][9], 128);
  EXPECT_EQ(table[2][14], 384);
  EXPECT_EQ(table[3][14], 448);
  EXPECT_EQ(table[3][15], -1);
  m::Bytes four = m::mpeg_audio_frames(3, 9, 0, 4);
  EXPECT_TRUE(c::mpeg_audio_sync_marker(table, four.data(), four.size(), 3));
  m::Bytes three = m::mpeg_audio_frames(3, 9, 0, 3);
  EXPECT_FALSE(c::mpeg_audio_sync_marker(table, three.data(), three.size(), 3));
  EXPECT_TRUE(c::mpeg_audio_sync_marker(table, nullptr, 0, -1));
  // A free-format header has no frame length and confirms nothing.
  m::Bytes free_format = {0xFF, 0xFB, 0x00, 0x00, 0xFF, 0xFB, 0x00, 0x00};
  EXPECT_FALSE(c::mpeg_audio_sync_marker(table, free_format.data(), free_format.size(), 1));
  // Layer I frames are counted in four-byte slots.
  m::Bytes layer1 = m::mpeg_audio_frames(1, 12, 0, 4);
  EXPECT_TRUE(c::mpeg_audio_sync_marker(table, layer1.data(), layer1.size(), 3));
}

TEST(ClipParsers, FieldsAndNumbers) {
  const uint8_t bytes[] = {0xAB, 0xCD, 0xEF, 0x12};
  EXPECT_EQ(c::field(bytes, 4, 0, 12), 0xABCu);
  EXPECT_EQ(c::field(bytes, 4, 12, 12), 0xDEFu);
  EXPECT_EQ(c::field(bytes, 4, 28, 4), 0x2u);
  EXPECT_EQ(c::field(bytes, 4, 30, 4), 0u);  // reaches past the end
  EXPECT_EQ(c::msb_long(bytes), 0xABCDEF12u);
  EXPECT_EQ(c::lsb_long(bytes), 0x12EFCDABu);
  for (double v : {44100.0, 22050.0, 48000.0, 8000.0, 11025.0, 1.5, -96000.0}) {
    EXPECT_DOUBLE_EQ(c::ieee_extended(m::ieee_extended(v).data()), v);
  }
  // 44100 as the bytes an AIFF file carries.
  const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
  EXPECT_DOUBLE_EQ(c::ieee_extended(rate), 44100.0);
  const uint8_t zero[10] = {};
  EXPECT_EQ(c::ieee_extended(zero), 0.0);
}

}  // namespace
