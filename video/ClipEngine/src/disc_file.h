// Reading the files of a disc folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace clipengine {

// The native path of root + relative path, looked up without regard to case; a file
// that is only there with the version suffix ";1" is found under that name.
std::optional<std::string> disc_native_path(const std::string& root, const char* relative);

struct DiscFile {
  uint64_t length = 0;        // the file's length
  std::vector<uint8_t> data;  // what could be read, at most the limit asked for
};
// Opens and reads the file (at most `limit` bytes); nullopt when it cannot be opened.
std::optional<DiscFile> read_disc_file(const std::string& path, uint64_t limit);

}  // namespace clipengine
