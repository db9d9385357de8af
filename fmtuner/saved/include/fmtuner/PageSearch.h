// The page search over the saved programs: keyword or item conditions on each stored page's
// title and two lines, and the keyword history "keyword.qvmf".
#pragma once

#include <string>
#include <vector>

#include "fmtuner/Data.h"

class CCapProgramIndexList;

namespace pagesearch {

// The six item conditions, by index, as the search dialog names them (UTF-8).
inline constexpr const char* kConditions[] = {
    "URL",      "電子メールアドレス",   "電話番号",
    "郵便番号", "「」で囲まれた文字列", "『』で囲まれた文字列"};
inline constexpr int kMaxKeywords = 20;

struct Parameters {
  int mode = 1;     // 1 keywords, 0 an item condition
  SjisString text;  // the keywords, or the condition's name (Shift-JIS)
  bool all = true;  // every keyword (else any)
  bool live_only = false;
};

// Keywords split at blanks (either width) and line ends; empty ones are dropped.
std::vector<SjisString> SplitKeywords(const SjisString& text);
// The position of a condition's name among the six; -1 when it is none of them.
int ConditionIndex(const SjisString& name);
// Whether the joined page text meets the condition.
bool Matches(const SjisString& page_text, const Parameters& p,
             const std::vector<SjisString>& keywords, int condition);
// The result text: for each matching page, "\r\n<title>\r\n<page title>\r\n<line 1>\r\n
// <line 2>\r\n\r\n" and 30 hyphens with a line end. Every stored page number is searched
// once, in its first stored copy; entries without a readable program are skipped.
SjisString SearchSavedPages(CCapProgramIndexList& list, const Parameters& p);

// The next `needle` in `text` from byte `start` on a character boundary: its position, or -1.
// A search after a match at q resumes at q + needle length.
int FindNext(const SjisString& text, const SjisString& needle, int start);

// "<SerachKeyFilePath>keyword.qvmf", or the bare name.
std::string KeywordFilePath();
// The keywords of the history file, in file order; empty when it is missing. A damaged
// file gives what could be read before the damage.
std::vector<SjisString> ReadKeywords(const std::string& path);
// The history after a search: the chosen item (`selected`, -1 none) first, else the typed
// text first unless the list holds it already (compared ignoring case; that item then comes
// first), at most 20.
std::vector<SjisString> UpdateKeywords(std::vector<SjisString> items, int selected,
                                       const SjisString& typed);
bool WriteKeywords(const std::string& path, const std::vector<SjisString>& items);

}  // namespace pagesearch
