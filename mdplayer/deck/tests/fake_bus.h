// An in-process stand-in for the port server behind the bus client's calls: the link
// writes through it to simulated MD decks and to a scripted bar, and hears their answers on
// a delivery thread of its own, as the bus client's receive thread delivers them (40-byte
// records, extended answers translated, the lock-state frame 2E 06 10 DEV flags FF on remote
// on and off).
#pragma once

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "devicelink/CommandTranslator.h"
#include "mdplayer/deck/DeckBusLink.h"
#include "testkit/md_deck_sim.h"

class FakeBus {
 public:
  using Bytes = testkit::Bytes;

  FakeBus() {
    instance() = this;
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeBus() {
    {
      std::lock_guard lk(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
    for (auto& [a, d] : decks_) d.set_sender(nullptr);
    instance() = nullptr;
  }
  FakeBus(const FakeBus&) = delete;
  FakeBus& operator=(const FakeBus&) = delete;

  static const CDeckBusCalls& Calls() {
    static const CDeckBusCalls calls{&Create, &Open,  &StartMonitor, &EndMonitor,
                                     &Delete, &Write, &LockOrvex,    &PlayPause};
    return calls;
  }

  // A deck on the bus; its own frames (unsolicited, released) reach the client too.
  void AddDeck(const testkit::MdDeckSim& deck) {
    testkit::MdDeckSim handle = deck;  // shares the deck's state
    handle.set_sender([this](const Bytes& f) { Deliver(f); });
    std::lock_guard lk(mu_);
    decks_.emplace(handle.address(), handle);
  }
  using BarAnswers = std::function<std::vector<Bytes>(const Bytes& frame, bool& refused)>;
  // Answers of the bar to each frame of kind 0xA1 (whole frames, kind 0xB0); a frame it
  // refuses (the port server's refusal) makes the write fail.
  void SetBar(BarAnswers answers) {
    std::lock_guard lk(mu_);
    bar_ = std::move(answers);
  }
  // Writes whose frame this says yes to fail (-1003) and go nowhere.
  void SetFailWrite(std::function<bool(const Bytes& frame)> fail) {
    std::lock_guard lk(mu_);
    fail_write_ = std::move(fail);
  }

  // A frame for the client, delivered on the delivery thread.
  void Deliver(const Bytes& frame) {
    {
      std::lock_guard lk(mu_);
      queue_.push_back(frame);
    }
    cv_.notify_all();
  }
  // Every frame the client wrote, in order.
  std::vector<Bytes> Written() {
    std::lock_guard lk(mu_);
    return written_;
  }
  std::vector<std::string> WrittenHex() {
    std::vector<std::string> out;
    for (const Bytes& f : Written()) out.push_back(testkit::to_hex(f));
    return out;
  }
  void ClearWritten() {
    std::lock_guard lk(mu_);
    written_.clear();
  }
  bool Monitoring() {
    std::lock_guard lk(mu_);
    return monitoring_;
  }
  int Connections() {
    std::lock_guard lk(mu_);
    return connections_;
  }
  const char* OpenedPort() {
    std::lock_guard lk(mu_);
    return port_;
  }

 private:
  static FakeBus*& instance() {
    static FakeBus* p = nullptr;
    return p;
  }
  static CCommCtrl* Create(FrameCallbackEx cb, void* context, int) {
    FakeBus* b = instance();
    std::lock_guard lk(b->mu_);
    b->callback_ = cb;
    b->context_ = context;
    ++b->connections_;
    return reinterpret_cast<CCommCtrl*>(b);
  }
  static int Open(CCommCtrl*, const char* port) {
    FakeBus* b = instance();
    std::lock_guard lk(b->mu_);
    b->port_ = port;
    return 0;
  }
  static int StartMonitor(CCommCtrl*) {
    FakeBus* b = instance();
    std::lock_guard lk(b->mu_);
    b->monitoring_ = true;
    return 0;
  }
  static int EndMonitor(CCommCtrl*) {
    FakeBus* b = instance();
    std::lock_guard lk(b->mu_);
    b->monitoring_ = false;
    return 0;
  }
  static void Delete(CCommCtrl*) {
    FakeBus* b = instance();
    // The delivery thread is out of the callback once this returns, as the bus client's
    // receive thread is joined.
    std::unique_lock lk(b->mu_);
    b->callback_ = nullptr;
    --b->connections_;
    b->cv_.wait(lk, [&] { return !b->delivering_; });
  }
  static int Write(CCommCtrl*, unsigned char* frame, unsigned char*) {
    return instance()->Take(Bytes(frame, frame + frame[1]));
  }
  static int LockOrvex(CCommCtrl*, int lock, unsigned char device) {
    return instance()->Take({0xA1, 0x06, 0x10, device, static_cast<uint8_t>(lock ? 1 : 2), 0xFF});
  }
  static int PlayPause(CCommCtrl*, LONG a, short b) {
    const auto v = static_cast<uint32_t>(a);
    const auto o = static_cast<uint16_t>(b);
    return instance()->Take({0xA1, 0x0B, 0x82, 0x01, static_cast<uint8_t>(v >> 24),
                             static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                             static_cast<uint8_t>(v), static_cast<uint8_t>(o >> 8),
                             static_cast<uint8_t>(o), 0xFF});
  }

  int Take(const Bytes& f) {
    std::optional<testkit::MdDeckSim> deck;
    BarAnswers barAnswers;
    {
      std::lock_guard lk(mu_);
      if (fail_write_ && fail_write_(f)) return -1003;
      written_.push_back(f);
      if (f[0] == 0x81) {
        if (auto it = decks_.find(f[3]); it != decks_.end()) deck = it->second;
        if (f[4] == 0x10 && (f[5] == 0x01 || f[5] == 0x02)) {
          uint8_t& flags = locks_[f[3]];
          flags = static_cast<uint8_t>(f[5] == 0x01 ? flags | 2 : flags & ~2);
          queue_.push_back({0x2E, 0x06, 0x10, f[3], flags, 0xFF});
        }
      }
      if (f[0] == 0xA1) barAnswers = bar_;
    }
    cv_.notify_all();
    if (deck)
      for (const Bytes& a : deck->handle(Bytes(f.begin() + 4, f.end() - 1))) Deliver(a);
    if (barAnswers) {
      bool refused = false;
      for (const Bytes& a : barAnswers(f, refused)) Deliver(a);
      if (refused) return -1003;
    }
    return 0;
  }

  void Run() {
    std::unique_lock lk(mu_);
    for (;;) {
      cv_.wait(lk, [&] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      Bytes f = queue_.front();
      queue_.pop_front();
      uint8_t record[40] = {};
      std::memcpy(record, f.data(), std::min<size_t>(f.size(), 32));
      if (record[0] == 0x90 && record[2] == 0x07) {
        uint8_t out[32];
        translator_.TranslateFrame(record, out);
        std::memcpy(record, out, 32);
      }
      if (!callback_ || !monitoring_) continue;
      FrameCallbackEx cb = callback_;
      void* ctx = context_;
      delivering_ = true;
      lk.unlock();
      cb(record, ctx);
      lk.lock();
      delivering_ = false;
      cv_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Bytes> queue_;
  std::vector<Bytes> written_;
  std::map<uint8_t, testkit::MdDeckSim> decks_;
  std::map<uint8_t, uint8_t> locks_;
  BarAnswers bar_;
  std::function<bool(const Bytes&)> fail_write_;
  CCommandTranslator translator_;
  FrameCallbackEx callback_ = nullptr;
  void* context_ = nullptr;
  bool monitoring_ = false;
  bool delivering_ = false;
  bool stop_ = false;
  int connections_ = 0;
  const char* port_ = nullptr;
  std::thread thread_;
};
