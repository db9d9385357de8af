// Any bytes as text units of a page: the first byte chooses the header row or the body and
// its mode, the rest is the unit. The grid keeps its shape, at most eight lines are made,
// and what is decoded is stored and read back the same.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fmtuner/Data.h"
#include "platform/archive/archive.h"
#include "platform/shell/file.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CData::ClearUserMacros();
  CData text;
  const BOOL header = data[0] & 1;
  const int mode = (data[0] & 2) ? 1 : 3;
  // the unit twice: decoding goes onto what is there
  text.Decode(data + 1, size - 1, header, mode);
  text.Decode(data + 1, size - 1, !header, mode);
  check(text.GetLineCount() >= 0 && text.GetLineCount() <= CData::kLines);
  for (int r = 0; r < CData::kRows; ++r)
    for (int c = 0; c < CData::kColumns; ++c) {
      const CData::Cell& cell = text.GetCell(r, c);
      check(cell[0] <= 3 && cell[1] <= 5 && cell[2] <= 2);
    }
  if (!text.HasLinkMarks())
    for (int i = 0; i < CData::kLinks; ++i) check(text.GetLinkText(i).empty());

  const int fd = memfd_create("text", 0);
  if (fd < 0) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  {
    CFile file(path.c_str(), CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    text.Serialize(ar);
    ar.Close();
  }
  CData back;
  {
    CFile file(path.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    back.Serialize(ar);
  }
  close(fd);
  check(back.IsEqual(text));
  return 0;
}
