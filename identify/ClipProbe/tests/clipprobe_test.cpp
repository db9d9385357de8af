// The probe over real files: kinds, format names, lengths, resolutions and titles.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "identify/ClipProbe.h"
#include "platform/paths.h"
#include "testkit/home.h"
#include "testkit/media_files.h"

namespace fs = std::filesystem;
namespace m = testkit::media;

namespace {

class ClipProbeTest : public ::testing::Test {
 protected:
  CString Write(const char* name, const m::Bytes& bytes) {
    return CString(m::write_file(dir_ / name, bytes).string());
  }
  fs::path dir_ = testkit::make_temp_dir("clipprobe");
};

struct Probed {
  int init = 0;
  CString format, resolution, title;
  double length = -1;
  bool has_length = false, has_title = false;
};

Probed Probe(const CString& path) {
  CClipProbe probe;
  Probed p;
  p.init = probe.Init(path);
  probe.GetFormat(p.format);
  probe.GetResolution(p.resolution);
  p.has_length = probe.GetLength(&p.length);
  p.has_title = probe.GetTitle(p.title);
  return p;
}

TEST(ClipProbeKind, ExtensionDecidesTheKindWithoutRegardToCase) {
  struct Case {
    const char* path;
    KindOfFile kind;
  };
  const Case cases[] = {
      {"C:\\music\\song.Mp3", KIND_MPEG},
      {"x.wav", KIND_WAVE},
      {"x.MPEG", KIND_MPEG},
      {"x.m1v", KIND_MPEG},
      {"x.enc", KIND_MPEG},
      {"x.avi", KIND_AVI},
      {"x.qt", KIND_QT},
      {"x.MOV", KIND_QT},
      {"x.rmi", KIND_MIDI},
      {"x.smf", KIND_MIDI},
      {"D:\\Track01.cda", KIND_CDDA},
      {"x.snd", KIND_AU},
      {"x.aifc", KIND_AIFF},
      {"AVSEQ01.DAT", KIND_VCD_MPEG},
      {"x.txt", KIND_UNKNOWN},
      // Without a point the whole path is compared.
      {"C:\\music\\WAV", KIND_UNKNOWN},
      {"WAV", KIND_WAVE},
      {"a.b\\c", KIND_UNKNOWN},
  };
  for (const Case& c : cases) EXPECT_EQ(CClipProbe::GetKindOfFile(c.path), c.kind) << c.path;
}

TEST_F(ClipProbeTest, AudioHeaders) {
  // AIFF with the rate as an 80-bit number; frames / rate.
  Probed aiff = Probe(Write("a.aiff", m::aiff(441000, 16, 44100.0)));
  EXPECT_EQ(aiff.init, 1);
  EXPECT_EQ(aiff.format, "AIFF");
  EXPECT_EQ(aiff.resolution, "0x0,16,44100");
  EXPECT_DOUBLE_EQ(aiff.length, 10.0);
  Probed aiff22 = Probe(Write("b.aif", m::aiff(22050, 8, 22050.0)));
  EXPECT_EQ(aiff22.resolution, "0x0,8,22050");
  EXPECT_DOUBLE_EQ(aiff22.length, 1.0);

  // AU: 16-bit linear, 8000 Hz mono, 16000 bytes -> 1 s.
  Probed au = Probe(Write("a.au", m::au(16000, 3, 8000, 1, 16000)));
  EXPECT_EQ(au.format, "AU");
  EXPECT_EQ(au.resolution, "0x0,16,8000");
  EXPECT_DOUBLE_EQ(au.length, 1.0);
  // Unknown size: the file's length (24 + 8000 bytes) stands for it; 0 channels read as 1.
  Probed au_unknown = Probe(Write("b.snd", m::au(0xFFFFFFFF, 2, 8000, 0, 8000)));
  EXPECT_EQ(au_unknown.resolution, "0x0,8,8000");
  EXPECT_DOUBLE_EQ(au_unknown.length, 8024.0 / 8000.0);

  // WAVE: whole file / average bytes per second.
  Probed wav = Probe(Write("a.wav", m::wave(1, 2, 44100, 16, 176400)));
  EXPECT_EQ(wav.format, "WAVE");
  EXPECT_EQ(wav.resolution, "0x0,16,44100");
  EXPECT_NEAR(wav.length, (176400.0 + 46) / 176400.0, 1e-9);
  CClipProbe probe(Write("b.wav", m::wave(1, 2, 44100, 16, 176400)));
  double samples = 0;
  EXPECT_EQ(probe.GetSampleNum(&samples), 1);
  EXPECT_DOUBLE_EQ(samples, 44100.0);
  // MPEG Layer 3 inside WAVE.
  EXPECT_EQ(Probe(Write("c.wav", m::wave(0x55, 2, 44100, 0, 1000, 16000))).format, "MPEG AUDIO");

  // The track file of an audio CD: 3:25:40 -> 205.0.
  Probed cda = Probe(Write("Track01.cda", m::cda(1, 3, 25, 40)));
  EXPECT_EQ(cda.format, "CD Audio");
  EXPECT_EQ(cda.resolution, "0x0,16,44100");
  EXPECT_DOUBLE_EQ(cda.length, 205.0);
}

TEST_F(ClipProbeTest, AviReportsTheLastStreamFormatsBits) {
  Probed video_only = Probe(Write("a.avi", m::avi(33367, 300, 320, 240, {{false, 24}})));
  EXPECT_EQ(video_only.format, "AVI");
  EXPECT_EQ(video_only.resolution, "320x240,24,29");
  EXPECT_NEAR(video_only.length, 300 * 0.033367, 1e-9);
  Probed with_audio = Probe(Write("b.avi", m::avi(40000, 25, 640, 480, {{false, 24}, {true, 16}})));
  EXPECT_EQ(with_audio.resolution, "640x480,16,25");
  EXPECT_DOUBLE_EQ(with_audio.length, 1.0);
  // 0 microseconds per frame: no length, rate 0, no division.
  Probed zero = Probe(Write("c.avi", m::avi(0, 25, 160, 120, {{false, 8}})));
  EXPECT_EQ(zero.init, 1);
  EXPECT_FALSE(zero.has_length);
  EXPECT_EQ(zero.resolution, "160x120,8,0");
}

TEST_F(ClipProbeTest, MidiLengthAndTitle) {
  // 960 ticks at 480 per quarter and 500000 us per quarter: 1 second.
  Probed named = Probe(Write("a.mid", m::midi({{0x03, "Evening Song   "}}, 500000, 960)));
  EXPECT_EQ(named.init, 1);
  EXPECT_EQ(named.format, "MIDI");
  EXPECT_EQ(named.resolution, "0x0,0,0");
  EXPECT_DOUBLE_EQ(named.length, 1.0);
  EXPECT_TRUE(named.has_title);
  EXPECT_EQ(named.title, "Evening Song");
  // A copyright notice (type 2) is passed over; a text event gives the title.
  EXPECT_EQ(Probe(Write("b.mid", m::midi({{0x02, "(c)"}, {0x01, "Text"}}, 250000, 480))).title,
            "Text");
  // A lyric first: no title.
  Probed lyric = Probe(Write("c.mid", m::midi({{0x05, "la la"}, {0x03, "Name"}}, 500000, 480)));
  EXPECT_EQ(lyric.init, 1);
  EXPECT_FALSE(lyric.has_title);
  // A Japanese track name (CP932 in the file) becomes UTF-8.
  EXPECT_EQ(Probe(Write("d.mid", m::midi({{0x03, "\x93\xfa\x96\x7b"}}, 500000, 480))).title,
            "日本");
  // A file the sequencer cannot play gives nothing.
  EXPECT_EQ(Probe(Write("f.mid", {'M', 'T', 'h', 'd', 0, 0})).init, 0);
  // A name of 200 bytes: its length is a variable-length number.
  std::string long_name(200, 'x');
  EXPECT_EQ(Probe(Write("e.mid", m::midi({{0x03, long_name}}, 500000, 480))).title, long_name);
}

TEST_F(ClipProbeTest, MpegVideoSystemAndAudio) {
  // MPEG-1 video elementary stream, 352x240, frame-rate code 4, 1150000 bit/s.
  m::Bytes es = m::mpeg_sequence_header(352, 240, 1, 4, 2875);
  m::pad_to(es, 143750);  // 1 second at 1150000 bit/s
  Probed v1 = Probe(Write("a.mpg", es));
  EXPECT_EQ(v1.format, "MPEG");
  EXPECT_EQ(v1.resolution, "352x240,0,30");
  EXPECT_DOUBLE_EQ(v1.length, 1.0);

  // MPEG-2 program stream, 720x480, aspect code 2: width 720 x 1.33333 = 959.
  m::Bytes ps = m::mpeg_pack_header(true, 25000);  // 25000 x 50 bytes/s = 10 Mbit/s
  m::Bytes seq = m::mpeg_sequence_header(720, 480, 2, 4, 0x3FFFF);
  ps.insert(ps.end(), seq.begin(), seq.end());
  m::pad_to(ps, 2500000);
  Probed v2 = Probe(Write("b.mpg", ps));
  EXPECT_EQ(v2.resolution, "959x480,0,30");
  EXPECT_EQ(v2.format, "MPEG2");
  EXPECT_DOUBLE_EQ(v2.length, 2.0);

  // MPEG-1 system stream: the pack's mux rate gives the length.
  m::Bytes sys = m::mpeg_pack_header(false, 3528);  // 3528 x 400 bit/s
  m::Bytes seq1 = m::mpeg_sequence_header(352, 288, 1, 3, 2875);
  sys.insert(sys.end(), seq1.begin(), seq1.end());
  m::pad_to(sys, 3528 * 50 * 3);
  Probed s1 = Probe(Write("c.mpeg", sys));
  EXPECT_EQ(s1.format, "MPEG");
  EXPECT_EQ(s1.resolution, "352x288,0,25");
  EXPECT_DOUBLE_EQ(s1.length, 3.0);

  // Plain Layer III audio: kind MPEG AUDIO, rate from the frame, bit rate from the table.
  m::Bytes mp3 = m::mpeg_audio_frames(3, 9, 0, 40);  // 128 kbit/s, 44100 Hz
  Probed a = Probe(Write("song.Mp3", mp3));
  EXPECT_EQ(a.format, "MPEG AUDIO");
  EXPECT_EQ(a.resolution, "0x0,0,44100");
  EXPECT_DOUBLE_EQ(a.length, mp3.size() * 8.0 / 128000.0);
  // Layer II at 48 kHz.
  EXPECT_EQ(Probe(Write("b.mp2", m::mpeg_audio_frames(2, 12, 1, 8))).resolution, "0x0,0,48000");

  // A sequence header with the variable bit rate marker and no pack header: no length.
  m::Bytes vbr = m::mpeg_sequence_header(352, 240, 1, 4, 0x3FFFF);
  Probed nv = Probe(Write("c.m1v", vbr));
  EXPECT_EQ(nv.init, 1);
  EXPECT_FALSE(nv.has_length);
  EXPECT_EQ(nv.resolution, "352x240,0,30");

  // A system stream without video is audio.
  m::Bytes sa = m::mpeg_pack_header(false, 3528);
  m::Bytes frames = m::mpeg_audio_frames(2, 10, 0, 8);
  sa.insert(sa.end(), frames.begin(), frames.end());
  Probed sysaudio = Probe(Write("d.mpg", sa));
  EXPECT_EQ(sysaudio.format, "MPEG AUDIO");
  EXPECT_EQ(sysaudio.resolution, "0x0,0,44100");
}

TEST_F(ClipProbeTest, VideoCdTrackFiles) {
  m::Bytes ps = m::mpeg_pack_header(false, 3528);
  m::Bytes seq = m::mpeg_sequence_header(352, 240, 1, 4, 2875);
  ps.insert(ps.end(), seq.begin(), seq.end());
  m::pad_to(ps, 5000);
  // Pack in the first sector's user data.
  Probed first = Probe(Write("AVSEQ01.DAT", m::vcd_dat(ps)));
  EXPECT_EQ(first.init, 1);
  EXPECT_EQ(first.format, "MPEG");
  EXPECT_EQ(first.resolution, "352x240,0,30");
  // After 30 empty sectors.
  EXPECT_EQ(Probe(Write("AVSEQ02.DAT", m::vcd_dat(ps, 30))).resolution, "352x240,0,30");
  // Neither: read as WAVE (then AVI).
  Probed wav = Probe(Write("MUSIC01.DAT", m::wave(1, 2, 44100, 16, 4000)));
  EXPECT_EQ(wav.init, 1);
  EXPECT_EQ(wav.resolution, "0x0,16,44100");
  EXPECT_EQ(Probe(Write("x.DAT", m::avi(40000, 25, 352, 240, {{false, 24}}))).resolution,
            "352x240,24,25");
  // A RIFF file that is none of these fails.
  m::Bytes junk = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'J', 'U', 'N', 'K'};
  EXPECT_EQ(Probe(Write("y.DAT", junk)).init, 0);
}

TEST_F(ClipProbeTest, OnlyTheMpegScansEstimateIsMeasuredByTheGraph) {
  // A WAVE file that the MPEG parser reads through its RIFF fallback: the WAVE parser's
  // length (whole file / average bytes a second) is the answer, although the graph
  // measures the samples (1 s here, as the stated byte rate is half the real one).
  const m::Bytes wav = m::wave(1, 2, 44100, 16, 176400, 88200);
  for (const char* name : {"music.mpg", "MUSIC02.DAT"}) {
    Probed p = Probe(Write(name, wav));
    EXPECT_EQ(p.init, 1) << name;
    EXPECT_EQ(p.resolution, "0x0,16,44100") << name;
    EXPECT_DOUBLE_EQ(p.length, wav.size() / 88200.0) << name;
  }
}

TEST_F(ClipProbeTest, APathTooLongForTheGraphKeepsTheEstimate) {
  // Cut to 259 units, the long path names another, longer MPEG file: the graph is not
  // asked, and the header's estimate stands.
  const std::string dir = dir_.string() + "/";
  ASSERT_LT(dir.size(), 200u);
  const std::string other = dir + std::string(259 - dir.size(), 'p');
  m::write_file(other, m::mpeg_audio_frames(3, 9, 0, 400));
  const m::Bytes mp3 = m::mpeg_audio_frames(3, 9, 0, 40);
  const std::string longer = other + ".mpg";
  m::write_file(longer, mp3);
  Probed p = Probe(CString(longer));
  EXPECT_EQ(p.init, 1);
  EXPECT_EQ(p.format, "MPEG AUDIO");
  EXPECT_DOUBLE_EQ(p.length, mp3.size() * 8.0 / 128000.0);
}

TEST_F(ClipProbeTest, QuickTimeFromAtoms) {
  Probed qt = Probe(Write("a.mov", m::quicktime(600, 3000, 640, 480)));
  EXPECT_EQ(qt.init, 1);
  EXPECT_EQ(qt.format, "QuickTime");
  EXPECT_EQ(qt.resolution, "640x480,0,0");
  EXPECT_DOUBLE_EQ(qt.length, 5.0);
  // Movie data first: the atoms are read from behind it.
  Probed late = Probe(Write("b.qt", m::quicktime(1000, 2500, 320, 180, true, 200000)));
  EXPECT_EQ(late.resolution, "320x180,0,0");
  EXPECT_DOUBLE_EQ(late.length, 2.5);
  // A time scale of 0 gives no length, and so no result.
  EXPECT_EQ(Probe(Write("c.mov", m::quicktime(0, 100, 320, 240))).init, 0);
}

TEST_F(ClipProbeTest, FailedInitHidesEverythingAndInitResetsFlags) {
  CClipProbe probe(Write("a.mid", m::midi({{0x03, "Title"}}, 500000, 480)));
  CString title;
  ASSERT_EQ(probe.GetTitle(title), 1);
  // A second file without a title: the old title is not reported.
  ASSERT_EQ(probe.Init(Write("b.mid", m::midi({}, 500000, 480))), 1);
  CString again = "untouched";
  EXPECT_EQ(probe.GetTitle(again), 0);
  EXPECT_EQ(again, "untouched");
  // A file that does not exist: every getter answers 0.
  EXPECT_EQ(probe.Init(CString((dir_ / "missing.wav").string())), 0);
  CString format;
  double length = -1;
  EXPECT_EQ(probe.GetFormat(format), 0);
  EXPECT_EQ(probe.GetLength(&length), 0);
  EXPECT_EQ(length, -1);
  // An unknown kind is a failure.
  EXPECT_EQ(probe.Init(Write("notes.txt", {'h', 'i'})), 0);
  // The copy carries everything.
  CClipProbe good(Write("c.au", m::au(16000, 3, 8000, 1, 16000)));
  CClipProbe copy = good;
  CString res;
  EXPECT_EQ(copy.GetResolution(res), 1);
  EXPECT_EQ(res, "0x0,16,8000");
}

TEST_F(ClipProbeTest, ANamedPipeIsNoMediaFileAndNeverBlocks) {
  const fs::path fifo = dir_ / "stream.mp3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  CClipProbe probe{CString(fifo.string())};  // nobody writes: an open that waits would hang here
  CString format;
  EXPECT_EQ(probe.GetFormat(format), 0);
  EXPECT_EQ(probe.Init(CString(fifo.string())), 0);
}

TEST_F(ClipProbeTest, DriveLetterPathsAreProbed) {
  ASSERT_TRUE(platform::path::set_drive('M', dir_));
  Write("Track02.cda", m::cda(2, 1, 2, 0));
  Probed p = Probe("M:\\TRACK02.CDA");
  EXPECT_EQ(p.init, 1);
  EXPECT_DOUBLE_EQ(p.length, 62.0);
}

}  // namespace
