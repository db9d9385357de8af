// Index and data files as the saved-data store reads them: the first byte chooses which.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <system_error>
#include "common/RegistryKey.h"
#include "fmtuner/CapProgramIndex.h"
#include "fmtuner/RadioDeskNames.h"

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
  static const std::filesystem::path dir = [] {
    const auto d = RunFolder();
    std::string folder = "Z:" + d.string();
    for (char& c : folder)
      if (c == '/') c = '\\';
    CSectionSettings(radiodesk::kSection).WriteString(radiodesk::kCaptureFolderValue, folder);
    return d;
  }();
  if (size == 0) return 0;
  const bool index = data[0] & 1;
  const char* name = index ? "MyCaptureDataList.dat" : "20231115071300.dat";
  std::ofstream(dir / name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  if (index) {
    CCapProgramIndexList list;
    list.Load();
  } else {
    CCapProgramIndex entry;
    entry.SetFileName(name);
    if (entry.Load()) {
      entry.GetText();
      entry.HasPage(1);
    }
  }
  return 0;
}
