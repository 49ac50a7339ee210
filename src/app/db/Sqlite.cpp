/*
 * Gives scripts a static open that makes a SqliteConnection for a file.
 */
#include "app/db/Sqlite.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::db {

rt::Ref<SqliteConnection> Sqlite::open(const rt::String& file) { return rt::make<SqliteConnection>(file); }

RT_REGISTER(Sqlite, "Sqlite", [](rt::ClassBuilder<Sqlite>& b) { b.staticMethod<&Sqlite::open>("open(file)"); });

}  // namespace kestrin::db
