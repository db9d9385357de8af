// BandDriver stand-in: the tuner unit's driver over the simulated unit of fmunit/unit_state.h.
// Scans and recordings to MD run on a worker that waits on the suite's clock and tells
// the window given at open time of their progress.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "fmdrivers/fm_drivers.h"
#include "fmunit/unit_state.h"
#include "platform/clock.h"

namespace {

constexpr const char* kLibrary = "BandDriver";
constexpr uint64_t kScanTime = 500;  // ms a scan takes to reach the next station

std::string Mhz(float mhz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(mhz));
  return text;
}

// One job at a time (a scan or a recording), cancelled by the next or by Stop.
class Worker {
 public:
  ~Worker() { Stop(); }

  // Ends the old job before the new one exists: assigning to a std::thread that is still joinable
  // terminates the program, and clearing cancelled_ while the old job ran could make it miss its
  // cancellation.
  template <typename F>
  void Start(F&& job) {
    Stop();
    std::lock_guard lk(mu_);
    cancelled_ = false;
    thread_ = std::thread(std::forward<F>(job));
  }
  // Moves the thread out under the lock but joins it after releasing the lock, because the job
  // needs mu_ to wake in Wait and see cancelled_. Joining with mu_ held would deadlock.
  void Stop() {
    std::thread t;
    {
      std::lock_guard lk(mu_);
      cancelled_ = true;
      t = std::move(thread_);
    }
    cv_.notify_all();
    // A thread cannot join itself, so a Stop made on the worker's own thread falls through to
    // detach; destroying a joinable std::thread would terminate the program.
    if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
    if (t.joinable()) t.detach();
  }
  // Waits `ms` of the suite's clock; FALSE when cancelled meanwhile.
  bool Wait(uint64_t ms) {
    std::unique_lock lk(mu_);
    return !platform::clock().wait_for(lk, cv_, static_cast<uint32_t>(ms),
                                       [&] { return cancelled_; });
  }

 private:
  // Guards cancelled_ and thread_.
  std::mutex mu_;
  std::condition_variable cv_;
  bool cancelled_ = false;
  std::thread thread_;
};

// Guards g_window, which the opening thread sets and the worker reads.
std::mutex g_mu;
HWND g_window = nullptr;
// Declared after g_mu and g_window so that it is destroyed first, joining a job that may still use
// them.
Worker g_worker;

HWND Window() {
  std::lock_guard lk(g_mu);
  return g_window;
}

bool Mine(DWORD handle) {
  if (handle == fmunit::kTunerHandle) return true;
  fmunit::SetError(fmunit::kBadHandle);
  return false;
}

// A call that changes nothing but may fail by a rule.
int Simple(const char* call, const std::string& log) {
  int result = 0;
  // Goes through Update even though the call itself changes nothing, because Fails may count a
  // rule down and set the error, and both must be stored.
  fmunit::Update([&](fmunit::State& s) { result = fmunit::Fails(s, call) ? 0 : 1; });
  fmunit::Log(std::string(kLibrary) + " " + log);
  return result;
}

// Runs on the worker. A scan cancelled during the wait leaves the tuning alone and sends no
// message.
void Scan(int direction) {
  if (!g_worker.Wait(kScanTime)) return;
  float found = 0.0f;
  fmunit::Update([&](fmunit::State& s) {
    std::vector<float> stations = s.stations;
    // With no station list, the presets that hold a frequency serve as the stations.
    if (stations.empty())
      for (const auto& p : s.presets)
        if (p.mhz > 0.0f) stations.push_back(p.mhz);
    std::sort(stations.begin(), stations.end());
    // With no stations at all the frequency stays, yet the tuning is still counted and the window
    // still told.
    found = s.frequency;
    if (!stations.empty()) {
      if (direction == 1) {
        // The 0.05 margin keeps the station tuned now from being found again despite float error.
        // With stations 78.0, 80.0 and 82.5, a scan up from 80.0 looks above 80.05 and finds 82.5;
        // from 82.5 it wraps to 78.0.
        auto it = std::upper_bound(stations.begin(), stations.end(), s.frequency + 0.05f);
        found = it != stations.end() ? *it : stations.front();  // around the band
      } else {
        // Finds the first station not below the margin and steps back one: from 80.0 in the same
        // list that is 78.0, and from 78.0 it wraps to 82.5.
        auto it = std::lower_bound(stations.begin(), stations.end(), s.frequency - 0.05f);
        found = it != stations.begin() ? *std::prev(it) : stations.back();
      }
    }
    s.frequency = found;
    s.channel = 0;
    // The feed's player compares this count, so even landing on the same frequency restarts its
    // script.
    ++s.tunings;
  });
  // The frequency travels as rounded tenths of MHz: 82.5 is sent as 825.
  fmunit::Notify(Window(), "EntPCFMAutoScan", direction == 1 ? 0x100 : 0x200,
                 static_cast<LPARAM>(found * 10.0f + 0.5f));
}

// Ticks once a second on the worker. Each notice is a pair of its code and the second at which it
// ends the recording.
void Record(int total_seconds, std::vector<std::pair<int, int>> notices) {
  for (int elapsed = 1;; ++elapsed) {
    if (!g_worker.Wait(1000)) return;
    // Notices are checked before the time left, so one due in the last second replaces the final
    // zero message, and one due later than the total does not come.
    for (const auto& [notice, after] : notices)
      if (after == elapsed) {
        fmunit::Update([](fmunit::State& s) { s.md_recording = 0; });
        fmunit::Notify(Window(), "EntPCFMMDRec", static_cast<WPARAM>(notice), 0);
        return;
      }
    const int left = std::max(0, total_seconds - elapsed);
    // Packs the time left with minutes above the low byte and seconds in it: 125 seconds give 2 *
    // 256 + 5 = 517.
    fmunit::Notify(Window(), "EntPCFMMDRec", 0, (left / 60) * 256 + left % 60);
    if (left == 0) return;
  }
}

}  // namespace

extern "C" {

DWORD QelFMOpenDriver(HWND window, DWORD timeout_ms) {
  const int ok = Simple("QelFMOpenDriver", "QelFMOpenDriver " + std::to_string(timeout_ms));
  if (!ok) return 0;
  std::lock_guard lk(g_mu);
  g_window = window;
  return fmunit::kTunerHandle;
}

int QelFMCloseDriver(DWORD handle) {
  if (!Mine(handle)) return 0;
  // Stopped before the failure rules are asked, so a running job ends even when the close is made
  // to fail.
  g_worker.Stop();
  return Simple("QelFMCloseDriver", "QelFMCloseDriver");
}

int QelFMSetCurrentFrequency(DWORD handle, float mhz, DWORD) {
  if (!Mine(handle)) return 0;
  int result = 0;
  fmunit::Update([&](fmunit::State& s) {
    // Leaves only the lambda: result stays 0, while Update still stores the error and the rule's
    // new count.
    if (fmunit::Fails(s, "QelFMSetCurrentFrequency")) return;
    s.frequency = mhz;
    s.channel = 0;
    ++s.tunings;
    result = 1;
  });
  fmunit::Log(std::string(kLibrary) + " QelFMSetCurrentFrequency " + Mhz(mhz));
  return result;
}

int QelFMGetCurrentFrequency(DWORD handle, float* mhz, DWORD) {
  if (!Mine(handle)) return 0;
  int result = 0;
  fmunit::Update([&](fmunit::State& s) {
    // The rule is asked first, so a null pointer still uses up one counted failure; by itself it
    // returns 0 without setting an error.
    if (fmunit::Fails(s, "QelFMGetCurrentFrequency") || !mhz) return;
    *mhz = s.frequency;
    result = 1;
  });
  fmunit::Log(std::string(kLibrary) + " QelFMGetCurrentFrequency");
  return result;
}

// The unit's preset memory when StationMemory is not installed.
int QelFMSetCurrentPresetChannel(DWORD handle, int channel, DWORD) {
  return Mine(handle) ? fmunit::SetCurrentPresetChannel(kLibrary, channel) : 0;
}
int QelFMGetCurrentPresetChannel(DWORD handle, int* channel, DWORD) {
  return Mine(handle) ? fmunit::GetCurrentPresetChannel(kLibrary, channel) : 0;
}
int QelFMSetPresetChannel(DWORD handle, int channel, float mhz, const char* name, DWORD) {
  return Mine(handle) ? fmunit::SetPresetChannel(kLibrary, channel, mhz, name) : 0;
}
int QelFMGetPresetChannel(DWORD handle, int channel, float* mhz, char* name, DWORD) {
  return Mine(handle) ? fmunit::GetPresetChannel(kLibrary, channel, mhz, name) : 0;
}

int QelFMSetSoundMode(DWORD handle, int stereo, DWORD) {
  if (!Mine(handle)) return 0;
  int result = 0;
  fmunit::Update([&](fmunit::State& s) {
    if (fmunit::Fails(s, "QelFMSetSoundMode")) return;
    s.stereo = stereo ? 1 : 0;
    result = 1;
  });
  fmunit::Log(std::string(kLibrary) + " QelFMSetSoundMode " + std::to_string(stereo));
  return result;
}

int QelFMAutoScan(DWORD handle, int direction, int step, DWORD) {
  if (!Mine(handle)) return 0;
  const int ok = Simple("QelFMAutoScan",
                        "QelFMAutoScan " + std::to_string(direction) + " " + std::to_string(step));
  if (!ok) return 0;
  // Direction 0 cancels the running job; 1 scans up and other values scan down.
  if (direction == 0)
    g_worker.Stop();
  else
    g_worker.Start([direction] { Scan(direction); });
  return 1;
}

int QelFMGetStatus(DWORD handle, DWORD* status, DWORD timeout_ms) {
  if (!Mine(handle)) return 0;
  int result = 0;
  fmunit::Update([&](fmunit::State& s) {
    if (fmunit::Fails(s, "QelFMGetStatus") || !status) return;
    *status = s.status;
    result = 1;
  });
  fmunit::Log(std::string(kLibrary) + " QelFMGetStatus " + std::to_string(timeout_ms));
  return result;
}

int QelFMGetLastErrorCode(DWORD handle) {
  // A wrong handle is answered directly and, unlike in Mine, not stored, so the unit's last error
  // survives the question.
  if (handle != fmunit::kTunerHandle) return fmunit::kBadHandle;
  return fmunit::Read().error;
}

int QelFMStartMDRec(DWORD handle, int* minutes, int* seconds, int* reason, DWORD) {
  if (!Mine(handle)) return 0;
  int result = 0, total = 0;
  std::vector<std::pair<int, int>> notices;
  fmunit::Update([&](fmunit::State& s) {
    if (fmunit::Fails(s, "QelFMStartMDRec")) {
      // The reason is filled only when a rule fails the call, the recording time only when it
      // succeeds.
      if (reason) *reason = s.md_reason;
      return;
    }
    if (minutes) *minutes = s.md_minutes;
    if (seconds) *seconds = s.md_seconds;
    s.md_recording = 1;
    total = s.md_minutes * 60 + s.md_seconds;
    notices = s.md_notices;
    result = 1;
  });
  fmunit::Log(std::string(kLibrary) + " QelFMStartMDRec");
  // Started after Update has returned: Start joins the old job, which may itself be waiting for
  // the unit's lock, so doing this inside the lambda could deadlock.
  if (result) g_worker.Start([total, notices] { Record(total, notices); });
  return result;
}

#ifndef BANDDRIVER_WITHOUT_STOP_MDREC
int QelFMStopMDRec(DWORD handle, DWORD) {
  if (!Mine(handle)) return 0;
  // Kept outside Update for the same reason as the start of a recording.
  g_worker.Stop();
  int result = 0;
  fmunit::Update([&](fmunit::State& s) {
    if (fmunit::Fails(s, "QelFMStopMDRec")) return;
    s.md_recording = 0;
    result = 1;
  });
  fmunit::Log(std::string(kLibrary) + " QelFMStopMDRec");
  return result;
}
#endif
}
