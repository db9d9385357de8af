#include "lookup/LookupEngine.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "lookup/LocalCdDatabase.h"
#include "lookup/TitleFetch.h"
#include "platform/shell/file.h"
#include "platform/text.h"
#include "settings.h"

namespace {

namespace settings = lookup::settings;

// Removes everything up to and including the next comma. Without one the line has no
// further field: what is left goes too, so a line cut short gives default texts rather
// than its last field over again.
void drop_field(std::string_view& rest) {
  const size_t comma = rest.find(',');
  rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
}

// The quoted text at the start of `rest`: up to the first quote that a comma follows (or
// a closing quote at the end of the line); false when the field is not quoted.
bool quoted(std::string_view rest, CString& out) {
  if (rest.empty() || rest.front() != '"') return false;
  rest.remove_prefix(1);
  size_t end = rest.find("\",");
  if (end == std::string_view::npos)
    end = !rest.empty() && rest.back() == '"' ? rest.size() - 1 : rest.size();
  out.assign(rest.substr(0, end));
  return true;
}

}  // namespace

CLookupEngine::CLookupEngine(CString settings_key, CString user_key)
    : m_userKey(settings::key_or_default(user_key)),
      m_settingsKey(settings::key_or_default(settings_key)) {}

CAlbumData CLookupEngine::GetAlbum() const {
  if (m_source != kStore) return m_album;
  CAlbumData album;
  album.ParseDataBlock(m_dataBlock);
  return album;
}

int CLookupEngine::ParseLocalDbLine(CString line) {
  const unsigned tracks = HexPrefixValue(line.substr(0, 2).c_str());
  std::string_view rest = line;
  for (int i = 0; i < 3; ++i) drop_field(rest);
  if (!quoted(rest, m_album.m_albumTitle)) m_album.m_albumTitle = "Enter package name";
  drop_field(rest);
  drop_field(rest);
  if (!quoted(rest, m_album.m_albumArtist)) m_album.m_albumArtist.Empty();
  m_album.m_discCount = 1;
  m_album.m_selectedDisc = 1;
  m_album.m_songCount[1] = static_cast<short>(tracks);
  for (unsigned i = 1; i <= tracks && i < CAlbumData::kSongs; ++i) {
    drop_field(rest);
    drop_field(rest);
    if (!quoted(rest, m_album.m_songs[1][i]))
      m_album.m_songs[1][i] = CString::Formatted("CD audio Track %u", i);
  }
  return 1;
}

void CLookupEngine::WriteStoreXmcd(CAlbumData album, int disc) {
  if (disc < 1 || disc >= CAlbumData::kDiscs) return;
  CTitleFetch client;
  const CString folder =
      settings::string_or(HKEY_LOCAL_MACHINE, m_settingsKey, "CDDBLocalPath", "C:\\temp");
  CString drive;
  if (!settings::read_string(HKEY_CURRENT_USER, settings::kPlayerKey, "cdrom_drive", drive) &&
      !settings::read_string(HKEY_CURRENT_USER, m_userKey, "cdrom_drive", drive))
    drive = "q:";
  if (client.ComputeDiscId(drive) == 0) return;
  CString toc;
  client.GetTocString(toc);
  // The track count is the number between the first two "+".
  const int first = toc.Find('+');
  const int tracks = first < 0 ? 0 : atoi(toc.c_str() + first + 1);
  const CString id = toc.Left(8);

  const int songs = std::clamp<int>(album.m_songCount[disc], 0, CAlbumData::kSongs - 1);
  CString text = "DISCID=" + id + "\n";
  text += "DTITLE=" + album.m_albumTitle + " \xEF\xBC\x8F " + album.m_albumArtist +
          "\n";  // a full-width solidus
  for (int i = 0; i < songs; ++i)
    text += CString::Formatted("TTITLE%d=", i) + album.m_songs[disc][i + 1] + "\n";
  for (int i = songs; i < tracks; ++i) text += CString::Formatted("TTITLE%d=\n", i);
  text += "EXTD=ARTIST:" + album.m_albumArtist + "\n";
  text += "EXTD=URL1:" + album.m_links[1].m_address + " " + album.m_links[1].m_label + "\n";
  text += "EXTD=URL2:" + album.m_links[2].m_address + " " + album.m_links[2].m_label + "\n";
  for (int i = 0; i < std::max(songs, tracks); ++i) text += CString::Formatted("EXTT%d=\n", i);
  text += "PLAYORDER=\n.\n";
  // Entries are kept in CP932, as the servers' entries of such discs come; a text that
  // CP932 cannot hold stays UTF-8, which the cache reader takes as well.
  bool lossless = false;
  std::string bytes = platform::text::utf8_to_cp932(text, &lossless);
  if (!lossless) bytes = std::move(text);

  CString path = folder;
  if (!path.IsEmpty() && path.back() != '\\') path += '\\';
  path += id + "-cdnow.xmcd";
  try {
    CStdioFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText)) return;
    file.WriteString(bytes.c_str());
    file.Close();
  } catch (const CFileException&) {
    // The cache is a convenience: without it a later lookup asks the server.
  }
}
