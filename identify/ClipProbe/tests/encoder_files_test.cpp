// Files made by the encoder on this machine (scripts/setup installs it), checked against
// the figures the probe must give for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "identify/ClipProbe.h"
#include "testkit/home.h"
#include "testkit/media_files.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int init = 0;
  CString format, resolution;
  double length = -1;
};

Result Probe(const fs::path& p) {
  CClipProbe probe;
  Result r;
  r.init = probe.Init(CString(p.string()));
  probe.GetFormat(r.format);
  probe.GetResolution(r.resolution);
  probe.GetLength(&r.length);
  return r;
}

TEST(EncoderFiles, FiguresOfRealFiles) {
  fs::path d = testkit::make_temp_dir("encoded");
  const std::string video_ntsc = "testsrc=size=352x240:rate=30000/1001:duration=1";
  const std::string tone = "sine=frequency=440:duration=1:sample_rate=44100";

  // MPEG-1 system stream of Video CD size at 29.97 frames a second.
  ASSERT_TRUE(testkit::media::encode({"-f", "lavfi", "-i", video_ntsc, "-c:v", "mpeg1video", "-b:v",
                                      "1150k", "-f", "mpeg", (d / "vcd.mpg").string()}));
  Result vcd = Probe(d / "vcd.mpg");
  EXPECT_EQ(vcd.init, 1);
  EXPECT_EQ(vcd.format, "MPEG");
  EXPECT_EQ(vcd.resolution, "352x240,0,30");

  // MPEG-2 program stream, 720x480 at 4:3 (aspect code 2).
  ASSERT_TRUE(testkit::media::encode(
      {"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001:duration=1", "-c:v", "mpeg2video",
       "-aspect", "4:3", "-f", "vob", (d / "dvd.mpg").string()}));
  Result dvd = Probe(d / "dvd.mpg");
  EXPECT_EQ(dvd.resolution, "959x480,0,30");
  EXPECT_EQ(dvd.format, "MPEG2");
  EXPECT_GT(dvd.length, 0);

  // Layer II audio at 192 kbit/s: about one second.
  ASSERT_TRUE(testkit::media::encode(
      {"-f", "lavfi", "-i", tone, "-c:a", "mp2", "-b:a", "192k", (d / "tone.mp2").string()}));
  Result mp2 = Probe(d / "tone.mp2");
  EXPECT_EQ(mp2.format, "MPEG AUDIO");
  EXPECT_EQ(mp2.resolution, "0x0,0,44100");
  EXPECT_NEAR(mp2.length, 1.0, 0.1);

  // WAVE and AIFF (80-bit rate) of the same tone.
  ASSERT_TRUE(testkit::media::encode(
      {"-f", "lavfi", "-i", tone, "-ac", "2", "-c:a", "pcm_s16le", (d / "tone.wav").string()}));
  Result wav = Probe(d / "tone.wav");
  EXPECT_EQ(wav.resolution, "0x0,16,44100");
  EXPECT_NEAR(wav.length, 1.0, 0.01);
  ASSERT_TRUE(testkit::media::encode(
      {"-f", "lavfi", "-i", tone, "-c:a", "pcm_s16be", (d / "tone.aiff").string()}));
  Result aiff = Probe(d / "tone.aiff");
  EXPECT_EQ(aiff.format, "AIFF");
  EXPECT_EQ(aiff.resolution, "0x0,16,44100");
  EXPECT_DOUBLE_EQ(aiff.length, 1.0);

  // AU written to a pipe: its size is unknown, the file's length stands for it.
  ASSERT_TRUE(testkit::media::encode(
      {"-f", "lavfi", "-i", tone, "-c:a", "pcm_s16be", "-f", "au", "pipe:1"}, d / "tone.au"));
  Result au = Probe(d / "tone.au");
  EXPECT_EQ(au.resolution, "0x0,16,44100");
  EXPECT_NEAR(au.length, 1.0, 0.01);

  // AVI with video and audio: the audio's bits (the last stream format) and 25 frames/s.
  ASSERT_TRUE(testkit::media::encode(
      {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i", tone,
       "-c:v", "mpeg4", "-c:a", "pcm_s16le", (d / "clip.avi").string()}));
  Result avi = Probe(d / "clip.avi");
  EXPECT_EQ(avi.resolution, "320x240,16,25");
  EXPECT_NEAR(avi.length, 1.0, 0.05);

  // QuickTime with its movie header behind the movie data.
  ASSERT_TRUE(
      testkit::media::encode({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
                              "-c:v", "mpeg4", "-f", "mov", (d / "clip.mov").string()}));
  Result mov = Probe(d / "clip.mov");
  EXPECT_EQ(mov.init, 1);
  EXPECT_EQ(mov.resolution, "320x240,0,0");
  EXPECT_NEAR(mov.length, 2.0, 0.05);
  fs::remove_all(d);
}

}  // namespace
