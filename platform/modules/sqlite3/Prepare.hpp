#pragma once
// Compiling the one statement of a request's SQL text.
#include <string_view>

#include "Handles.hpp"

namespace sqlitemod {

// The statement of `sql`, which may be preceded and followed by empty statements (";"), white
// space and comments. A second statement in the text is an error, so none of it runs instead of
// only its first part.
Prepared prepareOne(sqlite3* db, std::string_view sql);

}  // namespace sqlitemod
