// The headless presenter: nothing is shown; tests capture the surfaces and inject input.
#include "backend.h"

namespace platform::display::detail {

namespace {

class Headless final : public Presenter {
 public:
  bool alive() const override { return true; }
  bool sync(int) override { return true; }
  unsigned long window_of(HWND) const override { return 0; }
};

}  // namespace

std::unique_ptr<Presenter> make_headless() { return std::make_unique<Headless>(); }

}  // namespace platform::display::detail
