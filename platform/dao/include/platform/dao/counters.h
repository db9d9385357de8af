// How many SQL statements this process's databases have compiled and run: a hook for
// tests that hold an operation to a cost in statements (say, a registration per track).
// Take the counts before and after the operation and compare the differences.
#pragma once

#include <cstdint>

namespace platform::dao {

struct StatementCounts {
  uint64_t prepared = 0;  // statements compiled (a statement kept and run again is compiled once)
  uint64_t run = 0;       // runs of statements: transaction control, schema reads and each
                          // SELECT, INSERT, UPDATE or DELETE (a trigger's work is part of the
                          // statement that fired it)
};

// Totals since the process started, over every database and thread.
StatementCounts statement_counts();

}  // namespace platform::dao
