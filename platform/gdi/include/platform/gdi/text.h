// Fonts and text.
//
// Text is UTF-8; lengths are in bytes (-1: up to the terminating zero). One glyph per
// character, advances in whole pixels, no kerning or ligatures. Glyphs are drawn without
// grey levels unless the font asks for ANTIALIASED_QUALITY or CLEARTYPE_QUALITY, so that
// a picture is the same on every machine.
//
// Faces: "ＭＳ Ｐゴシック" (also "ＭＳＰゴシック", "MS PGothic", "MS UI Gothic") is IPA P
// Gothic, "ＭＳ ゴシック" IPA Gothic, "ＭＳ 明朝" IPA Mincho, "ＭＳ Ｐ明朝" IPA P Mincho,
// "Courier New" Liberation Mono, "Arial", "MS Sans Serif", "MS Shell Dlg" and "System"
// Liberation Sans, "Times New Roman" Liberation Serif; any other installed family is found
// by name. A font asking for the Japanese character set whose face has no Japanese
// glyphs, or a face that is not installed, takes IPA P Gothic (IPA Gothic for a fixed
// pitch); a character missing from a face is drawn from IPA P Gothic. A weight of 600 or
// more on a face without a bold design is emboldened by one pixel; italics without an
// italic design are slanted.
//
// Heights: a negative lfHeight is the character (em) height, a positive one the cell
// height (ascent + descent); a nonzero lfWidth scales the characters across so that the
// average character width is lfWidth.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/types.h"

HFONT CreateFontIndirect(const LOGFONT* lf);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision,
                 DWORD clip_precision, DWORD quality, DWORD pitch_and_family, const char* face);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm);
int GetTextFace(HDC dc, int count, char* name);

constexpr UINT TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6,
               TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24;
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);

BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size);
inline BOOL GetTextExtentPoint(HDC dc, const char* text, int length, SIZE* size) {
  return GetTextExtentPoint32(dc, text, length, size);
}
// Width (low word) and height (high word). No tab stops: one every eight average
// character widths; one: every that many pixels; more: at those positions, then every
// eight average widths.
DWORD GetTabbedTextExtent(HDC dc, const char* text, int length, int tab_count, const int* tabs);

// The reference point is the text's top-left corner, or by the alignment its right edge,
// centre, bottom or baseline. In opaque background mode the text's cells are filled with
// the background colour first.
BOOL TextOut(HDC dc, int x, int y, const char* text, int length);
constexpr UINT ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004;
// `dx` (when given) holds the advance of each character (one entry per character).
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT length,
                const int* dx);

constexpr UINT DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
               DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
               DT_TABSTOP = 0x80, DT_NOCLIP = 0x100, DT_EXTERNALLEADING = 0x200,
               DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_INTERNAL = 0x1000,
               DT_EDITCONTROL = 0x2000, DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000,
               DT_MODIFYSTRING = 0x10000, DT_WORD_ELLIPSIS = 0x40000,
               DT_NOFULLWIDTHCHARBREAK = 0x80000, DT_HIDEPREFIX = 0x100000,
               DT_PREFIXONLY = 0x200000;
// Lines break at CR, LF and CR LF unless DT_SINGLELINE; DT_WORDBREAK breaks them further
// where the language's line-breaking rules allow (between Japanese characters too), and
// inside a word that alone is wider than the rectangle. "&x" underlines x and "&&" is "&"
// unless DT_NOPREFIX. The ellipsis flags cut a line that does not fit and end it with
// "..."; the text itself is never changed. Answers the height of the text (from the
// rectangle's top with DT_VCENTER or DT_BOTTOM); with DT_CALCRECT draws nothing and sets
// the rectangle's right and bottom edges to what the text needs.
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);

namespace platform::gdi {

// The longest start of `text` whose extent in the DC's font is at most `width` logical
// units; never cuts a character.
std::string_view cut_to_width(HDC dc, std::string_view text, int width);

// What the DC's font became: the installed family and file, and whether bold or italic
// are made up rather than designed.
struct FontChoice {
  std::string family;
  std::string file;
  bool synthetic_bold = false;
  bool synthetic_italic = false;
  int em_height = 0;  // pixels
};
bool font_choice(HDC dc, FontChoice* out);

// The faces the drawing layer knows by name (the ones the suite's programs ask for), in
// the order of its table: the character set each is meant for and whether it is fixed
// pitch. The font dialog offers these.
struct KnownFace {
  const char* name;
  BYTE charset;
  bool fixed;
};
std::vector<KnownFace> known_faces();

}  // namespace platform::gdi

namespace platform::gdi {
// The byte offsets in UTF-8 `text` where a line may break by the language's rules
// (between Japanese characters too), the end included.
std::vector<size_t> line_break_points(std::string_view text);
}  // namespace platform::gdi
