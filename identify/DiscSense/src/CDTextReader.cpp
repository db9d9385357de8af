/*
 * Picks titles and performers out of raw CD-Text packs and hands them out by track. Read fetches
 * the drive's answer through CAspiDevice, drops its 4-byte header and gives the rest to Decode,
 * which first chooses one language block and then fills two tables from that block's packs. Both
 * getters go through Copy, which depends on the character code that Decode left behind. The
 * conversion to UTF-8 stands apart: its caller passes both the text and the code.
 */
#include "identify/CDTextReader.h"

#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/locale.h"
#include "platform/text.h"

// ---------------------------------------------------------------------------------
// CCDTextTable

CCDTextTable::~CCDTextTable() { Free(); }

void CCDTextTable::Free() {
  // The texts come from strdup and realloc, so they go back through free, while the array itself
  // comes from new[].
  for (int i = 0; i < m_nSize; ++i) std::free(m_ppText[i]);
  delete[] m_ppText;
  m_ppText = nullptr;
  m_nSize = 0;
}

void CCDTextTable::SetSize(int n) {
  Free();
  if (n <= 0) return;
  // The trailing () sets every pointer to null, which Append and Get take as an empty entry.
  m_ppText = new char*[static_cast<size_t>(n)]();
  m_nSize = n;
}

void CCDTextTable::Set(int i, const char* text) {
  if (i < 0 || i >= m_nSize || !text) return;
  // Copying before freeing keeps the old entry when memory runs out, and lets text point into that
  // same entry.
  char* copy = strdup(text);
  if (!copy) return;
  std::free(m_ppText[i]);
  m_ppText[i] = copy;
}

void CCDTextTable::Append(int i, const char* text) {
  if (i < 0 || i >= m_nSize || !text) return;
  if (!m_ppText[i]) {
    Set(i, text);
    return;
  }
  size_t a = std::strlen(m_ppText[i]), b = std::strlen(text);
  // A failed realloc leaves the old block, and so the entry, as it was. The block may move, so
  // text must not point into this entry.
  char* joined = static_cast<char*>(std::realloc(m_ppText[i], a + b + 1));
  if (!joined) return;
  std::memcpy(joined + a, text, b + 1);
  m_ppText[i] = joined;
}

const char* CCDTextTable::Get(int i) const {
  if (i < 0 || i >= m_nSize) return nullptr;
  return m_ppText[i];
}

// ---------------------------------------------------------------------------------
// CCDTextReader

namespace {

constexpr int kEntries = 100;
constexpr size_t kPack = 18;

// Accents removed, for the characters 0xC0..0xFF of ISO 8859-1.
constexpr char kFold[] = "AAAAAA CEEEEIIIIDNOOOOO OUUUUY  aaaaaa ceeeeiiiidnooooo ouuuuy y";
static_assert(sizeof(kFold) == 65, "one letter for each of 0xC0..0xFF");

bool printable_c_locale(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

BOOL CCDTextReader::Read(const char* drive) {
  // Emptied before anything can fail, so a FALSE result leaves no texts of an earlier disc.
  m_Title.SetSize(kEntries);
  m_Performer.SetSize(kEntries);
  m_wCharCode = 255;
  if (!drive || !drive[0]) return FALSE;
  CAspiDevice device;
  if (!device.Open(drive[0])) return FALSE;
  int n = device.GetCDTextLength();
  // Four bytes are the bare header; a single pack makes n 4 + 18 = 22.
  if (n <= 4) return FALSE;
  std::vector<BYTE> buffer(static_cast<size_t>(n));
  if (!device.ReadCDText(buffer.data(), n)) return FALSE;
  Decode(buffer.data() + 4, buffer.size() - 4, PRIMARYLANGID(GetUserDefaultLCID()));
  return TRUE;
}

void CCDTextReader::Decode(const BYTE* packs, size_t length, WORD language) {
  m_Title.SetSize(kEntries);
  m_Performer.SetSize(kEntries);
  m_wCharCode = 255;
  if (!packs) return;
  const size_t count = length / kPack;

  // The block: the size information (0x8F, byte 1 = 0) of each block names its
  // character code; the user's own double-byte language wins at once, a single-byte
  // block is taken until something better comes.
  int block = -1;
  // Size packs may come after the texts, so the block is settled in a pass of its own. Among
  // single-byte blocks the last one wins.
  for (size_t i = 0; i < count; ++i) {
    const BYTE* p = packs + i * kPack;
    if (p[0] != 0x8F || p[1] != 0x00) continue;
    BYTE code = p[4];
    int this_block = (p[3] >> 4) & 7;
    if (code == 0x00 || code == 0x01) {
      block = this_block;
      m_wCharCode = code;
    } else if ((code == 0x80 && language == LANG_JAPANESE) ||
               (code == 0x81 && language == LANG_KOREAN) ||
               (code == 0x82 && language == LANG_CHINESE)) {
      block = this_block;
      m_wCharCode = code;
      break;
    }
  }
  // No size information: the first block is read, its code unknown.
  if (block < 0) block = 0;

  for (size_t i = 0; i < count; ++i) {
    const BYTE* p = packs + i * kPack;
    if ((p[0] != 0x80 && p[0] != 0x81) || ((p[3] >> 4) & 7) != block) continue;
    CCDTextTable& table = p[0] == 0x80 ? m_Title : m_Performer;
    int t = p[1] & 0x7F;
    char text[13];
    std::memcpy(text, p + 4, 12);
    text[12] = 0;
    size_t pos = 0;
    // Each turn takes one zero-terminated text and moves on to the next track. A text that fills
    // the pack goes on in the next one, whose byte 1 names the same track: "ABCDEFGHIJKL" for
    // track 1, then "MN", 0, "OP" for track 1, gives "ABCDEFGHIJKLMN" for track 1 and "OP" for
    // track 2.
    while (pos < 12) {
      if (text[pos] == 0x09) {
        // The same text as the previous track, when there is one.
        const char* previous = t >= 1 ? table.Get(t - 1) : nullptr;
        if (previous && t < kEntries) {
          std::string copy(previous);
          table.Set(t, copy.c_str());
        }
      } else {
        // t can run past 99 here; the table ignores such an index.
        table.Append(t, text + pos);
      }
      ++t;
      pos += std::strlen(text + pos);
      while (pos < 12 && text[pos] == 0) ++pos;
    }
  }
}

void CCDTextReader::Copy(const CCDTextTable& table, int track, char* out, unsigned size) const {
  if (!out || size == 0) return;
  out[0] = 0;
  const char* text = table.Get(track);
  if (!text) return;
  std::string s(text);
  if (s.size() > size - 1) {
    // The unknown code 255 also takes the double-byte cut.
    s = m_wCharCode >= 0x80 ? platform::text::cut_cp932_bytes(s, size - 1) : s.substr(0, size - 1);
  }
  if (m_wCharCode == 0x00) {
    for (char& c : s) {
      auto u = static_cast<unsigned char>(c);
      // 0xE9 (e acute) gives kFold[41], an "e"; control characters and 0x7F to 0xBF become spaces.
      if (!printable_c_locale(u)) c = u < 0xC0 ? ' ' : kFold[u - 0xC0];
    }
  }
  std::memcpy(out, s.c_str(), s.size() + 1);
}

void CCDTextReader::GetTitle(int track, char* out, unsigned size) const {
  Copy(m_Title, track, out, size);
}

void CCDTextReader::GetPerformer(int track, char* out, unsigned size) const {
  Copy(m_Performer, track, out, size);
}

namespace {

// A Korean (KS C 5601) or Chinese (GB 2312) text in its EUC form; nullopt when the
// bytes are not valid in it.
std::optional<std::string> from_euc(const std::string& bytes, const char* charset) {
  iconv_t cd = iconv_open("UTF-8", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(bytes.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* o = out.data();
  size_t out_left = out.size();
  size_t r = iconv(cd, &in, &in_left, &o, &out_left);
  iconv_close(cd);
  // A character cut off at the end also makes iconv fail, so the whole text is refused and
  // cdtext_to_utf8 falls back to ASCII and "?".
  if (r == static_cast<size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

std::string cdtext_to_utf8(const std::string& bytes, WORD code) {
  if (code == 0x80) return platform::text::cp932_to_utf8(bytes);
  if (code == 0x81 || code == 0x82) {
    if (auto text = from_euc(bytes, code == 0x81 ? "EUC-KR" : "GB2312")) return *text;
  }
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (code == 0x00) {
      platform::text::append_utf8(out, c);
    } else {
      out.push_back('?');
    }
  }
  return out;
}
