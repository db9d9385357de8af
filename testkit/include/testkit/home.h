// A fresh, private ZENTARO_HOME for a test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace testkit {

class TempHome {
 public:
  // Makes a new temporary folder and points ZENTARO_HOME at it (restored on
  // destruction).
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::string previous_;
  bool had_previous_ = false;
};

// A new empty temporary folder (not removed automatically).
std::filesystem::path make_temp_dir(const char* prefix = "zentaro-test");

// The folder that holds the built programs and libraries (this test's own folder).
std::filesystem::path bin_dir();

}  // namespace testkit
