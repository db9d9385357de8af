// The suite's source of random numbers; tests install a seeded one.
#pragma once

#include <cstdint>
#include <random>

namespace platform {

class Random {
 public:
  virtual ~Random() = default;
  virtual uint32_t next() = 0;
  // Uniform in [0, bound); 0 when bound is 0.
  uint32_t below(uint32_t bound);
};

class SeededRandom final : public Random {
 public:
  explicit SeededRandom(uint64_t seed) : engine_(seed) {}
  uint32_t next() override { return static_cast<uint32_t>(engine_()); }

 private:
  std::mt19937_64 engine_;
};

// The process's generator (seeded from the system unless a test installed another).
Random& random();
// Installs `r` (not owned); nullptr restores the default.
void set_random(Random* r);

}  // namespace platform
