/*
 * Searches the pages of all saved programs for keywords or one item condition, and maintains the
 * keyword history. SearchSavedPages prepares the keywords or the condition's index once, then asks
 * Matches about each page and appends the hits to one text. The history functions are separate
 * steps: the caller reads the file, lets UpdateKeywords reorder the items and writes them back.
 * Texts are Shift-JIS, so scanning moves by whole characters.
 */
#include "fmtuner/PageSearch.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "common/RegistryKey.h"
#include "fmtuner/CapProgramIndex.h"
#include "fmtuner/RadioDeskNames.h"
#include "fmtuner/TextPattern.h"
#include "platform/archive/archive.h"
#include "platform/shell/file.h"
#include "platform/text.h"

namespace pagesearch {

namespace {

// `at` must be a character boundary: a trail byte followed by "@" could otherwise look like the
// two bytes of the wide blank. A tab does not separate.
bool IsKeywordSeparator(std::string_view text, size_t at, const std::string& wide_blank) {
  const char c = text[at];
  return c == ' ' || c == '\r' || c == '\n' || text.compare(at, wide_blank.size(), wide_blank) == 0;
}

}  // namespace

std::vector<SjisString> SplitKeywords(const SjisString& text) {
  static const std::string wide_blank = platform::text::utf8_to_cp932("　");
  std::vector<SjisString> words;
  const std::string_view t = text;
  size_t at = 0;
  while (at < t.size()) {
    const size_t start = at;
    while (at < t.size() && !IsKeywordSeparator(t, at, wide_blank)) at += sjis::CharLength(t, at);
    // Leading blanks leave `at` equal to `start`, so no empty word is added.
    if (at > start) words.emplace_back(t.substr(start, at - start));
    while (at < t.size() && IsKeywordSeparator(t, at, wide_blank)) at += sjis::CharLength(t, at);
  }
  return words;
}

int ConditionIndex(const SjisString& name) {
  for (int i = 0; i < 6; ++i)
    if (platform::text::utf8_to_cp932(kConditions[i]) == name) return i;
  return -1;
}

bool Matches(const SjisString& page_text, const Parameters& p,
             const std::vector<SjisString>& keywords, int condition) {
  CTextPattern pattern;
  pattern.SetText(page_text);
  if (p.mode == 1) {
    // Needed because all_of over an empty list is true: blank input would match every page.
    if (keywords.empty()) return false;
    if (p.all)
      return std::all_of(keywords.begin(), keywords.end(),
                         [&](const SjisString& k) { return pattern.Contains(k); });
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](const SjisString& k) { return pattern.Contains(k); });
  }
  // An unknown condition name arrives as -1 and matches nothing.
  switch (condition) {
    case 0: return !pattern.FirstUrl().empty();
    case 1: return !pattern.FirstMail().empty();
    case 2: return pattern.HasPhoneNumber();
    case 3: return pattern.HasPostalCode();
    case 4: return pattern.HasCornerBracketText();
    case 5: return pattern.HasDoubleCornerBracketText();
    default: return false;
  }
}

// GetProgram loads entries as needed, and they stay loaded afterwards. An item search uses no
// keywords, a keyword search no condition.
SjisString SearchSavedPages(CCapProgramIndexList& list, const Parameters& p) {
  const std::vector<SjisString> keywords =
      p.mode == 1 ? SplitKeywords(p.text) : std::vector<SjisString>{};
  const int condition = p.mode == 1 ? -1 : ConditionIndex(p.text);
  SjisString result;
  for (CCapProgramIndex& entry : list.Entries()) {
    const CProgramPreservation* program = entry.GetProgram();
    if (!program) continue;
    if (p.live_only && !program->IsLive()) continue;
    // Each page number once, in its first stored copy, ascending.
    std::map<int, const CPage*> first;
    for (const CPage& page : program->GetPageList().Pages())
      if (page.GetPageNumber() >= 1) first.emplace(page.GetPageNumber(), &page);
    for (const auto& [number, page] : first) {
      SjisString l1, l2;
      page->GetLine(1, l1);
      page->GetLine(2, l2);
      const SjisString title = page->GetTitle();
      // The three parts are joined without a separator, so a keyword can match across the end of a
      // line.
      if (!Matches(title + l1 + l2, p, keywords, condition)) continue;
      result += "\r\n" + entry.GetTitle() + "\r\n" + title + "\r\n" + l1 + "\r\n" + l2 +
                "\r\n\r\n------------------------------\r\n";
    }
  }
  return result;
}

// A start inside a double-byte character moves up to the next boundary: 1 becomes 2 when the text
// begins with one. An empty needle gives -1.
int FindNext(const SjisString& text, const SjisString& needle, int start) {
  if (needle.empty() || start < 0 || static_cast<size_t>(start) > text.size()) return -1;
  size_t boundary = 0;
  while (boundary < static_cast<size_t>(start)) boundary += sjis::CharLength(text, boundary);
  const size_t at = sjis::Find(text, needle, boundary);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::string KeywordFilePath() {
  CString folder;
  CSectionSettings(radiodesk::kSection).ReadString(radiodesk::kKeywordFolderValue, folder);
  // No backslash is added, so the setting must end with one.
  return folder + radiodesk::kKeywordFile;
}

std::vector<SjisString> ReadKeywords(const std::string& path) {
  std::vector<SjisString> items;
  CFile file;
  if (!file.Open(path.c_str(), CFile::modeRead)) return items;
  try {
    CArchive ar(&file, CArchive::load, 4096);
    LONG count = 0;
    ar >> count;
    // The stored count is only an upper limit: at most 20 items are read, and a negative count
    // reads none.
    for (LONG i = 0; i < count && i < kMaxKeywords; ++i) items.push_back(ar.ReadBytesString());
  } catch (const CArchiveException&) {
  } catch (const CFileException&) {
  }
  return items;
}

// A valid selection wins over the typed text. From a, b, c, selection 2 gives c, a, b; typing "B"
// gives b, a, c, with the stored spelling kept.
std::vector<SjisString> UpdateKeywords(std::vector<SjisString> items, int selected,
                                       const SjisString& typed) {
  if (selected < 0 || selected >= static_cast<int>(items.size())) {
    selected = -1;
    for (size_t i = 0; i < items.size(); ++i)
      if (sjis::EqualNoCase(items[i], typed)) selected = static_cast<int>(i);
  }
  if (selected >= 0) {
    // Copied first, since erase would invalidate a reference into the vector.
    SjisString chosen = items[static_cast<size_t>(selected)];
    items.erase(items.begin() + selected);
    items.insert(items.begin(), chosen);
  } else if (!typed.empty()) {
    items.insert(items.begin(), typed);
  }
  // New items enter at the front, so the cut drops those unused longest.
  if (items.size() > kMaxKeywords) items.resize(kMaxKeywords);
  return items;
}

bool WriteKeywords(const std::string& path, const std::vector<SjisString>& items) {
  CFile file;
  if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) return false;
  try {
    CArchive ar(&file, CArchive::store, 4096);
    // The count goes first and must equal the number of strings that follow, as ReadKeywords
    // relies on it.
    const size_t n = std::min<size_t>(items.size(), kMaxKeywords);
    ar << static_cast<LONG>(n);
    for (size_t i = 0; i < n; ++i) ar.WriteBytesString(items[i]);
    ar.Close();
    file.Close();
    return true;
  } catch (const CArchiveException&) {
    return false;
  } catch (const CFileException&) {
    return false;
  }
}

}  // namespace pagesearch
