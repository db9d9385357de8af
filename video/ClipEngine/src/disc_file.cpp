#include "disc_file.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/paths.h"

namespace clipengine {

std::optional<std::string> disc_native_path(const std::string& root, const char* relative) {
  auto native = platform::path::to_native(root + relative);
  if (!native) return std::nullopt;
  return native->string();
}

std::optional<DiscFile> read_disc_file(const std::string& path, uint64_t limit) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    return std::nullopt;
  }
  DiscFile out;
  out.length = static_cast<uint64_t>(st.st_size);
  const uint64_t want = out.length < limit ? out.length : limit;
  out.data.resize(static_cast<size_t>(want));
  out.data.resize(std::fread(out.data.data(), 1, out.data.size(), f));
  std::fclose(f);
  return out;
}

}  // namespace clipengine
