// The remote control's key records as the MD player reads them.
#include <gtest/gtest.h>

#include "RemoteKeys.h"

namespace {

using deckplayer::DecodeRemoteKey;
using deckplayer::RemoteAction;

// The device takes the top byte, then press, flag and code: Record(2, 1, 0, 5) is 0x02010005.
// Nothing is masked, so each argument must fit its byte or it spills into the next field.
uint32_t Record(int device, int press, int flag, int code) {
  return static_cast<uint32_t>(device << 24 | press << 16 | flag << 8 | code);
}

// Devices 0 and 2 are accepted, 1 and 3 are not. An accepted record may still ask for nothing, as
// with an unknown code or press 0. Code 29 starts the search at press 1 and ends it at press 2.
// The track is the code itself for a track key and 0 otherwise.
TEST(RemoteKeys, RecordsAndWhatTheyAskFor) {
  struct Case {
    uint32_t record;
    bool forUs;
    RemoteAction action;
    int track;
  };
  const Case cases[] = {
      {Record(2, 1, 0, 5), true, RemoteAction::kPlayTrack, 5},
      {Record(2, 1, 1, 20), true, RemoteAction::kPlayTrack, 20},
      {Record(1, 1, 0, 5), false, RemoteAction::kNone, 0},
      {Record(3, 1, 0, 27), false, RemoteAction::kNone, 0},
      {Record(0, 1, 0, 27), true, RemoteAction::kPlay, 0},
      {Record(2, 1, 0, 29), true, RemoteAction::kFastForward, 0},
      {Record(2, 2, 0, 29), true, RemoteAction::kEndSearch, 0},
      {Record(2, 1, 0, 28), true, RemoteAction::kFastRewind, 0},
      {Record(2, 1, 0, 25), true, RemoteAction::kPrevious, 0},
      {Record(2, 1, 0, 31), true, RemoteAction::kStop, 0},
      {Record(2, 1, 0, 39), true, RemoteAction::kNextTimeMode, 0},
      {Record(2, 1, 0, 0), true, RemoteAction::kNone, 0},
      {Record(2, 1, 0, 137), true, RemoteAction::kNone, 0},
      {Record(2, 1, 0, 40), true, RemoteAction::kNone, 0},
      {Record(2, 0, 0, 29), true, RemoteAction::kNone, 0},
  };
  for (const Case& c : cases) {
    const auto key = DecodeRemoteKey(c.record);
    EXPECT_EQ(key.forThisProgram, c.forUs) << std::hex << c.record;
    EXPECT_EQ(key.action, c.action) << std::hex << c.record;
    EXPECT_EQ(key.track, c.track) << std::hex << c.record;
  }
}

}  // namespace
