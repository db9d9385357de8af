/*
 * Turns a tab-separated definition text into lists of words, one line at a time. Open and OpenText
 * both leave a stream at its start in file_, so a disk file and text in memory are read alike.
 * ReadWords calls ReadLineRaw, which cuts the line with SplitWords, until a line has a first word,
 * and then normalises the words.
 */
#include "ScreenDefReader.h"

#include <cstring>
#include <string>

#include "platform/paths.h"

CScreenDefReader::~CScreenDefReader() { Close(); }

bool CScreenDefReader::Open(const CString& path) {
  Close();
  auto native = platform::path::to_native(path.c_str());
  if (!native) return false;
  file_ = std::fopen(native->c_str(), "rb");
  return file_ != nullptr;
}

bool CScreenDefReader::OpenText(std::string_view text) {
  Close();
  // The C library deletes this temporary file when Close closes it.
  file_ = tmpfile();
  if (!file_) return false;
  std::fwrite(text.data(), 1, text.size(), file_);
  std::rewind(file_);
  return true;
}

void CScreenDefReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

int CScreenDefReader::ReadLineRaw(CStringArray* words) {
  words->clear();
  if (!file_) return -1;
  std::string line;
  int c = 0;
  bool any = false;
  while ((c = std::fgetc(file_)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  // A blank line has still read its line feed, so it gives 0 and not -1; a last line without a
  // line feed counts too.
  if (!any) return -1;
  // A carriage return before the line feed belongs to the line end (text mode).
  if (!line.empty() && line.back() == '\r') line.pop_back();
  SplitWords(CString(line), words, "\t\n");
  return static_cast<int>(line.size());
}

bool CScreenDefReader::SplitWords(const CString& text, CStringArray* out, const char* separators) {
  out->clear();
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::strchr(separators, text[i]) && text[i] != '\0') ++i;
    size_t start = i;
    while (i < text.size() && !(std::strchr(separators, text[i]) && text[i] != '\0')) ++i;
    // A run of separators counts as one: "A\t\tB" gives two words, so an empty column has to be
    // written as "".
    if (i > start) out->push_back(CString(text.substr(start, i - start)));
  }
  return true;
}

bool CScreenDefReader::ReadWords(CStringArray* words) {
  for (;;) {
    if (ReadLineRaw(words) < 0) return false;
    // Padding comes before the test of word 0, which a blank line would not have.
    if (words->size() < kMinWords) words->resize(kMinWords);
    bool comment = false;
    for (auto& w : *words) {
      // The blanked words stay in the list, so the count does not shrink.
      if (!comment && w.size() >= 2 && w[0] == '/' && w[1] == '/') comment = true;
      if (comment) w.Empty();
    }
    if (!(*words)[0].IsEmpty()) break;
  }
  for (auto& w : *words) {
    if (!w.empty() && w.front() == '"' && w.back() == '"')
      w = w.size() >= 2 ? CString(w.substr(1, w.size() - 2)) : CString();
    else
      w.MakeUpper();
  }
  return true;
}
