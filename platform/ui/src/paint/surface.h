// A top-level window's surface: 32-bit pixels for its whole rectangle in a memory file,
// so that another process of the same user can map it and draw into the window.
//
// The file starts with a header page (the size, a layout counter that changes whenever a
// window inside moves, shows or hides, and a flag set once a new surface replaced this
// one), then the pixels, top-down. The file is sealed against shrinking and growing, so a
// process that maps it can never find it shorter than it was.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/fd.h"
#include "platform/types.h"

namespace platform::ui::detail {

struct SurfaceHeader {
  uint32_t magic;
  uint32_t width;
  uint32_t height;
  std::atomic<uint32_t> layout;    // changes when a window inside moves, shows or hides
  std::atomic<uint32_t> replaced;  // 1 once another surface took this one's place
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the header is shared between processes");

class WindowSurface {
 public:
  static constexpr uint32_t kMagic = 0x4652535A;  // "ZSRF"
  static constexpr size_t kHeaderBytes = 4096;
  static constexpr int kMaxSide = 32767;
  static constexpr int64_t kMaxPixels = 40'000'000;

  // A new surface (white); nullptr when the size is unusable or memory runs out.
  static std::shared_ptr<WindowSurface> create(int width, int height);
  // Another process's surface, handed over as a descriptor: refused (nullptr, the reason in
  // *error) unless it is this user's sealed memory file of exactly the size a surface of
  // width x height needs, with a header that says so.
  static std::shared_ptr<WindowSurface> adopt(platform::UniqueFd fd, int width, int height,
                                              DWORD* error);

  WindowSurface(const WindowSurface&) = delete;
  WindowSurface& operator=(const WindowSurface&) = delete;
  ~WindowSurface();

  int fd() const { return fd_.get(); }
  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t* pixels() const { return reinterpret_cast<uint32_t*>(base_ + kHeaderBytes); }
  SurfaceHeader* header() const { return reinterpret_cast<SurfaceHeader*>(base_); }
  // Layout changed / replaced, as every process that maps the surface sees it.
  void bump_layout() { header()->layout.fetch_add(1, std::memory_order_release); }
  void mark_replaced() { header()->replaced.store(1, std::memory_order_release); }
  bool replaced() const { return header()->replaced.load(std::memory_order_acquire) != 0; }
  uint32_t layout() const { return header()->layout.load(std::memory_order_acquire); }
  // Taken by this process's DCs while they draw into the pixels.
  std::recursive_mutex& draw_lock() const { return draw_lock_; }

  static size_t bytes_for(int width, int height) {
    return kHeaderBytes + static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  }

 private:
  WindowSurface(platform::UniqueFd fd, uint8_t* base, size_t size, int width, int height)
      : fd_(std::move(fd)), base_(base), size_(size), width_(width), height_(height) {}

  platform::UniqueFd fd_;
  uint8_t* base_;
  size_t size_;
  int width_, height_;
  mutable std::recursive_mutex draw_lock_;
};

}  // namespace platform::ui::detail
