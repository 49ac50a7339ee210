/*
 * Script entry point whose static open returns a SqliteConnection for a file.
 */
#pragma once
#include "app/db/SqliteConnection.hpp"

namespace kestrin::db {

class Sqlite : public rt::Object {
    RT_CLASS(Sqlite)
public:
    static rt::Ref<SqliteConnection> open(const rt::String& file);
};

}  // namespace kestrin::db
