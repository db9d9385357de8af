// The catalogue's database files as the installation makes them, from the schema.
#pragma once

#include <span>
#include <string>
#include <vector>

#include <catalog/schema.h>
#include <install/table.h>

namespace catalog::schema {

// The Jet statements that make `table` and its indexes.
std::vector<std::string> CreateStatements(const Table& table);

// The peripheral database ("DatabaseFile2") and the content database ("DatabaseFile")
// with their tables, the content database's stored queries and relations, its
// identification row, and the rows every catalogue must hold.
std::span<const install::DatabaseFile> InstallDatabases();

}  // namespace catalog::schema
