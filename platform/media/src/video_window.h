// The window a graph's pictures are shown in: made (hidden) when a file with pictures is
// rendered, on the thread that rendered it, and moved, restyled, reparented and shown by the
// graph's video window calls on the caller's thread. The video renderer's streaming thread
// draws each picture into it at its time (while the window is hidden it only keeps it); the
// window keeps the last picture and paints it again when it is shown, uncovered or resized.
// Pictures keep their shape: the part of the client area the picture does not fill is
// painted in the border colour. A picture of the size it is shown at is copied as it is,
// another scaled once (bilinear, by pixman).
//
// Mouse and key messages the window gets go on to the message drain when there is one.
// Closing the window (WM_CLOSE from the user) hides it and tells the graph, which ends the
// run with EC_USERABORT.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/ui/types.h"

namespace platform::media::detail {

class VideoWindow {
 public:
  // `closed` is called on the window's thread when the user closes it.
  static std::shared_ptr<VideoWindow> make(LONG width, LONG height, const std::u16string& caption,
                                           LONG style, std::function<void()> closed);
  ~VideoWindow();
  VideoWindow(const VideoWindow&) = delete;
  VideoWindow& operator=(const VideoWindow&) = delete;

  HWND hwnd() const { return hwnd_; }

  void set_caption(const std::u16string& caption);
  void set_style(LONG style);
  void set_style_ex(LONG style);
  void set_owner(HWND owner);
  void set_drain(HWND drain);
  void set_visible(bool visible);
  void set_position(LONG left, LONG top, LONG width, LONG height);
  // Full screen: a topmost undecorated window covering the monitor the window is on;
  // leaving it puts back the owner, styles and position it had.
  void set_full_screen(bool on);
  void set_border(DWORD colour);  // 0x00BBGGRR
  // The window's outer rectangle (in the owner's client coordinates for a child).
  RECT position() const;

  // Paints the last picture letterboxed into `area` of another device context (a player
  // repainting its own window while the video window is hidden).
  void paint(HDC dc, const RECT& area);

  // Shows a picture of 32-bit pixels (0x00RRGGBB), `stride` bytes a row, top row first.
  void present(const uint8_t* pixels, int width, int height, int stride);

 private:
  VideoWindow() = default;
  static LRESULT proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  // Draws the last picture letterboxed into the window's client area.
  void draw(HDC dc);

  HWND hwnd_ = nullptr;
  std::function<void()> closed_;

  mutable std::mutex mu_;  // the picture and the drain (the streaming thread reads them)
  std::vector<uint8_t> picture_;
  int pic_w_ = 0, pic_h_ = 0;
  std::vector<uint8_t> scaled_;  // the picture at the size it was last drawn, when another
  int scaled_w_ = 0, scaled_h_ = 0;
  DWORD border_ = 0;
  HWND drain_ = nullptr;

  // What full screen took away, put back when it ends.
  bool full_ = false;
  HWND saved_owner_ = nullptr;
  LONG saved_style_ = 0, saved_style_ex_ = 0;
  RECT saved_rect_{};
};

}  // namespace platform::media::detail
