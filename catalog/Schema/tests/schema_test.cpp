// The catalogue's database files as the installation step makes them hold exactly what the
// schema describes: the same tables, indexes, stored queries, relations and rows as files
// made here from the schema alone.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <catalog/schema.h>
#include <catalog/schemafiles.h>
#include <common/RegistryKey.h>
#include <install/install.h>
#include <platform/dao/dao.h>
#include <platform/paths.h>
#include <testkit/home.h>

namespace {

namespace fs = std::filesystem;
namespace schema = catalog::schema;

// A file made from one of the schema's database descriptions.
void Make(const fs::path& file, const install::DatabaseFile& f) {
  CDaoDatabase db;
  db.Create(file.string().c_str());
  for (const char* statement : f.schema) db.Execute(statement, dbFailOnError);
  for (const auto& q : f.queries) {
    CDaoQueryDef def(&db);
    def.Create(q.name, q.sql);
    def.Append();
  }
  auto split = [](std::string_view list) {
    std::vector<std::string> out;
    for (size_t at = 0; at <= list.size();) {
      const size_t comma = std::min(list.find(',', at), list.size());
      out.emplace_back(list.substr(at, comma - at));
      at = comma + 1;
    }
    return out;
  };
  for (const auto& r : f.relations) {
    CDaoRelationInfo info;
    info.m_strName = r.name;
    info.m_strTable = r.table;
    info.m_strForeignTable = r.foreign_table;
    info.m_lAttributes = r.attributes;
    const auto one = split(r.fields), many = split(r.foreign_fields);
    ASSERT_EQ(one.size(), many.size()) << r.name;
    for (size_t i = 0; i < one.size(); ++i) info.m_fields.push_back({one[i].c_str(), many[i].c_str()});
    db.CreateRelation(info);
  }
  for (const auto& row : f.rows) db.Execute(row.add, dbFailOnError);
  db.Close();
}

// Everything a file holds: its schema objects with their statements, then every row of
// every table, one line each.
std::vector<std::string> Contents(const fs::path& file) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::vector<std::string> out;
  auto rows = [&](const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
    std::vector<std::string> got;
    while (s && sqlite3_step(s) == SQLITE_ROW) {
      std::string line;
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        const auto* text = sqlite3_column_text(s, i);
        line += std::string(text ? reinterpret_cast<const char*>(text) : "NULL") + "|";
      }
      got.push_back(line);
    }
    sqlite3_finalize(s);
    return got;
  };
  std::vector<std::string> tables;
  for (const std::string& line : rows("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name")) {
    out.push_back(line);
    if (line.rfind("table|", 0) == 0) tables.push_back(line.substr(6, line.find('|', 6) - 6));
  }
  for (const std::string& t : tables)
    for (const std::string& line : rows("SELECT * FROM \"" + t + "\"")) out.push_back(t + ": " + line);
  sqlite3_close(db);
  return out;
}

TEST(Schema, TheInstalledFilesHoldExactlyWhatTheSchemaDescribes) {
  ASSERT_TRUE(install::install());
  const fs::path made = testkit::make_temp_dir("schema");
  const auto files = schema::InstallDatabases();
  ASSERT_EQ(files.size(), 2u);
  for (const auto& f : files) {
    SCOPED_TRACE(f.value);
    CString installed;
    ASSERT_TRUE(CDatabaseSettings().ReadString(f.value, installed));
    const fs::path reference = made / (std::string(f.value) + ".mdb");
    Make(reference, f);
    const auto want = Contents(reference);
    EXPECT_GT(want.size(), 3u);
    EXPECT_EQ(Contents(*platform::path::to_native(installed.c_str())), want);
  }
}

TEST(Schema, StatementsSpellEachColumnWithItsKindAndEachIndexWithItsKey) {
  EXPECT_EQ(schema::CreateStatements(schema::order::kTable),
            (std::vector<std::string>{
                "CREATE TABLE [order] ([contents ID] LONG, [length (fmt-unit)] LONG, [length (sec)] DOUBLE, "
                "[order] SHORT NOT NULL, [package ID] LONG NOT NULL, [start (fmt-unit)] LONG, [start (sec)] DOUBLE)",
                "CREATE UNIQUE INDEX [PrimaryKey] ON [order] ([package ID], [order])",
                "CREATE INDEX [contents ID] ON [order] ([contents ID])"}));
  EXPECT_EQ(schema::CreateStatements(schema::unit::kTable)[0],
            "CREATE TABLE [unit] ([type] SHORT NOT NULL, [subtype] TEXT(255) NOT NULL, [name] TEXT(255), "
            "[max media] LONG DEFAULT 0)");
}

}  // namespace
