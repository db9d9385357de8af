// Decoding the broadcast's 8-unit character coding onto the page grid: positions, sizes,
// repetition, marked digits and macros, and the Shift-JIS bytes of every code set.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "fmtuner/Data.h"
#include "platform/text.h"

namespace {

using Bytes = std::vector<BYTE>;

// Control bytes used in the test streams. Some take parameters: the tests give APS a row and a
// column, each with 0x40 added, and RPC a repeat count.
constexpr BYTE APB = 0x08, APD = 0x0A, LS1 = 0x0E, APS = 0x1C, SS3 = 0x1D, ESC = 0x1B, SP = 0x20,
               SSZ = 0x88, SZX = 0x8B, MACRO = 0x95, RPC = 0x98;

// Decodes units as a page body into a fresh CData. Grid row 0 belongs to the header, so body row 0
// is grid row 1; the tests that set no position look for their first character at row 2, column 0.
CData Body(const Bytes& units, int mode = 3) {
  CData d;
  d.Decode(units.data(), units.size(), FALSE, mode);
  return d;
}

// The Shift-JIS bytes of a cell's code.
std::string Code(const CData::Cell& c) {
  // The first byte is taken even when it is 0, so an untouched cell gives a string of one NUL and
  // not an empty string. The second byte is added only for two-byte codes.
  std::string s(1, static_cast<char>(c[3]));
  if (c[4]) s += static_cast<char>(c[4]);
  return s;
}

class Decode : public ::testing::Test {
 protected:
  // User macros are static and outlive a CData, so without this a macro defined in one test could
  // change the next.
  void SetUp() override { CData::ClearUserMacros(); }
};

TEST_F(Decode, AMarkedDigitStartsALinkTextAndTheLinesStay) {
  // "1", APB, "1", then text up to the next space
  const CData d = Body({SSZ, LS1, '1', APB, '1', 'A', 'B', SP, 'C'});
  // The step back puts the second 1 on the cell of the first, and that repetition is what marks it
  // as the digit of link text 0.
  const CData::Cell& digit = d.GetCell(2, 0);
  EXPECT_EQ(digit[2], 1) << "the second 1 is marked";
  EXPECT_EQ(Code(digit), "1");
  EXPECT_TRUE(d.HasLinkMarks());
  EXPECT_EQ(d.GetLinkText(0), "1AB");
  EXPECT_EQ(d.GetLinkText(1), "");
  // a page with links keeps its line texts
  EXPECT_EQ(d.GetLineCount(), 1);
  // The line is padded to the full 31 columns: five characters and 26 spaces. The space that ends
  // the link text stays in the line.
  EXPECT_EQ(d.GetLine(1), "1AB C" + std::string(26, ' '));
  // a different character after the APB is not a mark
  EXPECT_FALSE(Body({SSZ, LS1, '1', APB, '2'}).HasLinkMarks());
}

// Columns run from 0 to 30, so a character at column 29 has one cell left to its right. That cell
// must be marked as covered, and the start of the next row must stay empty.
TEST_F(Decode, ADoubleWidthCharacterAtColumn29StopsAtTheLastColumn) {
  const CData d = Body({SSZ, APS, 0x40, 0x40 + 29, SZX, 0x44, 0x30, 0x21});
  EXPECT_EQ(d.GetCell(1, 29)[2], 0);
  EXPECT_EQ(d.GetCell(1, 29)[1], 3) << "double width";
  EXPECT_EQ(Code(d.GetCell(1, 29)), "\x88\x9F");
  EXPECT_EQ(d.GetCell(1, 30)[2], 2) << "covered";
  for (int c = 0; c < 2; ++c) EXPECT_EQ(d.GetCell(2, c), CData::Cell{}) << "nothing wraps";
}

TEST_F(Decode, RepeatToTheEndOfTheLine) {
  // The position bytes 0x41 and 0x4A select grid row 2 and column 10. The repeat parameter 0x40
  // then fills columns 10 to 30 with 21 copies of A, and B is the first character after them.
  const CData d = Body({SSZ, LS1, APS, 0x41, 0x4A, RPC, 0x40, 'A', 'B'});
  for (int c = 0; c < 31; ++c)
    EXPECT_EQ(Code(d.GetCell(2, c)), c < 10 ? std::string(1, '\0') : "A") << c;
  EXPECT_EQ(Code(d.GetCell(3, 0)), "B") << "the position ends at column 0 of the next row";
  // a count: 0x43 places it three times, 0x02 three times as well
  for (BYTE p : {BYTE{0x43}, BYTE{0x02}}) {
    const CData r = Body({SSZ, LS1, RPC, p, 'X', 'Y'});
    // The third cell holding X and the fourth holding Y together prove that the count is exactly
    // three.
    EXPECT_EQ(Code(r.GetCell(2, 2)), "X") << int(p);
    EXPECT_EQ(Code(r.GetCell(2, 3)), "Y") << int(p);
  }
}

TEST_F(Decode, TheSeventeenthMacroDropsTheOldest) {
  // The codes 0x21 to 0x31 make 17 definitions, one more than the 16 that are kept. Each draws its
  // own letter, from a to q, so the output shows which macro ran.
  Bytes units = {SSZ};
  for (BYTE code = 0x21; code <= 0x31; ++code)
    units.insert(units.end(),
                 {MACRO, 0x40, code, LS1, static_cast<BYTE>('a' + code - 0x21), MACRO, 0x4F});
  // The page is thrown away; only the macros it defined matter, and they remain for the next
  // decode.
  Body(units);
  EXPECT_EQ(CData::GetUserMacroCount(), 16);
  // G3 holds the macro set: 0x21 is gone, 0x22 draws "b"
  const CData d = Body({SSZ, SS3, 0x21, SS3, 0x22});
  // The b lands in the first cell, which shows that the dropped macro neither drew anything nor
  // moved the position.
  EXPECT_EQ(Code(d.GetCell(2, 0)), "b");
  EXPECT_EQ(d.GetCell(2, 1), CData::Cell{});
  // defining and running at once; the retune forgets them
  const CData now = Body({SSZ, MACRO, 0x41, 0x40, LS1, 'Q', MACRO, 0x4F});
  // Here the definition starts with 0x41 where those above used 0x40, and the Q is drawn without a
  // separate call.
  EXPECT_EQ(Code(now.GetCell(2, 0)), "Q");
  CData::ClearUserMacros();
  EXPECT_EQ(CData::GetUserMacroCount(), 0);
}

TEST_F(Decode, SixteenRowsOfSmallTextGiveEightLines) {
  Bytes units = {SSZ, LS1};
  for (int r = 0; r < 16; ++r)
    units.insert(units.end(), {APS, BYTE(0x40 + r), 0x40, BYTE('A' + r)});
  const CData d = Body(units);
  EXPECT_EQ(d.GetLineCount(), 8);
  EXPECT_EQ(d.GetLine(1), "A" + std::string(30, ' '));
  EXPECT_EQ(d.GetLine(8), "H" + std::string(30, ' '));
  // Lines are numbered from 1, so both 0 and 9 are out of range and give an empty text.
  EXPECT_EQ(d.GetLine(9), "");
  EXPECT_EQ(d.GetLine(0), "");
}

TEST_F(Decode, InModeOneTheBodyIsFourRowsAndRowsWrap) {
  const CData d = Body({SSZ, LS1, APS, 0x43, 0x40, APD, 'Z'}, 1);
  EXPECT_EQ(d.GetRows(), 4);
  EXPECT_EQ(Code(d.GetCell(1, 0)), "Z") << "row 3 + 1 wraps to row 0";
  // the header row keeps to row 0: a full header row wraps onto itself
  CData h;
  const Bytes header = {LS1, RPC, 0x40 + 31, 'H', 'I'};
  h.Decode(header.data(), header.size(), TRUE, 3);
  EXPECT_EQ(Code(h.GetCell(0, 0)), "I");
  EXPECT_EQ(h.GetCell(1, 0), CData::Cell{});
  EXPECT_EQ(h.GetHeaderText().substr(0, 2), "IH");
}

// Feeds short unit streams through the decoder and checks the first cell. The cases marked small
// begin with SSZ, which selects the half-width form where there is one: the same katakana gives 83
// 41 at normal size and B1 when small.
TEST_F(Decode, EveryCodeSetInShiftJis) {
  struct Case {
    const char* what;
    Bytes units;
    std::string sjis;
    // Expected in byte 0 of the cell: 0 for kanji, 1 for alphanumerics, 2 for hiragana, and 3 for
    // katakana and the space.
    int set_class;
  } cases[] = {
      {"kanji", {0x30, 0x21}, "\x88\x9F", 0},
      {"kanji, small", {SSZ, 0x30, 0x21}, "\x88\x9F", 0},
      {"full-width A as kanji, small", {SSZ, 0x23, 0x41}, "A", 0},
      {"full-width A as kanji", {0x23, 0x41}, "\x82\x60", 0},
      {"voiced katakana as kanji, small", {SSZ, 0x25, 0x2C}, "\xB6\xDE", 0},
      {"semi-voiced katakana as kanji, small", {SSZ, 0x25, 0x51}, "\xCA\xDF", 0},
      {"additional symbol", {0x7A, 0x21}, "\xF0\x80", 0},
      {"kanji that does not convert", {0x30, 0xA0}, "\x81\x40", 0},
      {"alphanumeric", {LS1, 'A'}, "\x82\x60", 1},
      {"alphanumeric, small", {SSZ, LS1, 'A'}, "A", 1},
      {"double quote", {LS1, '"'}, "\x81\x68", 1},
      {"backslash", {LS1, '\\'}, "\x81\x8F", 1},
      {"tilde", {LS1, '~'}, "\x81\x50", 1},
      {"hiragana by GR", {0xA2}, "\x82\xA0", 2},
      {"hiragana 0x74", {0xF4}, "\x81\x40", 2},
      {"hiragana 0x77", {0xF7}, "\x81\x52", 2},
      {"hiragana 0x7E", {0xFE}, "\x81\x44", 2},
      {"katakana", {ESC, 0x29, 0x31, LS1, 0x22}, "\x83\x41", 3},
      {"katakana, small", {SSZ, ESC, 0x29, 0x31, LS1, 0x22}, "\xB1", 3},
      {"katakana past the gap", {ESC, 0x29, 0x31, LS1, 0x60}, "\x83\x80", 3},
      {"voiced katakana, small", {SSZ, ESC, 0x29, 0x31, LS1, 0x2C}, "\xB6\xDE", 3},
      {"vu, small", {SSZ, ESC, 0x29, 0x31, LS1, 0x74}, "\xB3\xDE", 3},
      {"vu", {ESC, 0x29, 0x31, LS1, 0x74}, "\x83\x94", 3},
      {"small wa, small", {SSZ, ESC, 0x29, 0x31, LS1, 0x6E}, "\xDC", 3},
      {"wi, small", {SSZ, ESC, 0x29, 0x31, LS1, 0x70}, "\xB2", 3},
      {"small ka, small", {SSZ, ESC, 0x29, 0x31, LS1, 0x75}, "\xB6", 3},
      {"small ke, small", {SSZ, ESC, 0x29, 0x31, LS1, 0x76}, "\xB9", 3},
      {"iteration mark, small", {SSZ, ESC, 0x29, 0x31, LS1, 0x77}, "\x81\x52", 3},
      {"prolonged mark, small", {SSZ, ESC, 0x29, 0x31, LS1, 0x79}, "\xB0", 3},
      {"prolonged mark", {ESC, 0x29, 0x31, LS1, 0x79}, "\x81\x5C", 3},
      {"full stop, small", {SSZ, ESC, 0x29, 0x31, LS1, 0x7A}, "\xA1", 3},
      {"middle dot", {ESC, 0x29, 0x31, LS1, 0x7E}, "\x81\x45", 3},
      {"space", {SP}, "\x81\x40", 3},
      {"space, small", {SSZ, SP}, " ", 3},
      {"default macro 0x6E", {SS3, 0x6E, 0x22}, "\x83\x41", 3},
      {"G0 by ESC ( J", {ESC, 0x28, 0x4A, 'A'}, "\x82\x60", 1},
      {"GR by ESC |: the macro set draws nothing", {ESC, 0x7C, 0xA2, LS1, 'A'}, "\x82\x60", 1},
  };
  for (const Case& c : cases) {
    const CData d = Body(c.units);
    // The case's name is added to the message, since the loop would not otherwise show which entry
    // failed.
    EXPECT_EQ(Code(d.GetCell(2, 0)), c.sjis) << c.what;
    EXPECT_EQ(d.GetCell(2, 0)[0], c.set_class) << c.what;
  }
  // a non-spacing mark stays where it is: the next character takes its cell
  const CData marks = Body({0x21, 0x2D, 0x23, 0x41});
  // Had the mark moved the position, the full-width A would be one place further on.
  EXPECT_EQ(Code(marks.GetCell(2, 0)), "\x82\x60");
}

// Calls the conversion directly, without a page. A voiced letter splits into its base and a
// separate mark, so 0x834B becomes the two bytes B6 DE, while hiragana and kanji come back
// unchanged.
TEST(HalfWidth, FullWidthCodesAtTheSmallSizes) {
  struct Case {
    WORD code;
    std::string half;
  } cases[] = {
      {0x8260, "A"},        {0x8140, " "},        {0x8341, "\xB1"},     {0x834B, "\xB6\xDE"},
      {0x8370, "\xCA\xDF"}, {0x8394, "\xB3\xDE"}, {0x838E, "\xDC"},     {0x8395, "\xB6"},
      {0x8396, "\xB9"},     {0x8390, "\xB2"},     {0x8391, "\xB4"},     {0x8342, "\xA8"},
      {0x815B, "\xB0"},     {0x814A, "\xDE"},     {0x82A0, "\x82\xA0"}, {0x889F, "\x88\x9F"},
  };
  for (const Case& c : cases) {
    BYTE out[2] = {0, 0};
    const int n = fmtext::ToHalfWidth(c.code, out);
    // The string is built from the returned length, so a wrong count fails as surely as wrong
    // bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), c.half)
        << std::hex << c.code;
  }
}

// Uses the same code that the additional symbol decodes to above. It must survive the way to UTF-8
// and back, and the check against "?" rules out a replacement character.
TEST(PageText, UserDefinedCodesComeBackThroughThePrivateUseArea) {
  const std::string code = "\xF0\x80";
  const std::string shown = platform::text::cp932_to_utf8(code);
  EXPECT_NE(shown, "?");
  EXPECT_EQ(platform::text::utf8_to_cp932(shown), code);
}

}  // namespace
