#pragma once
#include <sqlite3.h>

namespace sqlitemod {

// A database that another connection is writing is waited for, up to five seconds, instead of
// failing at once; the waiting thread releases the script VMs it holds meanwhile. A stop of
// one of those VMs ends the wait at once.
void waitWhileBusy(sqlite3* db);

// After a call that failed: throws the stop error when the failure was a wait ended by a stop,
// so the script sees its stop rather than "database is locked".
void throwIfStoppedWhileBusy();

}  // namespace sqlitemod
