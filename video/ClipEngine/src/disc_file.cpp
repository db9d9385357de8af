#include "disc_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/fd.h"
#include "platform/paths.h"

namespace clipengine {

std::optional<std::string> disc_native_path(const std::string& root, const char* relative) {
  const std::string name = root + relative;
  auto native = platform::path::to_native(name);
  if (!native) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::exists(*native, ec)) {
    // A disc mounted without its name extensions shows each file with its ISO 9660
    // version ("AVSEQ01.DAT;1"); folders have none.
    auto versioned = platform::path::to_native(name + ";1");
    if (versioned && std::filesystem::exists(*versioned, ec)) return versioned->string();
  }
  return native->string();
}

std::optional<DiscFile> read_disc_file(const std::string& path, uint64_t limit) {
  // Only a plain file: a pipe or a device in its place is refused at once.
  uint64_t length = 0;
  platform::UniqueFd fd = platform::open_regular_file(path, UINT64_MAX, nullptr, &length);
  if (!fd) return std::nullopt;
  DiscFile out;
  out.length = length;
  out.data.resize(static_cast<size_t>(std::min(length, limit)));
  size_t done = 0;
  while (done < out.data.size()) {
    const ssize_t n = ::read(fd.get(), out.data.data() + done, out.data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // shorter than it said: what was read
    done += static_cast<size_t>(n);
  }
  out.data.resize(done);
  return out;
}

}  // namespace clipengine
