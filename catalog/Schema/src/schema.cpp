// The installation's side of the schema: the Jet statements that make each table and
// its indexes, the stored queries' texts and the relations the content database keeps.
#include "catalog/schemafiles.h"

#include <string>
#include <vector>

#include <platform/dao/dao.h>

namespace catalog::schema {

namespace {

// Gives the Jet SQL type word for a column kind, which CreateStatements puts straight after the
// column's name. Text columns have one fixed width, 255, since Column carries no length.
const char* TypeText(Type type) {
  switch (type) {
    case Type::kCounter: return "COUNTER";
    case Type::kLong: return "LONG";
    case Type::kShort: return "SHORT";
    case Type::kDouble: return "DOUBLE";
    case Type::kBool: return "BIT";
    case Type::kText: return "TEXT(255)";
    case Type::kMemo: return "MEMO";
    case Type::kDate: return "DATETIME";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a kind is added to Type without a text here.
  return "";
}

// A name without its brackets.
std::string Bare(const char* name) {
  // Takes single-part names: "[package ID]" (12 characters) gives substr(1, 10), "package ID". A
  // qualified name such as "[package].[name]" also starts and ends with brackets and would lose
  // only the outer two.
  std::string s = name;
  // The size test comes first because front() and back() must not be called on an empty string,
  // and a lone "[" is no pair. A name without brackets is returned unchanged.
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  return s;
}

// The stored queries of the content database: those of the catalogue objects, of the
// table server ("... Set query") and of the favourites reader. Same-named columns of
// two tables come out as "package.name", "contents.name", "user.name".
struct QueryText {
  // Points at the schema's Query, so the name is taken from there and only the SQL is written
  // here.
  const Query* query;
  const char* sql;
};

// The SQL spells table and column names itself, so a rename in schema.h must be repeated here, and
// the aliases (LengthRFmt, LengthPSec and so on) must stay equal to the names in schema::queries.
// [order] and [user] are bracketed in the FROM clauses because they are reserved words, and Jet
// wants chained joins nested in parentheses. A LEFT JOIN keeps a row whose partner is missing,
// with nulls; an INNER JOIN drops it. In [FavoritePkg query] the thumbnail's filename is a
// grouping key, so a package with two different files gives two rows per user.
constexpr QueryText kContentQueries[] = {
    {&queries::kArtist,
     "SELECT artist.[artist ID], artist.[artist kind ID], artist.[artist name ID], "
     "artist.[contents ID], "
     "artkind.kind, artname.name, artname.reftitle, artname.refurl "
     "FROM (artist LEFT JOIN artkind ON artkind.[artist kind ID] = artist.[artist kind ID]) "
     "LEFT JOIN artname ON artname.[artist name ID] = artist.[artist name ID]"},
    {&queries::kContents,
     "SELECT contents.memo, contents.[contents ID], contents.[length (fmt-unit)] AS LengthRFmt, "
     "contents.[length (sec)] AS LengthRSec, contents.[creation date&time], contents.[format ID], "
     "format.format, "
     "contents.locprefix, contents.location, contents.[medium key], contents.[modification "
     "data&time], "
     "contents.name, order.[length (fmt-unit)] AS LengthPFmt, order.[length (sec)] AS LengthPSec, "
     "order.[order], "
     "order.[package ID], format.resolution, order.[start (fmt-unit)], order.[start (sec)], "
     "contents.reftitle, "
     "contents.refurl, reforder.[reference order] "
     "FROM ((contents INNER JOIN [order] ON contents.[contents ID] = order.[contents ID]) "
     "LEFT JOIN format ON format.[format ID] = contents.[format ID]) "
     "LEFT JOIN reforder ON (reforder.[package ID] = order.[package ID]) AND (reforder.[order] = "
     "order.[order])"},
    {&queries::kContthumb,
     "SELECT contthumb.[contents ID], contthumb.[format ID], format.format, format.resolution, "
     "contthumb.derived, "
     "contthumb.filename, contthumb.replicated "
     "FROM contthumb LEFT JOIN format ON format.[format ID] = contthumb.[format ID]"},
    {&queries::kPkgthumb,
     "SELECT pkgthumb.[package ID], pkgthumb.[format ID], format.format, format.resolution, "
     "pkgthumb.derived, "
     "pkgthumb.filename, pkgthumb.replicated "
     "FROM pkgthumb LEFT JOIN format ON format.[format ID] = pkgthumb.[format ID]"},
    {&queries::kPackage,
     "SELECT package.name, package.code, package.[creation date&time], package.creator, "
     "pkgkind.kind, "
     "package.[length (fmt-unit)], package.[length (sec)], package.memo, package.[modification "
     "date&time], "
     "package.[package ID], package.[package kind ID], package.reftitle, package.refurl "
     "FROM package LEFT JOIN pkgkind ON pkgkind.[package kind ID] = package.[package kind ID]"},
    {&queries::kHistory,
     "SELECT history.[history ID], history.[length (fmt-unit)], history.[length (sec)], user.name, "
     "history.[order], history.[package ID], history.[play date&time], history.[start (fmt-unit)], "
     "history.[start (sec)], history.[user ID] "
     "FROM history LEFT JOIN [user] ON user.[user ID] = history.[user ID]"},
    {&queries::kSCHistory,
     "SELECT history.[history ID], history.[package ID], history.[order], order.[contents ID], "
     "history.[user ID], "
     "history.[play date&time], history.[start (sec)], history.[start (fmt-unit)], history.[length "
     "(sec)], "
     "history.[length (fmt-unit)], pkgkind.kind, contents.[medium key] "
     "FROM (((history LEFT JOIN [order] ON (order.[package ID] = history.[package ID]) AND "
     "(order.[order] = history.[order])) LEFT JOIN contents ON contents.[contents ID] = "
     "order.[contents ID]) "
     "LEFT JOIN package ON package.[package ID] = history.[package ID]) "
     "LEFT JOIN pkgkind ON pkgkind.[package kind ID] = package.[package kind ID]"},
    {&queries::kSCOrder,
     "SELECT order.[contents ID], format.format, order.[length (sec)], contents.name, "
     "order.[order], "
     "order.[package ID], order.[start (sec)] "
     "FROM ([order] LEFT JOIN contents ON contents.[contents ID] = order.[contents ID]) "
     "LEFT JOIN format ON format.[format ID] = contents.[format ID]"},
    {&queries::kSCPackage,
     "SELECT DISTINCT pkgkind.kind, contents.[medium key], order.[package ID] "
     "FROM (([order] INNER JOIN contents ON contents.[contents ID] = order.[contents ID]) "
     "INNER JOIN package ON package.[package ID] = order.[package ID]) "
     "LEFT JOIN pkgkind ON pkgkind.[package kind ID] = package.[package kind ID]"},
    {&queries::kBelongPkgID, "SELECT DISTINCT [package ID], [contents ID], [order] FROM [order]"},
    {&queries::kPackage2, "SELECT DISTINCT package.name, package.[package ID] FROM package"},
    {&queries::kFavoritePkg,
     "SELECT playcount.[package ID], pkgkind.kind, package.name, pkgthumb.filename, user.name, "
     "Sum(playcount.count) AS totalcount "
     "FROM ((((playcount INNER JOIN package ON package.[package ID] = playcount.[package ID]) "
     "INNER JOIN pkgkind ON pkgkind.[package kind ID] = package.[package kind ID]) "
     "INNER JOIN [user] ON user.[user ID] = playcount.[user ID]) "
     "LEFT JOIN pkgthumb ON pkgthumb.[package ID] = package.[package ID]) "
     "GROUP BY playcount.[package ID], pkgkind.kind, package.name, pkgthumb.filename, user.name"},
    {&queries::kFavariteCont,
     "SELECT package.[package ID], package.name, order.[order], contents.[contents ID], "
     "contents.name, user.name, "
     "playcount.count, contents.[medium key] "
     "FROM ((([order] INNER JOIN playcount ON (order.[order] = playcount.[order]) AND "
     "(order.[package ID] = playcount.[package ID])) "
     "INNER JOIN contents ON contents.[contents ID] = order.[contents ID]) "
     "INNER JOIN package ON package.[package ID] = playcount.[package ID]) "
     "INNER JOIN [user] ON user.[user ID] = playcount.[user ID]"},
    {&queries::kArtistSet,
     "SELECT artist.[artist ID], artist.[contents ID], artist.[artist kind ID], artkind.kind, "
     "artist.[artist name ID], artname.name, artname.reftitle, artname.refurl "
     "FROM (artist LEFT JOIN artkind ON artkind.[artist kind ID] = artist.[artist kind ID]) "
     "LEFT JOIN artname ON artname.[artist name ID] = artist.[artist name ID]"},
    {&queries::kContentsSet,
     "SELECT order.[package ID], package.name, order.[order], order.[contents ID], contents.name, "
     "format.format, "
     "contents.[length (sec)], contents.memo, contents.locprefix, contents.location, "
     "contents.[medium key], "
     "contents.reftitle, contents.refurl "
     "FROM ((([order] LEFT JOIN contents ON contents.[contents ID] = order.[contents ID]) "
     "INNER JOIN package ON package.[package ID] = order.[package ID]) "
     "LEFT JOIN format ON format.[format ID] = contents.[format ID])"},
    {&queries::kContthumbSet,
     "SELECT contthumb.[contents ID], format.format, format.resolution, contthumb.filename, "
     "contthumb.derived, "
     "contthumb.replicated "
     "FROM contthumb LEFT JOIN format ON format.[format ID] = contthumb.[format ID]"},
    {&queries::kHistorySet,
     "SELECT order.[contents ID], contents.name, history.[history ID], history.[length (sec)], "
     "history.[order], "
     "history.[package ID], package.name, history.[play date&time], history.[start (sec)], "
     "user.name "
     "FROM ((((history LEFT JOIN [order] ON (order.[package ID] = history.[package ID]) AND "
     "(order.[order] = history.[order])) LEFT JOIN contents ON contents.[contents ID] = "
     "order.[contents ID]) "
     "LEFT JOIN package ON package.[package ID] = history.[package ID]) "
     "LEFT JOIN [user] ON user.[user ID] = history.[user ID])"},
    {&queries::kOrderSet,
     "SELECT order.[contents ID], format.format, order.[length (sec)], contents.name, "
     "order.[order], "
     "order.[package ID], order.[start (sec)] "
     "FROM ([order] LEFT JOIN contents ON contents.[contents ID] = order.[contents ID]) "
     "LEFT JOIN format ON format.[format ID] = contents.[format ID]"},
    {&queries::kPackageSet,
     "SELECT pkgkind.kind, package.[modification date&time], package.[length (sec)], package.memo, "
     "package.name, "
     "package.[package ID], package.reftitle, package.refurl "
     "FROM package LEFT JOIN pkgkind ON pkgkind.[package kind ID] = package.[package kind ID]"},
    {&queries::kPkgthumbSet,
     "SELECT pkgthumb.[package ID], format.format, format.resolution, pkgthumb.filename, "
     "pkgthumb.derived, "
     "pkgthumb.replicated "
     "FROM pkgthumb LEFT JOIN format ON format.[format ID] = pkgthumb.[format ID]"},
    {&queries::kPlaycountSet,
     "SELECT order.[contents ID], contents.name, playcount.count, playcount.[order], "
     "playcount.[package ID], "
     "package.name, user.name "
     "FROM ((((playcount LEFT JOIN [order] ON (order.[package ID] = playcount.[package ID]) AND "
     "(order.[order] = playcount.[order])) LEFT JOIN contents ON contents.[contents ID] = "
     "order.[contents ID]) "
     "LEFT JOIN package ON package.[package ID] = playcount.[package ID]) "
     "LEFT JOIN [user] ON user.[user ID] = playcount.[user ID])"},
    {&queries::kSamplingSet,
     "SELECT sampling.[contents ID], format.format, sampling.[length (sec)], sampling.filename, "
     "format.resolution, "
     "sampling.[start (sec)] "
     "FROM sampling LEFT JOIN format ON format.[format ID] = sampling.[format ID]"},
};

// What the content database keeps by itself: a position's counts, reference number and
// plays follow it when it is renumbered and go with it when it is removed (so a later
// renumbering never lands on stale rows), and removing a content removes its positions,
// artist credits, conditions and excerpts.
struct RelationDesc {
  // The relation's own name in the database; it is passed on as it stands, without going through
  // Bare.
  const char* name;
  // The referenced side: a change or removal of its row is what cascades.
  const Table* table;
  // The dependent side, whose rows are updated or deleted by the cascade.
  const Table* foreign;
  // DAO relation flags, combined with a bitwise or.
  long attributes;
  // Key columns of the referenced table; a one-column key leaves the second place null.
  const Column* fields[2];
  // Matched to fields by place, so both arrays need the same number of columns in the same order.
  const Column* foreignFields[2];
};
// For relations keyed on (package ID, order), where the key itself can change: when position 3 of
// package 12 becomes 4, its playcount rows go from (12, 3) to (12, 4). The relations on contents
// ID cascade deletes only, as that key is a counter the file assigns.
constexpr long kFollow = dbRelationUpdateCascade | dbRelationDeleteCascade;
// The cascades chain: deleting a content deletes its positions through "contentsorder", and each
// deleted position takes its counts, reference numbers and plays with it through the first three
// relations. Thumbnails and the package table have no relation here, so the database does not
// clean up after those by itself.
constexpr RelationDesc kContentRelations[] = {
    {"orderplaycount",
     &order::kTable,
     &playcount::kTable,
     kFollow,
     {&order::packageID, &order::order},
     {&playcount::packageID, &playcount::order}},
    {"orderreforder",
     &order::kTable,
     &reforder::kTable,
     kFollow,
     {&order::packageID, &order::order},
     {&reforder::packageID, &reforder::order}},
    {"orderhistory",
     &order::kTable,
     &history::kTable,
     kFollow,
     {&order::packageID, &order::order},
     {&history::packageID, &history::order}},
    {"contentsorder",
     &contents::kTable,
     &order::kTable,
     dbRelationDeleteCascade,
     {&contents::contentsID},
     {&order::contentsID}},
    {"contentsartist",
     &contents::kTable,
     &artist::kTable,
     dbRelationDeleteCascade,
     {&contents::contentsID},
     {&artist::contentsID}},
    {"contentscondition",
     &contents::kTable,
     &condition::kTable,
     dbRelationDeleteCascade,
     {&contents::contentsID},
     {&condition::contentsID}},
    {"contentssampling",
     &contents::kTable,
     &sampling::kTable,
     dbRelationDeleteCascade,
     {&contents::contentsID},
     {&sampling::contentsID}},
};

// "package ID,order".
std::string FieldList(const Column* const (&columns)[2]) {
  std::string out;
  for (const Column* c : columns) {
    // A null ends the list, so {&contents::contentsID} gives "contents ID" with no trailing comma.
    if (!c) break;
    if (!out.empty()) out += ",";
    out += Bare(c->name);
  }
  return out;
}

// What the installation is handed: texts kept for the life of the process.
struct DatabaseTexts {
  // Owns the strings that schema points into. Nothing may be added or changed here after Seal.
  std::vector<std::string> statements;
  std::vector<const char*> schema;
  // Complete before the first pointer into it is taken. A short string keeps its characters inside
  // the string object, so a vector that regrows would leave earlier c_str() pointers dangling.
  std::vector<std::string> queryNames;
  std::vector<install::StoredQuery> queries;
  // Four texts per relation, in a fixed order that InstallDatabases relies on when it indexes
  // them.
  std::vector<std::string> relationTexts;
  std::vector<install::Relation> relations;
  std::vector<std::string> rowTexts;
  std::vector<install::RequiredRow> rows;
};

// Appends each table's statements in list order, so an index always comes after the table it
// belongs to. The strings are moved out of the temporary vector, which the range-for keeps alive
// for the loop.
void AddTables(DatabaseTexts& d, std::span<const Table* const> tables) {
  for (const Table* t : tables)
    for (std::string& s : CreateStatements(*t)) d.statements.push_back(std::move(s));
}

// Takes the C pointers once all statements are in place. Call it once per database and last: a
// statement added later would be missing from schema and could move the strings already pointed
// to, and a second call would list every statement twice.
void Seal(DatabaseTexts& d) {
  for (const std::string& s : d.statements) d.schema.push_back(s.c_str());
}

}  // namespace

// Returns the table's statement first, then one per index. For [unit] that is "CREATE TABLE [unit]
// ([type] SHORT NOT NULL, [subtype] TEXT(255) NOT NULL, [name] TEXT(255), [max media] LONG DEFAULT
// 0)" and "CREATE UNIQUE INDEX [PrimaryKey] ON [unit] ([type], [subtype])". A table without
// indexes, such as [format], gives a single statement.
std::vector<std::string> CreateStatements(const Table& table) {
  std::vector<std::string> out;
  // Names keep their brackets in SQL, as many hold spaces, "&" or "#", or are reserved words like
  // order.
  std::string create = "CREATE TABLE " + std::string(table.name) + " (";
  for (size_t i = 0; i < table.columns.size(); ++i) {
    const Column& c = *table.columns[i];
    if (i) create += ", ";
    create += std::string(c.name) + " " + TypeText(c.type);
    if (c.notNull) create += " NOT NULL";
    // The default is pasted in as SQL text, so a text default would have to bring its own quotes.
    if (c.byDefault) create += std::string(" DEFAULT ") + c.byDefault;
  }
  out.push_back(create + ")");
  for (const Index& x : table.indexes) {
    // [PrimaryKey] is only a name here: the index is made unique, with no WITH PRIMARY clause.
    std::string index = std::string("CREATE ") + (x.unique ? "UNIQUE " : "") + "INDEX " + x.name +
                        " ON " + table.name + " (";
    // Stops at the first null or after three columns; the key of [physloc] fills all three places,
    // so there the size test ends the loop. The order of the columns is the order of the key.
    for (size_t i = 0; i < std::size(x.columns) && x.columns[i]; ++i)
      index += (i ? ", " : "") + std::string(x.columns[i]->name);
    out.push_back(index + ")");
  }
  return out;
}

// Builds everything on the first call, inside the initialiser of a static, which the language runs
// once even with several threads. Later calls return a view of the same list.
std::span<const install::DatabaseFile> InstallDatabases() {
  static const auto files = [] {
    // Static because the pointers collected below must stay valid after the lambda has returned.
    static DatabaseTexts stock, content;
    AddTables(stock, kStockTables);
    Seal(stock);
    AddTables(content, kContentTables);
    // The identification row goes in after the tables, since [dbname] must exist by then, and
    // before Seal, which would otherwise leave it out of the schema list.
    content.statements.push_back(
        "INSERT INTO [dbname] ([name], [version]) VALUES ('Zentaro Catalog', 1)");
    Seal(content);
    content.queryNames.reserve(std::size(kContentQueries));
    for (const QueryText& q : kContentQueries) content.queryNames.push_back(Bare(q.query->name));
    // A second loop, so that pointers are taken only when queryNames has stopped growing. Both
    // arrays run in step: name i belongs to text i.
    for (size_t i = 0; i < std::size(kContentQueries); ++i)
      content.queries.push_back({content.queryNames[i].c_str(), kContentQueries[i].sql});
    // Table and field names without brackets.
    auto& texts = content.relationTexts;
    // Seven relations with four texts each make 28 strings.
    texts.reserve(std::size(kContentRelations) * 4);
    for (const RelationDesc& r : kContentRelations) {
      // The order of these four pushes is the layout read below: table, foreign table, fields,
      // foreign fields.
      texts.push_back(Bare(r.table->name));
      texts.push_back(Bare(r.foreign->name));
      texts.push_back(FieldList(r.fields));
      texts.push_back(FieldList(r.foreignFields));
    }
    // Relation i owns texts 4i to 4i+3. For "contentsorder", i = 3, these are texts[12]
    // "contents", texts[13] "order", and texts[14] and texts[15], both "contents ID".
    for (size_t i = 0; i < std::size(kContentRelations); ++i)
      content.relations.push_back({kContentRelations[i].name, texts[4 * i].c_str(),
                                   texts[4 * i + 1].c_str(), kContentRelations[i].attributes,
                                   texts[4 * i + 2].c_str(), texts[4 * i + 3].c_str()});
    // The unnamed user ([name] NULL): a play recorded for user -1 (as the launcher bar
    // records its plays) is counted for it, so every catalogue holds it.
    const std::string user = std::string(user::kTable.name);
    // A pair: the query that finds the unnamed user's row and the insert that adds it. The test
    // must be IS NULL, because a comparison with = NULL matches no row. The insert leaves out
    // [user ID], a counter the file assigns.
    content.rowTexts = {"SELECT " + std::string(user::userID.name) + " FROM " + user + " WHERE " +
                            user::name.name + " IS NULL",
                        "INSERT INTO " + user + " (" + user::name.name + ") VALUES (NULL)"};
    // Taken after both texts are in place; rowTexts must not be changed from here on.
    content.rows.push_back({content.rowTexts[0].c_str(), content.rowTexts[1].c_str()});
    // The keys are the registry value names under which install_table.cpp records each file's
    // path, so the two must agree. The peripheral database has tables only: no stored queries,
    // relations or required rows.
    return std::vector<install::DatabaseFile>{
        {"DatabaseFile2", stock.schema},
        {"DatabaseFile", content.schema, content.queries, content.relations, content.rows},
    };
  }();
  return files;
}

}  // namespace catalog::schema
