// A stateful CD changer for the simulated bus: slots holding discs (table of contents,
// track times, texts, memo), the disc and track in the player, play, pause, stop, track
// steps, status, model and the answers of a changer with no disc in a slot.
//
// Install with BusSimulator::set_model(sim.model()); the model shares its state with
// this object, so a test can look at it and change it while the bus runs.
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
};

class ChangerSim {
 public:
  enum class Mode { Stop = 0, Play = 1, Pause = 2 };
  explicit ChangerSim(uint8_t address, int capacity = 200);

  void insert(int slot, SimDisc disc);
  void remove(int slot);
  DeviceModel model() const;

  int disc() const;
  int track() const;
  Mode mode() const;
  std::string memo(int slot) const;

 private:
  struct State;
  std::shared_ptr<State> s_;
};

}  // namespace testkit
