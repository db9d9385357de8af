// A stateful CD changer for the simulated bus: slots holding discs (table of contents,
// track times, texts, memo), the disc and track in the player, play, pause, stop, track
// steps, status, model and the answers of a changer with no disc in a slot.
//
// Install with BusSimulator::set_model(sim.model()); the model shares its state with
// this object, so a test can look at it and change it while the bus runs. A changer of
// more than 200 discs also has its upper unit: install upper_model() as well. Discs above
// 200 are then addressed at the upper unit (0x92 + n) with their number less 200, and
// every answer that names such a disc comes from the upper answer address (0x9A + n) in
// the extended form (category 07, a one-byte key, numbers in BCD).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testkit/bus_sim.h"

namespace testkit {

struct SimTrackTime {
  uint8_t minutes = 0, seconds = 0;
};

struct SimDisc {
  uint8_t toc[5] = {};               // first track, last track, minutes, seconds, frames
  std::vector<SimTrackTime> tracks;  // track 1 first
  std::string title;                 // CD-Text of the disc (Latin-1 bytes)
  std::vector<std::string> track_titles;
  std::string memo;  // the memo bytes
  // The disc-data flags answer (20 21) names a memo, the disc text and track texts when
  // they are there.
};

class ChangerSim {
 public:
  enum class Mode { Stop = 0, Play = 1, Pause = 2 };
  explicit ChangerSim(uint8_t address, int capacity = 200);

  void insert(int slot, SimDisc disc);
  void remove(int slot);
  DeviceModel model() const;
  // The upper unit of a changer of more than 200 discs.
  DeviceModel upper_model() const;
  // The first byte of every status answer from now on (bit 4: switched off; low nibble
  // 15: lid open); -1 gives the play mode again.
  void set_status_byte(int byte);

  int disc() const;
  int track() const;
  Mode mode() const;
  std::string memo(int slot) const;

 private:
  struct State;
  std::shared_ptr<State> s_;
};

}  // namespace testkit
