// Surfaces in sealed memory files.
#include "paint/surface.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/log.h"

namespace platform::ui::detail {

namespace {

// Creates window surfaces in memory files and maps those received from other processes. create()
// sizes the file, seals it, maps it and writes the header; adopt() checks the same properties on a
// descriptor it is handed before using the mapping. Both end in a WindowSurface that owns
// descriptor and mapping, and both return null on failure.
constexpr unsigned kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

// The area limit bites before the side limits do: 32767 x 1220 is 39975740 pixels and passes,
// 32767 x 1221 is 40008507 and does not.
bool usable_size(int width, int height) {
  return width > 0 && height > 0 && width <= WindowSurface::kMaxSide &&
         height <= WindowSurface::kMaxSide &&
         static_cast<int64_t>(width) * height <= WindowSurface::kMaxPixels;
}

}  // namespace

std::shared_ptr<WindowSurface> WindowSurface::create(int width, int height) {
  if (!usable_size(width, height)) return nullptr;
  // For 100 x 50 this is 4096 + 20000 = 24096 bytes.
  size_t size = bytes_for(width, height);
  platform::UniqueFd fd(::memfd_create("zentaro-surface", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  // The order matters: once sealed, the file can no longer be given its size.
  if (!fd || ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0 ||
      ::fcntl(fd.get(), F_ADD_SEALS, kSeals) != 0) {
    platform::log_error("ui", "no memory for a %dx%d window surface: %s", width, height,
                        std::strerror(errno));
    return nullptr;
  }
  void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (base == MAP_FAILED) return nullptr;
  std::shared_ptr<WindowSurface> s(
      new WindowSurface(std::move(fd), static_cast<uint8_t*>(base), size, width, height));
  SurfaceHeader* h = s->header();
  h->magic = kMagic;
  h->width = static_cast<uint32_t>(width);
  h->height = static_cast<uint32_t>(height);
  h->layout.store(1);
  h->replaced.store(0);
  // Every byte 0xFF makes each pixel 0xFFFFFFFF, which is white.
  std::memset(s->pixels(), 0xFF, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return s;
}

std::shared_ptr<WindowSurface> WindowSurface::adopt(platform::UniqueFd fd, int width, int height,
                                                    DWORD* error) {
  auto refuse = [error](const char* why) {
    platform::log_debug("ui", "a window surface from another process refused: %s", why);
    if (error) *error = ERROR_INVALID_PARAMETER;
    return nullptr;
  };
  if (!fd) return refuse("no descriptor");
  if (!usable_size(width, height)) return refuse("unusable size");
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return refuse("not a memory file");
  if (st.st_uid != ::geteuid()) return refuse("another user's file");
  // Fails with -1 on files that do not support sealing, hence the test for a negative value.
  int seals = ::fcntl(fd.get(), F_GET_SEALS);
  if (seals < 0 || (static_cast<unsigned>(seals) & (F_SEAL_SHRINK | F_SEAL_GROW)) !=
                       (F_SEAL_SHRINK | F_SEAL_GROW))
    return refuse("not sealed against resizing");
  size_t size = bytes_for(width, height);
  // Compared before mapping, since touching pages beyond the end of a file raises SIGBUS.
  if (static_cast<uint64_t>(st.st_size) != size) return refuse("wrong size");
  void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (base == MAP_FAILED) return refuse("cannot be mapped");
  // From here on the object owns the mapping, so a refusal below unmaps it again.
  std::shared_ptr<WindowSurface> s(
      new WindowSurface(std::move(fd), static_cast<uint8_t*>(base), size, width, height));
  const SurfaceHeader* h = s->header();
  if (h->magic != kMagic || h->width != static_cast<uint32_t>(width) ||
      h->height != static_cast<uint32_t>(height))
    return refuse("header does not match");
  return s;
}

// The descriptor closes by itself afterwards; other processes' mappings of the file stay valid.
WindowSurface::~WindowSurface() { ::munmap(base_, size_); }

}  // namespace platform::ui::detail
