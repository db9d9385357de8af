#include "AlbumPlan.h"

#include "ContentsRecord.h"

#include <algorithm>
#include <cctype>

#include "platform/kernel/process.h"
#include "platform/text.h"

namespace shelfview {

CString Shorten(const CString& text, size_t limit) {
  std::string cut = platform::text::cut_cp932(text, limit);
  // Bytes that are no character (a text from outside) may be measured wider than the cut
  // counted them: a character more goes until the measure agrees.
  while (!cut.empty() && platform::text::cp932_length(cut) > limit) {
    size_t last = cut.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(cut[last]) & 0xC0) == 0x80) --last;
    cut.resize(last);
  }
  return cut;
}

AlbumPlan PlanAlbum(const CAlbumData& album, int contentCount) {
  AlbumPlan plan;
  plan.name = Shorten(album.m_albumTitle, kAlbumTitleBytes);
  plan.creator = Shorten(album.m_albumArtist, kAlbumArtistBytes);
  const int disc = album.m_discCount == 1 ? 1 : album.m_selectedDisc;
  if (disc >= 1 && disc < CAlbumData::kDiscs) {
    const int songs = std::min({static_cast<int>(album.m_songCount[disc]), CAlbumData::kSongs - 1,
                                std::max(contentCount, 0)});
    for (int song = 1; song <= songs; ++song)
      plan.contentNames.push_back(Shorten(album.m_songs[disc][song], kMaxContentNameBytes));
  }
  const int links = std::min(static_cast<int>(album.m_linkIndex), CAlbumData::kLinks - 1);
  for (int i = 1; i <= links; ++i) {
    const CAlbumData::Link& link = album.m_links[i];
    if (link.m_label.IsEmpty() && link.m_address.IsEmpty()) continue;
    plan.links.push_back({link.m_label, link.m_address});
  }
  return plan;
}

std::vector<std::string> BrowserArguments(const std::string& command, const std::string& url) {
  // Only an address that starts with the web's schemes (in any case) and their "://".
  std::string start = url.substr(0, 8);
  for (char& c : start) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool web = start.rfind("http://", 0) == 0 || start.rfind("https://", 0) == 0;
  if (!web) return {};
  std::vector<std::string> args = platform::kernel::split_command_line(command);
  if (args.empty() || args[0].empty()) return {};
  bool placed = false;
  for (size_t i = 1; i < args.size(); ++i) {
    // The address is never read again for "%1" itself.
    for (size_t at = 0; (at = args[i].find("%1", at)) != std::string::npos; at += url.size()) {
      args[i].replace(at, 2, url);
      placed = true;
    }
  }
  if (!placed) args.push_back(url);
  return args;
}

}  // namespace shelfview
