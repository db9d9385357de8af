// A play controller whose engine's player plays nothing (the engine's own test player).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "PlayController.h"
#include "disc_fixture.h"

namespace vcdtest {

class TestController : public CVcdPlayController {
 public:
  TestVcd* engine = nullptr;

 protected:
  std::unique_ptr<CVcdCtrl> MakeEngine(const char* root, HWND notify) override {
    auto e = std::make_unique<TestVcd>(root, notify, 1);
    engine = e.get();
    return e;
  }
};

// Lists that link forward: `make` appends the lists and answers their offsets; it runs
// twice, the second time knowing the offsets of the first.
inline Bytes BuildPsd(
    const std::function<std::vector<uint16_t>(Psd&, const std::vector<uint16_t>&)>& make) {
  std::vector<uint16_t> at(32, 0);
  Psd first;
  at = make(first, at);
  at.resize(32, 0);
  Psd second;
  make(second, at);
  return second.bytes;
}

}  // namespace vcdtest
