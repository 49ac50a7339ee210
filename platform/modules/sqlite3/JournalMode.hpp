#pragma once
#include <sqlite3.h>

namespace sqlitemod {

// Puts a file database into write-ahead logging: readers no longer hold writers up, and a
// commit writes the log once instead of a journal and the file. Commits stay synchronous, so a
// committed row survives a crash of the process or of the machine. A database that cannot take
// the log (read-only, in memory, busy past the timeout) keeps its journal mode.
void writeAhead(sqlite3* db);

}  // namespace sqlitemod
