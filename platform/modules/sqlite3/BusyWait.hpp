#pragma once
#include <sqlite3.h>

namespace sqlitemod {

// A database that another connection is writing is waited for, up to five seconds, instead of
// failing at once; the waiting thread lets go of the script VMs it holds meanwhile.
void waitWhileBusy(sqlite3* db);

}  // namespace sqlitemod
