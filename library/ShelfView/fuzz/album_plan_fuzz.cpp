// Any album as the online store's record lines give it (the first two bytes the number of
// discs and the disc chosen), made into what the package takes: never more names than the
// package has contents, each within its field's bytes, and a browser started only with an
// http or https address as exactly one argument of its own.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "AlbumPlan.h"
#include "ContentsRecord.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  auto album = std::make_unique<CAlbumData>();
  album->m_discCount = static_cast<int8_t>(data[0]);
  album->m_selectedDisc = static_cast<int8_t>(data[1]);
  const int contents = data[2] % 40;
  album->ParseDataBlock(CString(std::string(reinterpret_cast<const char*>(data) + 3, size - 3)));
  const shelfview::AlbumPlan plan = shelfview::PlanAlbum(*album, contents);
  if (plan.contentNames.size() > static_cast<size_t>(contents)) std::abort();
  if (platform::text::cp932_length(plan.name) > shelfview::kAlbumTitleBytes) std::abort();
  if (platform::text::cp932_length(plan.creator) > shelfview::kAlbumArtistBytes) std::abort();
  for (const CString& name : plan.contentNames)
    if (platform::text::cp932_length(name) > shelfview::kMaxContentNameBytes) std::abort();
  for (const shelfview::CPackageUrl& link : plan.links) {
    const std::string url = link.url;
    const auto args = shelfview::BrowserArguments("\"C:\\Browser\\b.exe\" -a \"%1\"", url);
    if (args.empty()) continue;
    if (args.size() != 3 || args[2] != url) std::abort();
    std::string scheme = url.substr(0, url.find("://"));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") std::abort();
  }
  return 0;
}
