// Files made by the encoder on this machine (scripts/setup installs it), checked against
// the figures the probe must give for them.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The length the encoder package's prober gives a file after its full analysis of the
// streams (seconds); -1 when it cannot.
double FullAnalysisLength(const fs::path& p) {
  std::vector<std::string> args = {"ffprobe",         "-v",  "error",   "-show_entries",
                                   "format=duration", "-of", "csv=p=0", p.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "ffprobe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return out.empty() ? -1 : std::stod(out);
}

}  // namespace

// MPEG files are measured from their headers and time stamps, and come out as the full
// analysis of their streams does, within one frame: program streams of Video CD and DVD
// kind, sound alone in a program stream, Layer III with the encoder's header, with variable
// rate, and with no header at all (whose length the header's bit rate only estimates).
TEST(EncoderFiles, MpegLengthsEqualTheFullAnalysisWithinOneFrame) {
  fs::path d = testkit::make_temp_dir("mpeglengths");
  const std::string tone = "sine=frequency=440:duration=3:sample_rate=44100";
  const std::string dvd = "testsrc=size=720x480:rate=25:duration=3";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    double frame;  // seconds of its longest frame
  } cases[] = {
      {"vcd.mpg",
       {"-f", "lavfi", "-i", "testsrc=size=352x240:rate=30000/1001:duration=3", "-f", "lavfi", "-i",
        tone, "-c:v", "mpeg1video", "-b:v", "1150k", "-c:a", "mp2", "-b:a", "224k", "-f", "mpeg"},
       1001.0 / 30000},
      {"dvd.mpg",
       {"-f",   "lavfi",      "-i",   dvd,  "-f",  "lavfi", "-i",   tone,  "-ac", "2",
        "-c:v", "mpeg2video", "-b:v", "4M", "-bf", "2",     "-c:a", "ac3", "-f",  "vob"},
       0.04},
      {"sound.mpg", {"-f", "lavfi", "-i", tone, "-c:a", "mp2", "-f", "mpeg"}, 1152.0 / 44100},
      {"cbr.mp3",
       {"-f", "lavfi", "-i", tone, "-c:a", "libmp3lame", "-b:a", "128k"},
       1152.0 / 44100},
      {"vbr.mp3", {"-f", "lavfi", "-i", tone, "-c:a", "libmp3lame", "-q:a", "2"}, 1152.0 / 44100},
      {"plain.mp3",
       {"-f", "lavfi", "-i", tone, "-c:a", "libmp3lame", "-b:a", "160k", "-write_xing", "0",
        "-id3v2_version", "0"},
       1152.0 / 44100},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.args.push_back((d / c.name).string());
    ASSERT_TRUE(testkit::media::encode(c.args));
    const double full = FullAnalysisLength(d / c.name);
    ASSERT_GT(full, 0) << "the encoder package's prober (run scripts/setup)";
    Result r = Probe(d / c.name);
    ASSERT_EQ(r.init, 1);
    EXPECT_NEAR(r.length, full, c.frame);
  }
  fs::remove_all(d);
}
