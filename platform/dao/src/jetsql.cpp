/*
 * Turns Jet SQL text into SQL that SQLite accepts, and matches text against Jet LIKE patterns.
 * translate_jet drives the translation: tokenize splits the text, a trailing semicolon is cut off,
 * CREATE TABLE, CREATE INDEX and DROP INDEX have their tokens rewritten in place, and the tokens
 * are then written out with names, text, constants and operators in SQLite form. The rewrites have
 * to run before the output loop because they blank or change tokens by index. jet_like stands
 * apart and keeps no state between calls. Bad SQL ends in dao_throw, while a malformed pattern is
 * reported as -1.
 */
#include "platform/dao/jetsql.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "internal.h"
#include "platform/dao/errors.h"
#include "platform/text.h"

namespace platform::dao {
namespace {

enum class Kind { kSpace, kIdent, kQuoted, kString, kNumber, kDate, kPunct };

// Names are held without brackets and text without delimiters or doubled quotes, so whoever writes
// a token out has to quote and escape it again.
struct Token {
  Kind kind;
  std::string text;  // identifier or name (unquoted), string value, number, punctuation
};

bool ident_start(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool ident_char(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

std::string upper(std::string_view s) { return text::to_upper_ascii(s); }

// Days since 30 December 1899 of a proleptic Gregorian date.
double ole_days(int y, int m, int d) {
  // January and February count as months 10 and 11 of the preceding year, which puts the leap day
  // at the very end of a year where it shifts no other date.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Day within the year that starts in March: 1 March gives 0, and 1 January gives (153 * 10 + 2)
  // / 5 = 306.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, or 146097 days. For 1 January 1970 this is 4 * 146097 + 135080 - 719468 =
  // 0, so the function returns 25569.
  const long days_since_1970 = static_cast<long>(era) * 146097 + doe - 719468;
  return static_cast<double>(days_since_1970 + 25569);
}

// Parses the inside of a #date# literal: m/d/yyyy or yyyy-mm-dd, then an optional
// h:mm[:ss] [AM|PM]. Returns false when it is not a date.
bool parse_date(std::string_view s, double& out) {
  int a = 0, b = 0, c = 0, h = 0, mi = 0, se = 0;
  int n = 0;
  std::string text(s);
  char sep1 = 0, sep2 = 0;
  int consumed = 0;
  // %n is not counted in the result of sscanf, so 5 means that all fields were read and consumed
  // has been set. Both separators must be the same character.
  if (std::sscanf(text.c_str(), " %d%c%d%c%d%n", &a, &sep1, &b, &sep2, &c, &consumed) != 5 ||
      sep1 != sep2 || (sep1 != '/' && sep1 != '-'))
    return false;
  int y, m, d;
  // A first number above 31 can be neither a month nor a day, so it is the year. The value decides
  // this, not the separator: 1999-12-31 is read year first, 12-31-1999 month first.
  if (a > 31) {
    y = a, m = b, d = c;
  } else {
    m = a, d = b, y = c;
  }
  // Two-digit years pivot at 30: 29 becomes 2029 and 30 becomes 1930.
  if (y < 100) y += y < 30 ? 2000 : 1900;
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  double day = ole_days(y, m, d);
  std::string rest = text.substr(static_cast<size_t>(consumed));
  double frac = 0;
  // A blank remainder means no time was given, and the value stays a whole day number (midnight).
  if (rest.find_first_not_of(' ') != std::string::npos) {
    char ampm[3] = {0, 0, 0};
    int got = std::sscanf(rest.c_str(), " %d:%d%n", &h, &mi, &n);
    if (got != 2) return false;
    std::string tail = rest.substr(static_cast<size_t>(n));
    if (!tail.empty() && tail[0] == ':') {
      int n2 = 0;
      if (std::sscanf(tail.c_str(), ":%d%n", &se, &n2) != 1) return false;
      tail = tail.substr(static_cast<size_t>(n2));
    }
    if (std::sscanf(tail.c_str(), " %2s", ampm) == 1) {
      std::string ap = upper(ampm);
      // 12 PM stays 12 and 12 AM becomes 0; the other PM hours move up by 12. This must come
      // before the range check, which works on the 24-hour value.
      if (ap == "PM" && h < 12)
        h += 12;
      else if (ap == "AM" && h == 12)
        h = 0;
      else if (ap != "AM" && ap != "PM")
        return false;
    }
    if (h > 23 || mi > 59 || se > 59) return false;
    // The time is a fraction of a day: 6:00 PM is 64800 / 86400 = 0.75.
    frac = (h * 3600 + mi * 60 + se) / 86400.0;
  }
  out = day + frac;
  return true;
}

// Splits the text from left to right, and each branch moves i past what it consumed. A run of
// white space shrinks to one blank. Keywords are not recognised here; they arrive as kIdent, while
// a bracketed name is kQuoted and so can't be mistaken for a keyword later.
std::vector<Token> tokenize(std::string_view in) {
  std::vector<Token> out;
  size_t i = 0;
  const size_t n = in.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (std::isspace(c)) {
      size_t j = i;
      while (j < n && std::isspace(static_cast<unsigned char>(in[j]))) ++j;
      out.push_back({Kind::kSpace, " "});
      i = j;
    } else if (c == '\'' || c == '"') {
      std::string value;
      const QuotedText q = scan_quoted(in, i, &value);
      if (!q.closed) dao_throw(dao_error::kSyntax, "Syntax error: unterminated text literal");
      out.push_back({Kind::kString, value});
      i = q.end;
    } else if (c == '[') {
      size_t j = in.find(']', i + 1);
      if (j == std::string_view::npos)
        dao_throw(dao_error::kSyntax, "Syntax error: unterminated [name]");
      out.push_back({Kind::kQuoted, std::string(in.substr(i + 1, j - i - 1))});
      i = j + 1;
    } else if (c == '`') {
      size_t j = in.find('`', i + 1);
      if (j == std::string_view::npos)
        dao_throw(dao_error::kSyntax, "Syntax error: unterminated `name`");
      out.push_back({Kind::kQuoted, std::string(in.substr(i + 1, j - i - 1))});
      i = j + 1;
    } else if (c == '#') {
      size_t j = in.find('#', i + 1);
      double v = 0;
      if (j == std::string_view::npos || !parse_date(in.substr(i + 1, j - i - 1), v))
        dao_throw(dao_error::kSyntax, "Syntax error in date literal");
      char buf[64];
      // Seventeen significant digits bring a double back unchanged from text, so the SQL holds the
      // same value that parse_date computed.
      std::snprintf(buf, sizeof buf, "%.17g", v);
      out.push_back({Kind::kDate, buf});
      i = j + 1;
    } else if (std::isdigit(c) ||
               (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(in[i + 1])))) {
      size_t j = i;
      // A sign belongs to the number only right after an e, so 1e-5 is one token while 1-5 is
      // three. Reading in[j - 1] is in range because the first character is a digit or a dot and
      // never reaches that test.
      while (j < n && (std::isalnum(static_cast<unsigned char>(in[j])) || in[j] == '.' ||
                       ((in[j] == '+' || in[j] == '-') && (in[j - 1] == 'e' || in[j - 1] == 'E'))))
        ++j;
      out.push_back({Kind::kNumber, std::string(in.substr(i, j - i))});
      i = j;
    } else if (ident_start(c)) {
      size_t j = i;
      while (j < n && ident_char(static_cast<unsigned char>(in[j]))) ++j;
      out.push_back({Kind::kIdent, std::string(in.substr(i, j - i))});
      i = j;
    } else {
      // Two-character operators stay together.
      std::string p(1, static_cast<char>(c));
      if (i + 1 < n) {
        std::string two = std::string(in.substr(i, 2));
        if (two == "<>" || two == "<=" || two == ">=" || two == "!=" || two == "||" || two == "==")
          p = two;
      }
      out.push_back({Kind::kPunct, p});
      i += p.size();
    }
  }
  return out;
}

// Index of the next/previous non-space token, or -1.
long next_solid(const std::vector<Token>& t, size_t i) {
  // Passing static_cast<size_t>(-1) as i wraps to 0 here, which is how translate_jet asks for the
  // first solid token.
  for (size_t j = i + 1; j < t.size(); ++j)
    if (t[j].kind != Kind::kSpace) return static_cast<long>(j);
  return -1;
}
long prev_solid(const std::vector<Token>& t, size_t i) {
  // The test comes before the decrement, so the unsigned index ends the loop at 0 and i = 0 gives
  // -1.
  for (size_t j = i; j-- > 0;)
    if (t[j].kind != Kind::kSpace) return static_cast<long>(j);
  return -1;
}

// A negative index gives false here and in is_word, so the result of next_solid or prev_solid can
// be passed straight in.
bool is_punct(const std::vector<Token>& t, long i, const char* p) {
  return i >= 0 && t[static_cast<size_t>(i)].kind == Kind::kPunct &&
         t[static_cast<size_t>(i)].text == p;
}
bool is_word(const std::vector<Token>& t, long i, const char* w) {
  return i >= 0 && t[static_cast<size_t>(i)].kind == Kind::kIdent &&
         upper(t[static_cast<size_t>(i)].text) == w;
}

bool is_text_type(const std::string& u) {
  return u == "TEXT" || u == "CHAR" || u == "VARCHAR" || u == "MEMO" || u == "LONGTEXT" ||
         u == "STRING" || u == "ALPHANUMERIC" || u == "LONGCHAR" || u == "NOTE" || u == "NCHAR" ||
         u == "NVARCHAR";
}

// Rewrites the column types of a CREATE TABLE in place (see the header).
void rewrite_create_table(std::vector<Token>& t) {
  // Depth 1 is the column list itself. expect_column is set by its opening parenthesis and by each
  // comma at that depth, so the commas inside DECIMAL(10,2) start no new column.
  int depth = 0;
  bool expect_column = false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind == Kind::kPunct) {
      if (t[i].text == "(") {
        ++depth;
        if (depth == 1) expect_column = true;
      } else if (t[i].text == ")") {
        --depth;
      } else if (t[i].text == "," && depth == 1) {
        expect_column = true;
      }
      continue;
    }
    if (t[i].kind == Kind::kSpace || depth != 1 || !expect_column) continue;
    expect_column = false;
    // Only an unquoted word can open a table constraint; [Primary] is kQuoted and is treated as a
    // column name.
    if (t[i].kind == Kind::kIdent) {
      std::string u = upper(t[i].text);
      if (u == "CONSTRAINT" || u == "PRIMARY" || u == "UNIQUE" || u == "FOREIGN" || u == "CHECK")
        continue;
    }
    long ty = next_solid(t, i);
    if (ty < 0 || t[static_cast<size_t>(ty)].kind != Kind::kIdent) continue;
    Token& type = t[static_cast<size_t>(ty)];
    std::string u = upper(type.text);
    if (u == "COUNTER" || u == "AUTOINCREMENT" || u == "IDENTITY") {
      // SQLite allows AUTOINCREMENT only on an INTEGER PRIMARY KEY column, so the key has to be
      // part of the type. The phrase fits in one kIdent token because DDL words are written out as
      // they are.
      type.text = "INTEGER PRIMARY KEY AUTOINCREMENT";
      // Drop a seed/increment pair and a redundant PRIMARY KEY after it.
      long k = next_solid(t, static_cast<size_t>(ty));
      if (is_punct(t, k, "(")) {
        long e = k;
        while (e >= 0 && !is_punct(t, e, ")")) e = next_solid(t, static_cast<size_t>(e));
        // Tokens are blanked instead of erased so that the indexes held in k, e and i stay valid.
        for (long x = k; x >= 0 && x <= e; ++x) t[static_cast<size_t>(x)] = {Kind::kSpace, ""};
        k = next_solid(t, static_cast<size_t>(e));
      }
      // start is kept ahead of the optional CONSTRAINT name, so for "Id COUNTER CONSTRAINT pk
      // PRIMARY KEY" the name goes along with the key words. Any other constraint is left alone.
      long start = k;
      if (is_word(t, k, "CONSTRAINT"))
        k = next_solid(t, static_cast<size_t>(next_solid(t, static_cast<size_t>(k))));
      if (is_word(t, k, "PRIMARY") && is_word(t, next_solid(t, static_cast<size_t>(k)), "KEY")) {
        long end = next_solid(t, static_cast<size_t>(k));
        for (long x = start; x <= end; ++x) t[static_cast<size_t>(x)] = {Kind::kSpace, ""};
      }
    } else if (is_text_type(u)) {
      if (u == "MEMO" || u == "LONGTEXT" || u == "NOTE" || u == "LONGCHAR") type.text = "TEXT";
      long k = next_solid(t, static_cast<size_t>(ty));
      if (is_punct(t, k, "(")) {
        while (k >= 0 && !is_punct(t, k, ")")) k = next_solid(t, static_cast<size_t>(k));
        // The collation must follow the length, as in VARCHAR(50) COLLATE NOCASE. Inserting may
        // move the vector's storage, so the reference type must not be used after this.
        if (k >= 0) t.insert(t.begin() + k + 1, Token{Kind::kSpace, " COLLATE NOCASE"});
      } else {
        type.text += " COLLATE NOCASE";
      }
    }
  }
}

std::string name_text(const Token& t) { return t.kind == Kind::kIdent ? t.text : t.text; }

// CREATE [UNIQUE] INDEX name ON table ... / DROP INDEX name ON table.
void rewrite_index(std::vector<Token>& t, long name_at, bool drop) {
  // If no name followed INDEX, name_at is -1 and the search wraps to the first token, which is
  // CREATE or DROP and not ON, so nothing is changed.
  long on = next_solid(t, static_cast<size_t>(name_at));
  if (!is_word(t, on, "ON")) return;
  long table = next_solid(t, static_cast<size_t>(on));
  if (table < 0) return;
  Token& nm = t[static_cast<size_t>(name_at)];
  // The combined name is stored as kQuoted so that its dot ends up inside the quotes and is not
  // read as a schema separator.
  nm = {Kind::kQuoted, sqlite_index_name(name_text(t[static_cast<size_t>(table)]), name_text(nm))};
  if (drop) {  // SQLite's DROP INDEX takes no table.
    for (long x = on; x >= 0 && x <= table; ++x) t[static_cast<size_t>(x)] = {Kind::kSpace, ""};
  }
}

}  // namespace

// s[open] must be the opening quote. A doubled quote counts as one character of the text: 'it''s'
// yields it's. On success end is just past the closing quote; without one, end is s.size() and
// closed is false. unquoted may be null, and is appended to, not cleared.
QuotedText scan_quoted(std::string_view s, size_t open, std::string* unquoted) {
  const char quote = s[open];
  size_t j = open + 1;
  while (j < s.size()) {
    if (s[j] == quote) {
      if (j + 1 < s.size() && s[j + 1] == quote) {
        if (unquoted) *unquoted += quote;
        j += 2;
        continue;
      }
      return {j + 1, true};
    }
    if (unquoted) *unquoted += s[j];
    ++j;
  }
  return {j, false};
}

std::string quote_ident(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    // SQLite escapes a double quote inside a quoted name by doubling it.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string unquote_name(std::string_view name) {
  // The length test keeps a lone quote character from being taken as both ends of a pair.
  if (name.size() >= 2 &&
      ((name.front() == '[' && name.back() == ']') || (name.front() == '"' && name.back() == '"') ||
       (name.front() == '`' && name.back() == '`')))
    return std::string(name.substr(1, name.size() - 2));
  return std::string(name);
}

// SQLite index names are unique within a database and not within a table, so the table name is put
// in front: index Name on Customers becomes Customers.Name. Create and drop both go through here
// and must agree.
std::string sqlite_index_name(std::string_view table, std::string_view index) {
  return std::string(table) + "." + std::string(index);
}

std::string translate_jet(std::string_view jet, JetContext context) {
  std::vector<Token> t = tokenize(jet);

  // A trailing ; ends the statement; anything after a ; is a second statement.
  for (size_t i = 0; i < t.size(); ++i) {
    // Working on tokens means that a semicolon inside a text literal or a bracketed name does not
    // count. Outside kStatement even a trailing one is refused.
    if (t[i].kind == Kind::kPunct && t[i].text == ";") {
      if (context != JetContext::kStatement || next_solid(t, i) >= 0)
        dao_throw(dao_error::kTextAfterEnd, "Characters found after end of SQL statement");
      t.resize(i);
      break;
    }
  }

  bool ddl = false;
  long first = next_solid(t, static_cast<size_t>(-1));
  if (context == JetContext::kStatement && first >= 0) {
    long second = next_solid(t, static_cast<size_t>(first));
    if (is_word(t, first, "CREATE")) {
      ddl = true;
      if (is_word(t, second, "TABLE")) {
        rewrite_create_table(t);
      } else {
        long idx =
            is_word(t, second, "UNIQUE") ? next_solid(t, static_cast<size_t>(second)) : second;
        if (is_word(t, idx, "INDEX")) {
          rewrite_index(t, next_solid(t, static_cast<size_t>(idx)), false);
          // Jet's "WITH PRIMARY | DISALLOW NULL | IGNORE NULL": a primary index is unique;
          // the rest has no SQLite form.
          int d = 0;
          for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].kind == Kind::kPunct && t[i].text == "(") ++d;
            if (t[i].kind == Kind::kPunct && t[i].text == ")") --d;
            // Only a WITH outside parentheses starts the option clause; a column named With inside
            // the column list is passed over.
            if (d != 0 || !is_word(t, static_cast<long>(i), "WITH")) continue;
            bool primary = false;
            for (size_t j = i; j < t.size(); ++j) {
              primary = primary || is_word(t, static_cast<long>(j), "PRIMARY");
              t[j] = {Kind::kSpace, ""};
            }
            // UNIQUE is added only when the statement lacks it, since the keyword must not appear
            // twice.
            if (primary && !is_word(t, second, "UNIQUE"))
              t[static_cast<size_t>(first)].text = "CREATE UNIQUE";
            break;
          }
        }
      }
    } else if (is_word(t, first, "DROP") || is_word(t, first, "ALTER")) {
      ddl = true;
      if (is_word(t, first, "DROP") && is_word(t, second, "INDEX"))
        rewrite_index(t, next_solid(t, static_cast<size_t>(second)), true);
    }
  }

  std::string out;
  out.reserve(jet.size() + 32);
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const Token& tok = t[i];
    switch (tok.kind) {
      case Kind::kSpace: out += tok.text; break;
      case Kind::kQuoted: out += quote_ident(tok.text); break;
      case Kind::kString:
        out += '\'';
        for (char c : tok.text) {
          if (c == '\'') out += '\'';
          out += c;
        }
        out += '\'';
        // Makes comparisons with a literal ignore ASCII case. DDL is left out; there the collation
        // is attached to the text columns.
        if (!ddl) out += " COLLATE NOCASE";
        break;
      case Kind::kNumber:
      case Kind::kDate: out += tok.text; break;
      case Kind::kIdent: {
        // A word next to a dot is part of a qualified name, so T.Mod stays a column and does not
        // turn into the % operator.
        const bool dotted =
            is_punct(t, prev_solid(t, i), ".") || is_punct(t, next_solid(t, i), ".");
        if (dotted) {
          out += quote_ident(tok.text);
          break;
        }
        std::string u = upper(tok.text);
        if (ddl)
          out += tok.text;
        else if (u == "DISTINCTROW")
          out += "DISTINCT";
        else if (u == "TRUE")
          out += "-1";
        else if (u == "FALSE")
          out += "0";
        else if (u == "MOD")
          out += "%";
        else
          out += tok.text;
        break;
      }
      case Kind::kPunct: {
        const std::string& p = tok.text;
        if (p == "(") ++depth;
        // Balance at the end is not enough: "a) OR (b" finishes at 0 but drops to -1 at its first
        // parenthesis. The decrement stands before the context test so that depth is kept for
        // statements too.
        if (p == ")" && --depth < 0 && context != JetContext::kStatement)
          dao_throw(dao_error::kSyntax, "Syntax error: unbalanced parentheses");
        // Two adjacent minus signs would start a comment in SQLite, so 5--3 is written as 5- -3; a
        // slash followed by a star is parted for the same reason.
        if (p == "&")
          out += "||";
        else if (p == "-" && i + 1 < t.size() && t[i + 1].kind == Kind::kPunct &&
                 t[i + 1].text == "-")
          out += "- ";
        else if (p == "/" && i + 1 < t.size() && t[i + 1].kind == Kind::kPunct &&
                 t[i + 1].text == "*")
          out += "/ ";
        else
          out += p;
        break;
      }
    }
  }
  if (depth != 0 && context != JetContext::kStatement)
    dao_throw(dao_error::kSyntax, "Syntax error: unbalanced parentheses");
  return out;
}

namespace {

// Folds ASCII letters only; other characters are equal only to themselves.
uint32_t fold(uint32_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

uint32_t take(std::string_view s, size_t& pos) {
  return static_cast<uint32_t>(text::next_utf8(s, pos));
}

// Matches one character `c` against the set starting after '[' at p; advances p past ']'.
// Returns -1 when the set is not closed.
int match_set(std::string_view pat, size_t& p, uint32_t c) {
  // On entry p is just past the opening bracket. The scan goes on after a hit because p has to end
  // up past the closing bracket.
  bool negate = false;
  // "[!]" is the literal exclamation mark (how search text brackets it), not an empty
  // negated set.
  if (p + 1 < pat.size() && pat[p] == '!' && pat[p + 1] == ']') {
    p += 2;
    return c == '!' ? 1 : 0;
  }
  if (p < pat.size() && pat[p] == '!') {
    negate = true;
    ++p;
  }
  bool hit = false;
  bool first = true;
  while (true) {
    if (p >= pat.size()) return -1;
    // A closing bracket in first place is a member of the set, so []a] matches ] or a.
    if (pat[p] == ']' && !first) {
      ++p;
      break;
    }
    first = false;
    uint32_t lo = take(pat, p);
    uint32_t hi = lo;
    // A hyphen right before the closing bracket is literal, as in [a-].
    if (p + 1 < pat.size() && pat[p] == '-' && pat[p + 1] != ']') {
      ++p;
      hi = take(pat, p);
    }
    uint32_t fc = fold(c), flo = fold(lo), fhi = fold(hi);
    // Both tests are needed. For B in [a-c] only the folded one hits; for a in [_-z] only the raw
    // one does, because folding turns z into 90, below the 95 of the underscore.
    if ((c >= lo && c <= hi) || (fc >= flo && fc <= fhi)) hit = true;
  }
  return hit != negate ? 1 : 0;
}

}  // namespace

// Returns 1 for a match, 0 for none and -1 for an unclosed set. Only the latest * is remembered:
// on a mismatch it takes one more character and matching resumes behind it. With *ab against aab,
// the b fails at the second a, the star takes the first a, and ab then matches.
int jet_like(std::string_view pat, std::string_view text) {
  size_t p = 0, s = 0;
  size_t star_p = std::string_view::npos, star_s = 0;
  while (true) {
    if (p < pat.size() && pat[p] == '*') {
      while (p < pat.size() && pat[p] == '*') ++p;
      star_p = p;
      star_s = s;
      continue;
    }
    if (s >= text.size()) {
      if (p >= pat.size()) return 1;
      // Only a malformed set may still be reported; otherwise no match.
      if (pat[p] == '[' && pat.find(']', p + 2) == std::string_view::npos) return -1;
      return 0;
    }
    bool ok = false;
    size_t np = p, ns = s;
    // With the pattern used up and text left over, ok stays false, so an earlier * must take more
    // or the match fails. np and ns are trial positions, adopted only on success.
    if (p < pat.size()) {
      uint32_t c = take(text, ns);
      if (pat[p] == '?') {
        ok = true;
        np = p + 1;
      } else if (pat[p] == '#') {
        ok = c >= '0' && c <= '9';
        np = p + 1;
      } else if (pat[p] == '[') {
        np = p + 1;
        int r = match_set(pat, np, c);
        if (r < 0) return -1;
        ok = r == 1;
      } else {
        uint32_t pc = take(pat, np);
        ok = pc == c || fold(pc) == fold(c);
      }
    }
    if (ok) {
      p = np;
      s = ns;
      continue;
    }
    if (star_p == std::string_view::npos) return 0;
    // Let the last * take one more character.
    size_t adv = star_s;
    // Advances by a whole UTF-8 character, so matching never resumes in the middle of one.
    take(text, adv);
    star_s = adv;
    s = adv;
    p = star_p;
  }
}

// Doubles single quotes but adds no delimiters, so the result belongs between single quotes
// supplied by the caller. Null gives an empty string.
std::string jet_quoted(const char* text) {
  std::string out;
  if (!text) return out;
  for (const char* p = text; *p; ++p) {
    out.push_back(*p);
    if (*p == '\'') out.push_back('\'');
  }
  return out;
}

}  // namespace platform::dao
