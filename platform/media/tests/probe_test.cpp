// The file source's quick measure of MPEG program streams and MPEG audio files against the
// full analysis of the same files: the same streams, and lengths within one frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../src/file_source.h"
#include "platform/media/source.h"
#include "testkit/home.h"
#include "testkit/media_files.h"

namespace media = platform::media;
namespace detail = platform::media::detail;
namespace fs = std::filesystem;
namespace m = testkit::media;

namespace {

// The longest frame among the streams: a picture, or an audio frame of 1152 (or 1536)
// samples.
double longest_frame(const media::MediaInfo& info) {
  double frame = 0;
  for (const media::StreamInfo& s : info.streams) {
    if (s.kind == media::StreamInfo::Video && s.frame_rate > 0)
      frame = std::max(frame, 1.0 / s.frame_rate);
    if (s.kind == media::StreamInfo::Audio && s.sample_rate > 0)
      frame = std::max(frame, (s.codec == "ac3" ? 1536.0 : 1152.0) / s.sample_rate);
  }
  return frame;
}

void ExpectSameStreams(const media::MediaInfo& quick, const media::MediaInfo& full) {
  EXPECT_EQ(quick.format, full.format);
  ASSERT_EQ(quick.streams.size(), full.streams.size());
  for (size_t i = 0; i < quick.streams.size(); ++i) {
    const media::StreamInfo& q = quick.streams[i];
    const media::StreamInfo& f = full.streams[i];
    SCOPED_TRACE("stream " + std::to_string(i));
    EXPECT_EQ(q.kind, f.kind);
    EXPECT_EQ(q.codec, f.codec);
    EXPECT_EQ(q.sample_rate, f.sample_rate);
    EXPECT_EQ(q.channels, f.channels);
    EXPECT_EQ(q.width, f.width);
    EXPECT_EQ(q.height, f.height);
    EXPECT_NEAR(q.frame_rate, f.frame_rate, 1e-3);
  }
}

void Cut(const fs::path& from, const fs::path& to, double fraction) {
  std::ifstream in(from, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), {});
  std::ofstream(to, std::ios::binary)
      << data.substr(0, static_cast<size_t>(static_cast<double>(data.size()) * fraction));
}

TEST(QuickProbe, LengthsEqualTheFullAnalysisWithinOneFrame) {
  const fs::path d = testkit::make_temp_dir("quickprobe");
  const std::string ntsc = "testsrc=size=352x240:rate=30000/1001:duration=3";
  const std::string dvd = "testsrc=size=720x480:rate=30000/1001:duration=3";
  auto tone = [](int rate, double seconds) {
    return "sine=frequency=440:sample_rate=" + std::to_string(rate) +
           ":duration=" + std::to_string(seconds);
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;  // the encoder's arguments before the output file
  };
  const std::vector<Case> cases = {
      // MPEG-1 program streams of Video CD kind, with and without B pictures, at three
      // frame rates; an audio-only system stream.
      {"vcd.mpg",
       {"-f", "lavfi", "-i", ntsc, "-f", "lavfi", "-i", tone(44100, 3), "-c:v", "mpeg1video",
        "-b:v", "1150k", "-c:a", "mp2", "-b:a", "224k", "-f", "mpeg"}},
      {"vcd_b.mpg",
       {"-f", "lavfi", "-i", ntsc, "-f", "lavfi", "-i", tone(44100, 3), "-c:v", "mpeg1video", "-bf",
        "2", "-c:a", "mp2", "-f", "mpeg"}},
      {"pal.mpg",
       {"-f", "lavfi", "-i", "testsrc=size=352x288:rate=25:duration=3", "-f", "lavfi", "-i",
        tone(44100, 3), "-ac", "2", "-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}},
      {"film.mpg",
       {"-f", "lavfi", "-i", "testsrc=size=352x240:rate=24000/1001:duration=3", "-f", "lavfi", "-i",
        tone(48000, 3), "-c:v", "mpeg1video", "-c:a", "libmp3lame", "-f", "mpeg"}},
      {"sound.mpg", {"-f", "lavfi", "-i", tone(48000, 3), "-c:a", "mp2", "-f", "mpeg"}},
      // MPEG-2 program streams of DVD kind: MPEG or AC-3 sound, two sound streams, a
      // file larger than the end that is read for time stamps.
      {"dvd.mpg", {"-f",           "lavfi", "-i",         dvd,   "-f", "lavfi", "-i",
                   tone(48000, 3), "-c:v",  "mpeg2video", "-bf", "2",  "-g",    "15",
                   "-aspect",      "4:3",   "-c:a",       "mp2", "-f", "vob"}},
      {"dvd_ac3.mpg", {"-f",           "lavfi", "-i",   dvd,    "-f",         "lavfi", "-i",
                       tone(48000, 3), "-ac",   "2",    "-c:v", "mpeg2video", "-b:v",  "4M",
                       "-aspect",      "16:9",  "-c:a", "ac3",  "-f",         "vob"}},
      {"dvd_two.mpg",
       {"-f",    "lavfi",      "-i",           dvd,    "-f", "lavfi", "-i", tone(48000, 3), "-f",
        "lavfi", "-i",         tone(48000, 3), "-map", "0",  "-map",  "1",  "-map",         "2",
        "-c:v",  "mpeg2video", "-c:a",         "ac3",  "-f", "vob"}},
      // MPEG audio: constant rate with its Info header and tags, variable rate with its
      // Xing header, no header at all, MPEG-2 and 2.5 rates, Layer II.
      {"cbr.mp3", {"-f", "lavfi", "-i", tone(44100, 3), "-c:a", "libmp3lame", "-b:a", "128k"}},
      {"vbr.mp3",
       {"-f", "lavfi", "-i", tone(44100, 3), "-ac", "2", "-c:a", "libmp3lame", "-q:a", "2"}},
      {"plain.mp3",
       {"-f", "lavfi", "-i", tone(44100, 3), "-c:a", "libmp3lame", "-b:a", "160k", "-write_xing",
        "0", "-id3v2_version", "0"}},
      {"mono22.mp3", {"-f", "lavfi", "-i", tone(22050, 3), "-c:a", "libmp3lame", "-b:a", "32k"}},
      {"low.mp3", {"-f", "lavfi", "-i", tone(8000, 3), "-c:a", "libmp3lame", "-b:a", "8k"}},
      {"tone.mp2",
       {"-f", "lavfi", "-i", tone(48000, 3), "-ac", "2", "-c:a", "mp2", "-b:a", "256k"}},
  };
  std::vector<std::string> quick_files;
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back((d / c.name).string());
    ASSERT_TRUE(m::encode(args)) << c.name
                                 << ": the encoder could not make the file (run scripts/setup)";
    quick_files.push_back(c.name);
  }
  // An encoder's VBRI header over frames of two bit rates; a program stream cut in half.
  std::vector<int> rates;
  for (int i = 0; i < 200; ++i) rates.push_back(i % 3 ? 9 : 13);
  m::write_file(d / "vbri.mp3", m::mpeg_audio_vbri(rates));
  quick_files.push_back("vbri.mp3");
  Cut(d / "vcd.mpg", d / "half.mpg", 0.5);
  quick_files.push_back("half.mpg");
  ASSERT_GT(fs::file_size(d / "dvd_ac3.mpg"),
            250'000u + 64 * 1024);  // more than the start and end read

  for (const std::string& name : quick_files) {
    SCOPED_TRACE(name);
    detail::MediaFile file;
    ASSERT_EQ(detail::open_media_file((d / name).string(), &file), media::ProbeError::None);
    media::MediaInfo quick, full;
    ASSERT_TRUE(detail::quick_probe(file, &quick));  // measured without the full analysis
    ASSERT_EQ(detail::probe_media_file(file, &full, detail::Depth::Full), media::ProbeError::None);
    ExpectSameStreams(quick, full);
    EXPECT_NEAR(quick.duration, full.duration, longest_frame(full))
        << quick.duration << " vs " << full.duration;
    media::MediaInfo probed;
    ASSERT_EQ(media::probe_file((d / name).string(), &probed), media::ProbeError::None);
    EXPECT_EQ(probed.duration, quick.duration);
  }
  fs::remove_all(d);
}

TEST(QuickProbe, WhatItCannotMeasureIsLeftToTheFullAnalysis) {
  const fs::path d = testkit::make_temp_dir("quickprobe");
  const std::string tone = "sine=frequency=440:sample_rate=44100:duration=3";
  ASSERT_TRUE(m::encode({"-f", "lavfi", "-i", "testsrc=size=64x64:rate=1:duration=1", "-frames:v",
                         "1", (d / "cover.jpg").string()}));
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      // A cover picture in the tag: the full analysis shows it as a stream.
      {"cover.mp3",
       {"-f", "lavfi", "-i", tone, "-i", (d / "cover.jpg").string(), "-map", "0", "-map", "1",
        "-c:a", "libmp3lame", "-c:v", "copy", "-id3v2_version", "3"}},
      // A video elementary stream: no time stamps.
      {"video.m1v",
       {"-f", "lavfi", "-i", "testsrc=size=352x240:rate=25:duration=2", "-c:v", "mpeg1video", "-f",
        "mpeg1video"}},
      {"cbr.mp3", {"-f", "lavfi", "-i", tone, "-c:a", "libmp3lame", "-b:a", "128k"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back((d / c.name).string());
    ASSERT_TRUE(m::encode(args)) << c.name;
  }
  // Cut in half, the file holds half the frames its Info header counts.
  Cut(d / "cbr.mp3", d / "half.mp3", 0.5);
  // A variable rate without a frame count.
  m::Bytes mixed;
  for (int i = 0; i < 100; ++i) {
    const m::Bytes frame = m::mpeg_audio_frames(3, i % 2 ? 9 : 13, 0, 1);
    mixed.insert(mixed.end(), frame.begin(), frame.end());
  }
  m::write_file(d / "mixed.mp3", mixed);
  for (const char* name : {"cover.mp3", "video.m1v", "half.mp3", "mixed.mp3"}) {
    SCOPED_TRACE(name);
    detail::MediaFile file;
    ASSERT_EQ(detail::open_media_file((d / name).string(), &file), media::ProbeError::None);
    media::MediaInfo quick, full, probed;
    EXPECT_FALSE(detail::quick_probe(file, &quick));
    ASSERT_EQ(detail::probe_media_file(file, &full, detail::Depth::Full), media::ProbeError::None);
    ASSERT_EQ(media::probe_file((d / name).string(), &probed), media::ProbeError::None);
    EXPECT_EQ(probed.duration, full.duration);
    EXPECT_EQ(probed.streams.size(), full.streams.size());
  }
  fs::remove_all(d);
}

}  // namespace

// A program that links the media layer starts without FFmpeg's libraries, libcdio's and
// the synthesizer's; the first file it reads opens what reading it needs.
TEST(MediaStack, OpenedWhenAProgramFirstReadsAFile) {
  testkit::TempHome home;
  const fs::path wav = m::write_file(home.path() / "tone.wav", m::wave(1, 2, 44100, 16, 44100 * 4));
  const std::string prog =
      (testkit::bin_dir() / "media_test_helper").string() + " loaded '" + wav.string() + "'";
  FILE* p = popen(prog.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_NE(out.find("before: \n"), std::string::npos) << out;
  EXPECT_NE(out.find("read: 1\n"), std::string::npos) << out;
  const size_t after = out.find("after: ");
  ASSERT_NE(after, std::string::npos) << out;
  EXPECT_NE(out.find("libavformat", after), std::string::npos) << out;
  EXPECT_EQ(out.find("libfluidsynth", after), std::string::npos) << out;
}
