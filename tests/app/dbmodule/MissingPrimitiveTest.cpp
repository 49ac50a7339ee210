/*
 * Checks that loading the SQLite native module from a folder whose module defines none of the
 * primitives still returns a usable table, reports each absent primitive on standard error with
 * its argument count joined by a double underscore, and makes a call through an absent entry
 * throw. The environment variable is set during static initialisation, before any test body runs,
 * so the first load already searches the stub folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/db/SqliteNative.hpp"
#include "support/ThrownText.hpp"

namespace {

// Before anything loads the module: the stub folder comes first.
[[maybe_unused]] const bool stubFirst = setenv("KESTRIN_MODULE_PATH", KESTRIN_BIN_DIR "/stub_sqlite_modules", 1) == 0;

TEST(SqliteModuleLoading, MissingPrimitivesAreNamedWithTheirArgumentCount) {
    testing::internal::CaptureStderr();
    // This first call does the loading, so the stderr captured around it holds every report, in
    // the order the primitives are looked up.
    const auto& native = kestrin::db::sqliteNative();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Could not find primitive sqlite_connect__1.\n"
              "Could not find primitive sqlite_close__1.\n"
              "Could not find primitive sqlite_request__3.\n"
              "Could not find primitive sqlite_last_insert_id__1.\n"
              "Could not find primitive sqlite_blob_open__4.\n"
              "Could not find primitive sqlite_blob_size__1.\n"
              "Could not find primitive sqlite_blob_close__2.\n"
              "Could not find primitive sqlite_blob_write__1.\n"
              "Could not find primitive sqlite_blob_read__1.\n"
              "Could not find primitive sqlite_result_next__1.\n"
              "Could not find primitive sqlite_result_get_length__1.\n"
              "Could not find primitive sqlite_result_get_nfields__1.\n"
              "Could not find primitive sqlite_result_get__2.\n"
              "Could not find primitive sqlite_result_get_int__2.\n"
              "Could not find primitive sqlite_result_get_float__2.\n"
              "Could not find primitive sqlite_release_result__1.\n");
    // The absent connect entry is still called through its pointer, and the runtime turns that
    // into the thrown text checked here.
    EXPECT_EQ(thrownText([&] { (*native.connect)(rt::String("x.db")); }), "Null Function Pointer");
}

}  // namespace
