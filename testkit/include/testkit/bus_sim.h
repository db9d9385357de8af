// A simulated serial control bus: sits on the master side of a pty (the code under test
// opens the slave as its COM port) and answers as the MD deck 'G' and up to three CD
// changers 'A'..'C' do. Device models are data: a list of rules (command bytes after the
// address -> answer frames), so tests and later simulators extend them.
//
// Frames: commands arrive as 81 LEN 05 DEV code params.. FF; answers leave as
// 90 LEN 05 DEV code data.. FF. Commands of the extended category (81 LEN 07 DEV ..) go
// to the model of that address as well. Other categories (the port server's 81 05 07 08 FF on
// open) are taken and not answered. Faults can be injected per device.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testkit {

using Bytes = std::vector<uint8_t>;

// "90 07 05 41 02 01 FF" or "9007054102 01FF" -> bytes (blanks ignored).
Bytes hex_bytes(const std::string& text);
std::string to_hex(const Bytes& b);

struct BusRule {
  Bytes match;                 // the bytes after the address (code and parameters), as a prefix
  std::vector<Bytes> answers;  // each: the bytes after the address; framed as 90 LEN 05 DEV .. FF
};

enum class BusFault {
  None,
  NoAnswer,  // commands are taken and not answered
  Refuse,    // every command is answered 40 03
  Garbled,   // answers leave damaged (noise, a cut frame, then the answer)
  PowerOff,  // only power-on (01 02) is answered; the device then works again
};

struct DeviceModel {
  uint8_t address = 0;
  std::vector<BusRule> rules;           // first matching rule wins
  Bytes unknown_answer = {0x40, 0x03};  // refusal for a command no rule knows (empty: none)
  BusFault fault = BusFault::None;
  // When set, answers every command in place of the rules (a stateful device model).
  std::function<std::vector<Bytes>(const Bytes& body)> handler;
  // The handler's answers are whole frames, written as they are (a device that answers
  // in another form than 90 LEN 05 DEV .. FF).
  bool whole_frames = false;
};

// The default models: a CD changer ('A'..'C') and the MD deck ('G').
DeviceModel changer_model(uint8_t address);
DeviceModel md_deck_model();

struct ReceivedFrame {
  Bytes bytes;
  std::chrono::steady_clock::time_point at;
};

class BusSimulator {
 public:
  // Talks through `master_fd` (not owned); starts answering at once with the three
  // changers and the MD deck.
  explicit BusSimulator(int master_fd);
  ~BusSimulator();
  BusSimulator(const BusSimulator&) = delete;
  BusSimulator& operator=(const BusSimulator&) = delete;

  void set_model(const DeviceModel& model);
  void set_fault(uint8_t address, BusFault fault);
  void remove_device(uint8_t address);

  // Sends raw bytes (noise, frames the device sends on its own).
  void send_raw(const Bytes& bytes);
  // Sends 90 LEN 05 DEV + body + FF.
  void send_frame(uint8_t address, const Bytes& body);

  // Every complete command frame received so far (any category).
  std::vector<ReceivedFrame> received();
  // Waits (real time) until `n` frames were received.
  bool wait_received(size_t n, int timeout_ms = 5000);
  void clear_received();

 private:
  void run();
  void handle(const Bytes& frame);
  void write_all(const Bytes& bytes);

  int fd_;
  std::mutex write_mu_;  // one frame is written whole before the next
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<uint8_t, DeviceModel> devices_;
  std::vector<ReceivedFrame> received_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace testkit
