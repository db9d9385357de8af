// The "MPEGVideo" device on the filter graph: the file's pictures in the window the device
// is given, at the destination put, after seeks and steps, painted again into a player's
// device context; the end of a play; a file that cannot be read; the simulated class.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "pictures.h"
#include "platform/clock.h"
#include "platform/gdi/dc.h"
#include "platform/media/mci.h"
#include "platform/media/sound_settings.h"
#include "recorder.h"
#include "testkit/generated_media.h"
#include "testkit/home.h"

namespace media = platform::media;
namespace fs = std::filesystem;
using mediatest::Message;

namespace {

constexpr media::WindowHandle kNotified = 0x4321;

class MciVideoTest : public testing::Test {
 protected:
  void SetUp() override {
    media::sound::Settings quiet;
    quiet.backend = media::sound::Backend::None;  // no card here: the sound keeps time on the clock
    media::sound::write_settings(quiet);
    ASSERT_TRUE(testkit::make_media_file(dir_, {"clip.mpg", 3.0, true}))
        << "ffmpeg could not make the clip";
    player_ = mediatest::make_player_window();
    ASSERT_TRUE(player_);
  }
  void TearDown() override {
    media::close_all_mci_devices();
    DestroyWindow(player_);
  }

  MCIDEVICEID open(const fs::path& file) {
    MCI_OPEN_PARMSA op{};
    const std::string element = file.string();
    op.lpstrDeviceType = "MPEGVideo";
    op.lpstrElementName = element.c_str();
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN,
                              MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_SHAREABLE | MCI_WAIT,
                              reinterpret_cast<DWORD_PTR>(&op)),
              0u);
    return op.wDeviceID;
  }
  template <class Block>
  MCIERROR send(MCIDEVICEID id, UINT msg, DWORD flags, Block* block) {
    return mciSendCommandA(id, msg, flags, reinterpret_cast<DWORD_PTR>(block));
  }
  MCIERROR show_in(MCIDEVICEID id, HWND owner, LONG left, LONG top, LONG width, LONG height) {
    MCI_DGV_WINDOW_PARMSA win{};
    win.hWnd = HandleToDword(owner);
    if (MCIERROR e = send(id, MCI_WINDOW, MCI_DGV_WINDOW_HWND | MCI_WAIT, &win)) return e;
    MCI_DGV_PUT_PARMS put{};
    put.rc = {left, top, width, height};
    return send(id, MCI_PUT, MCI_DGV_PUT_DESTINATION | MCI_DGV_RECT | MCI_WAIT, &put);
  }
  DWORD status(MCIDEVICEID id, DWORD item) {
    MCI_STATUS_PARMS st{};
    st.dwItem = item;
    EXPECT_EQ(send(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &st), 0u);
    return static_cast<DWORD>(st.dwReturn);
  }
  // The streaming thread draws a picture shortly after the command that asked for it:
  // waits (real time, at most 5 s) until the window shows `want` at `scale`; the last
  // difference seen.
  // The largest difference from `want` shown at twice its size, once that is small.
  int await_double_size_picture(HWND window, const std::string& want) {
    const std::string scaled = mediatest::scaled_bilinear(want, 160, 120, 320, 240);
    int worst = 256;
    for (int i = 0; i < 5000 && worst > 3; ++i) {
      worst = mediatest::worst_difference(mediatest::capture(window), scaled, 320, 240);
      if (worst > 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return worst;
  }

  testkit::TempHome home_;
  platform::ScopedVirtualClock clock_;
  mediatest::Recorder rec_;
  fs::path dir_ = testkit::make_temp_dir();
  fs::path clip_ = dir_ / "clip.mpg";
  HWND player_ = nullptr;
};

}  // namespace

// Seek, step, update, put and play through the device, each picture compared with the
// encoder program's own decoding of the picture that position shows.
TEST_F(MciVideoTest, ThePicturesOfTheFileAreShownInTheWindowTheDeviceIsGiven) {
  const std::string picture50 = mediatest::encoder_picture(dir_, clip_, 50);
  const std::string picture51 = mediatest::encoder_picture(dir_, clip_, 51);
  const std::string picture60 = mediatest::encoder_picture(dir_, clip_, 60);
  const MCIDEVICEID id = open(clip_);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(show_in(id, player_, 10, 20, 160, 120), 0u);
  HWND video = GetWindow(player_, GW_CHILD);
  ASSERT_TRUE(video) << "the device's window is a child of the window it was given";
  RECT r;
  GetWindowRect(video, &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right - r.left, 160);

  // A seek shows the picture of the position (25 pictures a second: picture 50 from 2 s;
  // the file's pictures start a little after 0, so the position is taken inside it).
  MCI_SEEK_PARMS seek{};
  seek.dwTo = 2020;
  ASSERT_EQ(send(id, MCI_SEEK, MCI_TO | MCI_WAIT, &seek), 0u);
  EXPECT_TRUE(IsWindowVisible(video));
  // A waited seek returns with its picture shown.
  EXPECT_LE(mediatest::worst_difference(mediatest::capture(video), picture50, 160, 120, 0, 0, 1),
            2);

  // One step: the next picture, paused.
  MCI_DGV_STEP_PARMS step{};
  step.dwFrames = 1;
  ASSERT_EQ(send(id, MCI_STEP, MCI_DGV_STEP_FRAMES | MCI_WAIT, &step), 0u);
  EXPECT_EQ(status(id, MCI_STATUS_POSITION), 2060u);
  EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_PAUSE);
  EXPECT_LE(mediatest::worst_difference(mediatest::capture(video), picture51, 160, 120, 0, 0, 1),
            2);

  // Update paints the picture shown into the player's device context.
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 160;
  bi.bmiHeader.biHeight = -120;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bitmap && bits);
  HGDIOBJ old = SelectObject(dc, bitmap);
  MCI_DGV_UPDATE_PARMS update{};
  update.hDC = reinterpret_cast<DWORD_PTR>(dc);
  update.rc = {0, 0, 160, 120};
  ASSERT_EQ(send(id, MCI_UPDATE,
                 MCI_DGV_UPDATE_HDC | MCI_DGV_UPDATE_PAINT | MCI_DGV_RECT | MCI_WAIT, &update),
            0u);
  platform::gdi::Surface painted;
  painted.width = 160;
  painted.height = 120;
  painted.pixels.resize(160 * 120);
  std::memcpy(painted.pixels.data(), bits, painted.pixels.size() * 4);
  EXPECT_LE(mediatest::worst_difference(painted, picture51, 160, 120), 2);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);

  // A destination twice the size moves the window and scales the picture.
  MCI_DGV_PUT_PARMS put{};
  put.rc = {0, 0, 320, 240};
  ASSERT_EQ(send(id, MCI_PUT, MCI_DGV_PUT_DESTINATION | MCI_DGV_RECT | MCI_WAIT, &put), 0u);
  GetWindowRect(video, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(r.bottom - r.top, 240);
  UpdateWindow(video);
  EXPECT_LE(await_double_size_picture(video, picture51), 3);

  // A play from there to 2.43 s ends with its notification, the window showing picture 60
  // (picture 61 starts at or after the end).
  MCI_PLAY_PARMS play{};
  play.dwCallback = kNotified;
  play.dwTo = 2430;
  ASSERT_EQ(send(id, MCI_PLAY, MCI_TO | MCI_NOTIFY, &play), 0u);
  EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
  clock_->advance(369);
  EXPECT_TRUE(rec_.messages().empty());
  clock_->advance(1);
  auto msgs = rec_.wait_for(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0], (Message{kNotified, media::MM_MCINOTIFY, media::MCI_NOTIFY_SUCCESSFUL,
                              static_cast<LPARAM>(id)}));
  EXPECT_EQ(status(id, MCI_STATUS_POSITION), 2430u);
  EXPECT_LE(await_double_size_picture(video, picture60), 3);

  // Closing releases the graph and its window.
  ASSERT_EQ(mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0), 0u);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_FALSE(IsWindow(video));
}

// A file damaged after the device opened it: the play ends with a failure (the clock
// stands still, so nothing else can end it), and the device answers at once afterwards.
TEST_F(MciVideoTest, AFileThatCannotBeReadAnyMoreEndsThePlayWithAFailure) {
  struct Case {
    const char* name;
    void (*damage)(const fs::path&);
  } cases[] = {
      {"cut to nothing", [](const fs::path& p) { fs::resize_file(p, 0); }},
      {"overwritten with zeros",
       [](const fs::path& p) {
         const auto size = fs::file_size(p);
         std::ofstream(p, std::ios::binary | std::ios::in)
             << std::string(static_cast<size_t>(size), '\0');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testkit::make_media_file(dir_, {"clip.mpg", 3.0, true}));
    const size_t before = rec_.messages().size();
    const MCIDEVICEID id = open(clip_);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(show_in(id, player_, 0, 0, 160, 120), 0u);
    c.damage(clip_);
    MCI_PLAY_PARMS play{};
    play.dwCallback = kNotified;
    ASSERT_EQ(send(id, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    auto msgs = rec_.wait_for(before + 1);
    ASSERT_EQ(msgs.size(), before + 1);
    EXPECT_EQ(msgs.back(), (Message{kNotified, media::MM_MCINOTIFY, media::MCI_NOTIFY_FAILURE,
                                    static_cast<LPARAM>(id)}));
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    ASSERT_EQ(mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0), 0u);
  }
}

// Set to "simulated", the device keeps time and notifies as before and makes no window.
TEST_F(MciVideoTest, TheSimulatedClassKeepsTimeWithoutAGraph) {
  auto settings = media::sound::read_settings();
  settings.mpegvideo = media::sound::DeviceMode::Simulated;
  media::sound::write_settings(settings);
  const MCIDEVICEID id = open(clip_);
  ASSERT_EQ(show_in(id, player_, 0, 0, 160, 120), 0u);
  MCI_PLAY_PARMS play{};
  play.dwCallback = kNotified;
  play.dwTo = 1000;
  ASSERT_EQ(send(id, MCI_PLAY, MCI_TO | MCI_NOTIFY, &play), 0u);
  clock_->advance(1000);
  auto msgs = rec_.wait_for(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].wparam, media::MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(GetWindow(player_, GW_CHILD), nullptr);
}
