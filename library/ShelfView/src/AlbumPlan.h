// What album data from the title lookup makes of the shown package: its name and creator,
// the names of its contents and the web links it gains. Only numbers inside the album
// record are read: the disc (the only one, else the one the user chose: 1 to 19), its songs
// (at most 255 and at most as many as the package has contents) and links 1 to 255.
#pragma once

#include <string>
#include <vector>

#include "PackageRecord.h"
#include "lookup/AlbumData.h"
#include "platform/cstring.h"

namespace shelfview {

inline constexpr size_t kAlbumTitleBytes = 64;
inline constexpr size_t kAlbumArtistBytes = 32;

struct AlbumPlan {
  CString name, creator;
  // The names of contents 0, 1, ... (fewer than the contents when the disc has fewer songs).
  std::vector<CString> contentNames;
  // The album's links in order, as (title, address).
  std::vector<CPackageUrl> links;
};

// The longest start of `text` made of whole characters whose multibyte form holds at most
// `limit` bytes.
CString Shorten(const CString& text, size_t limit);

AlbumPlan PlanAlbum(const CAlbumData& album, int contentCount);

// The program and arguments that show `url` with the browser command `command` (the
// registry's text, its program first): "%1" in an argument becomes the address, else the
// address is added as the last argument; it is always one argument of its own. Empty when
// the address is not an http or https one or the command names no program.
std::vector<std::string> BrowserArguments(const std::string& command, const std::string& url);

}  // namespace shelfview
