/*
 * Plays the devices at the far end of a serial line. A background thread reads bytes from the
 * master descriptor, cuts them into 0x81 frames, logs each one and answers from the device model
 * stored under the frame's address byte. Tests change models and faults from their own thread, so
 * mu_ guards the device table, the log and the stop flag, while write_mu_ keeps the bytes of one
 * write together on the line. Answers are chosen under mu_ and written after it is released.
 */
#include "testkit/bus_sim.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace testkit {

Bytes hex_bytes(const std::string& text) {
  Bytes out;
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  // Two digits make a byte once the spaces are gone, so "90 05" and "9005" both give 0x90, 0x05. A
  // lone last digit is left out.
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

std::string to_hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (uint8_t x : b) {
    std::snprintf(buf, sizeof buf, "%02X", x);
    s += buf;
  }
  return s;
}

// Rules hold bodies without framing, which send_frame() adds. handle() tries them in order and
// takes the first whose match is a prefix of the command, so a longer match must stand before a
// shorter one that it begins with.
DeviceModel changer_model(uint8_t address) {
  DeviceModel m;
  m.address = address;
  m.rules = {
      {{0x01, 0x02}, {{0x01, 0x02}}},                                // power on
      {{0x01, 0x03}, {{0x01, 0x03}}},                                // power off
      {{0x02, 0x01}, {{0x02, 0x01}}},                                // play
      {{0x02, 0x02}, {{0x02, 0x02}}},                                // stop
      {{0x02, 0x03}, {{0x02, 0x03}}},                                // pause
      {{0x10, 0x01}, {{0x10, 0x04}}},                                // remote on
      {{0x10, 0x02}, {{0x10, 0x03}}},                                // remote off
      {{0x20, 0x10}, {{0x20, 0x10, 0x01, 0x00, 0xC8}}},              // model: 200 discs
      {{0x20, 0x20}, {{0x20, 0x20, 0x01, 0x00, 0x00, 0x01, 0x01}}},  // status: disc 1 track 1
  };
  return m;
}

DeviceModel md_deck_model() {
  DeviceModel m;
  m.address = 'G';
  m.rules = {
      {{0x01, 0x02}, {{0x01, 0x02}}},
      {{0x01, 0x03}, {{0x01, 0x03}}},
      {{0x02, 0x01}, {{0x02, 0x01}}},
      {{0x02, 0x02}, {{0x02, 0x02}}},
      {{0x02, 0x03}, {{0x02, 0x03}}},
      {{0x02, 0x21}, {{0x02, 0x25}}},                // record: record-paused
      {{0x02, 0x40}, {{0x02, 0x40}, {0x20, 0x80}}},  // eject, then no disc
      {{0x07, 0x10}, {{0x20, 0x10, 0x00, 0x00}}},
      {{0x10, 0x01}, {{0x10, 0x04}}},
      {{0x10, 0x02}, {{0x10, 0x03}}},
      {{0x20, 0x20}, {{0x20, 0x20, 0x01, 0x00, 0x00, 0x00, 0x00}}},
      {{0x20, 0x44, 0x01}, {{0x20, 0x60, 0x00, 0x01, 0x05, 0x30, 0x00}}},  // TOC: tracks 1-5, 30:00
  };
  return m;
}

BusSimulator::BusSimulator(int master_fd) : fd_(master_fd) {
  for (uint8_t a : {'A', 'B', 'C'}) devices_[a] = changer_model(a);
  devices_['G'] = md_deck_model();
  // Started last, when the device table is filled: run() may look up an address at once.
  thread_ = std::thread([this] { run(); });
}

BusSimulator::~BusSimulator() {
  {
    // The flag is set in a scope of its own, since run() takes mu_ on each round and a join with
    // the lock held would hang.
    std::lock_guard lk(mu_);
    stop_ = true;
  }
  thread_.join();
}

void BusSimulator::set_model(const DeviceModel& model) {
  // The whole entry is replaced, so a fault set earlier gives way to the model's own.
  std::lock_guard lk(mu_);
  devices_[model.address] = model;
}

void BusSimulator::set_fault(uint8_t address, BusFault fault) {
  std::lock_guard lk(mu_);
  devices_[address].fault = fault;
}

void BusSimulator::remove_device(uint8_t address) {
  std::lock_guard lk(mu_);
  devices_.erase(address);
}

void BusSimulator::write_all(const Bytes& bytes) {
  std::lock_guard lk(write_mu_);
  size_t done = 0;
  // write() may take only part of the bytes. An interrupted or full line is tried again at once;
  // another error drops the rest without a report.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void BusSimulator::send_raw(const Bytes& bytes) { write_all(bytes); }

void BusSimulator::send_frame(uint8_t address, const Bytes& body) {
  Bytes f;
  f.reserve(body.size() + 5);
  f.push_back(0x90);
  // The length counts the whole frame: body plus start, length, category, address and end. Body 02
  // 01 for 'A' goes out as 90 07 05 41 02 01 FF.
  f.push_back(static_cast<uint8_t>(body.size() + 5));
  f.push_back(0x05);
  f.push_back(address);
  for (uint8_t b : body) f.push_back(b);
  f.push_back(0xFF);
  write_all(f);
}

std::vector<ReceivedFrame> BusSimulator::received() {
  std::lock_guard lk(mu_);
  return received_;
}

bool BusSimulator::wait_received(size_t n, int timeout_ms) {
  std::unique_lock lk(mu_);
  // Counts the frames logged since the last clear_received() and returns at once if enough are
  // there; false means the time ran out.
  return cv_.wait_for(lk, std::chrono::milliseconds(timeout_ms),
                      [&] { return received_.size() >= n; });
}

void BusSimulator::clear_received() {
  std::lock_guard lk(mu_);
  received_.clear();
}

void BusSimulator::run() {
  // Kept between reads, so a frame that arrives in pieces waits here for its rest.
  Bytes buf;
  for (;;) {
    {
      std::lock_guard lk(mu_);
      if (stop_) return;
    }
    pollfd p{fd_, POLLIN, 0};
    // The 20 ms limit brings the loop back to the stop flag while the line is quiet.
    if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
    uint8_t tmp[256];
    ssize_t n = ::read(fd_, tmp, sizeof tmp);
    if (n <= 0) continue;
    buf.insert(buf.end(), tmp, tmp + n);
    // Frames start with 0x81; anything else before one is dropped.
    for (;;) {
      size_t start = 0;
      while (start < buf.size() && buf[start] != 0x81) ++start;
      buf.erase(buf.begin(), buf.begin() + static_cast<long>(start));
      if (buf.size() < 2) break;
      const size_t len = buf[1];
      // Such a length means the 0x81 was no frame start. Only that byte goes and the search
      // resumes after it: in 81 81 07 the first has length 129 and is dropped, the second has
      // length 7 and is kept.
      if (len < 3 || len > 32) {
        buf.erase(buf.begin());
        continue;
      }
      if (buf.size() < len) break;
      Bytes frame(buf.begin(), buf.begin() + static_cast<long>(len));
      buf.erase(buf.begin(), buf.begin() + static_cast<long>(len));
      handle(frame);
    }
  }
}

void BusSimulator::handle(const Bytes& frame) {
  std::vector<Bytes> out;
  bool garble = false;
  bool whole = false;
  uint8_t address = 0;
  {
    std::lock_guard lk(mu_);
    // Logged before any check, so frames for absent or silent devices show in received() too.
    received_.push_back({frame, std::chrono::steady_clock::now()});
    cv_.notify_all();
    // The standard category, and the extended one (0x07) that a changer's upper range of
    // discs is addressed in.
    if (frame.size() < 6 || (frame[2] != 0x05 && frame[2] != 0x07)) return;
    address = frame[3];
    auto it = devices_.find(address);
    if (it == devices_.end()) return;
    DeviceModel& d = it->second;
    // The body lies between the address and the closing byte, which is cut off without a look at
    // its value: 81 07 05 41 02 01 FF gives 02 01.
    const Bytes body(frame.begin() + 4, frame.end() - 1);
    switch (d.fault) {
      case BusFault::NoAnswer: return;
      case BusFault::Refuse: out.push_back({0x40, 0x03}); break;
      case BusFault::PowerOff:
        // Silent until a power-on command, which clears the fault and is answered here without
        // asking the rules or the handler.
        if (body.size() >= 2 && body[0] == 0x01 && body[1] == 0x02) {
          d.fault = BusFault::None;
          out.push_back({0x01, 0x02});
        }
        break;
      case BusFault::Garbled: garble = true; [[fallthrough]];
      case BusFault::None: {
        // A handler replaces the rules and unknown_answer altogether. It runs with mu_ held, so it
        // must not call simulator methods that lock mu_.
        if (d.handler) {
          out = d.handler(body);
          whole = d.whole_frames;
          break;
        }
        bool found = false;
        for (const BusRule& r : d.rules) {
          if (body.size() >= r.match.size() &&
              std::equal(r.match.begin(), r.match.end(), body.begin())) {
            out = r.answers;
            found = true;
            break;
          }
        }
        if (!found && !d.unknown_answer.empty()) out.push_back(d.unknown_answer);
      }
    }
  }
  for (const Bytes& a : out) {
    if (garble)
      send_raw({0x13, 0x37, 0x90, 0x28, 0x00, 0x90, 0x09, 0x05,
                address});  // noise, an overlong and a cut frame
    if (whole)
      send_raw(a);
    else
      send_frame(address, a);
  }
}

}  // namespace testkit
