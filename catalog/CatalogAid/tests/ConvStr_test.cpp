#include "catalog/CatalogAid.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/RegistryKey.h"
#include "platform/dao/dao.h"
#include "platform/dao/recordset.h"
#include "platform/text.h"
#include "testkit/home.h"

namespace {

std::string sjis(const char* bytes) { return platform::text::cp932_to_utf8(bytes); }

// A text as the pattern matcher reads it: bytes that are not UTF-8 stand for U+FFFD.
std::string as_read(const std::string& s) {
  std::string out;
  for (size_t pos = 0; pos < s.size();)
    platform::text::append_utf8(out, platform::text::next_utf8(s, pos));
  return out;
}

std::string replace_bars(std::string s) {
  std::string out;
  for (char c : s) out += c == '|' ? std::string("\xEF\xBD\x9C") : std::string(1, c);  // U+FF5C
  return out;
}

// Hostile texts, stored as rows and then looked for.
std::vector<std::string> hostile() {
  return {
      "O'Brien",
      "x' OR '1'='1",
      "'); DROP TABLE names; --",
      "''",
      "'",
      "[a]",
      "a]b",
      "[!a]",
      "100#",
      "#1!",
      "say \"hi\"",
      "back\\slash'",
      "pipe|'|",
      sjis("\x83\x5C") + "'",                // a two-byte character ending in 0x5C, then '
      sjis("\x95\x5C\x5C") + "' OR 1=1 --",  // the same with a real backslash
      std::string("\x81") + "' OR 'a'='a",   // a bare lead byte followed by '
      std::string("\x82") + "'",             // a bare lead byte at the end of a quoted word
      sjis("\xB1") + "'" + sjis("\xB2"),     // half-width katakana around '
      sjis("\x81\x62") + "bar",              // the full-width bar is kept
      "plain",
  };
}

class ConvStrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxDaoInit();
    path_ = (testkit::make_temp_dir("aid") / "names.mdb").string();
    db_.Create(path_.c_str());
    db_.Execute("CREATE TABLE names (id LONG, name TEXT(255))");
    long id = 1;
    for (const std::string& name : hostile()) insert(id++, name);
    insert(id++, "decoy");
    insert(id++, "Brian's plain song");
  }
  void TearDown() override {
    db_.Close();
    AfxDaoTerm();
  }
  // Rows are stored through a record set, so no stored text passes through SQL text.
  void insert(long id, const std::string& name) {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, "SELECT id, name FROM names");
    rs.AddNew();
    rs.SetFieldValue("id", COleVariant(static_cast<LONG>(id)));
    rs.SetFieldValue("name", COleVariant(name.c_str()));
    rs.Update();
    rs.Close();
    // What the row holds as read back (bytes that are not UTF-8 do not survive storing).
    CDaoRecordset back(&db_);
    back.Open(dbOpenSnapshot, ("SELECT name FROM names WHERE id = " + std::to_string(id)).c_str());
    all_[id] = platform::com::variant_to_utf8(back.GetFieldValue("name"));
  }
  // Ids matched by a condition; -1 alone when the statement fails.
  std::set<long> select(const std::string& where) {
    std::set<long> ids;
    try {
      CDaoRecordset rs(&db_);
      rs.Open(dbOpenSnapshot, ("SELECT id FROM names WHERE " + where).c_str());
      for (; !rs.IsEOF(); rs.MoveNext()) ids.insert(rs.GetFieldValue("id").lVal);
      rs.Close();
    } catch (const CDaoException&) {
      return {-1};
    }
    return ids;
  }
  std::set<long> rows_where(bool (*pred)(const std::string& row, const std::string& text),
                            const std::string& text) {
    std::set<long> ids;
    for (const auto& [id, name] : all_)
      if (pred(name, text)) ids.insert(id);
    return ids;
  }

  std::string path_;
  CDaoDatabase db_;
  std::map<long, std::string> all_;
};

}  // namespace

TEST(ConvStr, SearchAndNameFormsOfTheDocumentedCases) {
  struct Case {
    std::string in;
    const char* wildcards;
    std::string search;
    std::string name;
  };
  const std::string bar = "\xEF\xBD\x9C";
  const std::string halfWidthA = sjis("\xB1");  // outlives the cases that point into it
  const Case cases[] = {
      {"#1!", nullptr, "[#]1[!]", "#1!"},
      {sjis("\x81\x94"), nullptr, "[#]", sjis("\x81\x94")},  // full-width #
      {"a*b?", nullptr, "a*b?", "a*b?"},
      {sjis("\x81\x96\x81\x48"), nullptr, "*?", sjis("\x81\x96\x81\x48")},  // full-width * ?
      {sjis("\x81\x49\x81\x6D"), nullptr, "[!][[]", sjis("\x81\x49\x81\x6D")},
      {"it's", nullptr, "it''s", "it''s"},
      {"a|b", nullptr, "a" + bar + "b", "a" + bar + "b"},
      {bar, nullptr, bar, bar},
      {"", nullptr, "", ""},
      {"#1[", "", "#1[", "#1["},
      {"a*b", "*", "a[*]b", "a*b"},
      {"#!", "!", "#[!]", "#!"},
      {sjis("\xB1\xB2"), halfWidthA.c_str(), "[" + halfWidthA + "]" + sjis("\xB2"),
       sjis("\xB1\xB2")},
      // An apostrophe in the bracket set is still doubled, never bracketed.
      {"a'b", "'", "a''b", "a''b"},
      {"a|b", "|", "a[|]b", "a" + bar + "b"},
      // The text ends at its first zero.
      {std::string("ab\0'c", 5), nullptr, "ab", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    CString search(c.in), name(c.in);
    EXPECT_TRUE(CCatalogAid::ConvSearchStr(search, c.wildcards));
    CCatalogAid::ConvNameStr(name);
    EXPECT_EQ(std::string(search), c.search);
    EXPECT_EQ(std::string(name), c.name);
  }
}

TEST(ConvStr, SettingsChooseTheBracketSetAndTheBarRule) {
  CDatabaseSettings settings;
  CString text("#1!*|");
  ASSERT_TRUE(settings.WriteString("SQLWildcardChar", "*"));
  ASSERT_TRUE(CCatalogAid::ConvSearchStr(text));
  EXPECT_EQ(std::string(text), "#1![*]\xEF\xBD\x9C");
  text = "#1!*";
  ASSERT_TRUE(CCatalogAid::ConvSearchStr(text, "#"));  // the caller's set wins
  EXPECT_EQ(std::string(text), "[#]1!*");
  ASSERT_TRUE(settings.WriteString("SQLWildcardChar", ""));
  text = "#1!";
  ASSERT_TRUE(CCatalogAid::ConvSearchStr(text));
  EXPECT_EQ(std::string(text), "#1!");
  ASSERT_TRUE(settings.WriteString("SQLWildcardChar", "'"));
  text = "x' OR 'a'='a";
  ASSERT_TRUE(CCatalogAid::ConvSearchStr(text));
  EXPECT_EQ(std::string(text), "x'' OR ''a''=''a");

  ASSERT_TRUE(settings.WriteDword("SQLNotConv7C", 1));
  text = "a|b";
  EXPECT_FALSE(CCatalogAid::ConvSearchStr(text));
  EXPECT_EQ(std::string(text), "a|b");
  CCatalogAid::ConvNameStr(text);
  EXPECT_EQ(std::string(text),
            "a\xEF\xBD\x9C"
            "b");
  text = "ab";
  EXPECT_TRUE(CCatalogAid::ConvSearchStr(text));
}

TEST_F(ConvStrTest, NoHostileNameChangesTheStatementAndEachFindsItsOwnRow) {
  for (const std::string& text : hostile()) {
    SCOPED_TRACE(text);
    CString name(text);
    CCatalogAid::ConvNameStr(name);
    const std::string want = replace_bars(text);
    EXPECT_EQ(
        select("name = '" + std::string(name) + "'"),
        rows_where([](const std::string& row, const std::string& t) { return row == t; }, want));
  }
  EXPECT_EQ(select("1=1").size(), all_.size());  // the table is still there, whole
}

TEST_F(ConvStrTest, NoHostileSearchChangesTheStatementAndItMatchesTheTextLiterally) {
  for (const char* set : {static_cast<const char*>(nullptr), "#![", "'", "'|[]", ""}) {
    for (const std::string& text : hostile()) {
      // A "[" or "#" outside the set keeps its pattern meaning (the user's choice).
      const std::string chosen = set ? set : "#![";
      if ((text.find('[') != std::string::npos && chosen.find('[') == std::string::npos) ||
          (text.find('#') != std::string::npos && chosen.find('#') == std::string::npos))
        continue;
      SCOPED_TRACE(std::string(set ? set : "(default)") + " / " + text);
      CString search(text);
      ASSERT_TRUE(CCatalogAid::ConvSearchStr(search, set));
      const std::string want = as_read(
          (set && std::string(set).find('|') != std::string::npos) ? text : replace_bars(text));
      const auto got = select("name LIKE '*" + std::string(search) + "*'");
      const auto expected = rows_where(
          [](const std::string& row, const std::string& t) {
            return platform::text::to_lower_ascii(row).find(platform::text::to_lower_ascii(t)) !=
                   std::string::npos;
          },
          want);
      EXPECT_EQ(got, expected);
    }
  }
  EXPECT_EQ(select("1=1").size(), all_.size());
}

TEST_F(ConvStrTest, TheUsersOwnWildcardsStayWildcards) {
  struct Case {
    std::string text;
    std::set<long> ids;
  };
  // Row ids: 1 "O'Brien", 20 "plain", 22 "Brian's plain song".
  const Case cases[] = {
      {"Br?en", {1}},
      {"Br*n", {1, 22}},
      {sjis("\x81\x96") + "plain" + sjis("\x81\x96"), {20, 22}},  // full-width asterisks
      {"O'Br" + sjis("\x81\x48") + "en", {1}},                    // full-width question mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CString search(c.text);
    ASSERT_TRUE(CCatalogAid::ConvSearchStr(search));
    EXPECT_EQ(select("name LIKE '*" + std::string(search) + "*'"), c.ids);
  }
}
