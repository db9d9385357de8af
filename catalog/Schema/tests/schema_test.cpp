// The schema's statements: each column with its kind and each index with its key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <catalog/schemafiles.h>

namespace {

namespace schema = catalog::schema;

// Compares the generated SQL as exact text, so a change in spacing, column order or bracket use
// fails the test too.
TEST(Schema, StatementsSpellEachColumnWithItsKindAndEachIndexWithItsKey) {
  // The whole list is compared, which also fixes its order: the table comes first, since an index
  // needs an existing table.
  EXPECT_EQ(schema::CreateStatements(schema::order::kTable),
            (std::vector<std::string>{
                "CREATE TABLE [order] ([contents ID] LONG, [length (fmt-unit)] LONG, [length "
                "(sec)] DOUBLE, "
                "[order] SHORT NOT NULL, [package ID] LONG NOT NULL, [start (fmt-unit)] LONG, "
                "[start (sec)] DOUBLE)",
                "CREATE UNIQUE INDEX [PrimaryKey] ON [order] ([package ID], [order])",
                "CREATE INDEX [contents ID] ON [order] ([contents ID])"}));
  // Only the first statement is compared here, for its TEXT(255) columns and the DEFAULT clause.
  EXPECT_EQ(
      schema::CreateStatements(schema::unit::kTable)[0],
      "CREATE TABLE [unit] ([type] SHORT NOT NULL, [subtype] TEXT(255) NOT NULL, [name] TEXT(255), "
      "[max media] LONG DEFAULT 0)");
}

}  // namespace
