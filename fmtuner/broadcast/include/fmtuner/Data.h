// The text of one data-broadcast page. Text units use the broadcast's 8-unit character
// coding (code sets designated by escape sequences and invoked by shifts; control codes
// for position, size and repetition; macros); CData decodes them onto a character grid
// and derives the texts every window shows: a header text, up to eight line texts and six
// link texts. Grid and texts are Shift-JIS bytes, as the saved-data files keep them;
// windows show them through platform::text::cp932_to_utf8.
//
// The grid has 17 rows of 31 cells: row 0 is the header row, rows 1-16 the body. A cell
// is five bytes: set class (0 kanji, 1 alphanumeric, 2 hiragana, 3 katakana or space),
// size code, kind (0 the character's own cell, 1 a marked digit, 2 covered by a larger
// character), and the Shift-JIS code (second byte 0 for a one-byte code). An all-zero
// cell is empty.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/classlib/object.h"
#include "platform/types.h"

class CArchive;

// Text kept as Shift-JIS bytes.
using SjisString = std::string;

class CData : public CObject {
  DECLARE_DYNAMIC(CData)
 public:
  static constexpr int kRows = 17;
  static constexpr int kColumns = 31;
  static constexpr int kCellSize = 5;
  static constexpr int kLinks = 6;
  static constexpr int kLines = 8;
  using Cell = std::array<BYTE, kCellSize>;

  CData();
  CData(const CData& other) = default;
  CData& operator=(const CData& other) = default;
  ~CData() override;

  // Every text empty, flags and counts 0, the grid empty.
  virtual void Clear();
  // Decodes a text unit onto the grid (only CS clears it) and rebuilds the texts: the
  // header row when `header` is set, else the body, 4 rows high for mode 1 and 16
  // otherwise. Always TRUE.
  virtual BOOL Decode(const BYTE* data, size_t length, BOOL header, int mode);
  // Line text n for 1 <= n <= 8 and n <= line count + 1; else empty.
  virtual SjisString GetLine(int n) const;

  const SjisString& GetHeaderText() const { return m_strHeader; }
  // Link text of slot 0..5 (links 1..6); empty outside.
  SjisString GetLinkText(int slot) const;
  BOOL HasLinkMarks() const { return m_bHasLinkMarks; }
  int GetRows() const { return m_nRows; }
  int GetLineCount() const { return m_nLineCount; }
  const Cell& GetCell(int row, int column) const { return m_grid[row][column]; }
  // All texts, flags, counts and the whole grid equal.
  BOOL IsEqual(const CData& other) const;

  // has link marks (1 byte), rows (1 byte), 2 reserved bytes, line count (32-bit), the
  // grid (17 x 31 x 5 bytes), the six link texts, the header text, the eight line texts.
  void Serialize(CArchive& ar) override;

  // The macros the broadcast defines with MACRO, shared by every decode of the station
  // now tuned and forgotten when the tuner retunes (user-interface thread only).
  static void ClearUserMacros();
  static int GetUserMacroCount();

 private:
  friend class CDataDecoder;
  void ComposeLines(bool header);
  void ExtractLinkTexts();

  std::array<SjisString, kLinks> m_strLinks;
  bool m_bHasLinkMarks;
  int m_nRows;
  SjisString m_strHeader;
  BYTE m_reserved[2];
  std::array<SjisString, kLines> m_strLines;
  int m_nLineCount;
  std::array<std::array<Cell, kColumns>, kRows> m_grid;
};

// Shift-JIS code helpers of the decoder, for the tests of its tables.
namespace fmtext {
// The half-width form of a full-width code as the small character sizes show it: the
// ASCII byte of a full-width alphanumeric, the JIS X 0201 byte (or base and voiced mark)
// of a full-width katakana; any other code as it is. Writes 1 or 2 bytes, returns the
// count.
int ToHalfWidth(WORD code, BYTE out[2]);
}  // namespace fmtext
