// The store's data block over any text: every record line is read into the album
// record, whose numbers must stay within its room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "lookup/AlbumData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto album = std::make_unique<CAlbumData>();
  if (album->ParseDataBlock(CString(reinterpret_cast<const char*>(data), size)) != 1) std::abort();
  for (short count : album->m_songCount)
    if (count < 0 || count >= CAlbumData::kSongs) std::abort();
  if (album->m_linkIndex < 0 || album->m_linkIndex >= CAlbumData::kLinks) std::abort();
  if (album->m_discCount < 0) std::abort();
  // A copy is independent of the original.
  auto copy = std::make_unique<CAlbumData>(*album);
  album.reset();
  copy->ParseLine("ALB\tx\ty\tz\t1");
  return 0;
}
