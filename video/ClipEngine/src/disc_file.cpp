#include "disc_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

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
