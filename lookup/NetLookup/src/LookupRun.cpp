// The lookup engine's runs: the source chosen or given, the source's own lookup, the
// user's confirmation, and the album handed back.
#include <memory>

#include "lookup/CddbLookupDlg.h"
#include "lookup/LocalCdDatabase.h"
#include "lookup/LookupDialogs.h"
#include "lookup/LookupEngine.h"
#include "lookup/NetLookup.h"
#include "lookup/StoreBrowserDlg.h"
#include "platform/controls/message_box.h"
#include "platform/text.h"
#include "resources.h"
#include "settings.h"

namespace res = lookup::res;
namespace settings = lookup::settings;

namespace {

// Confirm turns the last two into kFound when the user agrees, so a caller that must know the
// source has to look at m_source and not at the status.
constexpr int kFound = 0, kNothing = 3, kFromCddb = 5, kFromLocalDb = 10;

// A text as one value of the query: in CP932 when it fits (the store's pages are), else
// UTF-8, and every byte but letters, digits and "-_.~" percent-encoded, so that a blank,
// "&", "#" or "+" in a keyword stays part of the keyword.
CString query_value(const CString& text) {
  bool lossless = false;
  std::string bytes = platform::text::utf8_to_cp932(text, &lossless);
  if (!lossless) bytes = text;
  static constexpr char kHex[] = "0123456789ABCDEF";
  CString out;
  for (const char ch : bytes) {
    // Without the cast a byte above 0x7F could be negative where char is signed, and c >> 4 would
    // index before kHex. Byte 0x83 gives "%83", a blank "%20".
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

// Used when the settings key has no "connect1". A replacement has to keep the order toc before
// title, since the texts are handed out by position and not by parameter name.
const char* const CLookupEngine::kStoreTemplate =
    "http://cdnow.zentaro.example/"
    "result.asp?searchtype=%d&searchtext=%s&toc=%s&title=%s&pid=8130597";

CString CLookupEngine::StoreAddress(const CString& tmpl, int kind, const CString& keyword,
                                    const CString& key, const CString& title) {
  // The template is a setting: its "%d" and three "%s" take the kind, the keyword, the
  // album key and the album title in that order, and nothing else of it is read as a
  // format, so a template of any shape never reads past what it is given.
  const CString texts[] = {query_value(keyword), query_value(key), query_value(title)};
  size_t next_text = 0;
  bool number_done = false;
  CString out;
  for (size_t i = 0; i < tmpl.size(); ++i) {
    const char c = tmpl[i];
    // A "%" that ends the template has no conversion after it and is copied; the test also keeps
    // the read of tmpl[i + 1] inside the text.
    if (c != '%' || i + 1 == tmpl.size()) {
      out += c;
      continue;
    }
    const char conversion = tmpl[i + 1];
    if (conversion == '%') {
      out += '%';
      ++i;
    } else if (conversion == 'd' && !number_done) {
      out += CString::Formatted("%d", kind);
      number_done = true;
      ++i;
    } else if (conversion == 's' && next_text < 3) {
      out += texts[next_text++];
      ++i;
    } else {
      // Only the "%" is copied here; the next round copies the character after it. A second "%d"
      // or a fourth "%s" therefore stays in the address as written.
      out += c;
    }
  }
  return out;
}

// Runs the lookup that m_source names, so m_source must be set first. CDDB and the local database
// leave their result in m_album, the store in m_dataBlock; GetAlbum picks between them by
// m_source.
int CLookupEngine::RunSource(HWND owner, const CString& album_key, const CString& album_title,
                             const CString& artist) {
  switch (m_source) {
    case kCddb: {
      auto dlg = std::make_unique<CCddbLookupDlg>();
      dlg->m_settingsKey = m_settingsKey;
      dlg->DoModal();
      if (dlg->m_result == 1) {
        m_album = dlg->m_album;
        return kFromCddb;
      }
      MessageBox(owner, res::string(res::kNotFound), nullptr, MB_OK | MB_ICONINFORMATION);
      return kNothing;
    }
    case kLocalDb: {
      CLocalCdDatabase db;
      db.SetFolder(
          settings::string_or(HKEY_LOCAL_MACHINE, m_settingsKey, "CDDBLocalPath", "C:\\temp"));
      CString line;
      // A miss here ends without a message, unlike the CDDB case.
      if (!db.Search(album_key, line)) return kNothing;
      ParseLocalDbLine(line);
      return kFromLocalDb;
    }
    case kStore: return RunStore(owner, album_key, album_title, artist);
    default: return kNothing;
  }
}

int CLookupEngine::RunStore(HWND owner, const CString& album_key, const CString& album_title,
                            const CString& artist) {
  // One round is a keyword dialog followed by the browser. Closing either ends the lookup; a new
  // search closes the browser with IDOK and m_newSearch set, which starts another round.
  for (;;) {
    CKeywordDlg keyword(owner, album_title, artist);
    keyword.m_showHelp = m_settingsKey == settings::kDefaultKey;
    if (keyword.DoModal() != IDOK) return kNothing;
    const CString tmpl =
        settings::string_or_write(HKEY_LOCAL_MACHINE, m_settingsKey, "connect1", kStoreTemplate);
    auto browser = std::make_unique<CStoreBrowserDlg>();
    // The dialog counts kinds from 1, the address from 0: an artist search, m_kind 1, is sent as
    // 0.
    browser->m_address =
        StoreAddress(tmpl, keyword.m_kind - 1, keyword.m_keyword, album_key, album_title);
    browser->m_settingsKey = m_settingsKey;
    browser->m_userKey = m_userKey;
    if (browser->DoModal() != IDOK) return kNothing;
    m_dataBlock = browser->m_dataBlock;
    if (!browser->m_newSearch) return kFound;
  }
}

// Expects m_source and the result to be in place, because the question shows the title and artist
// from GetAlbum. A Yes gives 0 whatever the source was: 5 becomes 0.
int CLookupEngine::Confirm(int status) {
  if (status != kFound && status != kFromCddb && status != kFromLocalDb) return status;
  DWORD reconfirm = 1;
  settings::read_dword(HKEY_CURRENT_USER, m_userKey, "DisplayReconfirm", reconfirm);
  if (!reconfirm) return status;
  const CAlbumData album = GetAlbum();
  CRegisterConfirmDlg dlg;
  dlg.m_userKey = m_userKey;
  // The resource text serves as the format, so it must take exactly two strings, the title first
  // and then the artist.
  dlg.m_message = CString::Formatted(res::string(res::kConfirmMessage).c_str(),
                                     album.m_albumTitle.c_str(), album.m_albumArtist.c_str());
  return dlg.DoModal() == IDOK ? kFound : kNothing;
}

int CLookupEngine::RunLookup(HWND owner, const CString& album_key, const CString& album_title,
                             const CString& artist) {
  CSourceSelectDlg source(owner);
  source.m_settingsKey = m_settingsKey;
  if (source.DoModal() != IDOK) return kNothing;
  m_source = source.m_source;
  return Confirm(RunSource(owner, album_key, album_title, artist));
}

int CLookupEngine::RunDirectLookup(HWND owner, const CString& album_key, const CString& album_title,
                                   const CString& artist, int source) {
  // Checked before m_source is assigned, so an unknown number leaves the engine's source
  // unchanged.
  if (source != kStore && source != kCddb && source != kLocalDb) return kNothing;
  m_source = source;
  const int status = RunSource(owner, album_key, album_title, artist);
  // The presence of "DirectOn" decides, not its value. Success from any source is then reported as
  // 0, so 10 becomes 0.
  if (settings::exists(HKEY_LOCAL_MACHINE, m_settingsKey, "DirectOn"))
    return status == kNothing ? kNothing : kFound;
  return Confirm(status);
}

CAlbumData CLookupEngine::TakeAlbum(int status) {
  CAlbumData album = GetAlbum();
  // A confirmed CDDB or local result also has status 0, hence the second test: only a store album
  // needs a disc chosen and cached.
  if (status != kFound || m_source != kStore) return album;
  const int discs = album.m_discCount;
  album.m_selectedDisc = static_cast<short>(discs);
  // Discs count from 1 in the album but from 0 in the dialog: picking the second of three returns
  // 1 and selects disc 2. A block without an album line has a count of 0, which selects no disc
  // and writes no cache entry.
  if (discs == 1)
    album.m_selectedDisc = 1;
  else if (discs > 1)
    album.m_selectedDisc = static_cast<short>(MultiCDSelection(discs) + 1);
  else
    album.m_selectedDisc = 0;
  if (album.m_selectedDisc > 0) WriteStoreXmcd(album, album.m_selectedDisc);
  return album;
}
