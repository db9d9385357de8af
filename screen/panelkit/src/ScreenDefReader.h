// The reader of screen definition files: lines of words separated by tabs, "//" comments,
// quoted words kept as written, every other word upper-cased, at least 17 words a line.
#pragma once

#include <cstdio>
#include <string_view>

#include "Items.h"
#include "platform/cstring.h"

class CScreenDefReader {
 public:
  // The number of words every line of ReadWords has at least.
  static constexpr int kMinWords = 17;

  CScreenDefReader() = default;
  virtual ~CScreenDefReader();
  CScreenDefReader(const CScreenDefReader&) = delete;
  CScreenDefReader& operator=(const CScreenDefReader&) = delete;

  // Opens the file (a Windows or native path) for reading, at its beginning.
  bool Open(const CString& path);
  // Reads from text held in memory instead of a file.
  bool OpenText(std::string_view text);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  // The next line that has words; false at the end of the file.
  bool ReadWords(CStringArray* words);
  // One line split at the separators; its length in bytes, -1 at the end of the file.
  int ReadLineRaw(CStringArray* words);
  static bool SplitWords(const CString& text, CStringArray* out, const char* separators);

 private:
  FILE* file_ = nullptr;
};
