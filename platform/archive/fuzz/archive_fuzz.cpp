// The archive reader over any bytes: values of every kind are read as the bytes direct
// (each value's kind is taken from the byte before it), until the archive's end-of-file
// or format error. Whatever was read is stored again and must read back the same. The
// bytes live in anonymous memory files, read through CFile as a data file would be.
#include <sys/mman.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cstdint>

#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "platform/archive/archive.h"
#include "platform/archive/time.h"
#include "platform/shell/file.h"

namespace {

struct MemoryFile {
  int fd = -1;
  std::string path;
  explicit MemoryFile(const char* name) {
    fd = memfd_create(name, 0);
    if (fd < 0) std::abort();
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  void fill(const uint8_t* data, size_t size) {
    if (ftruncate(fd, 0) != 0) std::abort();
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
      if (n <= 0) std::abort();
      done += size_t(n);
    }
  }
};

void check(bool ok) {
  if (!ok) std::abort();
}

using Value = std::variant<BYTE, WORD, LONG, double, float, bool, DWORD, std::string, time_t>;
enum Kind { kByte, kWord, kLong, kDouble, kFloat, kBool, kCount, kString, kTime, kKinds };

// Reads values until the archive says the data ends or is malformed.
std::vector<Value> read_all(const std::string& path, size_t file_size) {
  std::vector<Value> values;
  CFile f(path.c_str(), CFile::modeRead);
  CArchive ar(&f, CArchive::load, 128);
  try {
    for (;;) {
      BYTE kind;
      ar >> kind;
      switch (kind % kKinds) {
        case kByte: {
          BYTE v;
          ar >> v;
          values.emplace_back(v);
          break;
        }
        case kWord: {
          WORD v;
          ar >> v;
          values.emplace_back(v);
          break;
        }
        case kLong: {
          LONG v;
          ar >> v;
          values.emplace_back(v);
          break;
        }
        case kDouble: {
          double v;
          ar >> v;
          values.emplace_back(v);
          break;
        }
        case kFloat: {
          float v;
          ar >> v;
          values.emplace_back(v);
          break;
        }
        case kBool: {
          bool v;
          ar >> v;
          values.emplace_back(v);
          break;
        }
        case kCount: values.emplace_back(ar.ReadCount()); break;
        case kString: {
          std::string s = ar.ReadBytesString();
          check(s.size() <= file_size);
          values.emplace_back(std::move(s));
          break;
        }
        case kTime: {
          CTime t;
          ar >> t;
          values.emplace_back(t.GetTime());
          break;
        }
      }
    }
  } catch (const CArchiveException& e) {
    check(e.m_cause == CArchiveException::endOfFile || e.m_cause == CArchiveException::badSchema);
  }
  check(f.GetPosition() <= file_size);
  return values;
}

void write_all(const std::string& path, const std::vector<Value>& values) {
  CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
  CArchive ar(&f, CArchive::store, 128);
  for (const Value& v : values) {
    const BYTE kind = static_cast<BYTE>(v.index());  // the alternatives are in the order of Kind
    ar << kind;
    switch (v.index()) {
      case 0: ar << std::get<BYTE>(v); break;
      case 1: ar << std::get<WORD>(v); break;
      case 2: ar << std::get<LONG>(v); break;
      case 3: ar << std::get<double>(v); break;
      case 4: ar << std::get<float>(v); break;
      case 5: ar << std::get<bool>(v); break;
      case 6: ar.WriteCount(std::get<DWORD>(v)); break;
      case 7: ar.WriteBytesString(std::get<std::string>(v)); break;
      case 8: ar << CTime(std::get<time_t>(v)); break;
    }
  }
  ar.Close();
}

bool same(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  // Floating values compare by their bits (a NaN equals itself).
  if (a.index() == 3) return std::memcmp(&std::get<double>(a), &std::get<double>(b), 8) == 0;
  if (a.index() == 4) return std::memcmp(&std::get<float>(a), &std::get<float>(b), 4) == 0;
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile input("archive_fuzz_in"), output("archive_fuzz_out");
  input.fill(data, size);
  const std::vector<Value> values = read_all(input.path, size);
  write_all(output.path, values);
  struct stat st;
  check(fstat(output.fd, &st) == 0);
  const std::vector<Value> again = read_all(output.path, size_t(st.st_size));
  check(again.size() == values.size());
  for (size_t i = 0; i < values.size(); ++i) check(same(values[i], again[i]));
  return 0;
}
