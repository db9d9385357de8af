/*
 * Builds the small database the recordset and process tests run against and gives each test its
 * own copy on disk. One function writes the file through the DAO layer itself: tables and rows
 * first, then relations, then stored queries, and closes it again. The test class calls it before
 * each test on a path inside a new temporary folder and removes that folder afterwards. Tests
 * therefore share no rows, and one may change or delete data without disturbing the next.
 */
#include "fixture.h"

#include "testkit/home.h"

namespace daotest {

// The counter columns are not given values, so a row's number is its place among the inserts:
// 'Song A' becomes contents 1 and 'Orphan' becomes 4. Other rows refer to these numbers directly,
// for example order row (2, 1, 3) means 'Song C' in package 2. A row added in the middle shifts
// the later numbers; add new rows at the end of their table's inserts.
void build_catalogue(const std::filesystem::path& path) {
  CDaoDatabase db;
  db.Create(path.c_str());
  // ORDER is an SQL keyword, so the table and column of that name stand in brackets in these
  // statements. The package and [order] tables each have an index called [package ID], so an index
  // name has to be unique only within its table.
  const char* ddl[] = {
      "CREATE TABLE unit (type SHORT, subtype TEXT(255), name TEXT(255), [max media] LONG)",
      "CREATE TABLE physloc (type SHORT, subtype TEXT(255), [medium #] LONG, [medium key] "
      "TEXT(255))",
      "CREATE TABLE pkgkind ([package kind ID] COUNTER, kind TEXT(255))",
      "CREATE TABLE format ([format ID] COUNTER, resolution TEXT(255))",
      "CREATE TABLE package ([package ID] COUNTER, [package kind ID] LONG, name TEXT(255), "
      "[length (sec)] DOUBLE, [modification date&time] DATETIME, memo MEMO)",
      "CREATE UNIQUE INDEX [package ID] ON package ([package ID])",
      "CREATE UNIQUE INDEX name ON package (name)",
      "CREATE TABLE contents ([contents ID] COUNTER, name TEXT(255), [format ID] LONG, [medium "
      "key] TEXT(255), "
      "[modification data&time] DATETIME)",
      "CREATE TABLE [order] ([package ID] LONG, [order] SHORT, [contents ID] LONG, [start (sec)] "
      "DOUBLE)",
      "CREATE UNIQUE INDEX [package ID] ON [order] ([package ID], [order])",
      "CREATE TABLE user ([user ID] COUNTER, name TEXT(255))",
      "CREATE TABLE playcount ([package ID] LONG, [order] SHORT, [user ID] LONG, count LONG)",
      "CREATE TABLE reforder ([package ID] LONG, [order] SHORT, [reference order] LONG)",
      "CREATE TABLE pkgthumb ([package ID] LONG, [format ID] LONG, filename TEXT(255), derived "
      "BIT)",
      "CREATE TABLE history ([history ID] COUNTER, [package ID] LONG, [order] SHORT, [user ID] "
      "LONG, "
      "[play date&time] DATETIME)",
      "CREATE TABLE artname ([artname ID] COUNTER, name TEXT(255))",
      "CREATE TABLE artist ([artist ID] COUNTER, [contents ID] LONG, [artname ID] LONG)",
      "INSERT INTO unit (type, subtype, name, [max media]) VALUES (1, 'D:', 'CD-ROM Drive', 1)",
      "INSERT INTO unit (type, subtype, name, [max media]) VALUES (2, 'CD1', 'Changer', 5)",
      "INSERT INTO unit (type, subtype, name, [max media]) VALUES (2, 'CD2', 'Changer 2', 5)",
      "INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (1, 'D:', 1, 'K1')",
      "INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (2, 'CD1', 1, 'K2')",
      "INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (2, 'CD1', 3, 'K3')",
      "INSERT INTO pkgkind (kind) VALUES ('Audio CD')",
      "INSERT INTO pkgkind (kind) VALUES ('My Select')",
      "INSERT INTO format (resolution) VALUES (NULL)",
      "INSERT INTO format (resolution) VALUES ('120x120,8,0')",
      "INSERT INTO format (resolution) VALUES ('64x64,8,0')",
      "INSERT INTO package ([package kind ID], name, [length (sec)]) VALUES (1, 'Blue Album', 300)",
      "INSERT INTO package ([package kind ID], name, [length (sec)]) VALUES (2, 'Mix', 200)",
      "INSERT INTO package ([package kind ID], name) VALUES (1, 'Empty')",
      "INSERT INTO contents (name, [format ID], [medium key]) VALUES ('Song A', 1, 'K1')",
      "INSERT INTO contents (name, [format ID], [medium key]) VALUES ('Song B', 1, 'K1')",
      "INSERT INTO contents (name, [format ID], [medium key]) VALUES ('Song C', 1, 'K2')",
      "INSERT INTO contents (name, [format ID], [medium key]) VALUES ('Orphan', 1, 'K9')",
      "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (1, 1, 1)",
      "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (1, 2, 2)",
      "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (2, 1, 3)",
      "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (2, 2, 1)",
      "INSERT INTO user (name) VALUES ('alice')",
      "INSERT INTO user (name) VALUES ('bob')",
      "INSERT INTO playcount VALUES (1, 1, 1, 5)",
      "INSERT INTO playcount VALUES (1, 2, 1, 3)",
      "INSERT INTO playcount VALUES (2, 1, 2, 7)",
      "INSERT INTO playcount VALUES (2, 2, 1, 1)",
      "INSERT INTO reforder VALUES (1, 2, 10)",
      "INSERT INTO pkgthumb VALUES (1, 2, 'PB1-120.bmp', False)",
      "INSERT INTO pkgthumb VALUES (2, 3, 'PB2-64.bmp', False)",
      "INSERT INTO artname (name) VALUES ('Nerith')",
      "INSERT INTO artname (name) VALUES ('Orla')",
      "INSERT INTO artist ([contents ID], [artname ID]) VALUES (1, 1)",
      "INSERT INTO artist ([contents ID], [artname ID]) VALUES (3, 2)",
  };
  // The list runs from top to bottom, so a table must stand above the indexes and inserts that use
  // it.
  for (const char* s : ddl) db.Execute(s, dbFailOnError);

  // Deleting a contents row takes its order rows with it, and the relations made below carry that
  // on to playcount and reforder.
  db.CreateRelation("contentsorder", "contents", "order", dbRelationDeleteCascade, "contents ID",
                    "contents ID");
  // The two relations differ only in the child table; their names come out as orderplaycount and
  // orderreforder.
  for (const char* many : {"playcount", "reforder"}) {
    CDaoRelationInfo r;
    r.m_strName = std::string("order") + many;
    r.m_strTable = "order";
    r.m_strForeignTable = many;
    r.m_lAttributes = dbRelationUpdateCascade | dbRelationDeleteCascade;
    // Both columns are needed to name one parent row: package 1 has two order rows, and only the
    // pair (package ID, order) is unique.
    r.m_fields = {{"package ID", "package ID"}, {"order", "order"}};
    db.CreateRelation(r);
  }

  // In [Contents query] the LEFT JOIN keeps positions that have no reforder row. Only (1, 2) has
  // one, so the other three rows show NULL as their reference order.
  struct Query {
    const char* name;
    const char* sql;
  } queries[] = {
      {"Contents query",
       "SELECT order.[package ID], order.order, order.[start (sec)], contents.*, "
       "reforder.[reference order] "
       "FROM (contents INNER JOIN [order] ON contents.[contents ID] = order.[contents ID]) "
       "LEFT JOIN reforder ON (order.[package ID] = reforder.[package ID]) AND (order.order = "
       "reforder.order) "
       "ORDER BY order.[package ID], order.order;"},
      {"Package query",
       "SELECT package.[package ID], package.name, package.[length (sec)], pkgkind.kind, "
       "package.[package kind ID] "
       "FROM pkgkind INNER JOIN package ON pkgkind.[package kind ID] = package.[package kind ID];"},
      {"Artist query",
       "SELECT artist.[artist ID], artist.[contents ID], artname.name, contents.name "
       "FROM (artist INNER JOIN artname ON artist.[artname ID] = artname.[artname ID]) "
       "INNER JOIN contents ON artist.[contents ID] = contents.[contents ID];"},
  };
  for (const Query& q : queries) {
    // Create only fills in the definition; Append is what stores it in the database under its
    // name.
    CDaoQueryDef qd(&db);
    qd.Create(q.name, q.sql);
    qd.Append();
  }
  // Closed here so that a test starts with no connection on the file; one of the process tests
  // opens it exclusively.
  db.Close();
}

void CatalogueTest::SetUp() {
  dir_ = testkit::make_temp_dir("dao");
  file_ = dir_ / "catalog.mdb";
  build_catalogue(file_);
}

// A derived test that keeps the database open has to close it before this runs.
void CatalogueTest::TearDown() { std::filesystem::remove_all(dir_); }

}  // namespace daotest
