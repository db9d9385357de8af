#include "lookup/LocalCdDatabase.h"

#include "lookup/cddb.h"
#include "platform/shell/file.h"

namespace {

// The database's lines are read in pieces of at most this many bytes; a longer line
// continues as the next piece.
constexpr UINT kLineBytes = 20000;
// Only this much of a key is looked for.
constexpr size_t kKeyChars = 21;

}  // namespace

CLocalCdDatabase::CLocalCdDatabase() : m_folder(kFallbackFolder) {}
CLocalCdDatabase::~CLocalCdDatabase() = default;

int CLocalCdDatabase::SetFolder(CString folder) {
  m_folder = folder.IsEmpty() ? CString(kFallbackFolder) : std::move(folder);
  return 1;
}

int CLocalCdDatabase::Search(CString key, CString& line) {
  line.Empty();
  // The file is opened by its path in the folder; the process's current folder is left
  // as it is, since other threads of the caller may rely on it.
  CString path = m_folder;
  if (!path.IsEmpty() && path.back() != '\\') path += '\\';
  path += "transdone.osd";
  const std::string wanted = key.substr(0, kKeyChars);
  try {
    CStdioFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeText)) return 0;
    std::string piece(kLineBytes, '\0');
    while (file.ReadString(piece.data(), kLineBytes)) {
      std::string_view text(piece.c_str());
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                               text.back() == '\n'))
        text.remove_suffix(1);
      // Lines written by older programs are in CP932.
      std::string utf8 = lookup::cddb::as_utf8(text);
      if (utf8.find(wanted) != std::string::npos) {
        line = std::move(utf8);
        return 1;
      }
    }
  } catch (const CFileException&) {
  }
  return 0;
}

unsigned HexPrefixValue(const char* text) {
  unsigned value = 0;
  for (; text && *text; ++text) {
    const char c = *text;
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      break;
    value = value * 16 + digit;
  }
  return value;
}
