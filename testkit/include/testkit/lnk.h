// A small writer of shell link (".lnk") files, for fixtures: the header, an optional
// item id list, the link information with the target's local path, and the strings.
#pragma once

#include <string>

namespace testkit {

struct LnkFields {
  std::string target;       // local path of the target (UTF-8); none when empty
  std::string working_dir;  // the strings (UTF-8); each left out when empty
  std::string arguments;
  std::string description;
  bool unicode = true;          // strings in UTF-16, else in CP932
  bool unicode_target = false;  // the target also in UTF-16 (the longer link-information header)
  std::string id_list;          // raw bytes of an item id list; none when empty
};

// The bytes of the link file.
std::string make_lnk(const LnkFields& fields);

}  // namespace testkit
