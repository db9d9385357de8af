// Collects changer events for the tests and waits for them in real time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

// Keeps changer events in arrival order behind one mutex, so a test can wait for them while
// another thread delivers them. The static callback recovers the log from its context pointer and
// calls Add, which appends the event and wakes the waiters. Wait, Count and the others read the
// list under the same lock.
struct Event {
  unsigned word;
  std::vector<uint8_t> data;
};

class EventLog {
 public:
  static void Callback(unsigned event, const unsigned char* data, void* context) {
    static_cast<EventLog*>(context)->Add(event, data);
  }
  void Add(unsigned event, const unsigned char* data) {
    std::lock_guard lk(mu_);
    Event e{event, {}};
    // The callback gets no length, so the low 16 bits of the event decide how much is read:
    // 0x12020 copies 8 bytes. A null pointer leaves the data empty.
    if (data) e.data.assign(data, data + Size(event & 0xFFFF));
    events_.push_back(e);
    cv_.notify_all();
  }
  // The first event with this word after `from` (an index), waiting up to `ms` of real time.
  bool Wait(unsigned word, Event* out = nullptr, int ms = 5000, size_t from = 0) {
    std::unique_lock lk(mu_);
    size_t found = SIZE_MAX;
    // The predicate runs once before sleeping, so an event already logged is found without
    // waiting.
    cv_.wait_for(lk, std::chrono::milliseconds(ms), [&] {
      for (size_t i = from; i < events_.size(); ++i)
        if (events_[i].word == word) {
          found = i;
          return true;
        }
      return false;
    });
    if (found == SIZE_MAX) return false;
    if (out) *out = events_[found];
    return true;
  }
  // Taken before an action, this count serves as Wait's `from` and keeps earlier events from
  // matching.
  size_t Count() {
    std::lock_guard lk(mu_);
    return events_.size();
  }
  std::vector<Event> All() {
    std::lock_guard lk(mu_);
    return events_;
  }
  size_t CountOf(unsigned word) {
    std::lock_guard lk(mu_);
    size_t n = 0;
    for (auto& e : events_) n += e.word == word;
    return n;
  }

 private:
  static size_t Size(unsigned code) {
    switch (code) {
      case 0x2020:
      case 0x2050:
      case 0x2062:
      case 0x2022:
      case 0x2023:
      case 0x2040:
      case 0x2042:
      case 0x2046:
      case 0x2048:
      case 0x2049:
      case 0x204A:
      case 0x204B:
      case 0x204C:
      case 0x204D:
      case 0x2060:
      case 0x2063:
      case 0x2064: return 8;
      case 0xF001: return 3;
      default: return 4;
    }
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};
