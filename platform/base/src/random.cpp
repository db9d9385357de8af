/*
 * Supplies random numbers through a replaceable process-wide source. random() returns the
 * generator installed by set_random, or a lazily built, mutex-guarded default seeded from
 * std::random_device.
 */
#include "platform/random.h"

#include <atomic>
#include <mutex>

namespace platform {

uint32_t Random::below(uint32_t bound) {
  if (bound == 0) return 0;
  // Scales a 32-bit value into 0..bound-1 without division: for bound 6, 0x80000000 gives 3.
  return static_cast<uint32_t>((static_cast<uint64_t>(next()) * bound) >> 32);
}

namespace {
class SystemRandom final : public Random {
 public:
  SystemRandom() : engine_(std::random_device{}()) {}
  uint32_t next() override {
    std::lock_guard g(mu_);
    return static_cast<uint32_t>(engine_());
  }

 private:
  std::mutex mu_;
  std::mt19937_64 engine_;
};

Random& system_random() {
  static SystemRandom r;
  return r;
}
std::atomic<Random*> g_random{nullptr};
}  // namespace

Random& random() {
  Random* r = g_random.load(std::memory_order_acquire);
  return r ? *r : system_random();
}
// The pointer is stored without taking ownership, so the generator must outlive its use; null
// restores the default.
void set_random(Random* r) { g_random.store(r, std::memory_order_release); }

}  // namespace platform
