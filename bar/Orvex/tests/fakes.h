// Players in place of the real ones for the engine's and the bar's tests: each keeps a log
// of the calls it got and answers positions, lengths and states the test sets.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PackedTime.h"
#include "PlayEngine.h"
#include "platform/clock.h"

namespace bartest {

// Fake player, fake movie and the clock thread that lets timed code run without real waiting.
// FakePlayer and FakeMovie write to one PlayerLog held by shared pointer, so a test reads their
// calls in a single order and can still do so after the bar has destroyed them. Movie entries
// start with "movie ", which keeps them apart from the player's. Queries such as GetPosition and
// GetStatus leave no entry; they answer from fields or fixed values. ClockDriver is independent of
// the log and works only on the virtual clock it is given.
struct PlayerLog {
  std::vector<std::string> calls;
  bool Has(const std::string& call) const {
    for (const auto& c : calls)
      if (c == call) return true;
    return false;
  }
  // Counts by prefix while Has wants the whole entry: after "Play" and "PlayRange 0 5 1",
  // Count("Play") is 2.
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
};

class FakePlayer : public CEnginePlayer {
 public:
  explicit FakePlayer(std::shared_ptr<PlayerLog> log) : log_(std::move(log)) {}
  BOOL SetDeviceType(const CString& type) override {
    log_->calls.push_back("SetDeviceType " + type);
    type_ = type;
    return TRUE;
  }
  BOOL Open(const CString& path) override {
    log_->calls.push_back("Open " + path);
    // A refused open leaves IsOpen false, also when the player was open before.
    open_ = openResult;
    return openResult;
  }
  BOOL Close() override {
    log_->calls.push_back("Close");
    open_ = FALSE;
    return TRUE;
  }
  BOOL IsOpen() const override { return open_; }
  BOOL Play() override {
    log_->calls.push_back("Play");
    // The status changes even when `playResult` is FALSE; a test that needs another state after a
    // failed start must set it.
    status = 1;
    return playResult;
  }
  BOOL PlayRange(DWORD from, DWORD to, int resume) override {
    log_->calls.push_back("PlayRange " + std::to_string(from) + " " + std::to_string(to) + " " +
                          std::to_string(resume));
    // `position` is not moved to `from`; it changes only through Seek or when a test sets it,
    // since nothing advances it during play.
    status = 1;
    return playResult;
  }
  BOOL Pause() override {
    log_->calls.push_back("Pause");
    status = 3;
    return TRUE;
  }
  BOOL Stop() override {
    log_->calls.push_back("Stop");
    status = 2;
    return TRUE;
  }
  BOOL Seek(DWORD p) override {
    log_->calls.push_back("Seek " + std::to_string(p));
    position = p;
    return TRUE;
  }
  BOOL GetPosition(DWORD* p) override {
    *p = position;
    return TRUE;
  }
  BOOL GetLength(DWORD* l) override {
    *l = length;
    return TRUE;
  }
  BOOL GetStatus(DWORD* m) override {
    *m = status;
    return TRUE;
  }
  void SetNotifyWindow(HWND) override {}

  BOOL openResult = TRUE;
  BOOL playResult = TRUE;
  DWORD position = 0;
  DWORD length = orvex::Pack(1, 3, 0, 0);
  // The same value Stop leaves, so a new player reports itself as stopped.
  DWORD status = 2;

 private:
  std::shared_ptr<PlayerLog> log_;
  CString type_;
  BOOL open_ = FALSE;
};

class FakeMovie : public CMovieWindow {
 public:
  explicit FakeMovie(std::shared_ptr<PlayerLog> log) : log_(std::move(log)) {}
  BOOL Create() override { return Note("Create"); }
  BOOL DestroyWindow() override { return Note("DestroyWindow"); }
  BOOL Open(const CString& path, int show) override { return Note("Open " + path); }
  BOOL Close() override {
    Note("Close");
    // The call is logged even when `closes` is FALSE, so a test can make closing fail and still
    // see the attempt.
    return closes;
  }
  BOOL Play() override { return Note("Play"); }
  BOOL Stop() override { return Note("Stop"); }
  BOOL Pause() override { return Note("Pause"); }
  BOOL Seek(DWORD) override { return Note("Seek"); }
  BOOL Position(DWORD* p) override {
    *p = 0;
    return TRUE;
  }
  BOOL Length(DWORD* p) override {
    *p = orvex::Pack(1, 0, 10, 0);
    return TRUE;
  }
  BOOL Status(DWORD* c) override {
    *c = 2;
    return TRUE;
  }
  BOOL IsShown() const override { return TRUE; }
  void SetWindowPosFlag(int) override {}
  void SetNotifyHwnd(HWND) override {}
  void UpdateVideoWindow(int keep) override { Note("UpdateVideoWindow " + std::to_string(keep)); }
  void SetFramePosition(CPoint) override {}
  HWND GetWindowHandle() const override { return nullptr; }

  BOOL closes = TRUE;

 private:
  BOOL Note(const std::string& call) {
    log_->calls.push_back("movie " + call);
    return TRUE;
  }
  std::shared_ptr<PlayerLog> log_;
};

// Moves a virtual clock on, 10 ms at a time, whenever a thread waits on it and the test
// allows it; so a sleep or a time-out of the code under test passes in no real time.
class ClockDriver {
 public:
  explicit ClockDriver(platform::VirtualClock& clock)
      : clock_(clock), thread_([this] {
          while (!stop_) {
            // The clock moves only while some thread waits on it, so a 25 ms sleep ends after
            // three steps, at 30 ms. Otherwise the loop naps briefly in real time instead of
            // spinning.
            if (run_ && clock_.waiters() > 0)
              clock_.advance(10);
            else
              std::this_thread::sleep_for(std::chrono::microseconds(200));
          }
        }) {}
  ~ClockDriver() {
    // Must come before the join, as the loop ends only on this flag.
    stop_ = true;
    thread_.join();
  }
  // With false, virtual time stands still and waiting threads stay blocked; ChangerBar's TearDown
  // turns it on again before it destroys the dialog.
  void Run(bool on) { run_ = on; }

 private:
  platform::VirtualClock& clock_;
  std::atomic<bool> run_{true}, stop_{false};
  // Declared last so that the clock reference and both flags are initialised before the thread
  // starts reading them.
  std::thread thread_;
};

}  // namespace bartest
