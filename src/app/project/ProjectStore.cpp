// Opening a project database and the look-ups between item ids and project paths. Every query
// goes through Env.selectResultSet with one row a page; values are always bound parameters.
#include <cctype>
#include <exception>

#include "app/Env.hpp"
#include "app/db/Sqlite.hpp"
#include "app/project/ProjectConnection.hpp"
#include "app/project/ProjectHelper.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"

namespace kestrin::project {

namespace {

const rt::String kConfigurationQuery("SELECT * FROM ProjectConfiguration");
// A database whose schemaVersion is below this, or is not a number, is upgraded by the schema
// asset.
constexpr double kSchemaVersion = 1.01;

rt::Dynamic field(const rt::Dynamic& row, const char* name) { return rt::getField(row, rt::String(name)); }

// A stored integer or real as its value, truncated toward zero; anything else 0.
int64_t wholeNumber(const rt::Dynamic& v) { return v.isNumber() ? v.asInt64() : 0; }

// True only for a number equal to n; null, text and any other number give false.
bool isNumber(const rt::Dynamic& v, double n) { return v.isNumber() && v.asFloat() == n; }

// Wraps a C++ callback as a one-argument script function that returns null, the form that select
// passes on as onCount and onRow.
rt::Dynamic fn(std::function<void(const rt::Dynamic&)> body) {
    return rt::Dynamic(rt::makeFunction(1, [body = std::move(body)](rt::Args a) {
        body(rt::arg(a, 0));
        return rt::Dynamic();
    }));
}

void select(db::SqliteConnection& c, const rt::String& sql, const rt::Dynamic& onCount, const rt::Dynamic& onRow,
            std::initializer_list<rt::Dynamic> params = {}) {
    Env::selectResultSet(c, 1, sql, onCount, onRow, rt::Dynamic(), rt::makeArray(params));
}

// One shared handler: any count other than exactly 1, such as an empty or a doubled
// ProjectConfiguration, throws.
const rt::Dynamic& requireOneRow() {
    static const rt::Dynamic check = fn([](const rt::Dynamic& count) {
        if (!isNumber(count, 1)) rt::throwError(rt::String("Broken project configuration structure"));
    });
    return check;
}

// startId is truncated, so 3.7 is stored as 3 and text as 0; defaultCloudSystemId is copied as
// stored.
void copyConfiguration(rt::Anon& result, const rt::Dynamic& row) {
    result.set(rt::String("config_startId"), rt::Dynamic((long long)wholeNumber(field(row, "startId"))));
    result.set(rt::String("defaultCloudSystemId"), field(row, "defaultCloudSystemId"));
}

// Compares byte by byte, ignoring ASCII case, after checking the lengths, so "StartID" matches
// "startId".
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The statements that add the configuration columns read here that the table lacks, so the
// schema script can upgrade the table in place.
rt::String missingConfigurationColumns(db::SqliteConnection& c, std::string_view lineBreak) {
    std::vector<rt::String> present;
    select(c, rt::String("SELECT name FROM pragma_table_info('ProjectConfiguration')"), rt::Dynamic(),
           fn([&](const rt::Dynamic& row) { present.push_back(rt::toString(field(row, "name"))); }));
    rt::StringBuilder added;
    // Each of the three columns that is absent adds one statement. E.g. a table holding only
    // schemaVersion gets two ALTER lines, for startId and defaultCloudSystemId, each ended by
    // lineBreak.
    for (const char* column : {"schemaVersion", "startId", "defaultCloudSystemId"}) {
        bool found = false;
        for (const rt::String& name : present) found = found || sameName(name.view(), column);
        if (!found) added.add("ALTER TABLE ProjectConfiguration ADD COLUMN ").add(column).add(";").add(lineBreak);
    }
    return added.build();
}

void upgradeSchema(db::SqliteConnection& c) {
    rt::String script = ProjectHelper::readAsset(rt::String(ProjectHelper::SCHEMA_ASSET));
    // Without its script the database would be reported open at a schema it does not have.
    if (script.isNull()) rt::throwError(rt::String("Missing asset ") + ProjectHelper::SCHEMA_ASSET);
    // One script, so the added columns are undone with the rest when it fails.
    const bool crlf = script.view().find("\r\n") != std::string_view::npos;
    Env::runSQL(c, missingConfigurationColumns(c, crlf ? "\r\n" : "\n") + script, false, true);
}

void readConfiguration(db::SqliteConnection& c, rt::Anon& result) {
    // Set inside the row handler, so the configuration is read again once the upgrade has run.
    bool upgraded = false;
    select(c, kConfigurationQuery, requireOneRow(), fn([&](const rt::Dynamic& row) {
               const rt::Dynamic version = field(row, "schemaVersion");
               // A version that is not a number counts as 0.0. E.g. 1.0 is upgraded, while 1.01
               // and above are copied as they stand.
               if ((version.isNumber() ? version.asFloat() : 0.0) < kSchemaVersion) {
                   upgradeSchema(c);
                   upgraded = true;
               } else {
                   copyConfiguration(result, row);
               }
           }));
    // The row seen before the upgrade was not copied; the second read takes the upgraded values
    // and again requires exactly one row.
    if (upgraded)
        select(c, kConfigurationQuery, requireOneRow(),
               fn([&](const rt::Dynamic& row) { copyConfiguration(result, row); }));
}

// Turns a null connection into a thrown error.
db::SqliteConnection& require(const rt::Ref<db::SqliteConnection>& connection) {
    if (!connection) rt::throwError(rt::String("No project database connection"));
    return *connection;
}

bool isSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

}  // namespace

rt::Ref<rt::Anon> ProjectHelper::openProject(const rt::String& path) {
    // Defaults that remain until the steps below fill them: no connection, startId -1, no cloud
    // system id.
    auto result = rt::makeAnon({{rt::String("connection"), rt::Dynamic()},
                                {rt::String("config_startId"), rt::Dynamic(-1)},
                                {rt::String("defaultCloudSystemId"), rt::Dynamic()}});
    // A failure to open throws before the try, so there is nothing to close or to take back.
    rt::Ref<db::SqliteConnection> connection = db::Sqlite::open(path);
    result->set(rt::String("connection"), rt::Dynamic(connection));
    try {
        // Published before the configuration is read; the catch below takes it back again on
        // failure.
        ProjectConnection::set(connection);
        readConfiguration(*connection, *result);
    } catch (...) {
        // Captured before the close is tried, so an error from closing does not replace the one
        // thrown on.
        std::exception_ptr failure = std::current_exception();
        try {
            connection->close();
        } catch (...) {
            // A failing close is only traced; the original error still propagates.
            static const rt::PosInfos pos{"ProjectHelper.cpp", __LINE__, "ProjectHelper", "openProject"};
            rt::trace(rt::Dynamic(rt::String("Can't close broken connection ") + rt::describeCurrentException()), &pos);
        }
        // Nobody may reach the closed connection through the process-wide one.
        if (ProjectConnection::get() == connection) ProjectConnection::set(nullptr);
        std::rethrow_exception(failure);
    }
    return result;
}

// Walks the parent links from id up to the item whose parentId is -1, building the path from its
// tail. E.g. file "b.txt" in folder "a" at the top: the first row gives "b.txt", and the second
// gives "a/b.txt" and then, since its parent is -1, "/a/b.txt". A folder's own segment keeps its
// trailing "/", so folder "a" alone gives "/a/".
rt::String ProjectHelper::getProjectPathFromID(const rt::Ref<db::SqliteConnection>& connection, const rt::Dynamic& id) {
    db::SqliteConnection& c = require(connection);
    static const rt::String query(
        "SELECT parentId, type, name, extension FROM ProjectStructure WHERE id=? and deleted IS NULL");
    rt::Dynamic current = id;
    // Any value other than -1 enters the loop; the handlers then set it to the parent found, or to
    // -1 to stop.
    rt::Dynamic parent(-2);
    rt::String path("");
    std::vector<rt::Dynamic> visited;
    while (!isNumber(parent, -1)) {
        // A damaged tree whose parent links run in a circle has no path.
        for (const rt::Dynamic& seen : visited)
            if (rt::equals(seen, current)) return rt::String();
        visited.push_back(current);
        bool found = false;
        // A count other than exactly 1, as for a missing or deleted item, ends the walk with a
        // null path.
        select(c, query, fn([&](const rt::Dynamic& count) {
                   found = isNumber(count, 1);
                   if (!found) {
                       parent = rt::Dynamic(-1);
                       path = rt::String();
                   }
               }),
               fn([&](const rt::Dynamic& row) {
                   if (!found) return;
                   const rt::Dynamic parentId = field(row, "parentId");
                   // A null parentId also ends the walk with a null path; only -1 marks the top.
                   if (parentId.isNull()) {
                       parent = rt::Dynamic(-1);
                       path = rt::String();
                       return;
                   }
                   parent = parentId;
                   rt::String segment = rt::toString(field(row, "name"));
                   const rt::Dynamic extension = field(row, "extension");
                   if (!extension.isNull()) segment = segment + "." + rt::toString(extension);
                   // A nonzero type counts as a file, whose segment replaces the path; a folder's
                   // segment is put in front with "/".
                   const bool isFile = wholeNumber(field(row, "type")) != 0;
                   path = isFile ? segment : segment + "/" + path;
                   // Reaching the top adds the leading "/"; otherwise the walk moves on to the
                   // parent.
                   if (isNumber(parent, -1)) path = rt::String("/") + path;
                   else current = parent;
               }),
               {current});
    }
    return path;
}

// Resolves the parts from the top down: each part is looked up among the children of the id found
// for the part before it, starting at parentId -1. Empty and null parts are skipped, so the
// leading "" of a split "/a/b.txt" is passed over; parts that are all empty give -1.
int64_t ProjectHelper::getProjectIDFromPath(const rt::Ref<db::SqliteConnection>& connection,
                                            const rt::Ref<rt::Array>& parts) {
    if (!parts || parts->length() == 0) return -1;
    db::SqliteConnection& c = require(connection);
    static const rt::String withExtension(
        "SELECT id FROM ProjectStructure WHERE parentId=? and name=? and extension=? and deleted IS NULL");
    static const rt::String withoutExtension(
        "SELECT id FROM ProjectStructure WHERE parentId=? and name=? and extension IS NULL and deleted IS NULL");
    int64_t id = -1;
    for (const rt::Dynamic& item : parts->items()) {
        const rt::String part = item.isNull() ? rt::String() : rt::toString(item);
        if (part.empty()) continue;
        // A dot after the first character splits off the extension at the last dot; a name that
        // begins with its only dot, like ".profile", has none.
        const int64_t firstDot = part.indexOf(rt::String("."));
        rt::Dynamic found;
        bool anyRow = false;
        auto record = fn([&](const rt::Dynamic& row) {
            found = field(row, "id");
            anyRow = true;
        });
        // E.g. "a.tar.gz" is looked up as name "a.tar" with extension "gz"; "a." looks up an empty
        // extension, which is not the NULL matched by the other query.
        if (firstDot > 0) {
            const int64_t lastDot = part.lastIndexOf(rt::String("."));
            select(c, withExtension, rt::Dynamic(), record,
                   {rt::Dynamic((long long)id), rt::Dynamic(part.substr(0, lastDot)),
                    rt::Dynamic(part.substr(lastDot + 1))});
        } else {
            select(c, withoutExtension, rt::Dynamic(), record, {rt::Dynamic((long long)id), rt::Dynamic(part)});
        }
        // A missing item ends the look-up with -1; when several rows match, the id of the last row
        // handled is kept.
        if (!anyRow || found.isNull()) return -1;
        id = wholeNumber(found);
    }
    return id;
}

// Trims ASCII blanks, turns backslashes into "/" and requires a leading "/": " \a\b.txt " becomes
// "/a/b.txt", which splits into "", "a" and "b.txt".
int64_t ProjectHelper::getProjectPathID(const rt::Ref<db::SqliteConnection>& connection, const rt::String& path) {
    if (!connection || path.isNull()) return -1;
    std::string_view p = path.view();
    while (!p.empty() && isSpace(p.front())) p.remove_prefix(1);
    while (!p.empty() && isSpace(p.back())) p.remove_suffix(1);
    if (p.empty()) return -1;
    std::string normalised(p);
    for (char& ch : normalised)
        if (ch == '\\') ch = '/';
    if (normalised.front() != '/') return -1;
    auto parts = rt::makeArray();
    for (const rt::String& piece : rt::String(normalised).split(rt::String("/"))) parts->push(rt::Dynamic(piece));
    const int64_t id = getProjectIDFromPath(connection, parts);
    if (id < 0) return -1;
    int64_t confirmed = -1;
    // Confirms the id with a second query that does not look at the deleted column; no row leaves
    // -1.
    select(*connection, rt::String("SELECT id FROM ProjectStructure WHERE Id=?"), rt::Dynamic(),
           fn([&](const rt::Dynamic& row) { confirmed = wholeNumber(field(row, "id")); }),
           {rt::Dynamic((long long)id)});
    return confirmed;
}

}  // namespace kestrin::project
