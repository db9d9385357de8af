// Writes a module's resource file at build time: zres_<module> <module> <output path>.
// The module's registration code is linked into this program; its static objects register
// as the program starts, and zentaro_register_resources() (made by the build) calls its
// registration functions. Everything registered for the module is then written, and read
// back, so a build never ships a file the programs would refuse.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/resource_file.h"

void zentaro_register_resources();

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <module> <output .zres>\n", argc > 0 ? argv[0] : "zres");
    return 2;
  }
  const std::string module = argv[1], path = argv[2];
  zentaro_register_resources();
  auto entries = platform::res::registered_resources(module);
  if (entries.empty()) {
    std::fprintf(stderr, "error: the registration code of %s registered no resources for it\n",
                 module.c_str());
    return 1;
  }
  // Written beside its final name and renamed, so a failed run leaves no file that looks
  // up to date.
  const std::string temporary = path + ".part";
  std::string error;
  if (!platform::res::write_resource_file(temporary, entries, &error) ||
      !platform::res::read_resource_file(temporary, &error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    return 1;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::fprintf(stderr, "error: resource file %s cannot be written (%s)\n", path.c_str(),
                 ec.message().c_str());
    std::filesystem::remove(temporary, ec);
    return 1;
  }
  return 0;
}
