// A stateful MD deck for the simulated bus: power, a disc (titles in the ASCII and the
// second character set, tracks with their titles, lengths and recording dates, free title
// room, remaining time, write protection), mono, input and signal, the play states, the
// edit sub-states (divide, combine, A-B erase in its three steps) and the synchronised
// recording (02 21 pauses for recording, 02 03 then records, 02 06 closes the track and
// reports the new table of contents). It answers in the standard form (90 LEN 05 DEV ..
// FF) or, when asked, in the extended one (90 LEN 07 B8/B9 key .. FF) that the port
// server translates.
//
// Install with BusSimulator::set_model(sim.model()) and give it the bus's raw sender for
// the frames it sends on its own (attach does both); in-process tests call handle and
// deliver what it answers themselves. Faults: refuse the next commands, stay silent,
// hold answers back until released, send every answer twice, power off, no disc,
// protected disc.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testkit/bus_sim.h"

namespace testkit {

struct MdSimTrack {
  std::string title0;  // ASCII set
  std::string title2;  // second set (CP932 bytes)
  int minutes = 0, seconds = 0;
  // When it was recorded (year -1: not known); reported after the track's length.
  int year = -1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct MdSimDisc {
  std::string title0, title2;
  std::vector<MdSimTrack> tracks;
  bool write_protected = false;
  int capacity_minutes = 74;  // recordable time of the empty disc
  int title_room = 1792;      // title characters of each set, disc and tracks together
};

class MdDeckSim {
 public:
  explicit MdDeckSim(uint8_t address = 'G');

  // The device model for BusSimulator::set_model (its answers are whole frames).
  DeviceModel model() const;
  // Frames the deck sends on its own (unsolicited ones, released ones) go here.
  void set_sender(std::function<void(const Bytes& frame)> send);
  // Both of the above for a bus on a pty.
  void attach(BusSimulator& bus);
  // The answers to one command's body (the bytes after the address, without the 0xFF),
  // as whole frames; what is held back or suppressed is not among them.
  std::vector<Bytes> handle(const Bytes& body);
  uint8_t address() const;

  // ---- The deck's state (a test may look and change while the bus runs) ----
  void insert(const MdSimDisc& disc);  // reports 20 82 through the sender
  void eject();                        // reports 20 80
  bool has_disc() const;
  MdSimDisc disc() const;
  void set_power(bool on);
  void set_mono(bool mono);
  void set_input(int input, bool signal);  // 1 analog, 3 optical 1, 4 optical 2, 5 coaxial
  void set_name(const std::string& name);
  void set_record_length(int minutes, int seconds);  // of each track a recording closes
  int play_state() const;  // 0 stop, 1 play, 2 pause, 3 ejected, 4 recording, 5 record-paused
  int track() const;
  bool remote() const;
  bool sync_switch(int which) const;
  // Sends an answer body of this deck through the sender.
  void send(const Bytes& body);

  // ---- Faults ----
  void refuse_next(int count = 1);   // answered 40 03, nothing done
  void set_silent(bool silent);      // commands taken, nothing done nor answered
  void hold_answers(bool hold);      // answers kept back until released
  void release_answers();            // sends what was kept back, in order
  void set_duplicate(bool twice);    // every answer goes twice
  void set_extended(bool extended);  // answers in the extended form

  // Every command body received, in order.
  std::vector<Bytes> commands() const;

 private:
  struct State;
  std::shared_ptr<State> s_;
};

}  // namespace testkit
