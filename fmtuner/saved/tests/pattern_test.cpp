// The recognisers behind the links of the text views and the page search's conditions, on
// Shift-JIS texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fmtuner/TextPattern.h"
#include "pages.h"

using pages::Sjis;
using pages::Utf8;

namespace {

// Collects each match as "url@start". The start is a byte offset into the Shift-JIS text, not a
// character index, so "天気 " ahead of a link counts as 5. The walk ends at the first empty string,
// and the start has to be read before the next call moves on to another match.
std::vector<std::string> Urls(const std::string& utf8) {
  CTextPattern t;
  t.SetText(Sjis(utf8));
  std::vector<std::string> found;
  for (SjisString u = t.FirstUrl(); !u.empty(); u = t.NextUrl())
    found.push_back(Utf8(u) + "@" + std::to_string(t.GetUrlStart()));
  return found;
}

// Works as Urls does, with the mail half of the recogniser: FirstMail begins the walk, NextMail
// continues it and an empty string ends it.
std::vector<std::string> Mails(const std::string& utf8) {
  CTextPattern t;
  t.SetText(Sjis(utf8));
  std::vector<std::string> found;
  for (SjisString m = t.FirstMail(); !m.empty(); m = t.NextMail())
    found.push_back(Utf8(m) + "@" + std::to_string(t.GetMailStart()));
  return found;
}

TEST(TextPattern, Urls) {
  struct Case {
    const char* text;
    std::vector<std::string> urls;
  } cases[] = {
      {"see http://a.jp/x<b> and", {"http://a.jp/x@4"}},
      {"\r\nhttp://a.jp", {"http://a.jp@2"}},
      {"secure https://s.jp/p only", {"https://s.jp/p@7"}},
      {"httpx.desktop http:no-slashes", {}},
      {"天気 http://a.jp/?u=http://b.jp end", {"http://a.jp/?u=http://b.jp@5", "http://b.jp@20"}},
      {"two http://a.jp http://b.jp", {"http://a.jp@4", "http://b.jp@16"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Urls(c.text), c.urls) << c.text;
}

TEST(TextPattern, MailAddresses) {
  struct Case {
    const char* text;
    std::vector<std::string> mails;
  } cases[] = {
      {"mail a.b@fm.jp now", {"a.b@fm.jp@5"}},
      {"MAIL:desk@fm.jp", {"MAIL:desk@fm.jp@0"}},
      {"at @home and x@nodot then y@ok.jp", {"y@ok.jp@26"}},
      {"a@b.jp c@d.jp", {"a@b.jp@0", "c@d.jp@7"}},
      {"no address here", {}},
      {"@fm.jp", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Mails(c.text), c.mails) << c.text;
}

// The scheme must be exactly http or https, and a quote, a control character or a blank anywhere
// in the address refuses it.
TEST(TextPattern, OnlyPlainWebAddressesAreOpened) {
  EXPECT_TRUE(CTextPattern::IsOpenableUrl("http://a.jp/x?y=1"));
  EXPECT_TRUE(CTextPattern::IsOpenableUrl("https://a.jp"));
  for (const char* bad : {"httpx://a", "file:///etc/passwd", "http://a\"b", "http://a\x01",
                          "http://a b", "javascript:x"})
    EXPECT_FALSE(CTextPattern::IsOpenableUrl(bad)) << bad;
}

// Digits, brackets and hyphens count in either width. A short number such as "0120" passes only
// because a telephone keyword precedes it, while a group with a digit too many fails the whole
// number. Brackets must open before they close.
TEST(TextPattern, ItemsOfThePageSearch) {
  struct Case {
    const char* text;
    bool phone, postal, corner, double_corner;
  } cases[] = {
      {"03-1234-5678", true, false, false, false},
      {"０３（１２３４）５６７８", true, false, false, false},
      {"お問い合わせ TEL 0120", true, false, false, false},
      {"tel:5", false, false, false, false},  // no blank or digits right after the keyword
      {"電話 ３３", true, false, false, false},
      {"12-34-567", false, false, false, false},
      {"03-1234-56789", false, false, false, false},
      {"〒１２３-4567 東京", false, true, false, false},
      {"〒1234-5678", false, false, false, false},
      {"郵便番号 123 ー 4567", false, true, false, false},
      {"「天気」と『予報』", false, false, true, true},
      {"」逆「", false, false, false, false},
  };
  for (const Case& c : cases) {
    CTextPattern t;
    t.SetText(Sjis(c.text));
    EXPECT_EQ(t.HasPhoneNumber(), c.phone) << c.text;
    EXPECT_EQ(t.HasPostalCode(), c.postal) << c.text;
    EXPECT_EQ(t.HasCornerBracketText(), c.corner) << c.text;
    EXPECT_EQ(t.HasDoubleCornerBracketText(), c.double_corner) << c.text;
  }
}

TEST(TextPattern, KeywordsMatchWholeCharactersOnly) {
  CTextPattern t;
  // "ア" is 0x83 0x41: its second byte is "A" but no "A" is in the text.
  t.SetText(Sjis("アイ FM"));
  EXPECT_FALSE(t.Contains("A"));
  EXPECT_TRUE(t.Contains("FM"));
  EXPECT_TRUE(t.Contains(Sjis("イ")));
  // Keywords are case-sensitive here, and an empty keyword is contained in every text.
  EXPECT_FALSE(t.Contains("fm"));
  EXPECT_TRUE(t.Contains(""));
}

}  // namespace
