#include "platform/text.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(Text, Cp932RoundTripsJapaneseAndAscii) {
  const std::string samples[] = {"", "abc", "日本語のテキスト", "ｶﾀｶﾅ half width",
                                 "表示 ソ 能 \\ ~"};
  for (const std::string& s : samples) {
    bool ok = false;
    const std::string cp = utf8_to_cp932(s, &ok);
    EXPECT_TRUE(ok) << s;
    EXPECT_EQ(cp932_to_utf8(cp), s);
  }
}

TEST(Text, Cp932KnownBytes) {
  // "ソ" is 0x83 0x5C: its trail byte is a backslash.
  EXPECT_EQ(utf8_to_cp932("ソ"), std::string("\x83\x5C"));
  EXPECT_EQ(utf8_to_cp932("ｱ"), std::string("\xB1"));
  EXPECT_EQ(cp932_length("aｱソ"), 4u);
}

TEST(Text, UnrepresentableAndInvalidBecomeQuestionMarks) {
  bool ok = true;
  EXPECT_EQ(utf8_to_cp932("a\xF0\x9F\x98\x80z", &ok), "a?z");  // an emoji
  EXPECT_FALSE(ok);
  EXPECT_EQ(utf8_to_cp932("a\xFFz", &ok), "a?z");
  EXPECT_FALSE(ok);
  EXPECT_EQ(cp932_to_utf8("a\x83", &ok), "a?");  // lead byte at the end
  EXPECT_FALSE(ok);
}

TEST(Text, CutNeverSplitsACharacter) {
  std::string japanese;
  for (int i = 0; i < 40; ++i) japanese += "あ";  // 80 bytes in CP932
  struct Case {
    std::string in;
    size_t limit;
    size_t expected_cp932;
  } cases[] = {
      {japanese, 64, 64}, {"a" + japanese, 64, 63},  // the 64th byte would be half a character
      {"abc", 64, 3},     {"aｱあ", 3, 2},           {"あ", 1, 0}, {"", 0, 0},
  };
  for (const Case& c : cases) {
    const std::string cut = cut_cp932(c.in, c.limit);
    EXPECT_EQ(cp932_length(cut), c.expected_cp932) << c.in << " / " << c.limit;
    EXPECT_EQ(c.in.compare(0, cut.size(), cut), 0);
    bool ok = false;
    cp932_to_utf8(utf8_to_cp932(cut), &ok);
    EXPECT_TRUE(ok);
  }
  const std::string bytes = utf8_to_cp932("a" + japanese);
  EXPECT_EQ(cut_cp932_bytes(bytes, 64).size(), 63u);
}

TEST(Text, Comparisons) {
  EXPECT_EQ(compare_mb("abc", "abc"), 0);
  EXPECT_NE(compare_mb("abc", "ABC"), 0);
  EXPECT_EQ(compare_mb_nocase("abc", "ABC"), 0);
  EXPECT_LT(compare_mb("a", "b"), 0);
  // Ordered by the CP932 form (0x8ABF before 0x989F), not by UTF-8 (E6.. after E5..).
  EXPECT_LT(compare_mb("漢", "弌"), 0);
  EXPECT_GT(std::string("漢").compare("弌"), 0);
  // Only ASCII letters fold; a trail byte that looks like a letter is left alone.
  EXPECT_NE(compare_mb_nocase("ア", "ａ"), 0);
  EXPECT_TRUE(equal_nocase("AUTORUN.INF", "autorun.inf"));
  EXPECT_FALSE(equal_nocase("a", "ab"));
}

TEST(Text, Utf16RoundTrip) {
  const std::string s = "Track 日本 \xF0\x9F\x98\x80";
  EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(s)), s);
  EXPECT_EQ(utf8_to_utf16(s).size(), 11u);  // the emoji is a surrogate pair
}
