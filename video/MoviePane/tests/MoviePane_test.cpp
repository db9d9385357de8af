// The movie window, headless: the player chosen by the file name, the window sized to the
// movie, full screen with letterboxing, the option requests and the settings it leaves.
#include "video/MoviePane.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "outside/MarkerGate.h"
#include "platform/clock.h"
#include "platform/com/com.h"
#include "platform/gdi.h"
#include "platform/registry.h"
#include "platform/shell/system.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"
#include "testkit/generated_media.h"
#include "testkit/golden.h"
#include "testkit/home.h"
#include "testkit/media_files.h"
#include "uilibrary/calls.h"
#include "video/MovieLayout.h"

namespace {

using platform::registry::Key;
using testkit::media::quicktime;
using testkit::media::write_file;

// Members are destroyed in reverse order, so the pane goes first, while the virtual clock and the
// temporary home it worked with still exist.
class MovieWindow : public ::testing::Test {
 protected:
  // The window is as wide as the picture and its margins, and its client area as tall.
  CSize Size() {
    RECT w, c;
    ::GetWindowRect(pane_->m_hWnd, &w);
    ::GetClientRect(pane_->m_hWnd, &c);
    return {w.right - w.left, c.bottom};
  }
  CSize ClientSize() {
    RECT c;
    ::GetClientRect(pane_->m_hWnd, &c);
    return {c.right, c.bottom};
  }

  testkit::TempHome home_;
  platform::ScopedVirtualClock clock_;
  std::unique_ptr<CMoviePane> pane_ = std::make_unique<CMoviePane>();
};

}  // namespace

TEST_F(MovieWindow, AQtFileOpensThroughTheMovieControllerAndSizesTheWindow) {
  // The ending in capitals shows that the choice of player does not depend on case. The movie has
  // 6000 units at 600 a second, so it lasts 10 seconds.
  const auto movie = write_file(home_.path() / "trailer.QT", quicktime(600, 6000, 320, 240));
  // False is the expected result although the window now exists, as the handle checked next
  // proves.
  EXPECT_FALSE(pane_->Create()) << "made hidden";
  ASSERT_NE(pane_->m_hWnd, nullptr);
  // With 1 the window is shown on opening; the last Open of this test passes 0 and it stays
  // hidden.
  ASSERT_TRUE(pane_->Open(movie.c_str(), 1));
  EXPECT_TRUE(pane_->IsQuickTimeActive());
  EXPECT_TRUE(pane_->IsShown());
  EXPECT_EQ(Size(), CSize(320 + 32, 240 + 46));
  const CSize client = ClientSize();
  // The picture keeps 13 pixels free at the sides, 7 above and 34 below, the same margins that
  // MovieLayout_test expects of PicturePlacement in normal mode.
  EXPECT_EQ(pane_->PictureRect(), CRect(13, 7, client.cx - 13, client.cy - 34));

  DWORD code = 0, packed = 0;
  ASSERT_TRUE(pane_->Length(&packed));
  EXPECT_EQ(packed, moviepane::PackSeconds(10));
  ASSERT_TRUE(pane_->Play());
  // The virtual clock moves only when told to, so the position is exactly 2.5 seconds and can be
  // compared without tolerance.
  clock_->advance(2500);
  ASSERT_TRUE(pane_->Status(&code));
  EXPECT_EQ(code, 1u);
  ASSERT_TRUE(pane_->Position(&packed));
  EXPECT_EQ(packed, moviepane::PackSeconds(2.5));
  // a second file is not taken while one is open
  const auto other = write_file(home_.path() / "other.mov", quicktime(600, 600, 160, 120));
  // The refusal must leave the first movie in place, so the size is still 320 + 32 by 240 + 46.
  EXPECT_FALSE(pane_->Open(other.c_str(), 1));
  EXPECT_EQ(Size(), CSize(352, 286));
  // Now 12.5 seconds have run, past the 10 of the movie. The end is reported without any call to
  // stop.
  clock_->advance(10000);
  ASSERT_TRUE(pane_->Status(&code));
  EXPECT_EQ(code, 4u);

  // Closing hides the window but keeps it, and frees the pane for the file refused before.
  ASSERT_TRUE(pane_->Close());
  EXPECT_FALSE(pane_->IsShown());
  EXPECT_FALSE(::IsWindowVisible(pane_->m_hWnd));
  ASSERT_TRUE(pane_->Open(other.c_str(), 0));
  EXPECT_FALSE(pane_->IsShown());
  EXPECT_EQ(Size(), CSize(160 + 32, 120 + 46));
}

TEST_F(MovieWindow, FullScreenLetterboxesAWideMovieOnlyWhenTheMachineAsks) {
  const auto movie = write_file(home_.path() / "wide.mov", quicktime(600, 6000, 320, 180));
  for (bool letterbox : {false, true}) {
    if (letterbox) {
      Key::create(HKEY_LOCAL_MACHINE, moviepane::kBarKey).set_dword("LetterBox", 1);
      // The pane is made anew after the value is written, so the check does not rest on a living
      // pane noticing the change.
      pane_ = std::make_unique<CMoviePane>();
    }
    pane_->Create();
    ASSERT_TRUE(pane_->Open(movie.c_str(), 1));
    // Another window in front: full screen brings the picture to the front.
    HWND other = ::CreateWindowEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                  nullptr, nullptr);
    ::SetForegroundWindow(other);
    ::SendMessage(pane_->m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ASSERT_TRUE(pane_->IsFullScreen());
    EXPECT_EQ(::GetForegroundWindow(), pane_->m_hWnd);
    ::DestroyWindow(other);
    // Full screen takes the real client size, so the expected values are computed from it and not
    // fixed. In both rounds the picture spans the whole width; only its height and top differ.
    const CSize client = ClientSize();
    const CRect picture = pane_->PictureRect();
    EXPECT_EQ(picture.left, 0);
    EXPECT_EQ(picture.Width(), client.cx);
    if (letterbox) {
      // bars above and below; the picture keeps 16:9
      EXPECT_EQ(picture.Height(), client.cx * 9 / 16);
      EXPECT_GT(picture.top, 1);
    } else {
      // Without the letterbox the proportion is given up and the picture fills rows 1 to height -
      // 2.
      EXPECT_EQ(picture, CRect(0, 1, client.cx, client.cy - 2));
    }
    // Restore (and a double click) leave full screen, the caption back
    ::SendMessage(pane_->m_hWnd, WM_COMMAND, 33184, 0);
    EXPECT_FALSE(pane_->IsFullScreen());
    EXPECT_TRUE(GetWindowLong(pane_->m_hWnd, GWL_STYLE) & WS_CAPTION);
    pane_->Close();
    pane_->DestroyWindow();
  }
}

TEST_F(MovieWindow, WithoutAWindowAClosedMovieCanBeFollowedByAnother) {
  const auto first = write_file(home_.path() / "a.mov", quicktime(600, 600, 160, 120));
  const auto second = write_file(home_.path() / "b.mov", quicktime(600, 1200, 160, 120));
  // Nothing has called Create here, so opening, closing and reading the length must work without
  // it.
  ASSERT_TRUE(pane_->Open(first.c_str(), 0));
  ASSERT_TRUE(pane_->Close());
  ASSERT_TRUE(pane_->Open(second.c_str(), 0));
  DWORD packed = 0;
  ASSERT_TRUE(pane_->Length(&packed));
  // 1200 / 600 is 2 seconds, while the first movie lasts 1, so this value can only come from the
  // second file.
  EXPECT_EQ(packed, moviepane::PackSeconds(2));
}

TEST_F(MovieWindow, OptionCommandsArePostedToTheNotifyWindowAndAZeroWindowSilencesThem) {
  pane_->Create();
  const UINT requested = CMoviePane::PrefsSheetRequestedMessage();
  MSG msg;
  ::SendMessage(pane_->m_hWnd, WM_COMMAND, 33180, 0);  // no notify window: nothing
  // Lower and upper bound are the same message, so unrelated messages in the queue cannot disturb
  // the check.
  EXPECT_FALSE(::PeekMessage(&msg, nullptr, requested, requested, PM_REMOVE));
  // The pane's own window receives the requests, which puts them in this thread's queue where
  // PeekMessage finds them.
  pane_->SetNotifyHwnd(pane_->m_hWnd);
  // Commands come in pairs, one from the context menu and one from the configuration menu, and
  // both of a pair must ask for the same thing: 5 for the configuration, 6 for Quorvel, 1 for
  // staying on top.
  for (auto [command, what] :
       {std::pair{33180, 5}, {32986, 5}, {33179, 6}, {32988, 6}, {33182, 1}, {32989, 1}}) {
    ::SendMessage(pane_->m_hWnd, WM_COMMAND, command, 0);
    // PM_REMOVE takes the request out, so the next round cannot pass on a message left by this
    // one.
    ASSERT_TRUE(::PeekMessage(&msg, pane_->m_hWnd, requested, requested, PM_REMOVE)) << command;
    EXPECT_EQ(msg.wParam, WPARAM(what)) << command;
    EXPECT_EQ(msg.lParam, 0);
  }
}

TEST_F(MovieWindow, AFileNeitherPlayerOpensFailsAndTheSettingsOutliveTheObject) {
  // a value of the Video CD player under the same key
  Key::create(HKEY_CURRENT_USER, moviepane::kVideoWindowKey).set_dword("audio_select", 2);
  pane_->Create();
  // Four bytes that form no movie: opening must fail and the hidden window must not appear.
  const auto junk = write_file(home_.path() / "junk.mpg", {1, 2, 3, 4});
  EXPECT_FALSE(pane_->Open(junk.c_str(), 1));
  EXPECT_FALSE(pane_->IsShown());
  pane_->DestroyWindow();
  // The object is gone before the key is read, so the check covers whatever is written up to the
  // end of its life.
  pane_.reset();
  const Key key = Key::open(HKEY_CURRENT_USER, moviepane::kVideoWindowKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key.get_dword("effect_window"), 0u);
  // The other player's value must survive, so the pane may write its own values but not replace
  // the key.
  EXPECT_EQ(key.get_dword("audio_select"), 2u);
}

TEST_F(MovieWindow, AnMpeg2FileMarked16By9SizesTheWindowToTheWideShapeOfItsHeight) {
  const auto dir = home_.path();
  const std::string wide = (dir / "wide.mpg").string(), plain = (dir / "plain.mpg").string();
  // Both files hold 160 x 120 pixels, so only the aspect code can make their windows differ: 120 *
  // 16 / 9 = 213 wide for the first, 160 for the second.
  ASSERT_TRUE(testkit::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1",
                               "-c:v", "mpeg2video", "-aspect", "16:9", "-f", "vob", wide}));
  ASSERT_TRUE(testkit::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3",
                               "-c:v", "mpeg1video", "-f", "mpeg", plain}));
  // Makes sure that the generated file really carries code 3 (16:9), so that a wrong size below
  // points to the pane and not to the file.
  ASSERT_EQ(moviepane::ReadMpegAspectCode(wide.c_str()), 3);
  pane_->Create();
  ASSERT_TRUE(pane_->Open(wide.c_str(), 1));
  EXPECT_FALSE(pane_->IsQuickTimeActive());
  EXPECT_EQ(Size(), CSize(120 * 16 / 9 + 32, 120 + 46));
  pane_->Close();
  // an MPEG-1 stream keeps the renderer's width
  ASSERT_TRUE(pane_->Open(plain.c_str(), 1));
  EXPECT_EQ(Size(), CSize(160 + 32, 120 + 46));

  // seeking leaves the movie paused; pausing at the end does nothing
  DWORD code = 0;
  DWORD position = 0;
  // The plain file lasts 3 seconds, so second 1 lies well inside it.
  ASSERT_TRUE(pane_->Seek(moviepane::PackSeconds(1)));
  ASSERT_TRUE(pane_->Status(&code));
  EXPECT_EQ(code, 3u);
  ASSERT_TRUE(pane_->Position(&position));
  EXPECT_EQ(position, moviepane::PackSeconds(1));
  ASSERT_TRUE(pane_->Play());
  // From second 1, 5 more seconds lead past the end at 3. Pause then succeeds but the status stays
  // 4 and does not become 3.
  clock_->advance(5000);
  ASSERT_TRUE(pane_->Status(&code));
  EXPECT_EQ(code, 4u);
  EXPECT_TRUE(pane_->Pause());
  ASSERT_TRUE(pane_->Status(&code));
  EXPECT_EQ(code, 4u);
}

TEST_F(MovieWindow, TheFramedWindowAndTheMarkerLinesWhileItHoldsTheMarker) {
  // The button's skin comes from the UI library through COM, so COM must be running and the
  // library registered before Create makes the window.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_EQ(platform::com::register_server_library(
                (testkit::bin_dir().parent_path() / "lib" / "libUILibrary.so").string()),
            S_OK);
  const auto movie = write_file(home_.path() / "trailer.qt", quicktime(600, 6000, 320, 240));
  pane_->Create();
  ASSERT_TRUE(pane_->Open(movie.c_str(), 1));
  ASSERT_NE(pane_->Marker(), nullptr);
  // Repaints the whole window before each shot, so the picture shows the present marker state and
  // not an earlier drawing.
  auto capture = [&] {
    ::InvalidateRect(pane_->m_hWnd, nullptr, TRUE);
    ::UpdateWindow(pane_->m_hWnd);
    platform::gdi::Surface shot;
    EXPECT_TRUE(platform::ui::capture_window(pane_->m_hWnd, shot));
    return shot;
  };
  testkit::expect_golden(capture(),
                         std::filesystem::path(ZENTARO_MOVIEPANE_GOLDENS) / "movie_window.png");

  // The window carries its icon in both sizes, and "CFG" wears the UI library's button skin.
  const auto icon = [&](WPARAM which) {
    return reinterpret_cast<HICON>(::SendMessage(pane_->m_hWnd, WM_GETICON, which, 0));
  };
  platform::gdi::Surface picture;
  ASSERT_TRUE(platform::ui::icon_picture(icon(ICON_BIG), picture));
  EXPECT_EQ(picture.width, 32);
  testkit::expect_golden(picture, std::filesystem::path(ZENTARO_MOVIEPANE_GOLDENS) / "icon.png");
  ASSERT_TRUE(platform::ui::icon_picture(icon(ICON_SMALL), picture));
  EXPECT_EQ(picture.width, 16);
  // Only the beginning of the recorded call is compared, with the button's handle in it, and it
  // must occur exactly once; what follows the last comma is left open.
  const std::string skin =
      "UIButtonSkin 1(" +
      std::to_string(static_cast<LONG>(HandleToDword(::GetDlgItem(pane_->m_hWnd, 1208)))) +
      ", 1539, 1, 65537, 255, ";
  const auto calls = outside::uilibrary::read_calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [&](const std::string& c) { return c.rfind(skin, 0) == 0; }),
            1)
      << ::testing::PrintToString(calls);

  // The start mark's third colour (blue) at inner left + 4 + 6, two rows into the inner area.
  RECT w;
  ::GetWindowRect(pane_->m_hWnd, &w);
  POINT origin{0, 0};
  ::ClientToScreen(pane_->m_hWnd, &origin);
  // The shot starts at the window's corner, frame included, so the client origin is turned into
  // window coordinates first. Each colour is three pixels wide, so the third begins 6 pixels into
  // the run.
  const int x = origin.x - w.left + moviepane::kInsetLeft + 4 + 6,
            y = origin.y - w.top + moviepane::kInsetTop + 2;
  // The mask drops the top byte, leaving red, green and blue to compare.
  auto blue = [&] { return (capture().at(x, y) & 0xFFFFFF) == 0x0000FF; };
  // With "iWLX" not yet set, no lines are drawn even though the movie is open.
  EXPECT_FALSE(blue());
  Key::create(HKEY_CURRENT_USER, moviepane::kBarKey).set_dword("iWLX", 1);
  // The new setting is taken up by this call, after which the pane holds the marker and the lines
  // show.
  pane_->UpdateVideoWindow(0);
  EXPECT_TRUE(pane_->Marker()->IsHoldMutex());
  EXPECT_TRUE(blue());
  // Another window takes the marker: this one is told and draws no lines.
  HWND other_window =
      ::CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr);
  {
    // The block ends the second marker's life before its window is destroyed.
    CiWLXMarker other(other_window);
    other.GetMarkerMutex();
    EXPECT_FALSE(pane_->Marker()->IsHoldMutex());
    EXPECT_FALSE(blue());
  }
  ::DestroyWindow(other_window);
  // Activated again, it takes the marker back; after a settings update with "iWLX" 0 it
  // gives it up, and activation no longer takes it.
  ::SendMessage(pane_->m_hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_TRUE(pane_->Marker()->IsHoldMutex());
  Key::create(HKEY_CURRENT_USER, moviepane::kBarKey).set_dword("iWLX", 0);
  pane_->UpdateVideoWindow(0);
  EXPECT_FALSE(pane_->Marker()->IsHoldMutex());
  EXPECT_FALSE(blue());
  ::SendMessage(pane_->m_hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
  // Activation alone took the marker back earlier; with the setting at 0 it must not.
  EXPECT_FALSE(pane_->Marker()->IsHoldMutex());
  pane_->Close();
  CoUninitialize();
}

TEST_F(MovieWindow, TheLibraryAnnouncesItselfToTheUiLibraryStartUpObject) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_EQ(platform::com::register_server_library(
                (testkit::bin_dir().parent_path() / "lib" / "libUILibrary.so").string()),
            S_OK);
  // The fixture's first pane was built before the registration, so a second is needed to see the
  // announcement. It is complete before the assignment destroys the first.
  pane_ = std::make_unique<CMoviePane>();  // with the UI library there, as the bar makes it
  HMODULE library = nullptr;
  // Finds the module by the address of a function inside it, so no file name is needed. The second
  // flag takes no reference, so there is nothing to free afterwards.
  ASSERT_TRUE(GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&moviepane::AnnounceModule), &library));
  EXPECT_NE(library, GetModuleHandleA(nullptr)) << "the library's own handle, not the program's";
  // The handle is cut to a 32-bit LONG, the form in which the recorded call holds it.
  const std::string startup =
      "UIStartup 1(" + std::to_string(static_cast<LONG>(reinterpret_cast<uintptr_t>(library))) +
      ", 0) = 0";
  const auto calls = outside::uilibrary::read_calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), startup), 1)
      << "once, at construction; no application runs: " << ::testing::PrintToString(calls);
  // The pane is destroyed before COM is shut down, so that interfaces it may hold are released
  // while COM still runs.
  pane_.reset();
  CoUninitialize();
}
