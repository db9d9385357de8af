// A file rendered into the library's filter graph for the MCI video device: the graph's
// pictures are drawn into its video window (a child of the window the device is given),
// its sound goes to the output device. The device keeps its own timeline on the clock
// and moves the graph along with it: a play runs the graph from a position to a stop
// time, a pause or stop holds the picture, a seek or step holds the picture of the new
// position. Calls come from the device's callers under the device's lock; the graph's
// window belongs to the thread that first needs it (the player's UI thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gdi/types.h"

struct IGraphBuilder;

namespace platform::media::detail {

class MovieGraph {
 public:
  // Renders `path`; null (with the reason in `why`) when the graph cannot render it.
  // `fault` is called, from whatever thread reports it and with no lock of the caller's
  // held, when reading or decoding the file fails.
  static std::unique_ptr<MovieGraph> open(const std::string& path, std::function<void()> fault,
                                          std::string* why);
  ~MovieGraph();
  MovieGraph(const MovieGraph&) = delete;
  MovieGraph& operator=(const MovieGraph&) = delete;

  bool has_video() const { return has_video_; }

  // The window the pictures are shown in: a child of the window `owner` (a window handle's
  // number) at the destination rectangle, or a window of its own for 0 or a handle that
  // names no window.
  void set_owner(uint32_t owner);
  void set_caption(const std::string& text);
  // SW_ values: hidden, shown, minimized or maximized.
  void set_show(int cmd_show);
  void set_destination(LONG left, LONG top, LONG width, LONG height);
  // Video off hides the window until it is switched on again.
  void set_video(bool on);

  // Runs from `from_ms` to `to_ms`.
  void play(int64_t from_ms, int64_t to_ms);
  // Paused where it is, the last picture shown.
  void halt();
  // Paused at `at_ms`, showing that position's picture.
  void hold(int64_t at_ms);

  // Whether the file failed to be read or decoded since it was opened.
  bool failed() const { return failed_; }

  // Paints the picture shown into `area` of `dc`; false before any picture was shown.
  bool paint(HDC dc, const RECT& area);

 private:
  MovieGraph() = default;

  IGraphBuilder* graph_ = nullptr;  // with a reference
  std::function<void()> fault_;
  std::atomic<bool> failed_{false};
  bool has_video_ = false;
  bool started_ = false;  // paused or run at least once: the window has something to show
  bool video_on_ = true;
  int64_t held_at_ = -1;  // where the paused graph shows its picture; -1 when it moved on
};

}  // namespace platform::media::detail
