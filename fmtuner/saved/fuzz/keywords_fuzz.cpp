// The keyword history file as read back, and written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <system_error>
#include "fmtuner/PageSearch.h"

namespace {
// A folder of this run, removed at the end; the suite's home inside it, so that settings
// never reach the user's own.
std::filesystem::path RunFolder() {
  // Never destroyed: the exit handler still needs it.
  static const std::filesystem::path* dir = [] {
    char name[] = "/tmp/fmtuner-fuzz-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    auto* d = new std::filesystem::path(name);
    setenv("ZENTARO_HOME", (*d / "home").c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(RunFolder(), ec);
    });
    return d;
  }();
  return *dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path path = RunFolder() / "keyword.qvmf";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  auto items = pagesearch::ReadKeywords(path.string());
  if (items.size() > pagesearch::kMaxKeywords) std::abort();
  items = pagesearch::UpdateKeywords(items, 0, "FM");
  pagesearch::WriteKeywords(path.string(), items);
  if (pagesearch::ReadKeywords(path.string()) != items) std::abort();
  return 0;
}
