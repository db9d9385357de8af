// Reading the structure of a translated SELECT: its items, FROM tables, joins and
// clauses. Only what the record sets need; anything unusual makes the text "not simple"
// and the record set then treats it as a read-only result.
#include <cctype>

#include "internal.h"
#include "platform/dao/jetsql.h"
#include "platform/text.h"

namespace platform::dao {
namespace {

enum class T { kSpace, kWord, kQuoted, kString, kNumber, kPunct };

// begin and end are byte offsets into the string that was lexed, with end exclusive. Tokens follow
// each other without gaps, so a clause or an item can be cut from the original text by offset.
struct Tok {
  T kind;
  size_t begin, end;
  std::string text;  // word (as written), quoted name (unquoted), punctuation
};

// Reads SQLite text, where double quotes enclose a name and not a string as they do in tokenize.
// It never fails: an unclosed quote runs to the end of the input.
std::vector<Tok> lex(const std::string& s) {
  std::vector<Tok> out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t j = i + 1;
    if (std::isspace(c)) {
      while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
      out.push_back({T::kSpace, i, j, " "});
    } else if (c == '\'') {
      j = scan_quoted(s, i).end;
      // The content of a literal is dropped because only its extent matters to the parser.
      out.push_back({T::kString, i, j, ""});
    } else if (c == '"') {
      std::string name;
      j = scan_quoted(s, i, &name).end;
      out.push_back({T::kQuoted, i, j, name});
    } else if (std::isalpha(c) || c == '_' || c >= 0x80) {
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' ||
                              s[j] == '$' || static_cast<unsigned char>(s[j]) >= 0x80))
        ++j;
      out.push_back({T::kWord, i, j, s.substr(i, j - i)});
    } else if (std::isdigit(c)) {
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
      out.push_back({T::kNumber, i, j, s.substr(i, j - i)});
    } else {
      // Operators come out one character at a time, so <= is two tokens. The join test further
      // down relies on this: after a.x it finds < and not =.
      out.push_back({T::kPunct, i, j, std::string(1, static_cast<char>(c))});
    }
    i = j;
  }
  return out;
}

// Matches unquoted words only, so a column written as "From" never starts a clause.
bool word(const Tok& t, const char* w) {
  return t.kind == T::kWord && text::equal_nocase(t.text, w);
}
bool ident(const Tok& t) { return t.kind == T::kQuoted || t.kind == T::kWord; }

// Words that can follow a table in a FROM clause without being its alias. Without this list, A
// INNER JOIN B would give A the alias INNER.
const char* const kJoinWords[] = {"INNER", "LEFT",   "RIGHT",     "FULL",    "OUTER",
                                  "CROSS", "JOIN",   "ON",        "NATURAL", "USING",
                                  "WHERE", "GROUP",  "HAVING",    "ORDER",   "LIMIT",
                                  "UNION", "EXCEPT", "INTERSECT", "WINDOW",  "AS"};

bool join_word(const Tok& t) {
  if (t.kind != T::kWord) return false;
  for (const char* w : kJoinWords)
    if (text::equal_nocase(t.text, w)) return true;
  return false;
}

}  // namespace

// A column shared with another unaliased item gets its table in front: A.Id and B.Id are named
// A.Id and B.Id, while a single A.Id is named Id. Expressions without an alias go by their own
// text. k must be a valid item index.
std::string ParsedSelect::output_name(size_t k) const {
  const SelectItem& it = items[k];
  if (!it.alias.empty()) return it.alias;
  if (!it.column.empty()) {
    for (size_t j = 0; j < items.size(); ++j) {
      if (j != k && items[j].alias.empty() && name_equal(items[j].column, it.column) &&
          !it.table.empty())
        return it.table + "." + it.column;
    }
    return it.column;
  }
  return it.expr;
}

// Finds the top-level clause keywords, cuts out the text between them, then parses the select list
// and the FROM clause from those pieces. ok is set only at the end, so text that doesn't start
// with SELECT or has no FROM returns early without it.
ParsedSelect parse_select(const std::string& s) {
  ParsedSelect p;
  std::vector<Tok> t = lex(s);
  // Solid (non-blank) tokens with their depth.
  std::vector<size_t> solid;
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i].kind != T::kSpace) solid.push_back(i);
  if (solid.empty() || !word(t[solid[0]], "SELECT")) return p;

  enum Clause { kSelect, kFrom, kWhere, kGroup, kHaving, kOrder, kOther };
  // A clause's text runs from its own tok to the at of the following mark. The two differ so that
  // keywords, including the BY of GROUP BY, stay out of both neighbours.
  struct Mark {
    Clause c;
    size_t tok;  // first token of the clause's body
    size_t at;   // index into t of the keyword
  };
  std::vector<Mark> marks;
  int depth = 0;
  bool simple = true;
  size_t body = solid[0] + 1;
  marks.push_back({kSelect, body, solid[0]});
  for (size_t k = 1; k < solid.size(); ++k) {
    const Tok& tk = t[solid[k]];
    if (tk.kind == T::kPunct && tk.text == "(") ++depth;
    if (tk.kind == T::kPunct && tk.text == ")") --depth;
    // Keywords inside parentheses belong to subqueries or function calls and must not split the
    // outer statement.
    if (depth != 0 || tk.kind != T::kWord) continue;
    auto next_is = [&](const char* w) { return k + 1 < solid.size() && word(t[solid[k + 1]], w); };
    if (word(tk, "FROM"))
      marks.push_back({kFrom, solid[k] + 1, solid[k]});
    else if (word(tk, "WHERE"))
      marks.push_back({kWhere, solid[k] + 1, solid[k]});
    else if (word(tk, "GROUP") && next_is("BY"))
      marks.push_back({kGroup, solid[k + 1] + 1, solid[k]});
    else if (word(tk, "HAVING"))
      marks.push_back({kHaving, solid[k] + 1, solid[k]});
    else if (word(tk, "ORDER") && next_is("BY"))
      marks.push_back({kOrder, solid[k + 1] + 1, solid[k]});
    else if (word(tk, "LIMIT") || word(tk, "UNION") || word(tk, "EXCEPT") ||
             word(tk, "INTERSECT") || word(tk, "WINDOW"))
      marks.push_back({kOther, solid[k] + 1, solid[k]}), simple = false;
  }
  // In "SELECT a FROM T" the list runs from offset 6 to 9, which trims to a. When a keyword is the
  // last token, tok equals t.size() and the text is empty.
  auto text_of = [&](size_t m) {
    size_t from = marks[m].tok < t.size() ? t[marks[m].tok].begin : s.size();
    size_t to = m + 1 < marks.size() ? t[marks[m + 1].at].begin : s.size();
    return from < to ? trim(s.substr(from, to - from)) : std::string();
  };
  size_t from_mark = 0;
  for (size_t m = 0; m < marks.size(); ++m) {
    switch (marks[m].c) {
      case kFrom: p.from = text_of(m), from_mark = m; break;
      case kWhere: p.where = text_of(m); break;
      case kGroup: p.group = text_of(m), simple = false; break;
      case kHaving: p.having = text_of(m), simple = false; break;
      case kOrder: p.order = text_of(m); break;
      default: break;
    }
  }
  if (p.from.empty()) return p;

  // Items of the select list.
  std::string list = text_of(0);
  {
    std::vector<Tok> lt = lex(list);
    size_t first = 0;
    while (first < lt.size() && lt[first].kind == T::kSpace) ++first;
    if (first < lt.size() && word(lt[first], "DISTINCT")) {
      p.distinct = true;
      simple = false;
      list = trim(list.substr(lt[first].end));
    } else if (first < lt.size() && word(lt[first], "ALL")) {
      list = trim(list.substr(lt[first].end));
    }
    // The list may have lost its DISTINCT or ALL, so it is lexed again to get offsets that fit the
    // shortened string.
    lt = lex(list);
    int dd = 0;
    size_t start = 0;
    // Takes the half-open byte range [a, b) of list. "T.Name AS n" yields table T, column Name and
    // alias n; "Count(*) AS n" yields just the alias and the expression, as four tokens are
    // neither a plain nor a qualified column.
    auto add_item = [&](size_t a, size_t b) {
      SelectItem item;
      std::string raw = trim(list.substr(a, b - a));
      std::vector<Tok> it = lex(raw);
      std::vector<size_t> so;
      for (size_t i = 0; i < it.size(); ++i)
        if (it[i].kind != T::kSpace) so.push_back(i);
      // expr AS alias
      if (so.size() >= 3 && word(it[so[so.size() - 2]], "AS") && ident(it[so.back()])) {
        item.alias = it[so.back()].text;
        raw = trim(raw.substr(0, it[so[so.size() - 2]].begin));
        // Drops AS and the alias from the count, so that the shape tests below see the expression
        // alone.
        so.resize(so.size() - 2);
      }
      item.expr = raw;
      if (so.size() == 1 && ident(it[so[0]])) {
        item.column = it[so[0]].text;
      } else if (so.size() == 1 && it[so[0]].text == "*") {
        item.star = true;
      } else if (so.size() == 3 && ident(it[so[0]]) && it[so[1]].text == ".") {
        item.table = it[so[0]].text;
        if (it[so[2]].text == "*")
          item.star = true;
        else if (ident(it[so[2]]))
          item.column = it[so[2]].text;
      }
      p.items.push_back(item);
    };
    for (size_t i = 0; i < lt.size(); ++i) {
      if (lt[i].kind == T::kPunct && lt[i].text == "(") ++dd;
      if (lt[i].kind == T::kPunct && lt[i].text == ")") --dd;
      // Only commas outside parentheses separate items: Left(a, 2), b is two items.
      if (dd == 0 && lt[i].kind == T::kPunct && lt[i].text == ",") {
        add_item(start, lt[i].begin);
        start = lt[i].end;
      }
    }
    // The last item has no comma after it, so it is added here.
    add_item(start, list.size());
  }

  // Tables of the FROM clause, their outer-join sides, and the join equalities.
  {
    std::vector<Tok> ft = lex(p.from);
    std::vector<size_t> so;
    for (size_t i = 0; i < ft.size(); ++i)
      if (ft[i].kind != T::kSpace) so.push_back(i);
    // expect_table is true wherever a table name may come next: at the start, after JOIN, and
    // after an opening parenthesis or comma outside an ON condition. left_pending carries a LEFT
    // forward to the table that its JOIN introduces.
    bool expect_table = true;
    bool left_pending = false;
    bool in_on = false;
    for (size_t k = 0; k < so.size(); ++k) {
      const Tok& tk = ft[so[k]];
      if (word(tk, "ON")) {
        in_on = true;
        continue;
      }
      if (word(tk, "JOIN") || word(tk, "INNER") || word(tk, "LEFT") || word(tk, "RIGHT"))
        in_on = false;
      // in_on keeps the parentheses and commas of a join condition from being taken for the start
      // of another table.
      if (!in_on && tk.kind == T::kPunct && (tk.text == "(" || tk.text == ",")) {
        if (k + 1 < so.size() && word(ft[so[k + 1]], "SELECT")) simple = false;
        expect_table = true;
        continue;
      }
      if (word(tk, "LEFT")) left_pending = true;
      // A RIGHT join can leave the left side without a row, so the table already read is marked;
      // LEFT has to wait for the one to come.
      if (word(tk, "RIGHT") && !p.tables.empty()) p.tables.back().nullable = true;
      if (word(tk, "FULL")) simple = false;
      if (word(tk, "JOIN")) {
        expect_table = true;
        continue;
      }
      if (expect_table && ident(tk) && !join_word(tk)) {
        // The alias starts out as the table's own name, so code that looks up a qualifier can
        // compare it with alias in either case.
        TableRef r{tk.text, tk.text, left_pending};
        left_pending = false;
        size_t n = k + 1;
        if (n < so.size() && word(ft[so[n]], "AS") && n + 1 < so.size())
          r.alias = ft[so[n + 1]].text, k = n + 1;
        else if (n < so.size() && ident(ft[so[n]]) && !join_word(ft[so[n]]))
          r.alias = ft[so[n]].text, k = n;
        p.tables.push_back(r);
        expect_table = false;
        continue;
      }
      expect_table = false;
      // a.x = b.y
      if (k + 6 < so.size() && ident(tk) && ft[so[k + 1]].text == "." && ident(ft[so[k + 2]]) &&
          ft[so[k + 3]].text == "=" && ident(ft[so[k + 4]]) && ft[so[k + 5]].text == "." &&
          ident(ft[so[k + 6]])) {
        p.joins.push_back({tk.text, ft[so[k + 2]].text, ft[so[k + 4]].text, ft[so[k + 6]].text});
        k += 6;
      }
    }
  }
  (void)from_mark;
  p.simple = simple;
  // ok means that the structure was read; simple is stricter and is already false for DISTINCT,
  // grouping, unions, limits, FULL joins and subqueries in FROM.
  p.ok = true;
  return p;
}

// Rebuilds the statement from its parts with an explicit name for each non-star item, so that the
// result's column names agree with output_name. A.Id, B.Id becomes A.Id AS "A.Id", B.Id AS "B.Id".
std::string view_sql(const ParsedSelect& p) {
  std::string out = p.distinct ? "SELECT DISTINCT " : "SELECT ";
  for (size_t k = 0; k < p.items.size(); ++k) {
    if (k) out += ", ";
    out += p.items[k].expr;
    // SQL allows no alias on * or T.*, so these are written as they stand.
    if (!p.items[k].star) out += " AS " + quote_ident(p.output_name(k));
  }
  out += " FROM " + p.from;
  if (!p.where.empty()) out += " WHERE " + p.where;
  if (!p.group.empty()) out += " GROUP BY " + p.group;
  if (!p.having.empty()) out += " HAVING " + p.having;
  if (!p.order.empty()) out += " ORDER BY " + p.order;
  return out;
}

}  // namespace platform::dao
