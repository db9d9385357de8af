// The resource file reader over any bytes: a file is read whole or refused with a reason;
// what it reads is written back to the same entries; every dialog, menu, accelerator
// table and icon entry it holds decodes or is refused, and one that decodes encodes to
// bytes that decode to the same again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/resource_file.h"

namespace {

namespace res = platform::res;

// The input as a file of its own (the reader reads files); removed when done.
struct TempFile {
  std::string path;
  TempFile(const uint8_t* data, size_t size) {
    char name[] = "/tmp/zentaro-resource-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    path = name;
    size_t done = 0;
    while (done < size) {
      const ssize_t n = write(fd, data + done, size - done);
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
    close(fd);
  }
  ~TempFile() { unlink(path.c_str()); }
};

bool same(const res::ResourceEntry& a, const res::ResourceEntry& b) {
  return a.type == b.type && a.lang == b.lang && a.id == b.id && a.name == b.name &&
         a.data == b.data;
}

// Decodes `data` with `decode`; when it decodes, its encoding must decode and encode to the
// same bytes.
template <class Decode, class Encode>
void stable(std::string_view data, Decode decode, Encode encode) {
  const auto first = decode(data);
  if (!first) return;
  const std::string bytes = encode(*first);
  const auto second = decode(bytes);
  if (!second || encode(*second) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TempFile file(data, size);
  std::string error;
  const auto entries = res::read_resource_file(file.path, &error);
  if (!entries) {
    if (error.empty()) std::abort();
    return 0;
  }
  const TempFile copy(nullptr, 0);
  if (!res::write_resource_file(copy.path, *entries, &error)) std::abort();
  const auto again = res::read_resource_file(copy.path, &error);
  if (!again || again->size() != entries->size()) std::abort();
  for (size_t i = 0; i < entries->size(); ++i)
    if (!same((*entries)[i], (*again)[i])) std::abort();

  for (const res::ResourceEntry& e : *entries) {
    switch (e.type) {
      case res::kDialog: stable(e.data, res::decode_dialog, res::encode_dialog); break;
      case res::kMenu: stable(e.data, res::decode_menu, res::encode_menu); break;
      case res::kAccelerators:
        stable(e.data, res::decode_accelerators, res::encode_accelerators);
        break;
      case res::kIcon:
      case res::kCursor: stable(e.data, res::decode_icon, res::encode_icon); break;
      default: break;
    }
  }
  return 0;
}
