// The full-width table against the characters a reader sees: each code, read as Shift-JIS,
// is the full-width form of its byte.
#include "common/FullWidth.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace {

std::string as_utf8(uint16_t code) {
  const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  return platform::text::cp932_to_utf8(std::string_view(bytes, 2));
}

// The full-width forms of 0x21..0x7E and 0xA1..0xDF, in byte order.
constexpr const char* kAsciiForms =
    "！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯ"
    "ＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿｀ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝"
    "￣";
constexpr const char* kKanaForms =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
    "ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

void expect_forms(int first, int last, std::string_view forms) {
  size_t pos = 0;
  for (int b = first; b <= last; ++b) {
    std::string want;
    platform::text::append_utf8(want, platform::text::next_utf8(forms, pos));
    const uint16_t code = common::FullWidthOf(static_cast<uint8_t>(b));
    EXPECT_EQ(as_utf8(code), want) << std::hex << "byte 0x" << b;
    EXPECT_EQ(common::HalfWidthOf(code), b) << std::hex << "code 0x" << code;
  }
  EXPECT_EQ(pos, forms.size());
}

TEST(FullWidth, EveryPrintableByteHasItsFullWidthFormAndComesBack) {
  expect_forms(0x21, 0x7E, kAsciiForms);
  expect_forms(0xA1, 0xDF, kKanaForms);
}

TEST(FullWidth, SpacesAndBytesOutsideTheTables) {
  for (int b : {0x20, 0x7F, 0xA0}) EXPECT_EQ(common::FullWidthOf(static_cast<uint8_t>(b)), 0x8140);
  EXPECT_EQ(common::HalfWidthOf(0x8140), 0x20);
  for (int b : {0x00, 0x1F, 0x80, 0x9F, 0xE0, 0xFF})
    EXPECT_EQ(common::FullWidthOf(static_cast<uint8_t>(b)), 0) << b;
  // a kanji, a hiragana and a voiced katakana have no single byte
  for (uint16_t code : {0x889F, 0x82A0, 0x834B, 0x0041, 0x8396})
    EXPECT_EQ(common::HalfWidthOf(code), 0) << std::hex << code;
}

}  // namespace
