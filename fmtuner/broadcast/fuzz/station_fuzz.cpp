// Any bytes as data groups into the station: each group is a 16-bit length (high byte
// first) and that many bytes of block. Nothing is read outside a block; the index only
// holds programs once each, and every page keeps to its grid.
#include <cstdint>
#include <cstdlib>
#include <set>

#include "fmtuner/Station.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CData::ClearUserMacros();
  CBroadcastingStation station;
  size_t at = 0;
  while (at + 2 <= size) {
    const size_t n = (size_t{data[at]} << 8) | data[at + 1];
    at += 2;
    if (n > size - at) break;
    station.OnDataGroup(DataGroup(data + at, data + at + n));
    at += n;
  }
  std::set<int> programs;
  for (int i = 0; i < station.GetIndexSize(); ++i) {
    CProgramIndex e;
    check(station.GetIndexEntry(i, e));
    check(programs.insert(e.m_nProgramNumber).second);
  }
  for (int number = 0; number < 256; ++number) {
    CProgram program;
    if (!station.GetProgram(number, program)) continue;
    for (const CPage& page : program.GetPageList().Pages())
      check(page.GetData().GetLineCount() >= 0 && page.GetData().GetLineCount() <= CData::kLines);
    if (program.IsLive()) check(program.GetPageCount() <= CPageList::kLivePages);
  }
  return 0;
}
