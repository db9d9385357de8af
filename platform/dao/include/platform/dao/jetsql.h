// Jet SQL to SQLite, in one place. Every statement, filter, sort and criteria text
// of the DAO layer passes through here before SQLite sees it.
//
// What changes:
//   [name with blanks, #, & or ()]   -> "name with blanks, #, & or ()"
//   order.[x], x.order               -> "order"."x" (a name beside a dot is always quoted)
//   DISTINCTROW                      -> DISTINCT
//   True / False                     -> -1 / 0 (Yes/No columns hold -1 and 0, as Jet's)
//   'text' and "text"                -> 'text' COLLATE NOCASE (Jet compares text
//                                       without regard to case)
//   #1/31/1998 10:00#, #1998-01-31#  -> the OLE date number (days since 30 Dec 1899)
//   a & b                            -> a || b (Jet's text concatenation)
//   Mod                              -> %
//   --  and  /*                      -> not comments: "- -" and "/ *" (Jet has none)
//   LIKE                             -> unchanged; the database registers like() with
//                                       Jet's pattern language (jet_like below)
//   a trailing ;                     -> dropped; text after a ; is refused (3142)
// In a filter, sort or criteria the parentheses must balance, so such a text can
// never close a parenthesis that the layer opened around it.
//
// Jet DDL in CREATE TABLE: COUNTER / AUTOINCREMENT columns become INTEGER PRIMARY KEY
// AUTOINCREMENT; TEXT, CHAR, VARCHAR, MEMO and LONGTEXT columns get COLLATE NOCASE.
// CREATE [UNIQUE] INDEX name ON table and DROP INDEX name ON table name the SQLite
// index "table.name", because Jet index names belong to their table.
#pragma once

#include <string>
#include <string_view>

#include <platform/cstring.h>

namespace platform::dao {

enum class JetContext {
  kStatement,   // a whole statement (SELECT, INSERT, UPDATE, DELETE, CREATE ...)
  kExpression,  // a filter or criteria (WHERE text without "WHERE")
  kOrderBy,     // a sort (ORDER BY text without "ORDER BY")
};

// Translates `jet` for SQLite. Throws CDaoException 3075 (unterminated literal or name,
// unbalanced parentheses, bad date) or 3142 (text after a ;).
std::string translate_jet(std::string_view jet, JetContext context);

// SQLite index name of Jet index `index` on `table`.
std::string sqlite_index_name(std::string_view table, std::string_view index);

// Jet's LIKE: * any run, ? one character, # one digit, [abc] [a-z] [!a-z] one of / none
// of a set ([*] [?] [#] [[] match the character itself); letters compare without
// regard to case (ASCII). -1 for a malformed pattern (an unclosed [).
int jet_like(std::string_view pattern, std::string_view text);

// A text value ready to stand between single quotes in a Jet statement or filter: each
// quote doubled (also one after a double-byte lead byte), so that the text is stored and
// found exactly as given and never ends the literal. NULL is taken as the empty text.
std::string jet_quoted(const char* text);
inline std::string jet_quoted(const CString& text) { return jet_quoted(text.c_str()); }

// Double-quotes an identifier for SQLite.
std::string quote_ident(std::string_view name);

// Strips one pair of [ ] or " " around a name.
std::string unquote_name(std::string_view name);

}  // namespace platform::dao
