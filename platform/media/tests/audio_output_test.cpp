/*
 * Checks sample format conversion, then playback through outputs opened on a simulated device, on
 * an ALSA setup that writes to a file, and with settings under which opening must fail. Sound
 * settings go into a temporary home before the output is opened, since opening acts on them. In
 * the simulated tests a second thread writes while the test thread moves a virtual clock, and the
 * device's file shows what was accepted. Waiting for that file to grow, or for a thread to wait on
 * the clock, keeps the two in step before the next advance.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/clock.h"
#include "platform/media/audio_output.h"
#include "sound_fixtures.h"
#include "testkit/home.h"

namespace media = platform::media;
using namespace soundtest;

namespace {

// Copies the values in the host's byte order, so expected samples can be written as numbers and
// compared with raw buffers.
template <typename T>
std::vector<uint8_t> bytes_of(std::initializer_list<T> values) {
  std::vector<uint8_t> b(values.size() * sizeof(T));
  std::memcpy(b.data(), values.begin(), b.size());
  return b;
}

struct ConversionCase {
  const char* what;
  AudioFormat from, to;
  std::vector<uint8_t> in, out;
};

TEST(AudioConverter, ConvertsSampleTypesAndChannelsExactly) {
  // Unsigned 8-bit silence is 0x80, so 0xFF becomes (255 - 128) * 256 = 0x7F00 and 0x00 becomes
  // -0x8000. Float and 16-bit differ by a factor of 32768: 16384 / 32768 = 0.5. A 16-bit stereo
  // frame takes 4 bytes, so the fifth byte of the last case has no frame to belong to.
  const ConversionCase cases[] = {
      {"8-bit mono to 16-bit stereo: the same sound on both channels",
       {22050, 1, SampleType::U8},
       {22050, 2, SampleType::S16},
       {0x80, 0xFF, 0x00},
       bytes_of<int16_t>({0, 0, 0x7F00, 0x7F00, -0x8000, -0x8000})},
      {"stereo to mono: the mean of the channels",
       {44100, 2, SampleType::S16},
       {44100, 1, SampleType::S16},
       bytes_of<int16_t>({100, 300, -2000, -4000}),
       bytes_of<int16_t>({200, -3000})},
      {"16-bit to float",
       {8000, 1, SampleType::S16},
       {8000, 1, SampleType::F32},
       bytes_of<int16_t>({16384, -32768}),
       bytes_of<float>({0.5f, -1.0f})},
      {"float to 16-bit",
       {8000, 1, SampleType::F32},
       {8000, 1, SampleType::S16},
       bytes_of<float>({0.5f, -1.0f}),
       bytes_of<int16_t>({16384, -32768})},
      {"a partial frame at the end is left out",
       {8000, 2, SampleType::S16},
       {8000, 2, SampleType::S16},
       {1, 2, 3, 4, 5},
       {1, 2, 3, 4}},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto conv = media::AudioConverter::create(c.from, c.to);
    ASSERT_TRUE(conv);
    std::vector<uint8_t> out;
    conv->convert(c.in, out);
    // Flush appends to the same buffer, so anything the converter held back is part of the
    // comparison.
    conv->flush(out);
    EXPECT_EQ(out, c.out);
  }
}

TEST(AudioConverter, RateConversionKeepsLengthAndPitch) {
  const AudioFormat from{22050, 1, SampleType::U8}, to{44100, 1, SampleType::U8};
  const auto in = sine_u8(22050, 1, 440, 22050);  // one second
  auto conv = media::AudioConverter::create(from, to);
  ASSERT_TRUE(conv);
  std::vector<uint8_t> out;
  // In pieces, as a stream arrives.
  for (size_t at = 0; at < in.size(); at += 1000)
    conv->convert({in.data() + at, std::min<size_t>(1000, in.size() - at)}, out);
  conv->flush(out);
  // One byte is one frame here, and doubling the rate turns 22050 frames into about 44100.
  EXPECT_NEAR(static_cast<double>(out.size()), 44100.0, 64.0);
  int rising = 0;
  // Counts upward crossings of the midpoint 128. A sine makes one per cycle, so one second at 440
  // Hz gives about 440.
  for (size_t i = 1; i < out.size(); ++i) rising += out[i - 1] < 128 && out[i] >= 128;
  EXPECT_NEAR(rising, 440, 2);
  EXPECT_FALSE(media::AudioConverter::create({0, 1, SampleType::U8}, to));
}

// Opens an output on a simulated device that runs on a virtual clock. Members are destroyed in
// reverse order, so the output goes before the clock and the home that holds its file.
class SimulatedOutput : public testing::Test {
 protected:
  // Bytes the device has accepted so far; with 8-bit mono this is also the number of frames.
  size_t kept() { return read_file(kept_).size(); }

  void SetUp() override {
    kept_ = home_.path() / "played.raw";
    sound::Settings s;
    s.backend = sound::Backend::Simulated;
    s.outputs.push_back({"Speakers", 0xFFF, 2, kept_.string(), ""});
    sound::write_settings(s);
    // One frame a millisecond: the buffer holds 100 frames.
    out_ = media::open_audio_output({1000, 1, SampleType::U8});
    ASSERT_TRUE(out_);
  }

  testkit::TempHome home_;
  platform::ScopedVirtualClock clock_;
  fs::path kept_;
  std::unique_ptr<media::AudioOutput> out_;
};

TEST_F(SimulatedOutput, PlaysAtItsRateOnTheClock) {
  std::vector<uint8_t> sound(250);
  // All 250 bytes differ, so a lost, repeated or reordered one shows up in the file.
  for (size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<uint8_t>(i);
  // 250 frames do not fit into a buffer of 100, so the write blocks until the clock moves and
  // needs a thread of its own.
  auto writer =
      std::async(std::launch::async, [&] { return out_->write(sound.data(), sound.size()); });
  ASSERT_TRUE(eventually([&] { return kept() == 100; }));  // the buffer filled at once
  ASSERT_TRUE(clock_->await_waiters(1));                   // and the write waits
  EXPECT_EQ(kept(), 100u);
  EXPECT_EQ(out_->played_frames(), 0u);

  // 50 ms play 50 frames, which makes room for 50 more: 100 + 50 = 150 accepted.
  clock_->advance(50);
  ASSERT_TRUE(eventually([&] { return kept() == 150; }));
  EXPECT_EQ(out_->played_frames(), 50u);

  // With 150 frames played, the last 100 fit into the buffer and the write returns before they are
  // heard.
  clock_->advance(100);
  EXPECT_EQ(writer.get(), 250u);
  EXPECT_EQ(read_file(kept_), sound);

  auto drained = std::async(std::launch::async, [&] { out_->drain(); });
  ASSERT_TRUE(clock_->await_waiters(1));
  // 150 + 99 = 249 leaves one frame unplayed, so the drain must still wait. The 20 ms below are
  // real time, not virtual.
  clock_->advance(99);
  EXPECT_EQ(drained.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  EXPECT_EQ(out_->played_frames(), 249u);
  clock_->advance(1);
  drained.get();
  EXPECT_EQ(out_->played_frames(), 250u);

  // Idle for a while, the device starts again with the next sound.
  clock_->advance(1000);
  EXPECT_EQ(out_->write(sound.data(), 10), 10u);
  EXPECT_EQ(out_->played_frames(), 250u);
  clock_->advance(10);
  EXPECT_EQ(out_->played_frames(), 260u);
}

TEST_F(SimulatedOutput, PauseHoldsAndStopEndsAWaitingWrite) {
  std::vector<uint8_t> sound(300, 0x80);
  auto writer =
      std::async(std::launch::async, [&] { return out_->write(sound.data(), sound.size()); });
  ASSERT_TRUE(eventually([&] { return kept() == 100; }));
  clock_->advance(30);
  ASSERT_TRUE(eventually([&] { return kept() == 130; }));
  out_->pause(true);
  // While paused, time neither plays frames nor makes room, so the blocked write stays at 130.
  clock_->advance(500);
  EXPECT_EQ(out_->played_frames(), 30u);
  EXPECT_EQ(kept(), 130u);
  out_->pause(false);
  clock_->advance(20);
  ASSERT_TRUE(eventually([&] { return kept() == 150; }));
  EXPECT_EQ(out_->played_frames(), 50u);

  // Stopping drops the 100 buffered frames and wakes the writer, which reports the 150 it got in
  // rather than the 300 asked for.
  out_->stop();
  EXPECT_EQ(writer.get(), 150u);  // what fitted before the stop
  EXPECT_EQ(out_->played_frames(), 50u);
  clock_->advance(100);
  EXPECT_EQ(out_->played_frames(), 50u);  // the rest was dropped
  EXPECT_FALSE(out_->failed());

  // Closed for good: a write that comes later returns at once, as does a drain.
  out_->close();
  EXPECT_EQ(out_->write(sound.data(), sound.size()), 0u);
  out_->drain();
}

TEST(AlsaOutput, FileDeviceReceivesTheStreamConvertedToWhatItTakes) {
  testkit::TempHome home;
  const auto in = sine_u8(22050, 1, 1000, 5000);
  for (bool stereo_only : {false, true}) {
    SCOPED_TRACE(stereo_only ? "device takes stereo only" : "device takes the stream as it is");
    const fs::path played = home.path() / (stereo_only ? "stereo.raw" : "same.raw");
    sound::write_settings(alsa_files(played, "/dev/null", stereo_only));
    std::string error;
    auto out = media::open_audio_output({22050, 1, SampleType::U8}, &error);
    ASSERT_TRUE(out) << error;
    EXPECT_EQ(out->write(in.data(), in.size()), in.size());
    out->drain();
    EXPECT_FALSE(out->failed());
    out.reset();  // closing the device writes the rest of the file
    std::vector<uint8_t> expected = in;
    if (stereo_only) {
      expected.clear();
      // Each mono sample is expected twice, once for the left and once for the right channel.
      for (uint8_t v : in) expected.insert(expected.end(), {v, v});
    }
    EXPECT_EQ(read_file(played), expected);
  }
}

TEST(AudioOutputDevice, WithoutADeviceOpeningFailsAtOnceWithAReason) {
  testkit::TempHome home;
  struct Case {
    const char* what;
    sound::Settings settings;
  } cases[] = {
      {"no backend", {sound::Backend::None, {}, {}, {}}},
      {"simulated, no output",
       {sound::Backend::Simulated, {}, {{"In", 0xFFF, 2, "silence", ""}}, {}}},
      {"simulated output in use",
       {sound::Backend::Simulated, {}, {}, {{"Out", 0xFFF, 2, "", "open"}}}},
      {"an ALSA device that is not there",
       {sound::Backend::Alsa, {"", "zentaro-no-such-device", "", ""}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sound::write_settings(c.settings);
    std::string error;
    // The error string is new for each case, so a message left from an earlier one cannot satisfy
    // the check.
    EXPECT_FALSE(media::open_audio_output({44100, 2, SampleType::S16}, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
