// The installation step: lays out ZENTARO_HOME the way the original installer laid out a
// machine. It makes the home and the drive table (C: is the installation tree under the
// home, Z: is /), then runs the tables of the suite's parts (install/table.h): their
// folders, registry values, links to the built programs, database files, server
// registrations and further steps, in that order over every table.
//
// Running it again changes nothing that exists: a value, folder, drive or database file
// already present (perhaps changed by the user) is kept.
#pragma once

#include <ostream>
#include <span>

#include "install/table.h"

namespace install {

// Every table the installation program is built with: the platform's and the suite's
// own first, then the parts' in build order.
std::span<const Table* const> all_tables();

// The context for the current ZENTARO_HOME; `bin` defaults to the folder of the running
// program.
Context make_context(const fs::path& bin = {});

// Runs the whole step. Writes one line per thing it set up (or kept) to `log` when given.
// True when every step succeeded.
bool install(std::span<const Table* const> tables, const Context& context,
             std::ostream* log = nullptr);
bool install(const Context& context, std::ostream* log = nullptr);
bool install(std::ostream* log = nullptr);

}  // namespace install
