// A pseudo-terminal pair standing in for a serial cable: the code under test opens the
// slave as its port; the test (or a device simulator) talks through the master.
#pragma once

#include <string>
#include <string_view>

#include "platform/fd.h"

namespace testkit {

class PtyPair {
 public:
  // Throws std::runtime_error when no pty can be had. The slave is raw and stays open
  // inside the pair, so the master keeps working while ports open and close.
  PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int master() const { return master_.get(); }
  const std::string& slave_path() const { return slave_path_; }

  // Writes every byte to the master.
  bool write(std::string_view bytes);
  // Reads from the master until `n` bytes came or `timeout_ms` (real time) passed.
  std::string read(size_t n, int timeout_ms = 5000);
  // Closes the master (the slave side sees a hang-up).
  void close_master();

 private:
  platform::UniqueFd master_;
  platform::UniqueFd slave_;
  std::string slave_path_;
};

}  // namespace testkit
