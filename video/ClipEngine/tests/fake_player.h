// A player that plays nothing: it records what the engine asks of it, and a test sets
// the mode and position it reports.
#pragma once

#include <string>
#include <vector>

#include "video/DgvCtrl.h"

namespace vcdtest {

// Calls take effect at once and no time passes inside: after Play the mode stays at playing until
// another call changes it or the test sets mode to stopped, which is how a test says that an item
// has ended.
class FakePlayer : public CDgvCtrl {
 public:
  int OpenStream(const char* file, const char* type, unsigned option) override {
    // The base class is told first, with the same arguments. Its result is not used, and opening
    // succeeds whether or not the file exists.
    CDgvCtrl::OpenStream(file, type, option);
    opened.push_back(file);
    mode = kMciModeStop;
    return 1;
  }
  int Play(long from, long to) override {
    plays.push_back({from, to});
    mode = kMciModePlay;
    return 1;
  }
  long GetPlayingPosInMilliSec() override { return position; }
  // Fixed at -1 whatever is open, so tests cannot take a stream's length from here.
  long GetStreamLengthInMilliSec() override { return -1; }
  int Pause() override {
    mode = kMciModePause;
    return 1;
  }
  int Resume() override {
    // Resume and Play leave the same mode, so this count is what tells them apart.
    ++resumes;
    mode = kMciModePlay;
    return 1;
  }
  int Stop() override {
    mode = kMciModeStop;
    return 1;
  }
  int Step() override { return 1; }
  int Seek(long, int*) override { return 1; }
  int DgvWindow(HWND) override { return 1; }
  int DgvPut(int, int) override { return 1; }
  int DgvUpdate(HDC, int, int) override { return 1; }
  int GetStatusMode(unsigned* m) override {
    *m = mode;
    return 1;
  }
  int SetSoundMonitor(unsigned) override { return 1; }
  int SetVideoResolution(BYTE) override { return 1; }
  // Goes into the same list as files, which keeps the order of openings, but unlike OpenStream
  // leaves the mode alone.
  int OpenCDDAStream() override {
    opened.push_back("cdaudio");
    return 1;
  }
  int PlayCDDAStream(unsigned track) override {
    cd_tracks.push_back(track);
    mode = kMciModePlay;
    return 1;
  }
  int SetVideoPos(int x, int) override { return x; }
  int SetFullScreen() override { return 1; }
  int CheckMpegAudio(CString) override { return 0; }
  int IsAudioOnly() override { return 0; }
  int HandleGraphEvent() override { return 0; }
  int ShowFxPane() override { return 1; }
  int OnEffectOperation(WPARAM, LPARAM) override { return 0; }
  int OnEffectOff(WPARAM, LPARAM) override { return 0; }
  void SetAuSel(int) override {}
  int GetAuSel() override { return 2; }
  void ApplyPictureSettings() override {}
  WORD GetMciDeviceId() override { return 0xFFFF; }

  struct Range {
    long from, to;
  };
  // Stays not ready until a call such as OpenStream changes it.
  unsigned mode = kMciModeNotReady;
  long position = 0;
  int resumes = 0;
  std::vector<std::string> opened;
  std::vector<Range> plays;
  std::vector<unsigned> cd_tracks;
};

}  // namespace vcdtest
