// Test helper: a separate process that uses the settings key of the current ZENTARO_HOME.
//   registrykey_helper read <section> <name>          prints the text; exit 1 when missing
//   registrykey_helper write <section> <name> <text>  exit 1 when the write failed
//   registrykey_helper hammer <id> <count>            writes and reads back <count> numbers
//                                                      of its own in section "shared"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/RegistryKey.h"

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "read") == 0) {
    CString value;
    if (!CSectionSettings(argv[2]).ReadString(argv[3], value)) return 1;
    std::fputs(value.c_str(), stdout);
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "write") == 0)
    return CSectionSettings(argv[2]).WriteString(argv[3], argv[4]) ? 0 : 1;
  if (argc == 4 && std::strcmp(argv[1], "hammer") == 0) {
    const std::string id = argv[2];
    const int count = std::atoi(argv[3]);
    CSectionSettings key("shared");
    int failures = 0;
    for (int i = 0; i < count; ++i) {
      const CString name = CString::Formatted("%s-%d", id.c_str(), i);
      if (!key.WriteDword(name, static_cast<DWORD>(i))) ++failures;
      if (!key.WriteString("last writer", id.c_str())) ++failures;
      DWORD back = 0xFFFFFFFF;
      if (!key.ReadDword(name, back) || back != static_cast<DWORD>(i)) ++failures;
      CString last;
      if (!key.ReadString("last writer", last)) ++failures;
    }
    if (failures) std::fprintf(stderr, "helper %s: %d failures\n", id.c_str(), failures);
    return failures ? 1 : 0;
  }
  std::fprintf(stderr, "usage: registrykey_helper read|write|hammer ...\n");
  return 2;
}
