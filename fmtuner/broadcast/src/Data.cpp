/*
 * Decodes the text units of broadcast pages into a grid of character cells and derives the header
 * text, body lines and link texts from it. A decoder object lives for one unit: it takes bytes
 * from the unit or a running macro, follows the control codes that move the position or change
 * size and character set, and writes cells in Shift-JIS or half-width codes. Grid row 0 belongs to
 * the header and the rows below to the body, so either can be decoded without erasing the other.
 * Macros defined by the broadcast sit in one table shared by all decodes, without a lock.
 */
#include "fmtuner/Data.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/FullWidth.h"
#include "platform/archive/archive.h"

IMPLEMENT_DYNAMIC(CData, CObject)

namespace {

enum SetCode { kKanji = 0, kAlnum = 1, kHiragana = 2, kKatakana = 3, kMacro = 4, kUnsupported = 5 };

// The set an escape sequence's final byte designates.
int SetOf(BYTE final) {
  switch (final) {
    case 0x42: return kKanji;
    case 0x4A: return kAlnum;
    case 0x30: return kHiragana;
    case 0x31: return kKatakana;
    case 0x70: return kMacro;
    default: return kUnsupported;
  }
}

// Cells a character of each size covers: rows upward x columns rightward.
struct Extent {
  int rows, columns;
};
// Indexed by size_. Size 2 is the normal character, two rows by two columns; 3 doubles its width,
// 4 its height, 5 both. The header has a single row, so there only the widths differ.
constexpr Extent kBodyExtent[6] = {{1, 1}, {2, 1}, {2, 2}, {2, 4}, {4, 2}, {4, 4}};
constexpr Extent kHeaderExtent[6] = {{1, 1}, {1, 1}, {1, 2}, {1, 4}, {1, 2}, {1, 4}};

// The designations and invocations after CS and at the start of every decode.
struct Designation {
  int g[4];
  int gl, gr;
};
// With these, bytes 0x21..0x7E start a two-byte kanji through G0 and bytes 0xA1..0xFE are hiragana
// through G2: 0xA2 alone gives 0x82A0.
constexpr Designation kInitial = {{kKanji, kAlnum, kHiragana, kMacro}, 0, 2};

// The default macros 0x60..0x6F.
constexpr Designation kDefaultMacros[16] = {
    {{kKanji, kAlnum, kHiragana, kMacro}, 0, 2},                 // 0x60
    {{kKanji, kKatakana, kHiragana, kMacro}, 0, 2},              // 0x61
    {{kKanji, kUnsupported, kHiragana, kMacro}, 0, 2},           // 0x62
    {{kUnsupported, kUnsupported, kUnsupported, kMacro}, 0, 2},  // 0x63
    {{kUnsupported, kUnsupported, kUnsupported, kMacro}, 0, 2},  // 0x64
    {{kUnsupported, kUnsupported, kUnsupported, kMacro}, 0, 2},  // 0x65
    {{kUnsupported, kUnsupported, kUnsupported, kMacro}, 0, 2},  // 0x66
    {{kUnsupported, kUnsupported, kUnsupported, kMacro}, 0, 2},  // 0x67
    {{kUnsupported, kUnsupported, kUnsupported, kMacro}, 0, 2},  // 0x68
    {{kUnsupported, kUnsupported, kUnsupported, kMacro}, 0, 2},  // 0x69
    {{kUnsupported, kUnsupported, kUnsupported, kMacro}, 0, 2},  // 0x6A
    {{kKanji, kUnsupported, kHiragana, kMacro}, 0, 2},           // 0x6B
    {{kKanji, kUnsupported, kHiragana, kMacro}, 0, 2},           // 0x6C
    {{kKanji, kUnsupported, kHiragana, kMacro}, 0, 2},           // 0x6D
    {{kKatakana, kHiragana, kAlnum, kMacro}, 0, 2},              // 0x6E
    {{kAlnum, kUnsupported, kUnsupported, kMacro}, 0, 2},        // 0x6F
};

constexpr WORD kHiraganaExtras[8] = {0x8152, 0x8153, 0x815B, 0x8142,
                                     0x8175, 0x8176, 0x8141, 0x8144};  // 0x77..0x7E
constexpr WORD kKatakanaExtras[8] = {0x8152, 0x8153, 0x815C, 0x8142,
                                     0x8175, 0x8176, 0x8141, 0x8145};  // 0x77..0x7E

// One macro the broadcast defined.
struct UserMacro {
  BYTE code;
  std::vector<BYTE> body;  // at most 64 bytes
};
constexpr size_t kMaxUserMacros = 16;
constexpr size_t kMaxMacroBody = 64;
// Outlives each decode and each CData: a macro defined in one unit can be run by a later one,
// until ClearUserMacros.
std::vector<UserMacro> g_user_macros;  // oldest first

WORD JisToSjis(int j1, int j2) {
  // Two JIS rows share one lead byte, the odd row taking the lower trail bytes. 0x3021 gives 0x18
  // + 0x70 = 0x88 and 0x21 + 0x7E = 0x9F, so 0x889F. Rows above 0x5E jump from lead 0x9F to 0xE0,
  // past the half-width kana, and the 0x20 for j2 from 0x60 on passes over trail byte 0x7F.
  const int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
  const int s2 = j2 + ((j1 & 1) ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
  return static_cast<WORD>((s1 << 8) | s2);
}

// Row 5 of JIS X 0208 (katakana) in Shift-JIS: 0x21.. -> 0x8340.., passing over 0x837F.
WORD KatakanaCode(int b) {
  // 0x5F gives 0x837E and 0x60 would give 0x837F, which is not a valid trail byte, so it becomes
  // 0x8380.
  const int code = 0x8340 + (b - 0x21);
  return static_cast<WORD>(code >= 0x837F ? code + 1 : code);
}

bool IsDigit(WORD code) {
  return (code >= '0' && code <= '9') || (code >= 0x824F && code <= 0x8258);
}
// Expects a code that IsDigit accepts: '3' gives 3, and so does the full-width 0x8252.
int DigitValue(WORD code) { return code <= '9' ? code - '0' : code - 0x824F; }

// The half-width kana that take a voiced mark (カ..コ, サ..ソ, タ..ト, ハ..ホ) and the ones
// that also take the semi-voiced mark (ハ..ホ).
bool TakesVoicedMark(BYTE b) { return (b >= 0xB6 && b <= 0xC4) || (b >= 0xCA && b <= 0xCE); }
bool TakesSemiVoicedMark(BYTE b) { return b >= 0xCA && b <= 0xCE; }

}  // namespace

namespace fmtext {

// Returns the number of bytes put in out. One byte is a half-width character; two are either a
// kana with its mark or, when no half-width form exists, the code unchanged, high byte first.
int ToHalfWidth(WORD code, BYTE out[2]) {
  if (const BYTE b = common::HalfWidthOf(code)) {
    out[0] = b;
    return 1;
  }
  if (code >= 0x8340 && code <= 0x8396) {
    // voiced and semi-voiced katakana follow their base kana in JIS order
    const BYTE one = common::HalfWidthOf(static_cast<WORD>(code - 1));
    // For 0x8370 (パ) the code before it is バ, which has no single-byte form, so the base ハ is
    // found two codes back and the result is 0xCA 0xDF. ガ, 0x834B, finds カ one code back and gives
    // 0xB6 0xDE.
    const BYTE two = common::HalfWidthOf(static_cast<WORD>(code - 2));
    if (one && TakesVoicedMark(one)) {
      out[0] = one;
      out[1] = 0xDE;
      return 2;
    }
    if (two && TakesSemiVoicedMark(two)) {
      out[0] = two;
      out[1] = 0xDF;
      return 2;
    }
    switch (code) {
      case 0x838E: out[0] = 0xDC; return 1;  // small wa: wa
      case 0x8390: out[0] = 0xB2; return 1;  // wi: i
      case 0x8391: out[0] = 0xB4; return 1;  // we: e
      case 0x8394:
        out[0] = 0xB3;
        out[1] = 0xDE;
        return 2;                            // vu: u and the voiced mark
      case 0x8395: out[0] = 0xB6; return 1;  // small ka: ka
      case 0x8396: out[0] = 0xB9; return 1;  // small ke: ke
      default: break;
    }
  }
  out[0] = static_cast<BYTE>(code >> 8);
  out[1] = static_cast<BYTE>(code & 0xFF);
  return 2;
}

}  // namespace fmtext

// The decoding of one text unit onto a CData's grid.
class CDataDecoder {
 public:
  // The grid is not cleared here: a unit draws over what earlier units left unless it sends CS.
  // The body starts on row 1 because a normal character covers its own row and the one above.
  CDataDecoder(CData& data, bool header, int mode)
      : d_(data),
        header_(header),
        rows_(header ? 1 : (mode == 1 ? 4 : 16)),
        extent_(header ? kHeaderExtent : kBodyExtent) {
    Designate(kInitial);
    size_ = header ? 0 : 2;
    row_ = header ? 0 : 1;
  }

  void Run(const BYTE* unit, size_t length) {
    unit_ = unit;
    unit_length_ = length;
    for (;;) {
      // A finished macro is left before the next byte is taken, so decoding resumes in the unit
      // just after the code that started it. An empty body ends here at once.
      if (in_macro_ && macro_pos_ >= macro_.size()) in_macro_ = false;
      BYTE b = 0;
      if (!Take(b)) break;
      const bool after_apb = apb_last_;
      // Cleared before the byte is handled, so only the byte directly after an APB sees after_apb
      // as true.
      apb_last_ = false;
      Handle(b, after_apb);
    }
  }

 private:
  // ---- the bytes: from the unit, or from a macro body while one runs ----
  bool Take(BYTE& b) {
    // A running macro never borrows bytes from the unit: a code whose operand is cut off by the
    // end of the body is dropped.
    if (in_macro_) {
      if (macro_pos_ >= macro_.size()) return false;
      b = macro_[macro_pos_++];
      return true;
    }
    if (unit_pos_ >= unit_length_) return false;
    b = unit_[unit_pos_++];
    return true;
  }
  // The byte `k` places ahead (0: the next), without taking it.
  bool Peek(size_t k, BYTE& b) const {
    if (in_macro_) {
      if (macro_pos_ + k >= macro_.size()) return false;
      b = macro_[macro_pos_ + k];
      return true;
    }
    if (unit_pos_ + k >= unit_length_) return false;
    b = unit_[unit_pos_ + k];
    return true;
  }
  void Skip(size_t n) {
    BYTE ignored = 0;
    for (size_t i = 0; i < n && Take(ignored); ++i) {
    }
  }

  void Designate(const Designation& d) {
    std::copy(std::begin(d.g), std::end(d.g), g_);
    gl_ = d.gl;
    gr_ = d.gr;
  }

  // ---- the active position ----
  int Wrap(int row) const { return ((row % rows_) + rows_) % rows_; }
  int RowStep() const { return extent_[size_].rows; }
  int ColumnStep() const { return extent_[size_].columns; }
  // row_ counts from 0 within the header or the body; the body is shifted by one since grid row 0
  // is the header.
  int GridRow() const { return header_ ? row_ : row_ + 1; }
  // Moves on by one character; TRUE when the column wrapped to the next row.
  bool Forward() {
    column_ += ColumnStep();
    if (column_ < CData::kColumns) return false;
    // The remainder is kept, so a wide step past the edge does not land on column 0 unless it fits
    // exactly.
    column_ -= CData::kColumns;
    row_ = Wrap(row_ + RowStep());
    return true;
  }
  void Back() {
    column_ -= ColumnStep();
    if (column_ >= 0) return;
    column_ += CData::kColumns;
    // Wrap also brings negative rows back: from row 1 of 16 at the normal size, 1 - 2 becomes row
    // 15.
    row_ = Wrap(row_ - RowStep());
  }

  // ---- characters ----
  void Place(BYTE set_class, WORD code, BYTE first, BYTE second, bool non_spacing, bool after_apb) {
    // A digit, an APB and the same digit again mark a link number. The code has to match the last
    // one placed before the APB, so overwriting a digit with another leaves plain text. Headers
    // have no link marks.
    const BYTE kind =
        !header_ && after_apb && code == apb_code_ && IsDigit(code) ? BYTE{1} : BYTE{0};
    if (kind) d_.m_bHasLinkMarks = true;
    // A pending repeat is used up by the next character placed, whatever that is. A non-spacing
    // character is placed once and does not advance, so the following character goes to the same
    // cell.
    int times = repeat_ > 0 ? repeat_ : 1;
    const bool to_line_end = repeat_to_end_ && !non_spacing;
    if (non_spacing) times = 1;
    repeat_ = 0;
    repeat_to_end_ = false;
    for (int placed = 0; to_line_end ? placed < CData::kColumns : placed < times; ++placed) {
      const int grid_row = GridRow();
      // A cell holds set, size, kind and two code bytes. Kind 0 is plain, 1 a link mark, 2 a cell
      // covered by a larger character.
      d_.m_grid[grid_row][column_] = {set_class, static_cast<BYTE>(size_), kind, first, second};
      const Extent e = extent_[size_];
      // The character's own cell is its lower left corner; the rest of its area gets kind 2, so
      // texts take the character once. The limit row_ - dr >= 0 keeps tall body characters out of
      // the header row, and the column limit clips them at the right edge.
      for (int dr = 0; dr < e.rows && row_ - dr >= 0; ++dr)
        for (int dc = 0; dc < e.columns && column_ + dc < CData::kColumns; ++dc)
          if (dr || dc)
            d_.m_grid[grid_row - dr][column_ + dc] = {set_class, static_cast<BYTE>(size_), 2, first,
                                                      second};
      last_code_ = code;
      if (non_spacing) break;
      // A repeat to the line end stops at the first wrap; a counted repeat carries on in the next
      // row.
      if (Forward() && to_line_end) break;
    }
  }

  void PlaceCode(BYTE set_class, WORD code, bool non_spacing, bool after_apb) {
    // A second byte of 0 marks a one-byte code, and the texts leave it out.
    if (code < 0x100)
      Place(set_class, code, static_cast<BYTE>(code), 0, non_spacing, after_apb);
    else
      Place(set_class, code, static_cast<BYTE>(code >> 8), static_cast<BYTE>(code & 0xFF),
            non_spacing, after_apb);
  }

  // A full-width code at the small sizes: half width.
  void PlaceSmall(BYTE set_class, WORD code, bool non_spacing, bool after_apb) {
    BYTE half[2] = {0, 0};
    // A kana with a voiced mark returns 2 and shares one cell as a byte pair, while last_code_
    // keeps the full-width code.
    if (fmtext::ToHalfWidth(code, half) == 1)
      PlaceCode(set_class, half[0], non_spacing, after_apb);
    else
      Place(set_class, code, half[0], half[1], non_spacing, after_apb);
  }

  void Graphic(BYTE b, bool after_apb) {
    int set;
    if (b <= 0x7E) {
      set = g_[single_shift_ >= 0 ? single_shift_ : gl_];
    } else {
      set = g_[gr_];
    }
    // A single shift covers one graphic byte. It is dropped here even when that byte came from the
    // right half and did not use it.
    single_shift_ = -1;
    const int c = b & 0x7F;
    const bool small = size_ <= 1;
    switch (set) {
      case kKanji: {
        BYTE second = 0;
        // The second byte of a kanji is masked to seven bits, so it may come from either half. If
        // the data ends here, nothing is drawn.
        if (!Take(second)) return;
        const int j2 = second & 0x7F;
        const int jis = (c << 8) | j2;
        const bool non_spacing = jis == 0x227E || (jis >= 0x212D && jis <= 0x2132);
        // First bytes 0x7A..0x7E become lead bytes 0xF0..0xF4: 0x7A 0x21 gives 0xF080. They keep
        // their two-byte code at the small sizes too.
        if (c >= 0x7A) {
          // additional symbols: the user-defined codes
          PlaceCode(kKanji, static_cast<WORD>(((c + 0x76) << 8) | ((j2 + 0x5F) & 0xFF)),
                    non_spacing, after_apb);
          return;
        }
        // A second byte outside 0x21..0x7E has no character; a full-width space takes its place so
        // that the position still advances.
        const WORD code = j2 >= 0x21 && j2 <= 0x7E ? JisToSjis(c, j2) : WORD{0x8140};
        if (small)
          PlaceSmall(kKanji, code, non_spacing, after_apb);
        else
          PlaceCode(kKanji, code, non_spacing, after_apb);
        return;
      }
      case kAlnum:
        PlaceCode(kAlnum, small ? WORD(c) : common::FullWidthOf(static_cast<BYTE>(c)), false,
                  after_apb);
        return;
      case kHiragana: {
        WORD code;
        // 0x21..0x73 run without a gap from 0x829F to 0x82F1, and 0x74..0x76 are drawn as spaces.
        // Hiragana keeps its two-byte code at the small sizes.
        if (c <= 0x73)
          code = static_cast<WORD>(0x829F + (c - 0x21));
        else if (c <= 0x76)
          code = 0x8140;
        else
          code = kHiraganaExtras[c - 0x77];
        PlaceCode(kHiragana, code, false, after_apb);
        return;
      }
      case kKatakana: {
        if (!small) {
          PlaceCode(kKatakana, c <= 0x76 ? KatakanaCode(c) : kKatakanaExtras[c - 0x77], false,
                    after_apb);
          return;
        }
        // Small-size katakana whose form does not come from the general path below: rare kana fall
        // back to a common one, 0x74 becomes a kana with its mark, and the two iteration marks
        // 0x77 and 0x78 stay two-byte codes.
        switch (c) {
          case 0x70: PlaceCode(kKatakana, 0xB2, false, after_apb); return;
          case 0x71: PlaceCode(kKatakana, 0xB4, false, after_apb); return;
          case 0x74: Place(kKatakana, KatakanaCode(c), 0xB3, 0xDE, false, after_apb); return;
          case 0x75: PlaceCode(kKatakana, 0xB6, false, after_apb); return;
          case 0x76: PlaceCode(kKatakana, 0xB9, false, after_apb); return;
          case 0x77: PlaceCode(kKatakana, 0x8152, false, after_apb); return;
          case 0x78: PlaceCode(kKatakana, 0x8153, false, after_apb); return;
          case 0x79: PlaceCode(kKatakana, 0xB0, false, after_apb); return;
          default: break;
        }
        // 0x7A..0x7E stand in the same order as the half-width punctuation 0xA1..0xA5, so an
        // offset is enough.
        if (c >= 0x7A) {
          PlaceCode(kKatakana, static_cast<WORD>(0xA1 + (c - 0x7A)), false, after_apb);
          return;
        }
        PlaceSmall(kKatakana, KatakanaCode(c), false, after_apb);
        return;
      }
      case kMacro:
        // Macros do not nest: a macro character inside a running body is ignored, which also rules
        // out endless recursion.
        if (!in_macro_) RunMacroOf(static_cast<BYTE>(c));
        return;
      default: return;  // an unsupported set draws nothing
    }
  }

  // ---- macros ----
  void RunMacroOf(BYTE code) {
    // Looked up first, so a definition from the broadcast replaces the default macro of the same
    // code. A code found in neither place does nothing.
    for (const UserMacro& m : g_user_macros)
      if (m.code == code) {
        StartMacro(m.body);
        return;
      }
    if (code >= 0x60 && code <= 0x6F) Designate(kDefaultMacros[code - 0x60]);
  }
  void StartMacro(const std::vector<BYTE>& body) {
    macro_ = body;  // a copy: a definition inside may change the table
    macro_pos_ = 0;
    in_macro_ = true;
  }
  // MACRO: 0x40 c defines, 0x41 c defines and runs, the body running to MACRO 0x4F or the
  // end; any other parameter skips to MACRO 0x4F.
  void Macro() {
    BYTE p = 0;
    if (!Take(p)) return;
    if (p != 0x40 && p != 0x41) {
      BYTE b = 0, next = 0;
      while (Take(b))
        if (b == 0x95 && Peek(0, next) && next == 0x4F) {
          Skip(1);
          return;
        }
      return;
    }
    BYTE code = 0;
    if (!Take(code)) return;
    std::vector<BYTE> body;
    BYTE b = 0, next = 0;
    while (Take(b)) {
      if (b == 0x95 && Peek(0, next) && next == 0x4F) {
        Skip(1);
        break;
      }
      // Bytes beyond the limit are still read up to the terminator, only not kept; otherwise the
      // rest of the body would be drawn as text.
      if (body.size() < kMaxMacroBody) body.push_back(b);
    }
    // Graphic looks macros up by a seven-bit code, so the definition is stored under one as well.
    code &= 0x7F;
    auto it = std::find_if(g_user_macros.begin(), g_user_macros.end(),
                           [&](const UserMacro& m) { return m.code == code; });
    if (it != g_user_macros.end()) {
      // A redefinition keeps its place in the table and so its age; a new code pushes out the
      // oldest entry when 16 are held.
      it->body = body;
    } else {
      if (g_user_macros.size() >= kMaxUserMacros) g_user_macros.erase(g_user_macros.begin());
      g_user_macros.push_back({code, body});
    }
    // Inside a running macro the definition is stored but not started, since that would replace
    // the body being read.
    if (p == 0x41 && !in_macro_) StartMacro(body);
  }

  // ---- escape sequences ----
  void Escape() {
    BYTE b1 = 0, b2 = 0, b3 = 0;
    // The bytes are only looked at until the sequence is recognised. The Skip counts include b1
    // but not the ESC, which is already taken.
    if (!Peek(0, b1)) return;
    switch (b1) {
      case 0x28:
      case 0x29:
      case 0x2A:
      case 0x2B: {  // ( ) * +: G0..G3
        if (!Peek(1, b2)) return Skip(2);
        if (b2 == 0x20) {
          // Takes the intermediate, 0x20 and the final byte. The final byte is not examined: any
          // such set counts as the macro set.
          Skip(3);
          g_[b1 - 0x28] = kMacro;
        } else {
          Skip(2);
          g_[b1 - 0x28] = SetOf(b2);
        }
        return;
      }
      case 0x24: {  // $: the two-byte sets
        if (!Peek(1, b2)) return Skip(2);
        if (Peek(2, b3) && b3 == 0x20) {
          Skip(4);
          g_[0] = kUnsupported;
        } else if (b2 >= 0x29 && b2 <= 0x2B) {
          if (!Peek(2, b3)) return Skip(3);
          Skip(3);
          // 0x24 0x29 0x42 puts the kanji set into G1, as 0x29 - 0x28 is 1.
          g_[b2 - 0x28] = SetOf(b3);
        } else {
          Skip(2);
          g_[0] = SetOf(b2);
        }
        return;
      }
      case 0x6E:
        Skip(1);
        gl_ = 2;
        return;  // LS2
      case 0x6F:
        Skip(1);
        gl_ = 3;
        return;  // LS3
      case 0x7E:
        Skip(1);
        gr_ = 1;
        return;  // LS1R
      case 0x7D:
        Skip(1);
        gr_ = 2;
        return;  // LS2R
      case 0x7C:
        Skip(1);
        gr_ = 3;
        return;         // LS3R
      // b1 has not been taken, so it is handled next as an ordinary byte.
      default: return;  // the ESC alone
    }
  }

  void ClearScreen() {
    // Returns to the state a new decoder starts in, pending repeat and single shift included, and
    // clears only the half of the grid being decoded.
    Designate(kInitial);
    repeat_ = 0;
    repeat_to_end_ = false;
    single_shift_ = -1;
    if (header_) {
      for (auto& cell : d_.m_grid[0]) cell = {};
      size_ = 0;
      row_ = 0;
    } else {
      for (int r = 1; r < CData::kRows; ++r)
        for (auto& cell : d_.m_grid[r]) cell = {};
      size_ = 2;
      row_ = 1;
    }
    column_ = 0;
  }

  void Handle(BYTE b, bool after_apb) {
    // 0x20, 0x7F, 0xA0 and 0xFF are not graphic: 0x20 is handled below as a space and the others
    // fall through to the default.
    if ((b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE)) return Graphic(b, after_apb);
    BYTE p = 0, q = 0;
    switch (b) {
      case 0x08:  // APB
        Back();
        apb_last_ = true;
        // Kept for Place, which compares the next character with it to find a link mark.
        apb_code_ = last_code_;
        return;
      case 0x09: Forward(); return;  // APF
      case 0x0A:                     // APD
        if (!header_) row_ = Wrap(row_ + RowStep());
        return;
      case 0x0B:  // APU
        if (!header_) row_ = Wrap(row_ - RowStep());
        return;
      case 0x0C: ClearScreen(); return;  // CS
      case 0x0D:                         // APR
        column_ = 0;
        if (!header_) row_ = Wrap(row_ + RowStep());
        return;
      case 0x0E: gl_ = 1; return;  // LS1
      case 0x0F: gl_ = 0; return;  // LS0
      case 0x16:                   // PAPF
        if (!Take(p)) return;
        // 0x45 moves on five characters of the current size. An operand out of range is taken but
        // moves nothing.
        if (p >= 0x40 && p <= 0x7F)
          for (int i = 0; i < p - 0x40; ++i) Forward();
        return;
      case 0x19: single_shift_ = 2; return;  // SS2
      case 0x1B: Escape(); return;
      case 0x1C: {  // APS
        if (!Take(p) || !Take(q)) return;
        const CData::Cell& first = d_.m_grid[1][0];
        const bool empty = first == CData::Cell{};
        // The base row is 1 when the body's top left cell belongs to a character larger than size
        // 0 or, if that cell is empty, when the current size is larger. With an empty 16-row body
        // at the normal size, operands 0x42 0x43 give row 1 + 2 * 2 = 5 and column 3 * 2 = 6,
        // before the column is reduced to the row width.
        row_ = ((!empty && first[1] != 0) || (empty && size_ != 0)) ? 1 : 0;
        if (!header_ && p >= 0x40 && p <= 0x7F) row_ += (p - 0x40) * RowStep();
        row_ = Wrap(row_);
        column_ = q >= 0x40 && q <= 0x7F ? ((q - 0x40) * ColumnStep()) % CData::kColumns : 0;
        return;
      }
      case 0x1D: single_shift_ = 3; return;  // SS3
      case 0x20:                             // SP
        // Placed like any character, so a pending repeat applies to it and it overwrites what the
        // cell held.
        PlaceCode(kKatakana, size_ <= 1 ? WORD{0x20} : WORD{0x8140}, false, after_apb);
        return;
      case 0x88: size_ = 0; return;  // SSZ
      case 0x89: size_ = 1; return;  // MSZ
      case 0x8A: size_ = 2; return;  // NSZ
      case 0x8B:                     // SZX
        if (!Take(p)) return;
        switch (p) {
          case 0x41: size_ = 4; break;
          case 0x44: size_ = 3; break;
          case 0x45: size_ = 5; break;
          case 0x60: size_ = 0; break;
          case 0x6B: size_ = 2; break;
          default: break;
        }
        return;
      case 0x90:  // COL
        if (Take(p) && p == 0x20) Skip(1);
        return;
      case 0x91:
      case 0x92:
      case 0x93:
      case 0x94:
      // These codes have no effect here, but their operand has to be taken or it could be drawn as
      // a character.
      case 0x97: Skip(1); return;
      case 0x95: Macro(); return;
      case 0x98:  // RPC
        if (!Take(p)) return;
        p &= 0x7F;
        if (p == 0x40) {
          repeat_to_end_ = true;
          repeat_ = 0;
        } else {
          repeat_to_end_ = false;
          // 0x45 asks for five copies of the next character.
          repeat_ = p > 0x40 ? p - 0x40 : p + 1;
        }
        return;
      case 0x9B: Skip(3); return;  // CSI
      case 0x9D: Skip(2); return;  // TIME
      default: return;
    }
  }

  CData& d_;
  const bool header_;
  const int rows_;
  const Extent* extent_;
  int g_[4];
  int gl_ = 0, gr_ = 2;
  // -1 when none is pending, else the index in g_ for the next left-half graphic byte.
  int single_shift_ = -1;
  int size_ = 0;
  int row_ = 0, column_ = 0;
  int repeat_ = 0;
  bool repeat_to_end_ = false;
  bool apb_last_ = false;
  WORD apb_code_ = 0;
  WORD last_code_ = 0;
  // Borrowed from the caller; it has to stay valid until Run returns.
  const BYTE* unit_ = nullptr;
  size_t unit_length_ = 0, unit_pos_ = 0;
  bool in_macro_ = false;
  std::vector<BYTE> macro_;
  size_t macro_pos_ = 0;
};

// ---- CData ----

CData::CData() { Clear(); }

CData::~CData() = default;

// Leaves the broadcast's macros alone, as they do not belong to a single CData.
void CData::Clear() {
  for (auto& s : m_strLinks) s.clear();
  m_bHasLinkMarks = false;
  m_nRows = 0;
  m_strHeader.clear();
  m_reserved[0] = m_reserved[1] = 0;
  for (auto& s : m_strLines) s.clear();
  m_nLineCount = 0;
  for (auto& row : m_grid)
    for (auto& cell : row) cell = {};
}

BOOL CData::Decode(const BYTE* data, size_t length, BOOL header, int mode) {
  // Has to match the decoder's row count and be set before ComposeLines, which reads that many
  // rows. A header unit leaves the body's count as it was.
  if (!header) m_nRows = mode == 1 ? 4 : 16;
  CDataDecoder(*this, header != FALSE, mode).Run(data, length);
  ComposeLines(header != FALSE);
  if (m_bHasLinkMarks) ExtractLinkTexts();
  return TRUE;
}

namespace {

// What a cell gives to a text: its code, a space for an empty cell; nothing for a covered
// cell. FALSE for a covered cell.
bool CellText(const CData::Cell& cell, SjisString& out, bool* has_code = nullptr) {
  if (cell[2] == 2) return false;
  if (cell == CData::Cell{}) {
    // Empty cells become spaces, so the text keeps its column layout, leading and trailing gaps
    // included.
    out += ' ';
    return true;
  }
  out += static_cast<char>(cell[3]);
  if (cell[4]) out += static_cast<char>(cell[4]);
  // Only ever set to true, so the caller starts it at false and can gather it over a whole row.
  if (has_code) *has_code = true;
  return true;
}

}  // namespace

void CData::ComposeLines(bool header) {
  if (header) {
    m_strHeader.clear();
    for (const Cell& cell : m_grid[0]) CellText(cell, m_strHeader);
    return;
  }
  for (auto& s : m_strLines) s.clear();
  // Recomputed from the grid, because a mark set during decoding may have been overwritten later
  // in the unit or cleared by CS.
  m_bHasLinkMarks = false;
  m_nLineCount = 0;
  for (int r = 1; r <= m_nRows && r < kRows; ++r) {
    SjisString text;
    bool has_code = false;
    for (const Cell& cell : m_grid[r]) {
      if (cell[2] == 1) m_bHasLinkMarks = true;
      CellText(cell, text, &has_code);
    }
    if (has_code && m_nLineCount < kLines) m_strLines[m_nLineCount++] = text;
  }
}

void CData::ExtractLinkTexts() {
  // The line texts stay: a page with links shows its lines like any other.
  for (auto& s : m_strLinks) s.clear();
  for (int r = 1; r <= m_nRows && r < kRows; ++r) {
    // A link text does not continue into the next row.
    int current = -1;
    for (const Cell& cell : m_grid[r]) {
      if (cell[2] == 2) continue;
      SjisString text;
      CellText(cell, text);
      if (cell[2] == 1) {
        const WORD code = cell[4] ? static_cast<WORD>((cell[3] << 8) | cell[4]) : cell[3];
        const int d = DigitValue(code);
        // Digit 3 followed by ABC gives slot 2 the text "3ABC", the digit included. A 0 or a digit
        // above kLinks opens no link, and what follows it is not collected.
        current = d >= 1 && d <= kLinks ? d : -1;
        if (current > 0) m_strLinks[current - 1] = text;
      } else if (text == " ") {
        current = -1;
      } else if (current > 0) {
        m_strLinks[current - 1] += text;
      }
    }
  }
}

SjisString CData::GetLine(int n) const {
  // Lines count from 1. One past the last filled line is let through and is an empty string after
  // ComposeLines; the kLines limit is what keeps the index inside the array.
  if (n < 1 || n > kLines || n > m_nLineCount + 1) return {};
  return m_strLines[n - 1];
}

SjisString CData::GetLinkText(int slot) const {
  // Slots count from 0, so slot 0 is the text marked with digit 1.
  return slot >= 0 && slot < kLinks ? m_strLinks[slot] : SjisString();
}

BOOL CData::IsEqual(const CData& other) const {
  return m_strLinks == other.m_strLinks && m_bHasLinkMarks == other.m_bHasLinkMarks &&
         m_nRows == other.m_nRows && m_strHeader == other.m_strHeader &&
         std::memcmp(m_reserved, other.m_reserved, 2) == 0 && m_strLines == other.m_strLines &&
         m_nLineCount == other.m_nLineCount && m_grid == other.m_grid;
}

void CData::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The loading branch reads the same fields in the same order and widths, so both have to
    // change together. The texts are stored beside the grid and are not composed again on loading.
    ar << static_cast<BYTE>(m_bHasLinkMarks) << static_cast<BYTE>(m_nRows);
    ar.Write(m_reserved, 2);
    ar << static_cast<LONG>(m_nLineCount);
    for (const auto& row : m_grid)
      for (const Cell& cell : row) ar.Write(cell.data(), kCellSize);
    for (const auto& s : m_strLinks) ar.WriteBytesString(s);
    ar.WriteBytesString(m_strHeader);
    for (const auto& s : m_strLines) ar.WriteBytesString(s);
  } else {
    BYTE marks, rows;
    LONG count;
    ar >> marks >> rows;
    // A short read throws at once; fields read before it keep their new values, leaving the object
    // partly loaded.
    if (ar.Read(m_reserved, 2) != 2) throw CArchiveException(CArchiveException::endOfFile);
    ar >> count;
    m_bHasLinkMarks = marks != 0;
    m_nRows = rows;
    m_nLineCount = count;
    for (auto& row : m_grid)
      for (Cell& cell : row)
        if (ar.Read(cell.data(), kCellSize) != kCellSize)
          throw CArchiveException(CArchiveException::endOfFile);
    for (auto& s : m_strLinks) s = ar.ReadBytesString();
    m_strHeader = ar.ReadBytesString();
    for (auto& s : m_strLines) s = ar.ReadBytesString();
  }
}

// Affects every later decode, whichever CData it is for. A macro already running works on its own
// copy of the body.
void CData::ClearUserMacros() { g_user_macros.clear(); }

int CData::GetUserMacroCount() { return static_cast<int>(g_user_macros.size()); }
