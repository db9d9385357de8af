// The play engine over players that note what they are asked: what a CD item's span
// plays, resuming, stepping, muting, the error kinds, and the movie window's close.
#include "PlayEngine.h"

#include <gtest/gtest.h>

#include "ChangerLink.h"
#include "fakes.h"
#include "platform/com/com.h"

using namespace bartest;
using orvex::Pack;

namespace {

// Stands in for the level panel and answers TRUE to every call, so the counts and the type list
// show just what the engine asked for and in which order.
class CountingPanel : public CLevelPanelDriver {
 public:
  BOOL fShow() override { return TRUE; }
  BOOL fSetUsingDeviceType(short type) override {
    types.push_back(type);
    return TRUE;
  }
  BOOL fMuteAllDeviceExceptUsingOne() override {
    ++mutes;
    return TRUE;
  }
  BOOL fRestoreMutingStatus() override {
    ++restores;
    return TRUE;
  }
  std::vector<short> types;
  int mutes = 0, restores = 0;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    auto player = std::make_unique<FakePlayer>(log);
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards; the
    // engine owns the player from then on.
    fake = player.get();
    // The engine gets a factory for its movie window, so `movie` stays null until the engine calls
    // it. The lambda holds `this`, which is sound because the engine is a member and goes with the
    // fixture.
    engine = std::make_unique<CPlayEngine>(std::move(player), [this](HWND) {
      auto m = std::make_unique<FakeMovie>(log);
      movie = m.get();
      return std::unique_ptr<CMovieWindow>(std::move(m));
    });
  }
  // Shared by both fakes, so calls to the player and to the movie window land in one list.
  std::shared_ptr<PlayerLog> log = std::make_shared<PlayerLog>();
  FakePlayer* fake = nullptr;
  FakeMovie* movie = nullptr;
  std::unique_ptr<CPlayEngine> engine;
};

TEST_F(EngineTest, ACdItemPlaysItsSpan) {
  struct Case {
    int span;
    std::string call;
  };
  // -1 to the end of the disc, 0 this track only, n up to track + n.
  const Case cases[] = {{-1, "PlayRange 3 4294967295 0"},
                        {0, "PlayRange 3 0 0"},
                        {2, "PlayRange 3 5 0"},
                        {254, "PlayRange 3 1 0"}};
  // The expected calls start at track 3. Span 2 ends at 3 + 2 = 5, -1 arrives as the unsigned
  // 32-bit 4294967295, and 254 gives 257, of which the low byte, 1, is expected.
  for (const Case& c : cases) {
    log->calls.clear();
    ASSERT_TRUE(engine->Open("D:", "cdaudio", 3, 0, nullptr));
    ASSERT_TRUE(engine->Play(c.span, 0));
    EXPECT_TRUE(log->Has(c.call)) << c.span << ": " << log->calls.back();
    EXPECT_EQ(engine->GetState(), CPlayEngine::kPlaying);
  }
  // A paused CD resumes where it stands; so does a cued one.
  engine->Pause();
  EXPECT_EQ(engine->GetState(), CPlayEngine::kPaused);
  engine->Play(-1, 0);
  EXPECT_EQ(log->calls.back(), "PlayRange 3 4294967295 1");
  // No pause comes before this call: the second argument of 1 is what turns the last number of
  // PlayRange to 1.
  engine->Play(0, 1);
  EXPECT_EQ(log->calls.back(), "PlayRange 3 0 1");
}

TEST_F(EngineTest, StepsStayWithinTheItem) {
  ASSERT_TRUE(engine->Open("C:\\a.wav", "sound", 0, 0, nullptr));
  fake->length = Pack(1, 3, 5, 0);     // 3:05
  fake->position = Pack(1, 3, 1, 40);  // 3:01 and 40 frames
  engine->StepForward(3);
  EXPECT_EQ(fake->position, Pack(1, 3, 4, 40)) << "the track byte and the frames are kept";
  // 3:04 and 40 frames plus 3 seconds would be 3:07, beyond the length of 3:05, so the position
  // becomes the length itself, with its frames at 0.
  engine->StepForward(3);
  EXPECT_EQ(fake->position, Pack(1, 3, 5, 0)) << "past the end: the length";
  // Track 7 differs from the length's track 1, so the checks below tell which of the two a result
  // took its track byte from.
  fake->position = Pack(7, 0, 2, 9);
  engine->StepBack(1);
  EXPECT_EQ(fake->position, Pack(7, 0, 1, 9));
  engine->StepBack(5);
  EXPECT_EQ(fake->position, Pack(7, 0, 0, 0)) << "before the start: second 0 of the track";
  engine->SeekToSecond(62);
  EXPECT_EQ(fake->position, Pack(7, 1, 2, 0));
  // 500 seconds is past the 185 of 3:05, so the length is taken whole, track byte 1 included,
  // whereas second 62 kept track 7 and became 1:02.
  engine->SeekToSecond(500);
  EXPECT_EQ(fake->position, Pack(1, 3, 5, 0));
  EXPECT_GE(log->Count("Pause"), 1) << "a seek pauses the player first";
}

TEST_F(EngineTest, AFailedOpenOfADrivePathIsKindThree) {
  fake->openResult = FALSE;
  struct Case {
    const char* path;
    int kind;
  };
  const Case cases[] = {{"C:\\Music\\missing.wav", CPlayEngine::kErrorOpen},
                        {"D:", CPlayEngine::kErrorOpen},
                        {"\\\\server\\share\\a.wav", CPlayEngine::kErrorNone},
                        {"missing.wav", CPlayEngine::kErrorNone}};
  // Every open fails here, and the path alone decides the kind. The drive paths come first, so the
  // later cases also show that an earlier kErrorOpen does not linger.
  for (const Case& c : cases) {
    EXPECT_FALSE(engine->Open(c.path, "sound", 0, 0, nullptr));
    EXPECT_EQ(engine->GetErrorKind(), c.kind) << c.path;
  }
}

TEST_F(EngineTest, AChangerItemNeedsItsChangerPath) {
  CChangerLink link;
  engine->SetChangerLink(&link);
  // A plain drive, a name without a number, a numbered name that is still refused, and one with a
  // letter ahead of "CD".
  for (const char* path : {"D:", "CD", "CD7", "XCD1"}) {
    EXPECT_FALSE(engine->Open(path, "changer", 1, 5, nullptr)) << path;
    EXPECT_EQ(engine->GetErrorKind(), CPlayEngine::kErrorNone) << path;
  }
  EXPECT_FALSE(link.HasLink()) << "the changer was not touched";
  // Stopping a changer item with a close flag other than 1 sends nothing either.
  engine->Stop(0);
  engine->Stop(2);
  EXPECT_FALSE(link.HasLink());
  EXPECT_EQ(engine->GetState(), CPlayEngine::kStopped);
}

TEST_F(EngineTest, TheOtherPlayersAreMutedOnceWhileAQueuePlays) {
  CountingPanel panel;
  engine->SetLevelPanel(&panel);
  engine->SetEnableMuting(1);
  engine->Open("C:\\a.mid", "sequencer", 0, 0, nullptr);
  EXPECT_EQ(panel.mutes, 0) << "nothing plays yet";
  engine->SetPlaying();
  engine->Open("C:\\a.wav", "sound", 0, 0, nullptr);
  engine->Open("D:", "cdaudio", 1, 0, nullptr);
  // Two items were opened after SetPlaying, yet the panel was asked to mute once.
  EXPECT_EQ(panel.mutes, 1);
  engine->ClearPlaying();
  // The second call finds the muting already undone, so the restore count stays at 1.
  engine->ClearPlaying();
  EXPECT_EQ(panel.restores, 1);
  EXPECT_EQ(panel.types, (std::vector<short>{3, 3, 1}));
  // The same sequencer item that counted as type 3 above is now expected as type 2.
  engine->SetHardwareMidi(1);
  engine->Open("C:\\a.mid", "sequencer", 0, 0, nullptr);
  EXPECT_EQ(panel.types.back(), 2);
}

// A movie window that never reports closed is asked ten times, 750 ms apart, and the
// close is reported as failed rather than waited for for ever.
TEST_F(EngineTest, TheMovieWindowIsAskedToCloseABoundedNumberOfTimes) {
  platform::ScopedVirtualClock clock;
  ClockDriver driver(*clock);
  ASSERT_TRUE(engine->Open("C:\\clip.mpg", "movie", 0, 0, nullptr));
  // Set after Open, since `movie` is null before the factory has run.
  movie->closes = FALSE;
  const uint64_t start = clock->now_ms();
  EXPECT_FALSE(engine->Close());
  EXPECT_EQ(log->Count("movie Close"), CPlayEngine::kMovieCloseTries);
  // A lower bound, as the clock may run further than the waits add up to.
  EXPECT_GE(clock->now_ms() - start, 750u * CPlayEngine::kMovieCloseTries);
  // The failed close left the engine holding the movie window, so a later Close asks it again and
  // succeeds at the first try.
  movie->closes = TRUE;
  log->calls.clear();
  EXPECT_TRUE(engine->Close());
  EXPECT_EQ(log->Count("movie Close"), 1);
}

}  // namespace
