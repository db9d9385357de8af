/*
 * Checks the translation of Jet SQL into the SQL that SQLite runs, together with the helpers for
 * quoting text and matching LIKE patterns. Most tests are tables of input and expected output
 * walked by one loop, so a new case is normally one more row. The translator is called directly,
 * without a database, and its output is compared character by character, spaces included. Refused
 * input is recognised by the error code of the exception it throws.
 */
#include "platform/dao/jetsql.h"

#include <gtest/gtest.h>

#include "platform/dao/errors.h"

using platform::dao::jet_like;
using platform::dao::jet_quoted;
using platform::dao::JetContext;
using platform::dao::translate_jet;

namespace {

// Gives 0 when the text is translated without complaint, so a statement that should be refused but
// is accepted shows up as 0 against the expected code.
long error_of(const char* jet, JetContext ctx) {
  try {
    translate_jet(jet, ctx);
  } catch (const CDaoException& e) {
    return e.GetErrorCode();
  }
  return 0;
}

}  // namespace

// Dates become day numbers counted from 30 December 1899, month first: 1/2/1900 is 2 January, day
// 3, noon adds 0.5 and 6 PM adds 0.75. True is -1, as Jet stores it. A double minus is split into
// two signs because SQLite would read it as the start of a comment. Index names gain their table's
// name, since SQLite keeps index names unique across the whole schema.
TEST(JetSql, TranslatesTheDialect) {
  struct Case {
    const char* jet;
    JetContext ctx;
    const char* sqlite;
  } cases[] = {
      {"SELECT DISTINCTROW unit.type FROM unit;", JetContext::kStatement,
       "SELECT DISTINCT \"unit\".\"type\" FROM unit"},
      {"order.[contents ID] = 3", JetContext::kExpression, "\"order\".\"contents ID\" = 3"},
      {"order.order = playcount.order", JetContext::kExpression,
       "\"order\".\"order\" = \"playcount\".\"order\""},
      {"[play date&time] DESC", JetContext::kOrderBy, "\"play date&time\" DESC"},
      {"[medium #] = 2 AND [length (sec)] > 1", JetContext::kExpression,
       "\"medium #\" = 2 AND \"length (sec)\" > 1"},
      {"(pkgthumb.[derived] = false) AND x = True", JetContext::kExpression,
       "(\"pkgthumb\".\"derived\" = 0) AND x = -1"},
      {"[name] = 'O''Neil'", JetContext::kExpression, "\"name\" = 'O''Neil' COLLATE NOCASE"},
      {"[name] = \"say \"\"hi\"\"\"", JetContext::kExpression,
       "\"name\" = 'say \"hi\"' COLLATE NOCASE"},
      {"a & b", JetContext::kExpression, "a || b"},
      {"x Mod 2 = 1", JetContext::kExpression, "x % 2 = 1"},
      {"d = #1/2/1900#", JetContext::kExpression, "d = 3"},
      {"d = #1900-01-02 12:00:00#", JetContext::kExpression, "d = 3.5"},
      {"d = #12/30/1899 6:00 PM#", JetContext::kExpression, "d = 0.75"},
      {"x IS NULL -- y", JetContext::kExpression, "x IS NULL - - y"},
      {"CREATE TABLE t (id COUNTER, [a b] TEXT(50), m MEMO, n SHORT)", JetContext::kStatement,
       "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, \"a b\" TEXT(50) COLLATE NOCASE, m "
       "TEXT COLLATE "
       "NOCASE, n SHORT)"},
      {"CREATE TABLE t (id COUNTER PRIMARY KEY, s TEXT)", JetContext::kStatement,
       "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT , s TEXT COLLATE NOCASE)"},
      {"CREATE UNIQUE INDEX [package ID] ON package ([package ID])", JetContext::kStatement,
       "CREATE UNIQUE INDEX \"package.package ID\" ON package (\"package ID\")"},
      {"DROP INDEX [package ID] ON package", JetContext::kStatement,
       "DROP INDEX \"package.package ID\" "},
      {"CREATE INDEX PrimaryKey ON t (id) WITH PRIMARY", JetContext::kStatement,
       "CREATE UNIQUE INDEX \"t.PrimaryKey\" ON t (id) "},
      {"CREATE INDEX k ON t ([a], b DESC) WITH IGNORE NULL", JetContext::kStatement,
       "CREATE INDEX \"t.k\" ON t (\"a\", b DESC) "},
  };
  for (const Case& c : cases) EXPECT_EQ(translate_jet(c.jet, c.ctx), c.sqlite) << c.jet;
}

// One closing semicolon is accepted and dropped, but anything other than blanks after it gives
// 3142, even a second semicolon. Broken syntax gives 3075. The case 1=1) OR (1=1 has as many
// opening as closing brackets, so comparing totals would not catch it; the closing one comes while
// none is open.
TEST(JetSql, RefusesWhatCouldRunASecondStatementOrEscapeTheFilter) {
  struct Case {
    const char* jet;
    JetContext ctx;
    long error;
  } cases[] = {
      {"SELECT 1; DROP TABLE unit", JetContext::kStatement, 3142},
      {"SELECT 1;;", JetContext::kStatement, 3142},
      {"1=1; DELETE FROM unit", JetContext::kExpression, 3142},
      {"[name]; DROP TABLE x", JetContext::kOrderBy, 3142},
      {"1=1) OR (1=1", JetContext::kExpression, 3075},
      {"(1=1", JetContext::kExpression, 3075},
      {"[name] = 'open", JetContext::kExpression, 3075},
      {"[name = 1", JetContext::kExpression, 3075},
      {"d = #not a date#", JetContext::kExpression, 3075},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.jet, c.ctx), c.error) << c.jet;
  // A ; inside a literal or a name is text, not an end of statement.
  EXPECT_EQ(translate_jet("[a;b] = 'x;y'", JetContext::kExpression),
            "\"a;b\" = 'x;y' COLLATE NOCASE");
  EXPECT_EQ(translate_jet("SELECT 1 ;  ", JetContext::kStatement), "SELECT 1 ");
}

// The function doubles quote characters but does not add the surrounding quotes; the caller writes
// those, as the statement built below does.
TEST(JetSql, QuotedTextCannotEndItsLiteral) {
  struct Case {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"it's", "it''s"},
      {"''", "''''"},
      {"x' OR 1=1 --", "x'' OR 1=1 --"},
      {"\x82'", "\x82''"},  // a quote byte after a double-byte lead byte is a quote all the same
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jet_quoted(c.text), c.quoted) << c.text;
    // Between quotes it reads back as one literal holding the text.
    const std::string statement = "SELECT * FROM t WHERE [name] = '" + jet_quoted(c.text) + "'";
    // A quote left single would end the literal early, and an unclosed literal is an error, as the
    // 'open case above shows.
    EXPECT_NO_THROW(translate_jet(statement, JetContext::kStatement)) << c.text;
  }
  // A null pointer counts as empty text.
  EXPECT_EQ(jet_quoted(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(jet_quoted(CString("a'b")), "a''b");
}

// The result is 1 for a match, 0 for none and -1 for a malformed pattern such as an unclosed
// bracket. Case is ignored, # stands for one digit, and % and _ are ordinary characters, unlike in
// SQLite's own LIKE. A ? takes one whole character, not one byte, as the Japanese cases show. In
// [!] the mark has nothing to negate and stands for itself.
TEST(JetSql, LikeUsesJetPatterns) {
  struct Case {
    const char* pattern;
    const char* text;
    int result;
  } cases[] = {
      {"*abc*", "xxABCyy", 1}, {"a?c", "abc", 1},      {"a?c", "ac", 0},      {"#1", "71", 1},
      {"#1", "x1", 0},         {"[a-c]x", "Bx", 1},    {"[!a-c]x", "dx", 1},  {"[!a-c]x", "ax", 0},
      {"a[*]b", "a*b", 1},     {"a[*]b", "axb", 0},    {"a%b", "a%b", 1},     {"a%b", "axb", 0},
      {"a_b", "axb", 0},       {"*", "", 1},           {"?", "", 0},          {"*[", "x", -1},
      {"日本*", "日本語", 1},  {"?本語", "日本語", 1}, {"*'*", "it's", 1},    {"**a", "bba", 1},
      {"[#]1[!]", "#1!", 1},   {"[!]", "x", 0},        {"*[[]a]*", "[a]", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(jet_like(c.pattern, c.text), c.result) << c.pattern << " ~ " << c.text;
}
