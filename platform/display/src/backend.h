// The backends behind the presenter calls, one per file.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/types.h"

namespace platform::display::detail {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // False once the backend can show nothing more (its display connection is lost).
  virtual bool alive() const = 0;
  virtual bool sync(int timeout_ms) = 0;
  virtual unsigned long window_of(HWND top) const = 0;
};

// Shows nothing; the windows' surfaces are drawn and captured as ever.
std::unique_ptr<Presenter> make_headless();
// Connects to `display_name` (nullptr: $DISPLAY) and shows the top-level windows there;
// nullptr with the reason in `why` when it cannot.
std::unique_ptr<Presenter> make_x11(const char* display_name, std::string* why);

}  // namespace platform::display::detail
