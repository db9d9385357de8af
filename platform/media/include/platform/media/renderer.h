// The seam between the graph and what renders a medium. The graph owns one renderer per
// rendered file and asks it for the position; the renderer keeps time and reports the end
// (or a failure) through its callback, from any thread (also from inside a call the
// graph made), holding none of its own locks.
//
// Chosen at run time: the simulated renderer (the default; tests, CI, machines without a
// sound device) keeps time on platform::clock() and makes no sound and no picture.
// Renderers that decode and play come later through set_renderer_factory.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/media/source.h"
#include "platform/types.h"

namespace platform::media {

class Renderer {
 public:
  // S_OK: the end was reached; a failure: rendering stopped on an error.
  using EndCallback = std::function<void(HRESULT)>;
  virtual ~Renderer() = default;

  virtual HRESULT open(const std::filesystem::path& file, const MediaInfo& info,
                       EndCallback on_end) = 0;
  // Runs from the current position to the stop position at the rate.
  virtual void run() = 0;
  // Both hold the position; a paused renderer keeps its picture.
  virtual void pause() = 0;
  virtual void stop() = 0;
  virtual void seek(double seconds) = 0;
  virtual void set_stop(double seconds) = 0;
  virtual void set_rate(double rate) = 0;
  virtual double position() = 0;
  virtual void set_volume(LONG volume) = 0;
  virtual void set_balance(LONG balance) = 0;
};

using RendererFactory = std::function<std::unique_ptr<Renderer>(const MediaInfo& info)>;

// Installs the factory graphs use from now on; an empty one restores the simulated
// renderer.
void set_renderer_factory(RendererFactory factory);
std::unique_ptr<Renderer> make_renderer(const MediaInfo& info);
std::unique_ptr<Renderer> make_simulated_renderer();

}  // namespace platform::media
